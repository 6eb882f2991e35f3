// The last display across starts of the dashboard: what is stored, where, and the pairing by
// itself at the next start, with touch left off.
#include "Doubles.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/RememberedDisplay.h"
#include "discovery/DeviceListPanel.h"
#include "discovery/DeviceTable.h"
#include "toolkit/ElidingLabel.h"
#include "toolkit/ToggleSwitch.h"

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kRoom = u"Quillet|Room 204|C000020A"_s;
const QString kOther = u"Quillet|Hall|C000020B"_s;

// One start of the app: a dashboard made as the app makes it, remembering on.
struct Start {
    AppDoubles doubles;
    std::unique_ptr<Dashboard> dashboard;

    Start()
    {
        AppServices services = doubles.services();
        services.remembersDisplay = true;
        dashboard.reset(makeDashboard(services));
    }
    DeviceListPanel* list()
    {
        dashboard->ensureDeviceListPanel();
        return dashboard->deviceListPanel();
    }
    void announce(const QString& service)
    {
        emit list()->serviceBrowser()->found({service, {}, {}});
        emit list()->serviceBrowser()->resolved({service, {}, {}});
    }
    void pick(const QString& hex) { QVERIFY(list()->pickDevice(hex)); }
    template <typename T = QLabel> T* outlet(const char* name) const
    {
        return dashboard->findChild<T*>(QString::fromLatin1(name));
    }
    QString status() const { return outlet("deviceStatusLabel")->text(); }
    bool touchWasEnabled() const { return doubles.log.events.filter(u"enable(true"_s).size() > 0; }
};

// Every file under the config folder, relative to it.
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    return files;
}
} // namespace

class TestRememberedDisplay : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    }

    void pairedAgainAtTheNextStart_data();
    void pairedAgainAtTheNextStart();
    void forgetThisDisplay();
    void theUsersOwnPickComesFirst();

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestRememberedDisplay::pairedAgainAtTheNextStart_data()
{
    QTest::addColumn<bool>("byAddress");
    QTest::newRow("found by DNS-SD") << false;
    QTest::newRow("added by address") << true;
}

void TestRememberedDisplay::pairedAgainAtTheNextStart()
{
    QFETCH(bool, byAddress);
    const QString hex = byAddress ? u"C0000263"_s : u"C000020A"_s;
    const QString name = byAddress ? u"192.0.2.99"_s : u"Room 204"_s;
    {
        Start first;
        QVERIFY(!first.dashboard->deviceListPanel()); // nothing remembered: no list made yet
        if (byAddress)
            QCOMPARE(first.list()->addDeviceByAddress(u"192.0.2.99"_s), std::nullopt);
        else
            first.announce(kRoom);
        first.pick(hex);
        QCOMPARE(first.status(), u"Paired to "_s + hex);
        QCOMPARE(first.outlet<ElidingLabel>("pairedNameLabel")->text(), name);
        QVERIFY(!first.outlet("pairedNameLabel")->isHidden());
        // The user's own pick says nothing about remembering.
        QVERIFY(first.outlet("rememberedNoteLabel")->isHidden());
    }
    // Only this, in this one file: no QtProject.conf, nothing of the settings.
    QCOMPARE(filesUnder(m_config->path()), QStringList{u"pellora-companion/last-display.conf"_s});
    QSettings stored(m_config->path() + u"/pellora-companion/last-display.conf"_s,
                     QSettings::IniFormat);
    QStringList keys{u"display/identifier"_s, u"display/name"_s};
    if (byAddress)
        keys << u"display/address"_s;
    QStringList storedKeys = stored.allKeys();
    storedKeys.sort();
    keys.sort();
    QCOMPARE(storedKeys, keys);
    QCOMPARE(stored.value("display/identifier").toString(), hex);
    QCOMPARE(stored.value("display/name").toString(), name);

    Start second;
    // Discovery runs from the start, so the display is paired with as soon as it is listed; the
    // list itself stays out of sight until it is opened.
    QVERIFY(second.dashboard->deviceListPanel());
    second.dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(second.dashboard.get()));
    QVERIFY(!second.dashboard->deviceListPanel()->isVisible());
    if (!byAddress) {
        QCOMPARE(second.dashboard->selectedDeviceHex(), std::nullopt);
        second.announce(kOther);
        QCOMPARE(second.dashboard->selectedDeviceHex(), std::nullopt);
        second.announce(kRoom);
    }
    QCOMPARE(second.dashboard->selectedDeviceHex(), std::optional<QString>(hex));
    QCOMPARE(second.status(), u"Paired to "_s + hex);
    QCOMPARE(second.outlet<ElidingLabel>("pairedNameLabel")->text(), name);
    QLabel* note = second.outlet("rememberedNoteLabel");
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(), u"Paired again with \u201c"_s + name +
                               u"\u201d, the display you used last. Touch stays off until you "
                               "turn it on."_s);
    // Paired, not touching: no enable went out and the switch is off.
    QVERIFY(!second.touchWasEnabled());
    QVERIFY(!second.outlet<ToggleSwitch>("hdmiTouchSwitch")->isChecked());
    // The list marks it and offers to forget it.
    QCOMPARE(second.list()->selectedPelloraDeviceIP(),
             std::optional<QString>(byAddress ? u"192.0.2.99"_s : u"192.0.2.10"_s));
    QVERIFY(!second.list()->forgetButton()->isHidden());

    // A disconnect is the user's word: the display coming back does not pair by itself.
    second.dashboard->unpair();
    QVERIFY(note->isHidden());
    if (!byAddress) {
        emit second.list()->serviceBrowser()->removed({kRoom, {}, {}});
        second.announce(kRoom);
        QCOMPARE(second.dashboard->selectedDeviceIPAddress(), std::nullopt);
    }
}

void TestRememberedDisplay::forgetThisDisplay()
{
    {
        Start first;
        first.announce(kRoom);
        first.pick(u"C000020A"_s);
        QPushButton* forget = first.list()->forgetButton();
        QCOMPARE(forget->text(), u"Forget this display"_s);
        QCOMPARE(forget->accessibleName(), forget->text());
        QVERIFY(!forget->isHidden());
        forget->click();
        QVERIFY(forget->isHidden());
        QCOMPARE(filesUnder(m_config->path()), QStringList{});
        // Still paired in this run; only the memory is gone.
        QCOMPARE(first.dashboard->selectedDeviceHex(), std::optional<QString>(u"C000020A"_s));
    }
    Start second;
    QVERIFY(!second.dashboard->deviceListPanel());
    second.announce(kRoom);
    QCOMPARE(second.dashboard->selectedDeviceIPAddress(), std::nullopt);
    QVERIFY(second.list()->forgetButton()->isHidden());
}

void TestRememberedDisplay::theUsersOwnPickComesFirst()
{
    {
        Start first;
        first.announce(kRoom);
        first.pick(u"C000020A"_s);
    }
    Start second;
    second.announce(kOther);
    second.pick(u"C000020B"_s);
    second.announce(kRoom);
    QCOMPARE(second.dashboard->selectedDeviceHex(), std::optional<QString>(u"C000020B"_s));
    QVERIFY(second.outlet("rememberedNoteLabel")->isHidden());
    QCOMPARE(RememberedDisplay::load()->identifier, u"C000020B"_s);
}

QTEST_MAIN(TestRememberedDisplay)
#include "tst_remembered_display.moc"
