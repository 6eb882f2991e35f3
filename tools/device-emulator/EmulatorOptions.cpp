#include "EmulatorOptions.h"

#include <QCommandLineParser>

namespace {

bool parsePort(const QString& text, quint16* port)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 1 || v > 65535)
        return false;
    *port = quint16(v);
    return true;
}

} // namespace

QString demoTourScript()
{
    return QStringLiteral("move:8192,8192:24575,8192:24575,24575:8192,24575:8192,8192 wait:1000");
}

QString EmulatorOptions::helpText()
{
    return QStringLiteral(
        "Usage: pellora-device-emulator [options]\n"
        "\n"
        "Behaves as a network display device for Pellora Companion: it announces itself by "
        "DNS-SD,\n"
        "answers the control server on port 5000 and the upload server on port 5505, and sends\n"
        "touches to the computer that turns touchback on. Everything it receives is logged, one\n"
        "line per request or touch, on standard output.\n"
        "\n"
        "Identity and network:\n"
        "  --family TEXT          product family, field 1 of the announced name (default Quillet)\n"
        "  --name TEXT            display name, field 2 (default \"Emulated Panel\")\n"
        "  --address IPV4         own address: the servers listen on it, touches come from it, "
        "and\n"
        "                         its 8 hex digits end the announced name. Default: the first "
        "IPv4\n"
        "                         address of an interface that is up, other than loopback.\n"
        "  --instance-name TEXT   announce exactly TEXT instead of FAMILY|NAME|HEX (63 bytes at "
        "most)\n"
        "  --no-announce          do not announce (no avahi-daemon needed)\n"
        "  --control-port N       control server port (default 5000)\n"
        "  --upload-port N        upload server port (default 5505)\n"
        "  --touch-port N         port touches are sent to (default 41863)\n"
        "\n"
        "The announcement is \"FAMILY|NAME|HEX\" on _airplay._tcp through the running "
        "avahi-daemon.\n"
        "Without a daemon the emulator says so and announces as soon as one starts.\n"
        "\n"
        "Control server (port 5000):\n"
        "  GET /enableWifiTouchback?ip=A&enable=true|false&hidemenu=..&isHDMI=..\n"
        "      records the flags; enable=true starts sending touches to A (the touch script, if\n"
        "      any), enable=false stops them. A must be a host on the emulator's own network\n"
        "      (its address's subnet); any other target is refused with 403.\n"
        "  GET /pingServerWithIP?ip=A&msg=ping   answers by the ping scenario\n"
        "  POST /ws                              records the body, answers \"OK\"\n"
        "  --ping-scenario S      how pings are answered (default alive):\n"
        "      alive              200 \"OK\"\n"
        "      cast-off-after:N   200 \"OK\" to the first N pings after each enable, then 200 "
        "\"CAST_OFF\"\n"
        "      busy               200 \"Device is busy\"\n"
        "      fail[:STATUS]      STATUS (default 500) with a short text\n"
        "      hang               takes the request and never answers\n"
        "      closed             drops the first ping's connection and closes port 5000 for good\n"
        "\n"
        "Upload server (port 5505):\n"
        "  POST /uploadfile with a multipart/form-data body holding the single part \"my-file\"\n"
        "  (with a filename and a Content-Type) and the headers srcfilename and filetype. The "
        "body\n"
        "  is read strictly and streamed to disk; malformed bodies get 400 with the reason.\n"
        "  The file is stored in the upload folder under the last component of srcfilename (made\n"
        "  safe: no folders, no control characters, never replacing an existing file).\n"
        "  --upload-dir DIR       where files go (default: a new folder under the temp folder)\n"
        "  --upload-status CODE   answer CODE instead of 200 (e.g. 500 or 404); nothing is kept\n"
        "  --upload-max-bytes N   refuse bodies larger than N bytes with 413 (default: no limit)\n"
        "\n"
        "Touches, sent as UDP datagrams \"WORD,X,Y,TIMESTAMP\" (WORD is DOWN, UP or MOVE; X and Y "
        "on\n"
        "the 0 to 32767 scale of the screen, 0,0 at the top left; TIMESTAMP in ms since 1970):\n"
        "  --touch-script SCRIPT  touches played each time touchback is enabled; steps separated\n"
        "                         by spaces:\n"
        "      tap:X,Y            DOWN and UP at X,Y\n"
        "      doubletap:X,Y      two taps at X,Y, 120 ms apart\n"
        "      drag:X,Y:X,Y[...]  DOWN at the first point, MOVEs along the path, UP at the last\n"
        "      move:X,Y:X,Y[...]  MOVEs along the path, no DOWN or UP\n"
        "      down:X,Y  up:X,Y   a single DOWN or UP\n"
        "      raw:TEXT           one datagram of exactly TEXT\n"
        "      wait:MS            a pause\n"
        "      stream:RATE[:N]    MOVEs around a circle, RATE per second, N of them (default: "
        "until\n"
        "                         touchback is turned off)\n"
        "  --touch-delay MS       pause between the enable and the first touch (default 500)\n"
        "  --touch-interval MS    pause between the touches of one gesture (default 30)\n"
        "  --demo-loop            repeat the touch script until touchback is turned off; without\n"
        "                         --touch-script, a tour of the screen made of moves only\n"
        "\n"
        "For tests and tools:\n"
        "  --events-file PATH     also write what happens as JSON lines (one object per line with\n"
        "                         \"event\": started, announce, http, enableWifiTouchback, ping, "
        "ws,\n"
        "                         upload, upload-rejected, upload-abandoned, touch, "
        "touch-refused,\n"
        "                         touch-script-done, command)\n"
        "  --stdin-commands       read commands from standard input, one per line:\n"
        "      ping-scenario S    upload-status CODE    touch SCRIPT    touch-loop SCRIPT\n"
        "      stop-touches       withdraw (the announcement)    announce (again)    quit\n"
        "  --quiet                no log on standard output\n"
        "  -h, --help             this text\n"
        "  --version              the version\n");
}

EmulatorOptions::Parsed EmulatorOptions::parse(const QStringList& arguments)
{
    Parsed out;
    EmulatorOptions& o = out.options;
    QCommandLineParser p;
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption family(QStringLiteral("family"), {}, QStringLiteral("text"));
    const QCommandLineOption name(QStringLiteral("name"), {}, QStringLiteral("text"));
    const QCommandLineOption instanceName(QStringLiteral("instance-name"), {},
                                          QStringLiteral("text"));
    const QCommandLineOption address(QStringLiteral("address"), {}, QStringLiteral("ipv4"));
    const QCommandLineOption noAnnounce(QStringLiteral("no-announce"));
    const QCommandLineOption controlPort(QStringLiteral("control-port"), {}, QStringLiteral("n"));
    const QCommandLineOption uploadPort(QStringLiteral("upload-port"), {}, QStringLiteral("n"));
    const QCommandLineOption touchPort(QStringLiteral("touch-port"), {}, QStringLiteral("n"));
    const QCommandLineOption pingScenario(QStringLiteral("ping-scenario"), {}, QStringLiteral("s"));
    const QCommandLineOption uploadStatus(QStringLiteral("upload-status"), {},
                                          QStringLiteral("code"));
    const QCommandLineOption uploadDir(QStringLiteral("upload-dir"), {}, QStringLiteral("dir"));
    const QCommandLineOption uploadMax(QStringLiteral("upload-max-bytes"), {}, QStringLiteral("n"));
    const QCommandLineOption touchScript(QStringLiteral("touch-script"), {},
                                         QStringLiteral("script"));
    const QCommandLineOption touchDelay(QStringLiteral("touch-delay"), {}, QStringLiteral("ms"));
    const QCommandLineOption touchInterval(QStringLiteral("touch-interval"), {},
                                           QStringLiteral("ms"));
    const QCommandLineOption demoLoop(QStringLiteral("demo-loop"));
    const QCommandLineOption eventsFile(QStringLiteral("events-file"), {}, QStringLiteral("path"));
    const QCommandLineOption stdinCommands(QStringLiteral("stdin-commands"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    p.addOptions({help,       version,       family,      name,       instanceName,  address,
                  noAnnounce, controlPort,   uploadPort,  touchPort,  pingScenario,  uploadStatus,
                  uploadDir,  uploadMax,     touchScript, touchDelay, touchInterval, demoLoop,
                  eventsFile, stdinCommands, quiet});

    auto fail = [&out](const QString& error) {
        out.outcome = Outcome::Error;
        out.error = error;
        return out;
    };
    if (!p.parse(arguments))
        return fail(p.errorText());
    if (!p.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first()));
    if (p.isSet(help)) {
        out.outcome = Outcome::Help;
        return out;
    }
    if (p.isSet(version)) {
        out.outcome = Outcome::Version;
        return out;
    }

    if (p.isSet(family))
        o.family = p.value(family);
    if (p.isSet(name))
        o.name = p.value(name);
    if (o.family.contains(QLatin1Char('|')) || o.name.contains(QLatin1Char('|')))
        return fail(
            QStringLiteral("--family and --name may not contain \"|\", which separates the fields "
                           "of the announced name (use --instance-name for any text)"));
    if (p.isSet(instanceName))
        o.instanceName = p.value(instanceName);
    if (p.isSet(address)) {
        QHostAddress a;
        if (!a.setAddress(p.value(address)) || a.protocol() != QAbstractSocket::IPv4Protocol)
            return fail(
                QStringLiteral("--address \"%1\" is not an IPv4 address").arg(p.value(address)));
        o.address = a;
    }
    o.announce = !p.isSet(noAnnounce);
    if (p.isSet(controlPort) && !parsePort(p.value(controlPort), &o.controlPort))
        return fail(QStringLiteral("--control-port needs a port from 1 to 65535"));
    if (p.isSet(uploadPort) && !parsePort(p.value(uploadPort), &o.uploadPort))
        return fail(QStringLiteral("--upload-port needs a port from 1 to 65535"));
    if (p.isSet(touchPort) && !parsePort(p.value(touchPort), &o.touchPort))
        return fail(QStringLiteral("--touch-port needs a port from 1 to 65535"));
    if (o.controlPort == o.uploadPort)
        return fail(QStringLiteral("the control and upload ports must differ"));
    QString error;
    if (p.isSet(pingScenario)) {
        const auto s = PingScenario::parse(p.value(pingScenario), &error);
        if (!s)
            return fail(QStringLiteral("--ping-scenario: %1").arg(error));
        o.pingScenario = *s;
    }
    if (p.isSet(uploadStatus)) {
        bool ok = false;
        o.uploadStatus = p.value(uploadStatus).toInt(&ok);
        if (!ok || o.uploadStatus < 100 || o.uploadStatus > 599)
            return fail(QStringLiteral("--upload-status needs an HTTP status from 100 to 599"));
    }
    if (p.isSet(uploadDir))
        o.uploadDir = p.value(uploadDir);
    if (p.isSet(uploadMax)) {
        bool ok = false;
        o.uploadMaxBytes = p.value(uploadMax).toLongLong(&ok);
        if (!ok || o.uploadMaxBytes < 0)
            return fail(QStringLiteral("--upload-max-bytes needs a number of bytes"));
    }
    if (p.isSet(touchInterval)) {
        bool ok = false;
        o.touchIntervalMs = p.value(touchInterval).toInt(&ok);
        if (!ok || o.touchIntervalMs < 0 || o.touchIntervalMs > 60000)
            return fail(QStringLiteral("--touch-interval needs 0 to 60000 ms"));
    }
    if (p.isSet(touchDelay)) {
        bool ok = false;
        o.touchDelayMs = p.value(touchDelay).toInt(&ok);
        if (!ok || o.touchDelayMs < 0 || o.touchDelayMs > 600000)
            return fail(QStringLiteral("--touch-delay needs 0 to 600000 ms"));
    }
    o.demoLoop = p.isSet(demoLoop);
    if (p.isSet(touchScript) || o.demoLoop) {
        const QString text = p.isSet(touchScript) ? p.value(touchScript) : demoTourScript();
        const auto script = TouchScript::parse(text, o.touchIntervalMs, &error);
        if (!script)
            return fail(QStringLiteral("--touch-script: %1").arg(error));
        o.touchScript = *script;
    }
    if (p.isSet(eventsFile))
        o.eventsFile = p.value(eventsFile);
    o.stdinCommands = p.isSet(stdinCommands);
    o.quiet = p.isSet(quiet);
    return out;
}
