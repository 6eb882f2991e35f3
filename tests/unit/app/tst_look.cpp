// The app's look as rendered: under a dark system palette every screen keeps readable text, and
// every control shows a clear focus mark outside itself.
#include "DarkSystemPalette.h"
#include "DashboardFixture.h"
#include "app/AboutDialog.h"
#include "app/ApplicationLook.h"
#include "app/SettingsPanel.h"
#include "app/SplashScreen.h"
#include "discovery/DeviceListPanel.h"
#include "discovery/DeviceRow.h"
#include "discovery/DeviceTable.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ImageView.h"
#include "toolkit/Popover.h"
#include "upload/DragDropView.h"
#include "upload/ElidedNameLabel.h"
#include "upload/UploadProgressView.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {
qreal luminance(const QColor& c)
{
    auto channel = [](qreal v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

qreal contrast(const QColor& a, const QColor& b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The colour most pixels of the rectangle have: what the text stands on.
QColor background(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            std::tie(best, most) = std::tie(it.key(), it.value());
    return QColor::fromRgb(best);
}

struct TextShown {
    QString what;
    QColor foreground;
    QColor background;
};

// Every text the screen shows, with the colour it is drawn in and what it is drawn on.
QList<TextShown> textsOf(QWidget* root)
{
    const QImage image = root->grab().toImage();
    QList<TextShown> texts;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || qobject_cast<ImageView*>(w))
            continue;
        QString text;
        QPalette::ColorRole role = w->foregroundRole();
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text(), role = QPalette::ButtonText;
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            text = combo->currentText(), role = QPalette::ButtonText;
        if (text.isEmpty())
            continue;
        const QRect rect(w->mapTo(root, QPoint(0, 0)), w->size());
        texts.append({w->objectName() + u": "_s + text.left(40), w->palette().color(role),
                      background(image, rect)});
    }
    return texts;
}
} // namespace

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The desktop's dark palette is in place before the app sets its look, as at a real
        // start under a dark theme.
        QApplication::setPalette(darkSystemPalette());
        applyApplicationLook();
    }

    void everyScreenIsReadableUnderADarkSystemPalette_data();
    void everyScreenIsReadableUnderADarkSystemPalette();
    void everyControlShowsAFocusMarkOutsideItself_data();
    void everyControlShowsAFocusMarkOutsideItself();
    void partsThatAreNotTextStandOut_data();
    void partsThatAreNotTextStandOut();
    void longNamesAreCutWithTheWholeNameAtHand_data();
    void longNamesAreCutWithTheWholeNameAtHand();
    void uploadRowsStayInsideTheDropArea();
};

void TestLook::everyScreenIsReadableUnderADarkSystemPalette_data()
{
    QTest::addColumn<QString>("screen");
    for (const char* screen :
         {"splash", "unpaired", "paired", "casting", "switch on", "device list",
          "device list, empty", "settings", "about", "alert: touchback enabled",
          "alert: touchback disabled", "alert: warning"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

void TestLook::everyScreenIsReadableUnderADarkSystemPalette()
{
    QFETCH(QString, screen);
    DashboardFixture f;
    Dashboard* dashboard = f.dashboard.get();
    dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(dashboard));
    auto run = [&](const QString& op) {
        f.run(op);
    };

    std::unique_ptr<QWidget> own;
    QWidget* root = dashboard;
    if (screen == u"splash") {
        own = std::make_unique<SplashScreen>(
            1h, [&f]() -> QWidget* { return makeDashboard(f.doubles.services()); });
        own->show();
        root = own.get();
    } else if (screen == u"paired") {
        run(u"pick"_s);
    } else if (screen == u"casting") {
        run(u"pick"_s);
        run(u"cast"_s);
    } else if (screen == u"switch on") {
        run(u"pick"_s);
        run(u"switch"_s);
    } else if (screen == u"device list") {
        dashboard->showDevicesList();
        DeviceListPanel* list = dashboard->deviceListPanel();
        // A row and the disconnect button: the shown states of the panel.
        emit list->serviceBrowser()->found({u"Quillet|Room 12|0A000005"_s, {}, {}});
        emit list->serviceBrowser()->resolved({u"Quillet|Room 12|0A000005"_s, {}, {}});
        QTRY_COMPARE(list->devicesTableView()->rowCount(), 1);
        // Picked, so the disconnect button shows.
        list->devicesTableView()->setCurrentCell(0, 0);
        QTest::keyClick(list->devicesTableView(), Qt::Key_Return);
        QVERIFY(list->disconnectButton()->isVisible());
        root = Popover::of(list);
    } else if (screen == u"device list, empty") {
        dashboard->showDevicesList();
        root = Popover::of(dashboard->deviceListPanel());
    } else if (screen == u"settings") {
        dashboard->settingsIconClicked();
        root = Popover::of(dashboard->settingsPanel());
    } else if (screen == u"about") {
        own = std::make_unique<AboutDialog>(dashboard);
        own->show();
        root = own.get();
    } else if (screen.startsWith(u"alert")) {
        const Alert alert =
            screen.endsWith(u"warning")
                ? Alert{u"Upload failed"_s, u"The display refused the file."_s,
                        Alert::Style::Warning}
            : screen.endsWith(u"enabled")
                ? Alert{u"Touchback is enabled now."_s, u"To mirror the screen, start mirroring."_s}
                : Alert{u"Touchback is disabled now."_s, u"If screen mirroring is ON, stop it."_s};
        own = ModalAlertPresenter::makeBox(alert, dashboard);
        own->show();
        root = own.get();
    }
    QVERIFY(root);
    QVERIFY(QTest::qWaitForWindowExposed(root->window()));
    QTest::qWait(20); // laid out after the last change of panels

    const QList<TextShown> texts = textsOf(root);
    QVERIFY(!texts.isEmpty());
    for (const TextShown& t : texts) {
        const qreal ratio = contrast(t.foreground, t.background);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                              .arg(t.what, t.foreground.name(), t.background.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
}

void TestLook::everyControlShowsAFocusMarkOutsideItself_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control");
    QTest::newRow("Devices icon") << u"dashboard"_s << u"devicesListIcon"_s;
    QTest::newRow("Settings icon") << u"dashboard"_s << u"settingsIcon"_s;
    QTest::newRow("About") << u"dashboard"_s << u"aboutButton"_s;
    QTest::newRow("Connect a display") << u"unpaired"_s << u"connectButton"_s;
    QTest::newRow("cast button") << u"dashboard"_s << u"castButton"_s;
    QTest::newRow("choose a file") << u"dashboard"_s << u"fileUploadButton"_s;
    QTest::newRow("touch switch") << u"dashboard"_s << u"hdmiTouchSwitch"_s;
    QTest::newRow("device rows") << u"device list"_s << u"devicesTableView"_s;
    QTest::newRow("Disconnect") << u"device list"_s << u"disconnectButton"_s;
    QTest::newRow("frame rate") << u"settings"_s << u"fpsButton"_s;
}

void TestLook::everyControlShowsAFocusMarkOutsideItself()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    DashboardFixture f;
    Dashboard* dashboard = f.dashboard.get();
    dashboard->show();
    dashboard->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dashboard));
    QWidget* root = dashboard;
    if (screen == u"dashboard") {
        f.run(u"pick"_s);
    } else if (screen == u"device list") {
        dashboard->showDevicesList();
        DeviceListPanel* list = dashboard->deviceListPanel();
        emit list->serviceBrowser()->found({u"Quillet|Room 12|0A000005"_s, {}, {}});
        emit list->serviceBrowser()->resolved({u"Quillet|Room 12|0A000005"_s, {}, {}});
        QTRY_COMPARE(list->devicesTableView()->rowCount(), 1);
        // Picked, so the disconnect button shows.
        list->devicesTableView()->setCurrentCell(0, 0);
        QTest::keyClick(list->devicesTableView(), Qt::Key_Return);
        QVERIFY(list->disconnectButton()->isVisible());
        root = Popover::of(list);
    } else if (screen == u"settings") {
        dashboard->settingsIconClicked();
        root = Popover::of(dashboard->settingsPanel());
    }
    QVERIFY(QTest::qWaitForWindowExposed(root));
    auto* target = root->findChild<QWidget*>(control);
    QVERIFY(target);

    // Away from the control first (a window holding the focus gets no mark), then onto it.
    root->setFocus();
    QTest::qWait(20); // the panels that the pick showed are laid out
    const QRect inside(target->mapTo(root, QPoint(0, 0)), target->size());
    const QImage before = root->grab().toImage();
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QTest::qWait(20);
    const QImage after = root->grab().toImage();

    // A ring in the focus colour on every side: just outside the control, or on its edge where
    // its window ends there.
    const int reach = FocusRing::kWidth + FocusRing::kGap;
    const QColor ring = FocusRing::color();
    auto ringPixels = [&](const QRect& band) {
        int n = 0;
        const QRect r = band & after.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += QColor(after.pixel(x, y)) == ring;
        return n;
    };
    const QPoint c = inside.center();
    QVERIFY2(ringPixels({inside.left() - reach, c.y(), 2 * reach, 1}) > 0, "left");
    QVERIFY2(ringPixels({inside.right() + 1 - reach, c.y(), 2 * reach, 1}) > 0, "right");
    QVERIFY2(ringPixels({c.x(), inside.top() - reach, 1, 2 * reach}) > 0, "top");
    QVERIFY2(ringPixels({c.x(), inside.bottom() + 1 - reach, 1, 2 * reach}) > 0, "bottom");
    // Readable against what it surrounds (at least 3:1 for a mark that is not text).
    const QRect above(inside.left(), inside.top() - 2 * reach, inside.width(), reach);
    const QColor around = background(before, above.intersects(before.rect()) ? above : inside);
    QVERIFY2(contrast(ring, around) >= 3.0, qPrintable(around.name()));

    // Nothing is drawn over the control's face (no box over its text); a list marks its
    // current row instead, in the same colour.
    const QRect face = inside.adjusted(reach, reach, -reach, -reach);
    if (qobject_cast<DeviceTable*>(target))
        QVERIFY(ringPixels(face) > 0);
    else
        QCOMPARE(after.copy(face), before.copy(face));
}

// Controls and boundaries that are no text stand out 3:1 from what they stand on.
void TestLook::partsThatAreNotTextStandOut_data()
{
    QTest::addColumn<QString>("part");
    QTest::newRow("touch switch off, its track on the toggle bar") << u"switch track"_s;
    QTest::newRow("drop area's dashed border on white") << u"drop border"_s;
}

void TestLook::partsThatAreNotTextStandOut()
{
    QFETCH(QString, part);
    DashboardFixture f;
    Dashboard* dashboard = f.dashboard.get();
    dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(dashboard));
    f.run(u"pick"_s);
    QTest::qWait(20);
    const QImage image = dashboard->grab().toImage();
    QColor color, against;
    if (part == u"switch track") {
        auto* toggle = f.outlet<ToggleSwitch>("hdmiTouchSwitch");
        QVERIFY(!toggle->isChecked());
        auto* bar = f.outlet("hdmiToggleView");
        const QRect rect(toggle->mapTo(dashboard, QPoint(0, 0)), toggle->size());
        // Right of the knob, which sits at the left while off.
        color = QColor(image.pixel(rect.right() - rect.height() / 2, rect.center().y()));
        against = background(image, QRect(bar->mapTo(dashboard, QPoint(0, 0)), bar->size()));
    } else {
        auto* drop = f.outlet("fileUploadView");
        const QRect rect(drop->mapTo(dashboard, QPoint(0, 0)), drop->size());
        against = Qt::white;
        // The darkest pixel across the left edge at mid-height is the dash itself.
        qreal best = 0;
        for (int x = rect.left(); x < rect.left() + 6; ++x)
            for (int dy = -12; dy <= 12; ++dy) {
                const QColor c(image.pixel(x, rect.center().y() + dy));
                if (contrast(c, against) > best)
                    best = contrast(c, against), color = c;
            }
    }
    const qreal ratio = contrast(color, against);
    QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 on %2 is %3:1")
                                          .arg(color.name(), against.name())
                                          .arg(ratio, 0, 'f', 2)));
}

// A row shows as much of a long name as fits, ending in "…"; the whole name is its tool tip and
// is read out with the row. A name that fits is shown whole, with no tool tip.
void TestLook::longNamesAreCutWithTheWholeNameAtHand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << u"Room 12"_s << false;
    QTest::newRow("too long") << u"Room 204 Science Laboratory, North Wing, Second Floor"_s << true;
}

void TestLook::longNamesAreCutWithTheWholeNameAtHand()
{
    QFETCH(QString, name);
    QFETCH(bool, cut);
    DashboardFixture f;
    Dashboard* dashboard = f.dashboard.get();
    dashboard->show();
    dashboard->showDevicesList();
    DeviceListPanel* list = dashboard->deviceListPanel();
    const QString service = u"Quillet|"_s + name + u"|0A000005"_s;
    emit list->serviceBrowser()->found({service, {}, {}});
    emit list->serviceBrowser()->resolved({service, {}, {}});
    QTRY_COMPARE(list->devicesTableView()->rowCount(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(Popover::of(list)));
    QTest::qWait(20);
    DeviceRow* row = list->cellAtRow(0);
    ElidingLabel* label = row->deviceNameLabel();
    QCOMPARE(label->text(), name);
    QCOMPARE(label->isElided(), cut);
    QVERIFY(label->width() <= row->width());
    if (cut) {
        QVERIFY2(label->shownText().endsWith(u'\u2026'), qPrintable(label->shownText()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->shownText()) <=
                label->contentsRect().width());
        QCOMPARE(label->toolTip(), name);
        QCOMPARE(row->accessibleCellDescription(), name + u", 0A000005, not connected"_s);
    } else {
        QCOMPARE(label->shownText(), name);
        QCOMPARE(label->toolTip(), QString());
        QCOMPARE(row->accessibleCellDescription(), u"0A000005, not connected"_s);
    }
}

// Run at QT_SCALE_FACTOR 1, 1.5 and 2 (test_look_scale_*): three uploads and the word of a
// finished one in the dashboard's drop area.
void TestLook::uploadRowsStayInsideTheDropArea()
{
    DashboardFixture f;
    Dashboard* dashboard = f.dashboard.get();
    dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(dashboard));
    f.run(u"pick"_s);
    DragDropView* area = dashboard->fileUploadView();
    UploadProgressView* rows = area->progressView();
    const QString longName = u"lecture-recording-2026-11-04-room-12-afternoon-session.mp4"_s;
    const int first = rows->addUpload(longName, 2'000'000'000);
    rows->addUpload(u"short-clip.mov"_s, 5'000'000);
    rows->addUpload(u"a.png"_s, 1000);
    rows->setProgress(first, 1, 2);
    rows->showMessage(u"\u201cslides.pdf\u201d was sent to the display."_s);
    QTest::qWait(20);
    const QImage image = dashboard->grab().toImage();

    // Inside the dashed border, which runs along the area's edge.
    const QRect areaRect(area->mapTo(dashboard, QPoint(0, 0)), area->size());
    const QRect strip(rows->mapTo(dashboard, QPoint(0, 0)), rows->size());
    QVERIFY2(areaRect.adjusted(4, 4, -4, -4).contains(strip),
             qPrintable(u"strip %1,%2 %3x%4 in area %5,%6 %7x%8"_s.arg(strip.x())
                            .arg(strip.y())
                            .arg(strip.width())
                            .arg(strip.height())
                            .arg(areaRect.x())
                            .arg(areaRect.y())
                            .arg(areaRect.width())
                            .arg(areaRect.height())));
    // Every button whole, or scrolled out of sight: never cut in half.
    for (QPushButton* cancel : rows->findChildren<QPushButton*>()) {
        if (!cancel->isVisibleTo(rows))
            continue;
        const QRegion seen = cancel->visibleRegion();
        QVERIFY2(seen.isEmpty() || seen == QRegion(cancel->rect()),
                 qPrintable(cancel->accessibleName()));
    }
    QVERIFY(rows->messageLabel() && !rows->messageLabel()->visibleRegion().isEmpty());

    // The long name loses its middle, and keeps all of itself for tooltips and screen readers.
    auto* name = qobject_cast<ElidedNameLabel*>(rows->nameLabel(first));
    QVERIFY(name);
    const QString shown = name->shownText();
    QVERIFY2(shown.contains(QChar(0x2026)) && shown.startsWith(u"lec"_s) &&
                 shown.endsWith(u".mp4"_s),
             qPrintable(shown));
    QCOMPARE(name->toolTip(), longName);
    QCOMPARE(name->accessibleName(), longName);

    // The fill stands out from its track (3:1, as for any mark that is not text).
    QProgressBar* bar = rows->progressBar(first);
    const QRect barRect(bar->mapTo(dashboard, QPoint(0, 0)), bar->size());
    // The grab is in device pixels.
    const qreal dpr = image.devicePixelRatio();
    auto at = [&](qreal x) {
        return image.pixelColor(QPointF(x, barRect.center().y()).toPoint() * dpr);
    };
    const QColor fill = at(barRect.left() + barRect.width() / 4.0);
    const QColor track = at(barRect.left() + barRect.width() * 3 / 4.0);
    QVERIFY2(contrast(fill, track) >= 3.0,
             qPrintable(u"%1 on %2"_s.arg(fill.name(), track.name())));
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
