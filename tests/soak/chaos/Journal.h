#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace chaos {

// The soak's report: what it does (unless quiet) and what it finds wrong, each line with the time
// and the step it happened in. It has a stream of its own; the app's plain lines go elsewhere.
class Journal {
public:
    Journal(FILE* out, bool quiet) : m_out(out), m_quiet(quiet) {}
    ~Journal()
    {
        if (m_record)
            std::fclose(m_record);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    FILE* out() const { return m_out; }
    void startClock() { m_clock.start(); }
    qint64 now() const { return m_clock.elapsed(); }

    void beginStep() { ++m_steps; }
    qint64 steps() const { return m_steps; }
    void setAction(const QString& action) { m_action = action; }
    const QString& action() const { return m_action; }

    void note(const QString& what) const;

    // Each step's decision and the state it met, written to `recordTo` and compared with
    // `replayOf`, which an earlier run of the same seed recorded (either may be empty). False when
    // a file cannot be opened.
    bool setRecording(const QString& recordTo, const QString& replayOf);
    void decided(const QString& decision);
    // The replay's verdict, for the report; empty without a replay.
    QString replayVerdict() const;
    void violation(const QString& what);
    qint64 violations() const { return m_violations; }
    const QStringList& violationTexts() const { return m_violationTexts; }

private:
    FILE* m_out;
    bool m_quiet;
    QElapsedTimer m_clock;
    qint64 m_steps = 0;
    QString m_action;
    qint64 m_violations = 0;
    QStringList m_violationTexts;
    FILE* m_record = nullptr;
    QString m_replayPath;
    QStringList m_replay;
    qint64 m_departedAt = -1;
    QString m_departure;
};

// Sleeps in the event loop (no spinning: an hour of this shares the machine), and runs deferred
// deletes as the top level of the loop would.
void wait(int ms);

} // namespace chaos
