#pragma once

#include <QString>
#include <optional>

// The display the user paired with last, kept across runs so the next start can pair with it
// again. It is the only thing the app stores: `identifier`, `name` and, for a display added by
// address, that `address`, in `pellora-companion/last-display.conf` under the user's config
// folder ($XDG_CONFIG_HOME, else ~/.config).
struct RememberedDisplay {
    QString identifier;
    QString name;
    std::optional<QString> address;

    bool operator==(const RememberedDisplay&) const = default;

    // The file it is kept in.
    static QString filePath();
    // What is stored, or nothing (no file, or one without an identifier).
    static std::optional<RememberedDisplay> load();
    // Replaces what is stored.
    static void save(const RememberedDisplay& display);
    // Removes the file.
    static void forget();
};
