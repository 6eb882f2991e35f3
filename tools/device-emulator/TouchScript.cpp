#include "TouchScript.h"

#include <QRegularExpression>
#include <cmath>

namespace {

constexpr int kFullScale = 32767;
constexpr int kPathStepsPerSegment = 8;
constexpr int kDoubleTapGapMs = 120;

std::optional<TouchPoint> parsePoint(const QString& text, QString* error)
{
    const QStringList xy = text.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    const int x = xy.value(0).toInt(&okX);
    const int y = xy.value(1).toInt(&okY);
    if (xy.size() != 2 || !okX || !okY) {
        *error = QStringLiteral("\"%1\" is not a point X,Y").arg(text);
        return std::nullopt;
    }
    if (x < 0 || x > kFullScale || y < 0 || y > kFullScale) {
        *error = QStringLiteral("point %1 lies outside 0 to %2").arg(text).arg(kFullScale);
        return std::nullopt;
    }
    return TouchPoint{x, y};
}

std::optional<QList<TouchPoint>> parsePath(const QString& text, QString* error)
{
    QList<TouchPoint> points;
    for (const QString& piece : text.split(QLatin1Char(':'))) {
        const auto p = parsePoint(piece, error);
        if (!p)
            return std::nullopt;
        points.append(*p);
    }
    if (points.size() < 2) {
        *error = QStringLiteral("a path needs at least two points X,Y:X,Y");
        return std::nullopt;
    }
    return points;
}

TouchStep event(const char* word, TouchPoint p)
{
    TouchStep s;
    s.kind = TouchStep::Kind::Event;
    s.word = word;
    s.x = p.x;
    s.y = p.y;
    return s;
}

TouchStep wait(int ms)
{
    TouchStep s;
    s.kind = TouchStep::Kind::Wait;
    s.ms = ms;
    return s;
}

// MOVE events along the path after its first point, with pauses between them.
void appendPath(QList<TouchStep>& steps, const QList<TouchPoint>& points, int intervalMs)
{
    for (qsizetype i = 1; i < points.size(); ++i) {
        const TouchPoint a = points[i - 1];
        const TouchPoint b = points[i];
        for (int k = 1; k <= kPathStepsPerSegment; ++k) {
            const int x = a.x + int(std::lround(double(b.x - a.x) * k / kPathStepsPerSegment));
            const int y = a.y + int(std::lround(double(b.y - a.y) * k / kPathStepsPerSegment));
            steps.append(wait(intervalMs));
            steps.append(event("MOVE", {x, y}));
        }
    }
}

} // namespace

std::optional<TouchScript> TouchScript::parse(const QString& text, int intervalMs, QString* error)
{
    TouchScript script;
    script.text = text.simplified();
    const QStringList words =
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        *error = QStringLiteral("the touch script is empty");
        return std::nullopt;
    }
    for (const QString& word : words) {
        const qsizetype colon = word.indexOf(QLatin1Char(':'));
        const QString verb = colon < 0 ? word : word.left(colon);
        const QString arg = colon < 0 ? QString() : word.mid(colon + 1);
        QList<TouchStep>& steps = script.steps;
        if (verb == QLatin1String("tap") || verb == QLatin1String("doubletap") ||
            verb == QLatin1String("down") || verb == QLatin1String("up")) {
            const auto p = parsePoint(arg, error);
            if (!p)
                return std::nullopt;
            if (verb == QLatin1String("down")) {
                steps.append(event("DOWN", *p));
            } else if (verb == QLatin1String("up")) {
                steps.append(event("UP", *p));
            } else {
                steps.append({event("DOWN", *p), wait(intervalMs), event("UP", *p)});
                if (verb == QLatin1String("doubletap"))
                    steps.append({wait(kDoubleTapGapMs), event("DOWN", *p), wait(intervalMs),
                                  event("UP", *p)});
            }
        } else if (verb == QLatin1String("drag") || verb == QLatin1String("move")) {
            const auto path = parsePath(arg, error);
            if (!path)
                return std::nullopt;
            if (verb == QLatin1String("drag"))
                steps.append(event("DOWN", path->first()));
            else
                steps.append(event("MOVE", path->first()));
            appendPath(steps, *path, intervalMs);
            if (verb == QLatin1String("drag")) {
                steps.append(wait(intervalMs));
                steps.append(event("UP", path->last()));
            }
        } else if (verb == QLatin1String("raw")) {
            if (arg.isEmpty()) {
                *error = QStringLiteral(
                    "raw needs the datagram text, as in raw:UP,100,200,5;DOWN,1,1,6");
                return std::nullopt;
            }
            TouchStep s;
            s.kind = TouchStep::Kind::Raw;
            s.raw = arg.toUtf8();
            steps.append(s);
        } else if (verb == QLatin1String("wait")) {
            bool ok = false;
            const int ms = arg.toInt(&ok);
            if (!ok || ms < 0 || ms > 3600 * 1000) {
                *error = QStringLiteral("wait needs milliseconds, as in wait:500");
                return std::nullopt;
            }
            steps.append(wait(ms));
        } else if (verb == QLatin1String("stream")) {
            bool okRate = false;
            bool okCount = true;
            const int rate = arg.section(QLatin1Char(':'), 0, 0).toInt(&okRate);
            const int count = arg.contains(QLatin1Char(':'))
                                  ? arg.section(QLatin1Char(':'), 1).toInt(&okCount)
                                  : 0;
            if (!okRate || !okCount || rate < 1 || rate > 10000 || count < 0) {
                *error = QStringLiteral("stream needs a rate of 1 to 10000 per second and an "
                                        "optional count, as in stream:60:600");
                return std::nullopt;
            }
            TouchStep s;
            s.kind = TouchStep::Kind::Stream;
            s.rate = rate;
            s.count = count;
            steps.append(s);
        } else {
            *error = QStringLiteral("unknown touch step \"%1\" (tap, doubletap, drag, move, down, "
                                    "up, raw, wait, stream)")
                         .arg(word);
            return std::nullopt;
        }
    }
    return script;
}

bool TouchScript::endless() const
{
    for (const TouchStep& s : steps)
        if (s.kind == TouchStep::Kind::Stream && s.count == 0)
            return true;
    return false;
}

TouchPoint streamPoint(int n)
{
    // 120 events per turn, a radius of a quarter of the screen.
    const double angle = 2.0 * M_PI * (n % 120) / 120.0;
    const double centre = kFullScale / 2.0;
    const double radius = kFullScale / 4.0;
    return {int(std::lround(centre + radius * std::cos(angle))),
            int(std::lround(centre + radius * std::sin(angle)))};
}

QByteArray touchDatagram(const QByteArray& word, int x, int y, qint64 timestampMs)
{
    return word + ',' + QByteArray::number(x) + ',' + QByteArray::number(y) + ',' +
           QByteArray::number(timestampMs);
}
