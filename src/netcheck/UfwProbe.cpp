#include "netcheck/UfwProbe.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// KEY=value lines as ufw's shell-style files write them, quotes taken off.
std::optional<QString> setting(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QString> value;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(key + u'=')) {
            QString v = line.mid(key.size() + 1);
            if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                v = v.mid(1, v.size() - 2);
            value = v; // the last one counts, as in the shell
        }
    }
    return value;
}

// A ufw port field: "any", a number, "a:b" ranges and comma lists of both.
bool portFieldHas(const QString& field, quint16 port)
{
    if (field == QLatin1String("any"))
        return true;
    for (const QString& part : field.split(u',')) {
        const QStringList range = part.split(u':');
        bool okLow = false;
        bool okHigh = false;
        const uint low = range.first().toUInt(&okLow);
        const uint high = range.size() == 2 ? range.last().toUInt(&okHigh) : low;
        if (okLow && (range.size() == 1 || okHigh) && low <= port && port <= high)
            return true;
    }
    return false;
}

enum class Verdict { Allow, Block, NoMatch };

// One "### tuple ###" line: action proto dport dst sport src [dapp sapp] direction.
Verdict tupleVerdict(const QStringList& f, quint16 port)
{
    if (f.size() < 7)
        return Verdict::NoMatch;
    const QString& direction = f.last();
    if (!direction.startsWith(QLatin1String("in")))
        return Verdict::NoMatch;
    const QString& proto = f.at(1);
    if (proto != QLatin1String("any") && proto != QLatin1String("udp"))
        return Verdict::NoMatch;
    if (!portFieldHas(f.at(2), port))
        return Verdict::NoMatch;
    // The action may carry a logging suffix ("allow_log").
    const QString action = f.at(0).section(u'_', 0, 0);
    if (action == QLatin1String("allow") || action == QLatin1String("limit"))
        return Verdict::Allow;
    if (action == QLatin1String("deny") || action == QLatin1String("reject"))
        return Verdict::Block;
    return Verdict::NoMatch;
}
} // namespace

QString UfwProbe::profileName()
{
    return QStringLiteral("org.pellora.Companion");
}

std::optional<FirewallState> UfwProbe::query() const
{
    const auto enabled = setting(m_root + u"/etc/ufw/ufw.conf"_qs, u"ENABLED"_qs);
    if (!enabled || enabled->compare(u"yes"_qs, Qt::CaseInsensitive) != 0)
        return std::nullopt;

    FirewallState state;
    state.firewall = QStringLiteral("ufw");
    state.openTouchPortCommand = QStringLiteral("sudo ufw allow %1").arg(profileName());
    // ufw's own before.rules let multicast DNS in; only root may read them.
    state.mdnsOpen = std::nullopt;

    const auto policy = setting(m_root + u"/etc/default/ufw"_qs, u"DEFAULT_INPUT_POLICY"_qs);
    if (policy && *policy == QLatin1String("ACCEPT")) {
        state.touchPortOpen = true;
        return state;
    }
    QFile rules(m_root + u"/etc/ufw/user.rules"_qs);
    if (!rules.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The first rule that matches decides, as in the chain ufw builds from them.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    while (!rules.atEnd()) {
        QString line = QString::fromUtf8(rules.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("### tuple ###")))
            continue;
        line = line.mid(13).section(QStringLiteral(" comment="), 0, 0).trimmed();
        const Verdict verdict = tupleVerdict(line.split(space, Qt::SkipEmptyParts), kTouchPort);
        if (verdict != Verdict::NoMatch) {
            state.touchPortOpen = verdict == Verdict::Allow;
            return state;
        }
    }
    state.touchPortOpen = false; // the default incoming policy drops or rejects it
    return state;
}
