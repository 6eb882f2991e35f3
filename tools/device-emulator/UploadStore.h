#pragma once

#include <QString>
#include <QTemporaryFile>
#include <memory>

// The folder where the emulated device keeps what it receives. A sender's file name is only a
// wish: it is cut down to one plain name inside the folder, and an existing file is never
// replaced.
class UploadStore {
public:
    explicit UploadStore(QString folder);

    // Creates the folder if needed.
    bool prepare(QString* error);
    const QString& folder() const { return m_folder; }

    // The name a file is stored under: the last path component of the requested name without
    // control characters, never empty, never "." or "..", never hidden, at most 200 bytes.
    static QString safeFileName(const QString& requested);

    // A hidden temporary file in the folder that the content streams into.
    std::unique_ptr<QTemporaryFile> createIncoming(QString* error) const;
    // Moves a finished temporary file to the safe form of the requested name, adding " (2)",
    // " (3)", ... before the extension while that name is taken. Returns the stored path, or
    // empty text with a reason.
    QString commit(QTemporaryFile& incoming, const QString& requestedName, QString* error) const;

private:
    QString m_folder;
};
