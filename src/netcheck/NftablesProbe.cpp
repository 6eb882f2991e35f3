#include "netcheck/NftablesProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

namespace {
enum class Fit { Yes, No, Maybe };
enum class Outcome { Accept, Drop, Continue, Return, Unknown };

struct Chain {
    QString family;
    QString table;
    QString name;
    QString hook;
    QString policy;
    QList<QJsonArray> rules;
};

bool valueHas(const QJsonValue& right, const QJsonValue& wanted);

bool setHas(const QJsonArray& set, const QJsonValue& wanted)
{
    for (const QJsonValue& element : set) {
        if (valueHas(element, wanted))
            return true;
    }
    return false;
}

bool valueHas(const QJsonValue& right, const QJsonValue& wanted)
{
    if (right.isObject()) {
        const QJsonObject object = right.toObject();
        if (object.contains(u"set"))
            return setHas(object.value(u"set").toArray(), wanted);
        if (object.contains(u"range")) {
            const QJsonArray range = object.value(u"range").toArray();
            const double value = wanted.toDouble(-1);
            return range.size() == 2 && range.at(0).toDouble() <= value &&
                   value <= range.at(1).toDouble();
        }
        return false;
    }
    if (right.isArray())
        return setHas(right.toArray(), wanted);
    if (wanted.isDouble())
        return right.isDouble() && right.toDouble() == wanted.toDouble();
    return right.toString() == wanted.toString();
}

Fit compare(const QString& op, bool has)
{
    if (op == QLatin1String("==") || op == QLatin1String("in"))
        return has ? Fit::Yes : Fit::No;
    if (op == QLatin1String("!="))
        return has ? Fit::No : Fit::Yes;
    return Fit::Maybe;
}

// Whether one "match" fits a new UDP datagram to `port` from the network (not loopback).
Fit matchFits(const QJsonObject& match, quint16 port)
{
    const QString op = match.value(u"op").toString(QStringLiteral("=="));
    const QJsonObject left = match.value(u"left").toObject();
    const QJsonValue right = match.value(u"right");
    if (left.contains(u"payload")) {
        const QJsonObject payload = left.value(u"payload").toObject();
        const QString protocol = payload.value(u"protocol").toString();
        const QString field = payload.value(u"field").toString();
        if (field == QLatin1String("dport") &&
            (protocol == QLatin1String("udp") || protocol == QLatin1String("th")))
            return compare(op, valueHas(right, port));
        if (protocol == QLatin1String("ip") && field == QLatin1String("protocol"))
            return compare(op, valueHas(right, QStringLiteral("udp")) || valueHas(right, 17));
        if (protocol != QLatin1String("udp") && protocol != QLatin1String("th") &&
            protocol != QLatin1String("ip") && protocol != QLatin1String("ether"))
            return Fit::No; // another transport's header: not a UDP datagram
        return Fit::Maybe;
    }
    if (left.contains(u"meta")) {
        const QString key = left.value(u"meta").toObject().value(u"key").toString();
        if (key == QLatin1String("l4proto"))
            return compare(op, valueHas(right, QStringLiteral("udp")) || valueHas(right, 17));
        if (key == QLatin1String("iifname") || key == QLatin1String("iif"))
            return valueHas(right, QStringLiteral("lo")) ? compare(op, false) : Fit::Maybe;
        if (key == QLatin1String("nfproto"))
            return compare(op, valueHas(right, QStringLiteral("ipv4")));
        return Fit::Maybe;
    }
    if (left.contains(u"ct")) {
        const QString key = left.value(u"ct").toObject().value(u"key").toString();
        if (key == QLatin1String("state")) // a touch opens no connection of ours: it is new
            return compare(op, valueHas(right, QStringLiteral("new")));
        return Fit::Maybe;
    }
    return Fit::Maybe;
}

class Walker {
public:
    Walker(const QMap<QString, Chain>& chains, quint16 port) : m_chains(chains), m_port(port) {}

    static QString key(const QString& family, const QString& table, const QString& name)
    {
        return family + u' ' + table + u' ' + name;
    }

    Outcome walk(const Chain& chain, int depth = 0) const
    {
        if (depth > 16)
            return Outcome::Unknown;
        for (const QJsonArray& rule : chain.rules) {
            const Outcome outcome = ruleOutcome(chain, rule, depth);
            if (outcome != Outcome::Continue)
                return outcome;
        }
        return Outcome::Continue;
    }

private:
    Outcome ruleOutcome(const Chain& chain, const QJsonArray& rule, int depth) const
    {
        bool maybe = false;
        for (const QJsonValue& statement : rule) {
            const QJsonObject s = statement.toObject();
            if (s.contains(u"match")) {
                const Fit fit = matchFits(s.value(u"match").toObject(), m_port);
                if (fit == Fit::No)
                    return Outcome::Continue;
                maybe = maybe || fit == Fit::Maybe;
                continue;
            }
            if (s.contains(u"counter") || s.contains(u"log") || s.contains(u"comment"))
                continue;
            Outcome verdict = Outcome::Unknown;
            if (s.contains(u"accept"))
                verdict = Outcome::Accept;
            else if (s.contains(u"drop") || s.contains(u"reject"))
                verdict = Outcome::Drop;
            else if (s.contains(u"return"))
                verdict = Outcome::Return;
            else if (s.contains(u"jump") || s.contains(u"goto")) {
                const bool isGoto = s.contains(u"goto");
                const QString target =
                    s.value(isGoto ? u"goto" : u"jump").toObject().value(u"target").toString();
                const auto it = m_chains.constFind(key(chain.family, chain.table, target));
                if (it == m_chains.constEnd())
                    return Outcome::Unknown;
                verdict = walk(*it, depth + 1);
                if (verdict == Outcome::Return || (verdict == Outcome::Continue && !isGoto))
                    verdict = Outcome::Continue;
                else if (verdict == Outcome::Continue && isGoto)
                    verdict = Outcome::Return;
            }
            // A rule that may or may not match, and would decide: the answer is not known.
            if (maybe && verdict != Outcome::Continue)
                return Outcome::Unknown;
            return verdict;
        }
        return Outcome::Continue;
    }

    const QMap<QString, Chain>& m_chains;
    quint16 m_port;
};

// Every input base chain (of the families an IPv4 datagram passes) must let it through.
std::optional<bool> portOpen(const QMap<QString, Chain>& chains, quint16 port,
                             const Chain** blocking)
{
    bool any = false;
    const Walker walker(chains, port);
    for (const Chain& chain : chains) {
        if (chain.hook != QLatin1String("input") ||
            (chain.family != QLatin1String("ip") && chain.family != QLatin1String("inet")))
            continue;
        any = true;
        Outcome outcome = walker.walk(chain);
        if (outcome == Outcome::Continue || outcome == Outcome::Return)
            outcome = chain.policy == QLatin1String("drop") ? Outcome::Drop : Outcome::Accept;
        if (outcome == Outcome::Unknown)
            return std::nullopt;
        if (outcome == Outcome::Drop) {
            *blocking = &chain;
            return false;
        }
    }
    if (!any)
        return std::nullopt;
    return true;
}
} // namespace

std::optional<FirewallState> NftablesProbe::judge(const QByteArray& rulesetJson)
{
    const QJsonArray items =
        QJsonDocument::fromJson(rulesetJson).object().value(u"nftables").toArray();
    QMap<QString, Chain> chains;
    QList<QJsonObject> rules;
    for (const QJsonValue& item : items) {
        const QJsonObject object = item.toObject();
        if (object.contains(u"chain")) {
            const QJsonObject c = object.value(u"chain").toObject();
            Chain chain{c.value(u"family").toString(), c.value(u"table").toString(),
                        c.value(u"name").toString(),   c.value(u"hook").toString(),
                        c.value(u"policy").toString(), {}};
            chains.insert(Walker::key(chain.family, chain.table, chain.name), chain);
        } else if (object.contains(u"rule")) {
            rules.append(object.value(u"rule").toObject());
        }
    }
    for (const QJsonObject& r : rules) {
        auto it =
            chains.find(Walker::key(r.value(u"family").toString(), r.value(u"table").toString(),
                                    r.value(u"chain").toString()));
        if (it != chains.end())
            it->rules.append(r.value(u"expr").toArray());
    }

    const Chain* blocking = nullptr;
    const std::optional<bool> touch = portOpen(chains, kTouchPort, &blocking);
    if (!touch)
        return std::nullopt;
    FirewallState state;
    state.firewall = QStringLiteral("nftables");
    state.touchPortOpen = *touch;
    if (blocking) {
        state.openTouchPortCommand =
            QStringLiteral("sudo nft insert rule %1 %2 %3 udp dport %4 accept")
                .arg(blocking->family, blocking->table, blocking->name)
                .arg(kTouchPort);
    }
    const Chain* mdnsBlocking = nullptr;
    state.mdnsOpen = portOpen(chains, kMdnsPort, &mdnsBlocking);
    if (mdnsBlocking) {
        state.openMdnsCommand =
            QStringLiteral("sudo nft insert rule %1 %2 %3 udp dport %4 accept")
                .arg(mdnsBlocking->family, mdnsBlocking->table, mdnsBlocking->name)
                .arg(kMdnsPort);
    }
    return state;
}

std::optional<FirewallState> NftablesProbe::query() const
{
    QProcess nft;
    nft.start(m_command.first(), m_command.mid(1));
    if (!nft.waitForFinished(kTimeoutMs)) {
        nft.kill();
        nft.waitForFinished(100);
        return std::nullopt;
    }
    if (nft.exitStatus() != QProcess::NormalExit || nft.exitCode() != 0)
        return std::nullopt;
    return judge(nft.readAllStandardOutput());
}
