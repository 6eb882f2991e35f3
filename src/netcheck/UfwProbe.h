#pragma once

#include "netcheck/FirewallProbe.h"

#include <QString>

// ufw, read from its files: whether it is enabled (ufw.conf) and its default incoming policy
// (/etc/default/ufw), both world-readable, and the user's rules (user.rules), which most
// systems let only root read. Absent when ufw is off, or when the answer hangs on rules it
// cannot read.
class UfwProbe final : public FirewallProbe {
public:
    // The application profile the package installs; it opens the touch port.
    static QString profileName();

    // `root` is where the file system starts ("/" for the system's own files).
    explicit UfwProbe(QString root = QStringLiteral("/")) : m_root(std::move(root)) {}

    std::optional<FirewallState> query() const override;

private:
    QString m_root;
};
