// The real window in each shipped language and in C: every screen walked through its
// accessibility tree (QAccessible, in process), every alert as the real message box shows it.
// No text may stay English except names and identifiers, no label may be cut off at the window's
// minimum size, and right to left mirrors the window but not what it shows of the device.
#include "Doubles.h"
#include "RecordingHttpClient.h"
#include "app/ApplicationLook.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/HeartbeatMonitor.h"
#include "app/MainWindow.h"
#include "app/Translations.h"
#include "discovery/DeviceListPanel.h"
#include "discovery/DeviceTable.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/Popover.h"
#include "toolkit/ToggleSwitch.h"
#include "upload/DragDropView.h"
#include "upload/FileIntakeController.h"
#include "upload/UploadProgressView.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {
const QStringList kShowroom{QStringLiteral("Quillet|Meeting Room Panel|C000020A"),
                            QStringLiteral("Orvanta-Pro|Lobby Display|C000020B")};
const QString kFileName = QStringLiteral("talk.mp4");

// A source text of the catalogues as a pattern: its arguments match anything.
struct English {
    QString source;
    QRegularExpression pattern;
};

// Every source text whose translation into `language` differs from it: seen in that language's
// window, it is a text that stayed English.
QList<English> untranslatedForms(const QString& language)
{
    QFile file(QStringLiteral(PELLORA_TRANSLATIONS_DIR "/pellora_%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read %s", qPrintable(file.fileName()));
    QList<English> forms;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            // Alike, or only arguments and punctuation ("%1, %2"): nothing English to see.
            static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}"));
            if (translation == source || !QString(source)
                                              .remove(QRegularExpression(QStringLiteral("%[1-9]")))
                                              .contains(words))
                continue;
            QString pattern = QRegularExpression::escape(source);
            pattern.replace(QRegularExpression(QStringLiteral("\\\\%[1-9]")), QStringLiteral(".+"));
            forms.append(
                {source, QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                            QRegularExpression::DotMatchesEverythingOption)});
        }
    }
    if (xml.hasError())
        qFatal("%s: %s", qPrintable(file.fileName()), qPrintable(xml.errorString()));
    return forms;
}

// What may stay in Latin letters in a right-to-left text: the product's name, the devices' and
// the file's names and identifiers, and the technical names a user types or looks up.
QString withoutNames(QString text)
{
    static const QRegularExpression names(QStringLiteral(
        "Pellora Companion|Meeting Room Panel|Lobby Display|C00002\\w+|192\\.0\\.2\\.\\d+|"
        "talk\\.mp4|sudo systemctl enable --now avahi-daemon|avahi-daemon|HDMI|IPv4|UDP|X11|"
        "Wayland|GNOME on Xorg|GNOME|KDE Plasma|sway|1080P|720P|\\*\\.\\w+|\\w+\\.(txt|pdf)|"
        "\\b(png|jpg|jpeg|psd|svg|gof|mp3|mov|mp4|doc|docx|ppt|pptx|pdf|key|pps|xls|xlsx)\\b"));
    return text.remove(names);
}

struct Seen {
    QString text;
    QString where;
};

void walk(QAccessibleInterface* node, const QString& path, QList<Seen>& seen)
{
    if (!node || node->state().invisible)
        return;
    const QString here = path + QLatin1Char('/') + node->text(QAccessible::Name);
    for (const QAccessible::Text role :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
        const QString text = node->text(role);
        if (!text.isEmpty())
            seen.append({text, here});
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), here, seen);
}

// Every text a screen reader meets in the window and the popovers above it.
QList<Seen> textsOnScreen(QWidget* window)
{
    QList<Seen> seen;
    walk(QAccessible::queryAccessibleInterface(window), QString(), seen);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible())
            walk(QAccessible::queryAccessibleInterface(top), QString(), seen);
    }
    return seen;
}

// Labels whose text is wider (or, wrapped, taller) than they are, and buttons narrower than
// their text asks for.
QStringList clippedIn(QWidget* root)
{
    QStringList clipped;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        const QRect room = label->contentsRect();
        const bool fits =
            label->wordWrap()
                ? label->heightForWidth(label->width()) <= label->height()
                : label->fontMetrics().horizontalAdvance(label->text()) <= room.width();
        if (!fits)
            clipped << QStringLiteral("label \"%1\" (%2x%3)")
                           .arg(label->text())
                           .arg(room.width())
                           .arg(room.height());
    }
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty() &&
            button->sizeHint().width() > button->width())
            clipped << QStringLiteral("button \"%1\" (%2 wide, asks %3)")
                           .arg(button->text())
                           .arg(button->width())
                           .arg(button->sizeHint().width());
    }
    return clipped;
}

QStringList clippedOnScreen(QWidget* window)
{
    QStringList clipped = clippedIn(window);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible())
            clipped << clippedIn(top);
    }
    return clipped;
}

template <typename T> T* outlet(QWidget* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("No %s in the dashboard", name);
    return found;
}

// The horizontal middle of the white knob as the switch paints it, in its own coordinates.
qreal knobCentre(ToggleSwitch* toggle)
{
    const QImage image = toggle->grab().toImage();
    qreal sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == QColor(Qt::white)) {
                sum += x;
                ++count;
            }
        }
    }
    return count ? sum / count / toggle->devicePixelRatioF() : -1;
}

// The horizontal middle of a label's text as painted, in its own coordinates.
qreal textCentre(QLabel* label)
{
    const QImage image = label->grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    qreal sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                sum += x;
                ++count;
            }
        }
    }
    return count ? sum / count / label->devicePixelRatioF() : -1;
}

// A device that answers every ping at once: busy, or not at all.
class AnsweringPing final : public PingRequester {
public:
    explicit AnsweringPing(bool busy) : m_busy(busy) {}
    void pingServerHeartbeatWithSelectedDeviceIP(const std::optional<QString>&, QObject* context,
                                                 PingHandler handler) override
    {
        QTimer::singleShot(0, context, [busy = m_busy, handler = std::move(handler)] {
            handler(busy, busy ? QStringLiteral("DEVICE_BUSY") : QString());
        });
    }

private:
    bool m_busy;
};

int centreX(QWidget* widget, QWidget* window)
{
    return widget->mapTo(window, widget->rect().center()).x();
}
} // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

    // One language's window, built afresh: the .ui texts are read when a form is set up.
    struct Screens {
        AppDoubles doubles;
        MainWindow window;
        Dashboard* dashboard = nullptr;

        Screens()
        {
            AppServices services = doubles.services();
            services.makeServiceBrowser = [] {
                return std::make_unique<ListedServiceBrowser>(kShowroom);
            };
            dashboard = makeDashboard(services);
            window.setContent(dashboard);
            window.move(100, 100);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                qFatal("The window was not shown");
            atMinimumSize();
        }
        void atMinimumSize()
        {
            settleLayouts();
            window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
            settleLayouts();
        }
        // A text change asks its layout again, which asks its parent's, one posted event apart.
        static void settleLayouts()
        {
            for (int i = 0; i < 8; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        }
        void closePopovers()
        {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != &window && top->isVisible())
                    top->close();
            }
        }
    };

    QString m_language;
    QList<English> m_english;

    // Fails on any text that stayed English in a translated window.
    void checkTranslated(const QList<Seen>& seen, const QString& screen)
    {
        if (m_language.isEmpty())
            return;
        QStringList english;
        for (const Seen& s : seen) {
            for (const English& form : m_english) {
                if (form.pattern.match(s.text).hasMatch())
                    english << QStringLiteral("\"%1\" at %2").arg(s.text, s.where);
            }
            if (QLocale(m_language).textDirection() == Qt::RightToLeft &&
                withoutNames(s.text).contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))))
                english << QStringLiteral("\"%1\" (Latin words) at %2").arg(s.text, s.where);
        }
        english.removeDuplicates();
        QVERIFY2(english.isEmpty(),
                 qPrintable(screen + QStringLiteral(": still English: ") + english.join("; ")));
    }

    void checkScreen(Screens& s, const QString& screen)
    {
        s.atMinimumSize();
        checkTranslated(textsOnScreen(&s.window), screen);
        const QStringList clipped = clippedOnScreen(&s.window);
        QVERIFY2(clipped.isEmpty(),
                 qPrintable(screen + QStringLiteral(": cut off: ") + clipped.join("; ")));
    }

    // The recorded alerts as the real presenter shows them, walked and measured the same way.
    void checkAlerts(const std::vector<Alert>& alerts)
    {
        for (const Alert& alert : alerts) {
            const std::unique_ptr<QMessageBox> box = ModalAlertPresenter::makeBox(alert, nullptr);
            box->show();
            QCoreApplication::processEvents();
            QList<Seen> seen;
            walk(QAccessible::queryAccessibleInterface(box.get()), QStringLiteral("alert"), seen);
            checkTranslated(seen, QStringLiteral("alert \"%1\"").arg(alert.message));
            if (QTest::currentTestFailed())
                return;
            const QStringList clipped = clippedIn(box.get());
            QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("alert \"%1\": cut off: %2")
                                                       .arg(alert.message, clipped.join("; "))));
        }
    }

    static void addLanguageRows()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("de") << QStringLiteral("de_DE");
        QTest::newRow("fr") << QStringLiteral("fr_FR");
        QTest::newRow("es") << QStringLiteral("es_ES");
        QTest::newRow("ar") << QStringLiteral("ar_EG");
    }

    void useLocale(const QString& name)
    {
        m_language = installTranslations(QLocale(name));
        m_english = m_language.isEmpty() ? QList<English>() : untranslatedForms(m_language);
    }

private slots:
    void initTestCase() { applyApplicationLook(); }
    void cleanup() { installTranslations(QLocale::c()); }

    void catalogueForLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("German in Austria") << "de_AT"
                                           << "de" << Qt::LeftToRight;
        QTest::newRow("French in Canada") << "fr_CA"
                                          << "fr" << Qt::LeftToRight;
        QTest::newRow("Spanish in Mexico") << "es_MX"
                                           << "es" << Qt::LeftToRight;
        QTest::newRow("Arabic in Morocco") << "ar_MA"
                                           << "ar" << Qt::RightToLeft;
        QTest::newRow("English") << "en_GB"
                                 << "" << Qt::LeftToRight;
        QTest::newRow("no catalogue: English") << "it_IT"
                                               << "" << Qt::LeftToRight;
        QTest::newRow("C") << "C"
                           << "" << Qt::LeftToRight;
    }
    void catalogueForLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(Qt::LayoutDirection, direction);
        installTranslations(QLocale(QStringLiteral("ar_EG")));
        // Each call replaces the last one's catalogues and direction.
        QCOMPARE(installTranslations(QLocale(locale)), language);
        QCOMPARE(QGuiApplication::layoutDirection(), direction);
        const QString cancel = QCoreApplication::translate("UploadProgressView", "Cancel");
        QCOMPARE(cancel == QLatin1String("Cancel"), language.isEmpty());
    }

    void everyScreen_data() { addLanguageRows(); }
    void everyScreen()
    {
        QFETCH(QString, locale);
        useLocale(locale);
        Screens s;
        checkScreen(s, QStringLiteral("unpaired"));

        s.dashboard->pairWith(QStringLiteral("192.0.2.10"), QStringLiteral("C000020A"),
                              QStringLiteral("Meeting Room Panel"));
        checkScreen(s, QStringLiteral("paired"));

        outlet<ToggleSwitch>(s.dashboard, "hdmiTouchSwitch")->click();
        checkScreen(s, QStringLiteral("touch on"));
        s.doubles.receiver->changeReach(TouchReach::no(
            QCoreApplication::translate(
                "TouchReach", "Touches cannot reach this computer: another program is using the "
                              "touch port (UDP %1). Quit that program, then turn touch off and on "
                              "again.")
                .arg(41863)));
        checkScreen(s, QStringLiteral("touch on, unreachable"));
        s.doubles.receiver->changeReach(TouchReach::yes());
        outlet<ToggleSwitch>(s.dashboard, "hdmiTouchSwitch")->click();

        outlet<QAbstractButton>(s.dashboard, "castButton")->click();
        checkScreen(s, QStringLiteral("casting"));
        outlet<QAbstractButton>(s.dashboard, "castButton")->click();

        outlet<QAbstractButton>(s.dashboard, "devicesListIcon")->click();
        DeviceListPanel* list = s.dashboard->deviceListPanel();
        QTRY_COMPARE(list->devicesTableView()->rowCount(), int(kShowroom.size()));
        checkScreen(s, QStringLiteral("device list"));
        s.closePopovers();

        outlet<QAbstractButton>(s.dashboard, "settingsIcon")->click();
        checkScreen(s, QStringLiteral("settings"));
        s.closePopovers();

        UploadProgressView* uploads = s.dashboard->fileUploadView()->progressView();
        const int row = uploads->addUpload(kFileName, 3'100'000, {});
        uploads->setProgress(row, 42, 100);
        checkScreen(s, QStringLiteral("upload row"));
        uploads->removeUpload(row);
        uploads->showMessage(
            FileIntakeController::tr("\u201c%1\u201d was sent to the display.").arg(kFileName));
        checkScreen(s, QStringLiteral("upload sent"));

        // The cast's two alerts, then the upload gate's.
        FileIntakeController::showCannotUploadAlert();
        checkAlerts(s.doubles.alerts.alerts);
    }

    // The alerts the upload side, the drop area and the heartbeat raise, through their own code
    // paths, and the question before quitting during an upload.
    void otherAlerts_data() { addLanguageRows(); }
    void otherAlerts()
    {
        QFETCH(QString, locale);
        useLocale(locale);
        RecordingAlertPresenter alerts;
        AlertPresenter::install(&alerts);
        QWidget window;
        auto* drop = new DragDropView(&window);
        auto* arrow = new QLabel(drop);
        FileIntakeController intake(drop, arrow,
                                    {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        RecordingHttpClient http;
        intake.setHttpClient(&http);
        QTemporaryDir dir;
        const QString sent = dir.filePath(kFileName);
        const QString unsupported = dir.filePath(QStringLiteral("notes.txt"));
        for (const QString& path : {sent, unsupported}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("slides.pdf")));
        intake.setPairing(std::nullopt, true);
        intake.uploadFileWithURL(QUrl::fromLocalFile(sent));
        intake.uploadFileWithURL(QUrl::fromLocalFile(unsupported));
        QTRY_COMPARE(alerts.alerts.size(), size_t(2));
        // Paired, the file's own troubles are what is said, then the device's answers.
        intake.setPairing(QStringLiteral("192.0.2.10"), true);
        intake.uploadFileWithURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.pdf"))));
        intake.uploadFileWithURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("slides.pdf"))));
        QTRY_COMPARE(alerts.alerts.size(), size_t(4));
        int sentCount = 0;
        for (const int status : {500, 404}) {
            intake.uploadFileWithURL(QUrl::fromLocalFile(sent));
            QTRY_COMPARE(http.sentCount(), sentCount + 1);
            if (status == 500)
                QVERIFY(!intake.windowShouldClose());
            http.complete(sentCount++,
                          HttpResult::answer(status, QUrl(QStringLiteral("http://192.0.2.10"))));
        }
        QTRY_COMPARE(alerts.alerts.size(), size_t(6));

        // A drop whose picture came without its data.
        QMimeData empty;
        empty.setData(QStringLiteral("image/png"), QByteArray());
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &empty, Qt::LeftButton, {});
        QApplication::sendEvent(drop, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &empty, Qt::LeftButton, {});
        QApplication::sendEvent(drop, &dropped);
        QTRY_COMPARE(alerts.alerts.size(), size_t(7));

        // The heartbeat's two: a busy device, and two failed pings.
        for (const bool busy : {true, false}) {
            HeartbeatMonitor heartbeat({std::chrono::milliseconds(1),
                                        [busy] { return std::make_unique<AnsweringPing>(busy); },
                                        &alerts});
            heartbeat.setDeviceAddress(QStringLiteral("192.0.2.10"));
            // As the dashboard's clean-up does.
            connect(&heartbeat, &Heartbeat::touchbackEnded, &heartbeat,
                    [&heartbeat] { heartbeat.stopServerPing(); });
            const size_t before = alerts.alerts.size();
            heartbeat.startServerPing();
            QTRY_COMPARE(alerts.alerts.size(), before + 1);
        }
        AlertPresenter::install(nullptr);
        checkAlerts(alerts.alerts);

        // The question, as the real presenter lays it out.
        QCOMPARE(alerts.questions.size(), size_t(1));
        const Question& question = alerts.questions.front();
        const std::unique_ptr<QMessageBox> box = ModalAlertPresenter::makeBox(
            Alert{question.message, question.informativeText}, nullptr);
        box->setStandardButtons(QMessageBox::NoButton);
        box->addButton(question.acceptButton, QMessageBox::AcceptRole);
        box->addButton(question.rejectButton, QMessageBox::RejectRole);
        box->show();
        QCoreApplication::processEvents();
        QList<Seen> seen;
        walk(QAccessible::queryAccessibleInterface(box.get()), QStringLiteral("question"), seen);
        checkTranslated(seen, QStringLiteral("the quit question"));
        QCOMPARE(clippedIn(box.get()), QStringList());
    }

    // Qt's own dialog, as the file picker opens it, speaks the same language.
    void qtDialogs_data() { addLanguageRows(); }
    void qtDialogs()
    {
        QFETCH(QString, locale);
        useLocale(locale);
        QWidget window;
        auto* drop = new DragDropView(&window);
        FileIntakeController intake(drop, new QLabel(drop));
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        intake.configureFilePicker(dialog);
        QStringList buttons;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            buttons << button->text();
        QVERIFY2(buttons.contains(QStringLiteral("Cancel")) == m_language.isEmpty(),
                 qPrintable(buttons.join(", ")));
        QVERIFY2(buttons.contains(QStringLiteral("&Open")) == m_language.isEmpty(),
                 qPrintable(buttons.join(", ")));
    }

    // Sizes and percentages in the locale's own form; the English one stays as it always was.
    void uploadProgressText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << "C"
                           << "42% of 3.1 MB";
        QTest::newRow("en") << "en_US"
                            << "42% of 3.1 MB";
        QTest::newRow("de") << "de_DE"
                            << "42\u00a0% von 3,1 MB";
        QTest::newRow("fr") << "fr_FR"
                            << "42\u00a0% de 3,1 Mo";
        QTest::newRow("es") << "es_ES"
                            << "42\u00a0% de 3,1 MB";
        // Arabic-Indic digits, the Arabic percent sign and decimal separator, "م.ب" for MB.
        QTest::newRow("ar") << "ar_EG"
                            << "٤٢٪ من ٣٫١ م.ب";
    }
    void uploadProgressText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        installTranslations(QLocale(locale));
        QCOMPARE(UploadProgressView::statusText(42, 100, 3'100'000), text);
    }

    // Right to left, the window mirrors: the header's buttons on the left, the switch's knob
    // starting at the right, an upload row reading from the right; popovers stay on their button.
    void mirrored_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("C") << "C" << false;
        QTest::newRow("ar") << "ar_EG" << true;
    }
    void mirrored()
    {
        QFETCH(QString, locale);
        QFETCH(bool, rightToLeft);
        useLocale(locale);
        Screens s;
        s.dashboard->pairWith(QStringLiteral("192.0.2.10"), QStringLiteral("C000020A"),
                              QStringLiteral("Meeting Room Panel"));
        s.atMinimumSize();
        const int middle = s.window.width() / 2;
        for (const char* button : {"devicesListIcon", "settingsIcon"}) {
            const int x = centreX(outlet<QWidget>(s.dashboard, button), &s.window);
            QVERIFY2((x < middle) == rightToLeft, button);
        }

        auto* toggle = outlet<ToggleSwitch>(s.dashboard, "hdmiTouchSwitch");
        const qreal half = toggle->width() / 2.0;
        QVERIFY(knobCentre(toggle) >= 0);
        QCOMPARE(knobCentre(toggle) > half, rightToLeft);
        toggle->click();
        QTRY_COMPARE(knobCentre(toggle) > half, !rightToLeft);
        toggle->click();

        auto* settings = outlet<QWidget>(s.dashboard, "settingsIcon");
        qobject_cast<QAbstractButton*>(settings)->click();
        Popover* popover = Popover::of(s.dashboard->settingsPanel());
        QVERIFY(popover && popover->isVisible());
        const int anchor = settings->mapToGlobal(settings->rect().center()).x();
        QVERIFY2(popover->frameGeometry().left() <= anchor &&
                     anchor <= popover->frameGeometry().right(),
                 "the settings popover is not over its button");
        s.closePopovers();

        // A device's Latin identifier starts where the row reads from, after the connection mark.
        qobject_cast<QAbstractButton*>(outlet<QWidget>(s.dashboard, "devicesListIcon"))->click();
        DeviceTable* table = s.dashboard->deviceListPanel()->devicesTableView();
        QTRY_COMPARE(table->rowCount(), int(kShowroom.size()));
        QLabel* deviceName = nullptr;
        for (QLabel* label : table->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("C000020A") && label->isVisible())
                deviceName = label;
        }
        QVERIFY(deviceName);
        QVERIFY(deviceName->width() >
                deviceName->fontMetrics().horizontalAdvance(deviceName->text()) * 1.2);
        QCOMPARE(textCentre(deviceName) > deviceName->width() / 2.0, rightToLeft);
        s.closePopovers();

        UploadProgressView* uploads = s.dashboard->fileUploadView()->progressView();
        const int row = uploads->addUpload(kFileName, 3'100'000, {});
        s.atMinimumSize();
        const bool nameLeftOfCancel = centreX(uploads->nameLabel(row), &s.window) <
                                      centreX(uploads->cancelButton(row), &s.window);
        QCOMPARE(nameLeftOfCancel, !rightToLeft);
        QCOMPARE(uploads->progressBar(row)->layoutDirection(),
                 rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
