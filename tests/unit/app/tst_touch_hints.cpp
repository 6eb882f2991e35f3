// What the touch area says about touches that may not come in, against doubles: the firewall's
// answer, which comes from another thread whenever it comes, and the no-touches line, which
// follows the heartbeat's answers and the datagrams counted at the port.
#include "DashboardFixture.h"

#include <atomic>
#include <future>

namespace {
FirewallState blocking()
{
    return {QStringLiteral("ufw"), false, std::nullopt, QStringLiteral("sudo ufw allow x"), {}};
}

// Answers `state` once its gate opens, so a test decides when the answer comes.
class GatedProbe final : public FirewallProbe {
public:
    GatedProbe(std::shared_future<void> gate, std::optional<FirewallState> state)
        : m_gate(std::move(gate)), m_state(std::move(state))
    {
    }
    std::optional<FirewallState> query() const override
    {
        m_gate.wait();
        return m_state;
    }

private:
    std::shared_future<void> m_gate;
    std::optional<FirewallState> m_state;
};

// One gate and one answer per touch-on, in order. All are made before the dashboard asks, on
// the test's thread; the checks' threads only read them.
struct Answers {
    std::vector<std::promise<void>> gates;
    std::vector<std::shared_future<void>> opened;
    std::vector<std::optional<FirewallState>> states;
    std::atomic<size_t> asked{0};

    void add(std::optional<FirewallState> state)
    {
        gates.emplace_back();
        opened.push_back(gates.back().get_future().share());
        states.push_back(std::move(state));
    }
    void open(size_t i) { gates.at(i).set_value(); }
};

struct HintFixture {
    Answers answers;
    AppDoubles doubles;
    std::unique_ptr<Dashboard> dashboard;

    explicit HintFixture(std::chrono::milliseconds bound)
    {
        AppServices services = doubles.services();
        services.noTouchesBound = bound;
        services.makeFirewallProbes = [this] {
            FirewallProbes probes;
            const size_t i = answers.asked++;
            probes.push_back(
                std::make_unique<GatedProbe>(answers.opened.at(i), answers.states.at(i)));
            return probes;
        };
        dashboard.reset(makeDashboard(services));
        dashboard->pairWith(QStringLiteral("10.0.0.5"), QStringLiteral("0A000005"),
                            QStringLiteral("Lobby Panel"));
    }
    ~HintFixture()
    {
        // Every check still waiting is let go, so the dashboard's end can wait for it.
        for (size_t i = 0; i < answers.gates.size(); ++i) {
            try {
                answers.open(i);
            } catch (const std::future_error&) {
            }
        }
    }
    void flipSwitch() { dashboard->findChild<ToggleSwitch*>(u"hdmiTouchSwitch"_qs)->click(); }
    QLabel* hint() const { return dashboard->touchHintLabel(); }
    // Lets the answers that have come through reach the window.
    static void settle() { QTest::qWait(50); }
};
} // namespace

class TestTouchHints : public QObject {
    Q_OBJECT

private slots:
    void firewallAnswer_data();
    void firewallAnswer();
    void noTouchesLine_data();
    void noTouchesLine();
};

// Steps: "on" and "off" flip the switch, "open N" lets the N-th touch-on's answer come.
void TestTouchHints::firewallAnswer_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("shown");

    QTest::newRow("blocking answer while touch is on") << QStringList{"on", "open 0"} << true;
    QTest::newRow("answer after touch went off") << QStringList{"on", "off", "open 0"} << false;
    QTest::newRow("earlier touch-on's answer comes last")
        << QStringList{"on", "off", "on", "open 1", "open 0"} << false;
    QTest::newRow("touch off takes the hint away") << QStringList{"on", "open 0", "off"} << false;
}

void TestTouchHints::firewallAnswer()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, shown);

    HintFixture f(std::chrono::hours(1));
    // The first touch-on is told the port is blocked; any later one that it is open.
    f.answers.add(blocking());
    f.answers.add(FirewallState{QStringLiteral("ufw"), true, std::nullopt, {}, {}});
    for (const QString& step : steps) {
        if (step == u"on" || step == u"off")
            f.flipSwitch();
        else
            f.answers.open(step.section(u' ', 1).toUInt());
        HintFixture::settle();
    }
    QCOMPARE(!f.hint()->isHidden(), shown);
    if (shown)
        QCOMPARE(f.hint()->text(), Dashboard::firewallHintText(blocking()));
}

void TestTouchHints::noTouchesLine_data()
{
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<bool>("datagramCame");
    QTest::addColumn<std::optional<FirewallState>>("firewall");
    QTest::addColumn<QString>("text"); // empty: hidden

    const QString line = Dashboard::noTouchesText();
    QTest::newRow("heartbeat answers past the bound, nothing came")
        << 0 << false << std::optional<FirewallState>() << line;
    QTest::newRow("heartbeat answers before the bound")
        << 3600000 << false << std::optional<FirewallState>() << QString();
    QTest::newRow("a datagram came") << 0 << true << std::optional<FirewallState>() << QString();
    QTest::newRow("the firewall's word comes first")
        << 0 << false << std::optional<FirewallState>(blocking())
        << Dashboard::firewallHintText(blocking());
}

void TestTouchHints::noTouchesLine()
{
    QFETCH(int, boundMs);
    QFETCH(bool, datagramCame);
    QFETCH(std::optional<FirewallState>, firewall);
    QFETCH(QString, text);

    HintFixture f{std::chrono::milliseconds(boundMs)};
    f.answers.add(firewall);
    f.answers.add(std::nullopt);
    f.flipSwitch();
    f.answers.open(0);
    HintFixture::settle();
    if (datagramCame)
        ++f.doubles.receiver->arrived;
    f.doubles.heartbeat->answer();
    QCOMPARE(!f.hint()->isHidden() ? f.hint()->text() : QString(), text);

    // Turning touch off and on starts over: nothing is said until the heartbeat speaks again.
    f.flipSwitch();
    QVERIFY(!!f.hint()->isHidden());
    f.flipSwitch();
    f.answers.open(1);
    HintFixture::settle();
    QVERIFY(!!f.hint()->isHidden());
}

QTEST_MAIN(TestTouchHints)
#include "tst_touch_hints.moc"
