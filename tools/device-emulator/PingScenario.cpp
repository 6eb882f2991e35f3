#include "PingScenario.h"

std::optional<PingScenario> PingScenario::parse(const QString& text, QString* error)
{
    const QString word = text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    const QString arg = text.section(QLatin1Char(':'), 1).trimmed();
    const bool hasArg = text.contains(QLatin1Char(':'));
    PingScenario s;
    auto noArg = [&]() {
        if (hasArg) {
            *error = QStringLiteral("ping scenario \"%1\" takes no value").arg(word);
            return false;
        }
        return true;
    };
    if (word == QLatin1String("alive")) {
        s.kind = Kind::Alive;
        if (!noArg())
            return std::nullopt;
    } else if (word == QLatin1String("busy")) {
        s.kind = Kind::Busy;
        if (!noArg())
            return std::nullopt;
    } else if (word == QLatin1String("hang")) {
        s.kind = Kind::Hang;
        if (!noArg())
            return std::nullopt;
    } else if (word == QLatin1String("closed")) {
        s.kind = Kind::Closed;
        if (!noArg())
            return std::nullopt;
    } else if (word == QLatin1String("cast-off-after")) {
        bool ok = false;
        s.kind = Kind::CastOffAfter;
        s.count = arg.toInt(&ok);
        if (!hasArg || !ok || s.count < 0) {
            *error =
                QStringLiteral("cast-off-after needs a count of pings, as in cast-off-after:2");
            return std::nullopt;
        }
    } else if (word == QLatin1String("fail")) {
        s.kind = Kind::Fail;
        if (hasArg) {
            bool ok = false;
            s.status = arg.toInt(&ok);
            if (!ok || s.status < 100 || s.status > 599 || s.status == 200) {
                *error = QStringLiteral(
                    "fail needs an HTTP status from 100 to 599 other than 200, as in fail:503");
                return std::nullopt;
            }
        }
    } else {
        *error = QStringLiteral("unknown ping scenario \"%1\" (alive, cast-off-after:N, busy, "
                                "fail[:STATUS], hang, closed)")
                     .arg(text);
        return std::nullopt;
    }
    return s;
}

QString PingScenario::describe() const
{
    switch (kind) {
    case Kind::Alive:
        return QStringLiteral("alive");
    case Kind::CastOffAfter:
        return QStringLiteral("cast-off-after:%1").arg(count);
    case Kind::Busy:
        return QStringLiteral("busy");
    case Kind::Fail:
        return QStringLiteral("fail:%1").arg(status);
    case Kind::Hang:
        return QStringLiteral("hang");
    case Kind::Closed:
        return QStringLiteral("closed");
    }
    return {};
}

PingScenario::Answer PingScenario::answerFor(int n) const
{
    switch (kind) {
    case Kind::CastOffAfter:
        return n <= count ? Answer{200, "OK"} : Answer{200, "CAST_OFF"};
    case Kind::Busy:
        return {200, "Device is busy"};
    case Kind::Fail:
        return {status, "ping refused by scenario fail:" + QByteArray::number(status)};
    case Kind::Alive:
    case Kind::Hang:
    case Kind::Closed:
        break;
    }
    return {200, "OK"};
}
