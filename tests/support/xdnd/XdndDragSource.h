#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// One drag from another program, played by pellora-xdnd-drag on the test's X display. Each step
// waits for the drag source's answer while this thread's event loop runs, so a window of the
// test's own process answers the drag meanwhile.
class XdndDragSource {
public:
    struct Offer {
        QString type;
        QByteArray data;
    };

    XdndDragSource() = default;
    ~XdndDragSource();
    XdndDragSource(const XdndDragSource&) = delete;
    XdndDragSource& operator=(const XdndDragSource&) = delete;

    // The offers in the order the program lists them; the first action is the one proposed.
    bool start(const QList<Offer>& offers, const QStringList& actions = {QStringLiteral("copy")},
               const QString& proposed = {});

    // The lines the source printed for the step, up to its "ok"; empty if it did not finish.
    QStringList move(QPoint rootPosition)
    {
        return step(QStringLiteral("move %1,%2").arg(rootPosition.x()).arg(rootPosition.y()));
    }
    QStringList drop() { return step(QStringLiteral("drop")); }
    QStringList leave() { return step(QStringLiteral("leave")); }

    // Every line so far, and what the source wrote on stderr.
    const QStringList& lines() const { return m_lines; }
    QString errors() const;

    // Helpers for the answers: the last status line's accept= and action= values.
    static bool accepted(const QStringList& lines);
    static QString action(const QStringList& lines);
    static QString line(const QStringList& lines, const QString& prefix);

private:
    QStringList step(const QString& command);

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};
