#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The device takes three kinds of file, each with its own extension list. The lists never change.
struct FileTypeLists {
    QStringList imageFileTypes;
    QStringList videoFileTypes;
    QStringList documentsFileTypes;

    static const FileTypeLists& standard();

    // The picker's filter: the image, then the video, then the document extensions.
    QStringList pickerExtensions() const;

    // "image", "video" or "document"; none when no list holds the extension. Letter case does not
    // count: cameras name their photos IMG_0001.JPG.
    std::optional<QString> kindWordFor(const QString& fileExtension) const;

    // The device's type text for the extension, with the extension spelt as its list spells it
    // (IMG_0001.JPG goes as image/jpg); none when no list holds it.
    std::optional<QString> fileTypeTextFor(const QString& fileExtension) const;

private:
    struct Match {
        QString kindWord;
        QString listedExtension;
    };
    std::optional<Match> match(const QString& fileExtension) const;
};

// The last component of the URL's path; a folder URL's trailing "/" does not count.
QString fileNameOfURL(const QUrl& url);

// The piece after the last "."; empty when the name has no "." or ends in one.
QString fileExtensionOf(const QString& fileName);

// The device's own type text: kind word, "/", extension unchanged (image/png, video/mp3).
QString fileTypeText(const QString& kindWord, const QString& fileExtension);
