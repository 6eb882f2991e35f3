// The firewall backends' judgement of whether a new UDP datagram to the touch port (and to
// multicast DNS) may come in: nftables rulesets loaded for real into this test's own network
// namespace (never the machine's), and ufw's files as ufw writes them.
#include "netcheck/NftablesProbe.h"
#include "netcheck/UfwProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// -1: cannot tell (absent), 0: blocked, 1: open.
int verdict(const std::optional<FirewallState>& state)
{
    return state ? int(state->touchPortOpen) : -1;
}

int mdnsVerdict(const std::optional<FirewallState>& state)
{
    return state && state->mdnsOpen ? int(*state->mdnsOpen) : -1;
}

bool write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
} // namespace

class TestFirewallRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nftablesRuleset_data();
    void nftablesRuleset();
    void ufwFiles_data();
    void ufwFiles();

private:
    std::optional<QString> nft(const QByteArray& input);
};

void TestFirewallRules::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
        QSKIP("nft is not installed (scripts/install-deps)");
    // Only the namespace's own tables: the harness gave this test a network namespace of its own.
    const auto failed = nft("flush ruleset\n");
    if (failed)
        QSKIP(qPrintable(u"cannot load nftables rules here: "_qs + *failed));
}

void TestFirewallRules::cleanupTestCase()
{
    nft("flush ruleset\n");
}

std::optional<QString> TestFirewallRules::nft(const QByteArray& input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")});
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAll());
    return std::nullopt;
}

void TestFirewallRules::nftablesRuleset_data()
{
    QTest::addColumn<QByteArray>("ruleset");
    QTest::addColumn<int>("touch");
    QTest::addColumn<int>("mdns");
    QTest::addColumn<QString>("command");

    const QByteArray drop = "table inet t { chain input { type filter hook input priority 0; "
                            "policy drop; ";
    const QString open = QStringLiteral("sudo nft insert rule inet t input udp dport 41863 accept");
    QTest::newRow("no input chain")
        << QByteArray("table inet t { chain out { type filter hook output priority 0; "
                      "policy drop; }; }")
        << -1 << -1 << QString();
    QTest::newRow("input chain that accepts") << QByteArray("table inet t { chain input { type "
                                                            "filter hook input priority 0; }; }")
                                              << 1 << 1 << QString();
    QTest::newRow("policy drop, nothing let in") << drop + "}; }" << 0 << 0 << open;
    QTest::newRow("policy drop, the port let in")
        << drop + "udp dport 41863 accept; }; }" << 1 << 0 << QString();
    QTest::newRow("policy drop, the port in a set")
        << drop + "udp dport { 22, 5353, 41863 } accept; }; }" << 1 << 1 << QString();
    QTest::newRow("policy drop, the port in a range")
        << drop + "udp dport 41000-42000 accept; }; }" << 1 << 0 << QString();
    QTest::newRow("policy drop, only TCP to the port")
        << drop + "tcp dport 41863 accept; }; }" << 0 << 0 << open;
    QTest::newRow("policy drop, only answers let in")
        << drop + "ct state established,related accept; iifname lo accept; }; }" << 0 << 0 << open;
    QTest::newRow("policy drop, new connections let in")
        << drop + "ct state new accept; }; }" << 1 << 1 << QString();
    QTest::newRow("a drop rule for the port")
        << QByteArray("table ip t { chain input { type filter hook input priority 0; udp dport "
                      "41863 drop; }; }")
        << 0 << 1 << QStringLiteral("sudo nft insert rule ip t input udp dport 41863 accept");
    QTest::newRow("a reject in a chain jumped to")
        << QByteArray("table inet t { chain user { udp dport 41863 reject; return; }; chain input "
                      "{ type filter hook input priority 0; jump user; accept; }; }")
        << 0 << 1 << open;
    QTest::newRow("let in by source address only")
        << drop + "ip saddr 10.0.0.0/8 accept; }; }" << -1 << -1 << QString();
    QTest::newRow("a second base chain drops it")
        << QByteArray("table inet a { chain input { type filter hook input priority 0; udp dport "
                      "41863 accept; }; }\ntable inet b { chain input { type filter hook input "
                      "priority 10; policy drop; }; }")
        << 0 << 0 << QStringLiteral("sudo nft insert rule inet b input udp dport 41863 accept");
}

void TestFirewallRules::nftablesRuleset()
{
    QFETCH(QByteArray, ruleset);
    QFETCH(int, touch);
    QFETCH(int, mdns);
    QFETCH(QString, command);

    const auto failed = nft("flush ruleset\n" + ruleset + '\n');
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    const std::optional<FirewallState> state = NftablesProbe().query();
    QCOMPARE(verdict(state), touch);
    QCOMPARE(mdnsVerdict(state), mdns);
    if (state) {
        QCOMPARE(state->firewall, u"nftables"_qs);
        QCOMPARE(state->openTouchPortCommand, command);
    }
}

void TestFirewallRules::ufwFiles_data()
{
    QTest::addColumn<QByteArray>("enabled");
    QTest::addColumn<QByteArray>("policy");
    // The tuples of user.rules; absent: a file this user cannot read.
    QTest::addColumn<std::optional<QByteArray>>("tuples");
    QTest::addColumn<int>("touch");

    const QByteArray allowProfile = "### tuple ### allow udp 41863 0.0.0.0/0 any 0.0.0.0/0 "
                                    "org.pellora.Companion - in\n";
    QTest::newRow("off") << QByteArray("no") << QByteArray("DROP")
                         << std::optional<QByteArray>(allowProfile) << -1;
    QTest::newRow("incoming accepted by default")
        << QByteArray("yes") << QByteArray("ACCEPT") << std::optional<QByteArray>() << 1;
    QTest::newRow("incoming denied, no rules")
        << QByteArray("yes") << QByteArray("DROP") << std::optional<QByteArray>("") << 0;
    QTest::newRow("incoming denied, rules unreadable")
        << QByteArray("yes") << QByteArray("DROP") << std::optional<QByteArray>() << -1;
    QTest::newRow("the package's profile allowed")
        << QByteArray("yes") << QByteArray("DROP") << std::optional<QByteArray>(allowProfile) << 1;
    QTest::newRow("a port range, any protocol, logged")
        << QByteArray("yes") << QByteArray("REJECT")
        << std::optional<QByteArray>("### tuple ### allow_log any 41000:42000,22 0.0.0.0/0 any "
                                     "0.0.0.0/0 in comment=74657374\n")
        << 1;
    QTest::newRow("a deny before the allow")
        << QByteArray("yes") << QByteArray("DROP")
        << std::optional<QByteArray>("### tuple ### deny udp 41863 0.0.0.0/0 any 0.0.0.0/0 in\n" +
                                     allowProfile)
        << 0;
    QTest::newRow("allowed outgoing and TCP only")
        << QByteArray("yes") << QByteArray("DROP")
        << std::optional<QByteArray>(
               "### tuple ### allow udp 41863 0.0.0.0/0 any 0.0.0.0/0 out\n"
               "### tuple ### allow tcp 41863 0.0.0.0/0 any 0.0.0.0/0 in_eth0\n")
        << 0;
}

void TestFirewallRules::ufwFiles()
{
    QFETCH(QByteArray, enabled);
    QFETCH(QByteArray, policy);
    QFETCH(std::optional<QByteArray>, tuples);
    QFETCH(int, touch);

    QTemporaryDir root;
    QVERIFY(write(root.filePath(u"etc/ufw/ufw.conf"_qs),
                  "# ufw.conf\n\nENABLED=" + enabled + "\nLOGLEVEL=low\n"));
    QVERIFY(
        write(root.filePath(u"etc/default/ufw"_qs), "IPV6=yes\nDEFAULT_INPUT_POLICY=\"" + policy +
                                                        "\"\nDEFAULT_OUTPUT_POLICY=\"ACCEPT\"\n"));
    if (tuples) {
        QVERIFY(write(root.filePath(u"etc/ufw/user.rules"_qs),
                      "*filter\n:ufw-user-input - [0:0]\n### RULES ###\n\n" + *tuples +
                          "-A ufw-user-input -p udp --dport 41863 -j ACCEPT\n\nCOMMIT\n"));
    }
    const std::optional<FirewallState> state = UfwProbe(root.path()).query();
    QCOMPARE(verdict(state), touch);
    if (state) {
        QCOMPARE(state->firewall, u"ufw"_qs);
        QCOMPARE(state->openTouchPortCommand, u"sudo ufw allow org.pellora.Companion"_qs);
        QVERIFY(!state->mdnsOpen);
    }
}

QTEST_GUILESS_MAIN(TestFirewallRules)
#include "tst_firewallrules.moc"
