#include "UploadStore.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr int kMaxNameBytes = 200;
}

UploadStore::UploadStore(QString folder) : m_folder(QDir(folder).absolutePath()) {}

bool UploadStore::prepare(QString* error)
{
    if (QDir().mkpath(m_folder) && QFileInfo(m_folder).isWritable())
        return true;
    if (error)
        *error = QStringLiteral("cannot create or write the folder %1").arg(m_folder);
    return false;
}

QString UploadStore::safeFileName(const QString& requested)
{
    QString name = requested;
    const qsizetype cut =
        qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    name.removeIf([](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format;
    });
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("upload");
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    if (name.toUtf8().size() > kMaxNameBytes) {
        // Shorten the stem and keep a short extension, never splitting a surrogate pair.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = (dot > 0 && name.size() - dot <= 16) ? name.mid(dot) : QString();
        QString stem = name.left(name.size() - extension.size());
        while ((stem + extension).toUtf8().size() > kMaxNameBytes) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
        name = stem.trimmed() + extension;
    }
    return name;
}

std::unique_ptr<QTemporaryFile> UploadStore::createIncoming(QString* error) const
{
    auto file = std::make_unique<QTemporaryFile>(m_folder + QStringLiteral("/.incoming-XXXXXX"));
    if (!file->open()) {
        if (error)
            *error =
                QStringLiteral("cannot create a file in %1: %2").arg(m_folder, file->errorString());
        return nullptr;
    }
    return file;
}

QString UploadStore::commit(QTemporaryFile& incoming, const QString& requestedName,
                            QString* error) const
{
    const QString name = safeFileName(requestedName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    incoming.close();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        const QString path = m_folder + QLatin1Char('/') + candidate;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        // Renaming does not replace a file that appeared in the meantime; then try the next name.
        if (incoming.rename(path)) {
            incoming.setAutoRemove(false);
            return path;
        }
        if (QFileInfo::exists(path))
            continue;
        if (error)
            *error = QStringLiteral("cannot store %1: %2").arg(path, incoming.errorString());
        return {};
    }
    if (error)
        *error = QStringLiteral("no free name for %1 in %2").arg(name, m_folder);
    return {};
}
