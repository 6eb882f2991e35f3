#pragma once

#include <QString>
#include <optional>

// How the emulated device answers the heartbeat's /pingServerWithIP.
struct PingScenario {
    enum class Kind {
        Alive,        // 200 "OK"
        CastOffAfter, // 200 "OK" for the first `count` pings after an enable, then 200 "CAST_OFF"
        Busy,         // 200 "Device is busy"
        Fail,         // `status` (not 200) with a short text
        Hang,         // takes the request and never answers
        Closed,       // drops the connection and closes the control port
    };
    Kind kind = Kind::Alive;
    int count = 0;
    int status = 500;

    // "alive", "cast-off-after:N", "busy", "fail[:STATUS]", "hang", "closed".
    static std::optional<PingScenario> parse(const QString& text, QString* error);
    QString describe() const;

    // The answer to the n-th ping (1-based) since touchback was last enabled; only for the kinds
    // that answer (Alive, CastOffAfter, Busy, Fail).
    struct Answer {
        int status;
        QByteArray body;
    };
    Answer answerFor(int n) const;
};
