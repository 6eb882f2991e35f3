#include "toolkit/AlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestAlertPresenter : public QObject {
    Q_OBJECT
private slots:
    // Every alert icon is drawn at the screen's own scale: full detail at 1.5x, 2x and 3x,
    // never a small bitmap blown up.
    void alertIconsAreDrawnAtTheScreensScale_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<qreal>("scale");
        for (const auto& [name, icon] :
             {std::pair{"information", ModalAlertPresenter::Icon::Information},
              std::pair{"warning", ModalAlertPresenter::Icon::Warning},
              std::pair{"question", ModalAlertPresenter::Icon::Question}})
            for (const qreal scale : {1.0, 1.5, 2.0, 3.0})
                QTest::addRow("%s at %.1fx", name, scale) << int(icon) << scale;
    }
    void alertIconsAreDrawnAtTheScreensScale()
    {
        QFETCH(int, icon);
        QFETCH(qreal, scale);
        const QPixmap pixmap =
            ModalAlertPresenter::iconPixmap(ModalAlertPresenter::Icon(icon), scale);
        QCOMPARE(pixmap.devicePixelRatio(), scale);
        const int side = qRound(ModalAlertPresenter::kIconSize * scale);
        QCOMPARE(pixmap.size(), QSize(side, side));
        // Opaque in the middle: the picture was found and drawn.
        QCOMPARE(qAlpha(pixmap.toImage().pixel(side / 2, side / 2)), 255);
    }
    // The boxes show those icons, not the style's stock ones.
    void alertBoxesShowTheScalableIcons()
    {
        const qreal scale = qApp->devicePixelRatio();
        const auto same = [](const QPixmap& a, const QPixmap& b) {
            return a.toImage().convertToFormat(QImage::Format_ARGB32) ==
                   b.toImage().convertToFormat(QImage::Format_ARGB32);
        };
        const auto warning = ModalAlertPresenter::makeBox(
            {QStringLiteral("Failure"), QStringLiteral("why"), Alert::Style::Warning}, nullptr);
        QVERIFY(same(warning->iconPixmap(),
                     ModalAlertPresenter::iconPixmap(ModalAlertPresenter::Icon::Warning, scale)));
    }

    void alertBoxIsWideEnoughForItsTitle_data();
    void alertBoxIsWideEnoughForItsTitle();

    void recordsAndReportsOpenWhilePresenting()
    {
        RecordingAlertPresenter presenter;
        AlertPresenter::install(&presenter);
        bool openDuring = false;
        presenter.onPresent = [&](const Alert&) {
            openDuring = presenter.isAlertOpen();
        };
        QSignalSpy closed(&presenter, &AlertPresenter::alertClosed);

        AlertPresenter::current().show(
            {QStringLiteral("Failure"), QStringLiteral("why"), Alert::Style::Warning});

        QCOMPARE(presenter.alerts.size(), size_t(1));
        QCOMPARE(presenter.alerts[0].message, QStringLiteral("Failure"));
        QVERIFY(openDuring);
        QVERIFY(!presenter.isAlertOpen());
        QCOMPARE(closed.count(), 1);
        AlertPresenter::install(nullptr);
    }

    // File and device names reach alerts; a name such as <img src=...> must show as it is.
    void modalAlertShowsMarkupAsPlainText()
    {
        ModalAlertPresenter presenter;
        QList<QPair<QString, Qt::TextFormat>> labels;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    labels.append({label->text(), label->textFormat()});
            box->accept();
        });
        presenter.show(
            {QStringLiteral("<b>Failure</b>"),
             QStringLiteral("\u201c<a href=\"file:///etc\">x</a>.png\u201d is a folder."),
             Alert::Style::Warning});
        QCOMPARE(labels.size(), 2);
        for (const auto& [text, format] : labels)
            QVERIFY2(format == Qt::PlainText, qPrintable(text));
    }

    // The question's box: its two buttons; Return and Escape keep things as they are, only the
    // accept button goes on.
    void modalQuestionAnswers_data()
    {
        QTest::addColumn<QString>("press"); // escape, return, accept
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Return") << "return" << false;
        QTest::newRow("the accept button") << "accept" << true;
    }
    void modalQuestionAnswers()
    {
        QFETCH(QString, press);
        QFETCH(bool, accepted);
        ModalAlertPresenter presenter;
        QStringList buttons;
        bool openDuring = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            openDuring = presenter.isAlertOpen();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            if (press == "escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else if (press == "return")
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->buttons().value(buttons.indexOf("Quit"))->click();
        });
        const bool answer = presenter.ask({QStringLiteral("An upload is in progress. Quit anyway?"),
                                           QStringLiteral("why"), QStringLiteral("Quit"),
                                           QStringLiteral("Keep Uploading")});
        QCOMPARE(answer, accepted);
        QVERIFY(openDuring);
        QVERIFY(!presenter.isAlertOpen());
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Keep Uploading", "Quit"}));
    }
};

// A window manager cuts a title that its bar cannot hold ("Pello…anion"); the box must be at
// least as wide as the title in a bold title-bar face, with room for the bar's buttons.
void TestAlertPresenter::alertBoxIsWideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("message");
    QTest::newRow("short message") << QStringLiteral("Pellora Companion") << QStringLiteral("OK?");
    QTest::newRow("the cast alert")
        << QStringLiteral("Pellora Companion") << QStringLiteral("Touchback is enabled now.");
    QTest::newRow("longer name") << QStringLiteral("Pellora Companion for Meeting Rooms")
                                 << QStringLiteral("Failed");
}

void TestAlertPresenter::alertBoxIsWideEnoughForItsTitle()
{
    QFETCH(QString, appName);
    QFETCH(QString, message);
    const QString before = QApplication::applicationName();
    QApplication::setApplicationName(appName);
    const auto box = ModalAlertPresenter::makeBox({message, QString()}, nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(qMax(titleFont.pointSizeF(), 12.0));
    const int title = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle());
    QCOMPARE(box->windowTitle(), appName);
    QVERIFY2(box->width() >= title + 100,
             qPrintable(QStringLiteral("%1 < %2 + 100").arg(box->width()).arg(title)));
    QApplication::setApplicationName(before);
}

QTEST_MAIN(TestAlertPresenter)
#include "tst_alertpresenter.moc"
