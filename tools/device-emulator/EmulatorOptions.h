#pragma once

#include "PingScenario.h"
#include "TouchScript.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

struct EmulatorOptions {
    QString family = QStringLiteral("Quillet");
    QString name = QStringLiteral("Emulated Panel");
    std::optional<QString> instanceName; // announced as given instead of family|name|hex
    std::optional<QHostAddress> address;
    bool announce = true;
    quint16 controlPort = 5000;
    quint16 uploadPort = 5505;
    quint16 touchPort = 41863;
    PingScenario pingScenario;
    int uploadStatus = 200;
    std::optional<QString> uploadDir;
    qint64 uploadMaxBytes = 0;
    std::optional<TouchScript> touchScript;
    int touchDelayMs = 500;
    int touchIntervalMs = 30;
    bool demoLoop = false;
    std::optional<QString> eventsFile;
    bool stdinCommands = false;
    bool quiet = false;

    enum class Outcome { Run, Help, Version, Error };
    struct Parsed;
    static Parsed parse(const QStringList& arguments);
    static QString helpText();
};

struct EmulatorOptions::Parsed {
    Outcome outcome = Outcome::Run;
    EmulatorOptions options;
    QString error;
};

// The touches of --demo-loop without a script: a tour of the screen's middle made of moves only,
// so it never presses a button on the desktop it runs on.
QString demoTourScript();
