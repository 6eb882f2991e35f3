#include "DashboardFixture.h"
#include "app/SettingsPanel.h"
#include "app/SplashScreen.h"
#include "toolkit/ImageView.h"

#include <QAccessible>
#include <QComboBox>

using namespace std::chrono_literals;

// Screen readers and GUI tests find controls by their accessible names.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamedAndLabelsSpeakTheirText_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("splash") << QStringLiteral("splash");
        QTest::newRow("dashboard") << QStringLiteral("dashboard");
        QTest::newRow("settings") << QStringLiteral("settings");
    }

    void everyControlIsNamedAndLabelsSpeakTheirText()
    {
        QFETCH(QString, screen);
        DashboardFixture f;
        std::unique_ptr<QWidget> view;
        if (screen == QLatin1String("splash"))
            view = std::make_unique<SplashScreen>(
                1h, [&f]() -> QWidget* { return makeDashboard(f.doubles.services()); });
        else if (screen == QLatin1String("settings"))
            view = std::make_unique<SettingsPanel>();
        QWidget* root = view ? view.get() : f.dashboard.get();

        int controls = 0;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
                ++controls;
                QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
            } else if (auto* label = qobject_cast<QLabel*>(w);
                       label && !qobject_cast<ImageView*>(w)) {
                QCOMPARE(name, label->text());
                // Plain text, so a device's name can never render as markup.
                QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        }
        QCOMPARE(controls > 0, screen != QLatin1String("splash"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
