#include "upload/FileClassification.h"

const FileTypeLists& FileTypeLists::standard()
{
    static const FileTypeLists lists{
        {"png", "jpg", "jpeg", "psd", "svg", "gof"},
        {"mp3", "mov", "mp4"},
        {"doc", "docx", "ppt", "pptx", "pdf", "key", "pps", "xls", "xlsx"},
    };
    return lists;
}

QStringList FileTypeLists::pickerExtensions() const
{
    return imageFileTypes + videoFileTypes + documentsFileTypes;
}

std::optional<FileTypeLists::Match> FileTypeLists::match(const QString& fileExtension) const
{
    const std::pair<QString, const QStringList*> lists[] = {
        {QStringLiteral("image"), &imageFileTypes},
        {QStringLiteral("video"), &videoFileTypes},
        {QStringLiteral("document"), &documentsFileTypes},
    };
    for (const auto& [kindWord, list] : lists) {
        for (const QString& entry : *list) {
            if (entry.compare(fileExtension, Qt::CaseInsensitive) == 0)
                return Match{kindWord, entry};
        }
    }
    return std::nullopt;
}

std::optional<QString> FileTypeLists::kindWordFor(const QString& fileExtension) const
{
    const std::optional<Match> found = match(fileExtension);
    return found ? std::optional(found->kindWord) : std::nullopt;
}

std::optional<QString> FileTypeLists::fileTypeTextFor(const QString& fileExtension) const
{
    const std::optional<Match> found = match(fileExtension);
    return found ? std::optional(fileTypeText(found->kindWord, found->listedExtension))
                 : std::nullopt;
}

QString fileNameOfURL(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.section(QLatin1Char('/'), -1);
}

QString fileExtensionOf(const QString& fileName)
{
    // A name without a dot has no extension: a file called "pdf" is not a PDF.
    if (!fileName.contains(QLatin1Char('.')))
        return QString();
    return fileName.section(QLatin1Char('.'), -1);
}

QString fileTypeText(const QString& kindWord, const QString& fileExtension)
{
    return kindWord + QLatin1Char('/') + fileExtension;
}
