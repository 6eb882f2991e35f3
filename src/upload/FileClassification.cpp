#include "FileClassification.h"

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

std::optional<QString> FileTypeLists::kindWordFor(const QString& fileExtension) const
{
    if (imageFileTypes.contains(fileExtension, Qt::CaseSensitive))
        return QStringLiteral("image");
    if (videoFileTypes.contains(fileExtension, Qt::CaseSensitive))
        return QStringLiteral("video");
    if (documentsFileTypes.contains(fileExtension, Qt::CaseSensitive))
        return QStringLiteral("document");
    return std::nullopt;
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
    return fileName.section(QLatin1Char('.'), -1);
}

QString fileTypeText(const QString& kindWord, const QString& fileExtension)
{
    return kindWord + QLatin1Char('/') + fileExtension;
}
