#pragma once

#include "netcheck/FirewallProbe.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Plain nftables, from its ruleset (`nft -j list ruleset`), where this user may read it (the
// kernel lets only holders of CAP_NET_ADMIN). It follows a new UDP datagram to the port through
// the input hook's chains; a rule it cannot judge (an address, a mark) on the way leaves it
// unable to tell. Absent when the ruleset cannot be read, has no input chain, or cannot tell.
class NftablesProbe final : public FirewallProbe {
public:
    static constexpr int kTimeoutMs = 1500;

    // `command` lists the ruleset as JSON; by default `nft -j list ruleset`.
    explicit NftablesProbe(QStringList command = {QStringLiteral("nft"), QStringLiteral("-j"),
                                                  QStringLiteral("list"),
                                                  QStringLiteral("ruleset")})
        : m_command(std::move(command))
    {
    }

    std::optional<FirewallState> query() const override;

    // The same judgement on a ruleset already read (nft's JSON).
    static std::optional<FirewallState> judge(const QByteArray& rulesetJson);

private:
    QStringList m_command;
};
