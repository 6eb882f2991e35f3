#include "UserActions.h"

#include "AppUnderTest.h"
#include "Invariants.h"
#include "Journal.h"
#include "Testbed.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace chaos {

UserActions::UserActions(Journal& journal, World& world, AppUnderTest& app, const Testbed& testbed,
                         const Invariants& invariants, QRandomGenerator& rng, quint32 seed)
    : m_journal(journal), m_world(world), m_app(app), m_testbed(testbed), m_invariants(invariants),
      m_rng(rng), m_seed(seed)
{
}

void UserActions::prepare()
{
    m_largeData = QByteArray(24 << 20, '\0');
    QRandomGenerator(m_seed).fillRange(reinterpret_cast<quint32*>(m_largeData.data()),
                                       m_largeData.size() / 4);
    m_largeSha = QCryptographicHash::hash(m_largeData, QCryptographicHash::Sha256).toHex();
}

bool UserActions::pickDevice()
{
    if (m_world.mode != Mode::Idle)
        return false; // picking again is for a resting dashboard
    QTest::mouseClick(m_app.control<QAbstractButton>("devicesListIcon"), Qt::LeftButton);
    QWidget* list = m_app.deviceList();
    if (!list)
        return false;
    QDeadlineTimer t(3000);
    while (!m_app.listedDevices().contains(kDeviceHex) && !t.hasExpired())
        wait(50);
    const int row = int(m_app.listedDevices().indexOf(kDeviceHex));
    if (row < 0 || !list->window()->isVisible()) {
        const bool shouldBeListed = m_testbed.emulator() && m_world.announced &&
                                    !m_world.linkDown && !m_world.appAvahiDown &&
                                    !m_world.deviceAvahiDown;
        m_journal.note(QStringLiteral("pick: the device is not listed (list: %1; visible %2)")
                           .arg(m_app.listedDevices().join(u','))
                           .arg(list->window()->isVisible()));
        const qint64 listableFor = m_journal.now() - m_world.listableSince;
        if (shouldBeListed && listableFor > 30000)
            m_journal.violation(
                QStringLiteral("the device has been announced for %1 s, but is not listed")
                    .arg(listableFor / 1000));
    } else {
        QAbstractItemView* table = m_app.deviceTable();
        QWidget* window = table->viewport()->window();
        const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          table->viewport()->mapTo(window, at));
        m_world.pairedHex = kDeviceHex;
        m_journal.note(QStringLiteral("pick %1").arg(kDeviceHex));
    }
    if (list->window()->isVisible())
        QTest::keyClick(list->window(), Qt::Key_Escape);
    return row >= 0;
}

void UserActions::disconnect()
{
    QTest::mouseClick(m_app.control<QAbstractButton>("devicesListIcon"), Qt::LeftButton);
    QWidget* list = m_app.deviceList();
    if (!list || !list->window()->isVisible())
        return;
    const int alertsBefore = m_invariants.alertsSeen();
    wait(50);
    QPushButton* button = m_app.disconnectButton();
    // An alert that opened meanwhile closed the popover (it took the focus).
    if (alertsBefore != m_invariants.alertsSeen() || !list->window()->isVisible())
        return;
    if (!button->isVisible()) {
        m_journal.violation(QStringLiteral("paired, but the list shows no disconnect button"));
        QTest::keyClick(list->window(), Qt::Key_Escape);
        return;
    }
    if (m_world.mode == Mode::Casting)
        m_world.expectedAlerts = {QStringLiteral("Touchback is disabled now.")};
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(window, button->rect().center()));
    m_world.expectedAlerts.clear();
    m_world.pairedHex.reset();
    m_world.mode = Mode::Idle;
    // A file is taken half a second after its drop: unpaired by then, it is not sent.
    for (Upload& u : m_world.uploads)
        if (!u.rowSeen && m_journal.now() - u.droppedAt < 1500)
            u.notTaken = u.unsettled = true;
    m_journal.note(QStringLiteral("disconnect"));
    if (list->window()->isVisible())
        QTest::keyClick(list->window(), Qt::Key_Escape);
}

void UserActions::toggleSwitch()
{
    QAbstractButton* s = m_app.touchSwitch();
    if (!m_app.visible("hdmiTouchSwitch"))
        return;
    QTest::mouseClick(s, Qt::LeftButton);
    m_world.mode = s->isChecked() ? Mode::Touch : Mode::Idle;
    m_journal.note(QStringLiteral("touch switch %1").arg(s->isChecked() ? "on" : "off"));
}

void UserActions::toggleCast()
{
    auto* b = m_app.control<QAbstractButton>("castButton");
    if (!m_app.visible("castButton"))
        return;
    const bool starting = !m_app.casting();
    m_world.expectedAlerts = {starting ? QStringLiteral("Touchback is enabled now.")
                                       : QStringLiteral("Touchback is disabled now.")};
    QTest::mouseClick(b, Qt::LeftButton);
    m_world.expectedAlerts.clear();
    m_world.mode = starting ? Mode::Casting : Mode::Idle;
    m_journal.note(QStringLiteral("cast %1").arg(starting ? "on" : "off"));
}

void UserActions::dropFile(Upload::Kind kind, bool throughPicker)
{
    // An open alert blocks the window's buttons: a user answers it before choosing a file (the
    // answerer does within 1.5 s). A click that the alert swallowed would look like a choice the
    // app ignored.
    if (throughPicker) {
        QDeadlineTimer answered(4000);
        while (QApplication::activeModalWidget() && !answered.hasExpired())
            wait(20);
        if (QApplication::activeModalWidget()) {
            m_journal.note(QStringLiteral("choose: an alert is still open"));
            return;
        }
    }
    Upload u;
    u.kind = kind;
    const int n = ++m_uploadSerial;
    const char* ext = kind == Upload::Large ? "mov" : (n % 2 ? "png" : "pdf");
    u.name = QStringLiteral("chaos-%1-%2.%3").arg(m_seed).arg(n).arg(QLatin1String(ext));
    const QString path = m_files.filePath(u.name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    if (kind == Upload::Large) {
        f.write(m_largeData);
        u.sha = m_largeSha;
    } else {
        // Written a piece at a time: a buffer of megabytes, freed at once, would move glibc's
        // mmap and trim thresholds for the app in this process, and the app's figure with them.
        qint64 left = 1 + m_rng.bounded(kind == Upload::Vanishing ? 4u << 20 : 64u << 10);
        const QByteArray piece(64 << 10, char('a' + n % 26));
        QCryptographicHash sha(QCryptographicHash::Sha256);
        while (left > 0) {
            const QByteArrayView part(piece.constData(), std::min<qint64>(left, piece.size()));
            f.write(part.data(), part.size());
            sha.addData(part);
            left -= part.size();
        }
        u.sha = sha.result().toHex();
    }
    f.close();
    u.droppedAt = m_journal.now();
    u.statusAtDrop = m_world.uploadStatus;
    u.unsettled = !m_testbed.emulator() || m_world.linkDown;
    const size_t index = m_world.uploads.size();
    m_world.uploadByName[u.name] = index;
    m_world.uploads.push_back(u);
    const int alertsBefore = m_invariants.alertsSeen();
    bool refused = false;

    if (throughPicker) {
        m_world.pickerChoice = path;
        const int pickersBefore = m_world.pickersAnswered;
        m_world.pickerRefused = false;
        QTest::mouseClick(m_app.control<QAbstractButton>("fileUploadButton"), Qt::LeftButton);
        if (m_world.pickerRefused)
            m_world.uploads[index].notTaken = m_world.uploads[index].unsettled = true;
        if (m_world.pickersAnswered == pickersBefore) {
            // Told apart from an upload that never showed its row: the app never got this one.
            m_world.uploads[index].notTaken = m_world.uploads[index].unsettled = true;
            m_world.pickerChoice.reset();
            if (m_invariants.alertsSeen() == alertsBefore)
                m_journal.violation(
                    QStringLiteral("\"or choose a file\" was clicked, but no file picker opened"));
        }
    } else {
        QWidget* view = m_app.uploadArea();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &dropped);
        refused = !enter.isAccepted() || !dropped.isAccepted();
        if (refused)
            m_journal.note(QStringLiteral("the drop area refused %1 (enter %2, drop %3)")
                               .arg(u.name)
                               .arg(enter.isAccepted())
                               .arg(dropped.isAccepted()));
    }
    m_journal.note(QStringLiteral("%1 %2").arg(throughPicker ? "choose" : "drop", u.name));
    if (kind == Upload::Vanishing) {
        wait(int(m_rng.bounded(900u)));
        QFile::remove(path);
        m_journal.note(QStringLiteral("removed %1").arg(u.name));
    }
    // The intake takes a file half a second after it comes. Until it has answered (a row, or an
    // alert), the next step would meet an app whose state depends on the machine's pace, and a
    // replay of the seed would not meet the same one.
    QDeadlineTimer answered(3000);
    while (!refused && !answered.hasExpired() && !m_world.uploads[index].rowSeen &&
           m_invariants.alertsSeen() == alertsBefore)
        wait(20);
}

// Cancel on a running upload's row, if there is one the user can see.
void UserActions::cancelUpload()
{
    std::vector<std::pair<QPushButton*, Upload*>> running;
    for (Upload& u : m_world.uploads) {
        if (!u.rowSeen || u.endedAt >= 0)
            continue;
        QPushButton* button = m_app.cancelButton(u.rowKey);
        if (button && button->isVisible())
            running.emplace_back(button, &u);
    }
    if (running.empty())
        return;
    const auto& [button, upload] = running[size_t(pick(int(running.size())))];
    upload->cancelled = upload->unsettled = true;
    QTest::mouseClick(button, Qt::LeftButton);
    m_journal.note(QStringLiteral("cancel %1").arg(upload->name));
}

void UserActions::popover(bool settings)
{
    QTest::mouseClick(m_app.control<QAbstractButton>(settings ? "settingsIcon" : "devicesListIcon"),
                      Qt::LeftButton);
    QWidget* controller = settings ? m_app.settingsPanel() : m_app.deviceList();
    if (!controller)
        return;
    const int alertsBefore = m_invariants.alertsSeen();
    wait(int(m_rng.bounded(400u)));
    QWidget* window = controller->window();
    // An alert that opens meanwhile takes the focus, and a popup closes when it loses it.
    if (!window->isVisible() && alertsBefore == m_invariants.alertsSeen())
        m_journal.violation(
            QStringLiteral("the %1 popover did not open").arg(settings ? "settings" : "list"));
    // Escape or a click elsewhere in the window.
    if (pick(2) == 0)
        QTest::keyClick(window, Qt::Key_Escape);
    else
        window->close();
    wait(30);
    if (window->isVisible())
        m_journal.violation(QStringLiteral("the popover stayed open"));
    m_journal.note(
        QStringLiteral("%1 popover opened and closed").arg(settings ? "settings" : "list"));
}

} // namespace chaos
