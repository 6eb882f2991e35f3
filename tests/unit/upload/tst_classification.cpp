#include "upload/FileClassification.h"

#include <QTest>

// The file-type text the device receives is decided by the name alone.
class TestClassification : public QObject {
    Q_OBJECT
private slots:
    void classifiesByLastExtension_data();
    void classifiesByLastExtension();
    void fileNameIsTheLastPathComponent_data();
    void fileNameIsTheLastPathComponent();
    void pickerOffersTheThreeListsInOrder();
};

void TestClassification::classifiesByLastExtension_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("fileType"); // empty: no kind word

    QTest::newRow("png image") << "photo.png"
                               << "png"
                               << "image/png";
    QTest::newRow("mov video") << "clip.mov"
                               << "mov"
                               << "video/mov";
    QTest::newRow("mp3 counts as video") << "song.mp3"
                                         << "mp3"
                                         << "video/mp3";
    QTest::newRow("key document") << "deck.key"
                                  << "key"
                                  << "document/key";
    QTest::newRow("last image entry") << "x.gof"
                                      << "gof"
                                      << "image/gof";
    QTest::newRow("last document entry") << "sheet.xlsx"
                                         << "xlsx"
                                         << "document/xlsx";
    // Letter case does not count; the type text spells the extension as its list does, while
    // the name (and so the extension read from it) stays as it is.
    QTest::newRow("camera photo") << "IMG_0001.JPG"
                                  << "JPG"
                                  << "image/jpg";
    QTest::newRow("upper-case png") << "PHOTO.PNG"
                                    << "PNG"
                                    << "image/png";
    QTest::newRow("mixed-case document") << "Deck.Key"
                                         << "Key"
                                         << "document/key";
    QTest::newRow("upper-case video") << "MVI_0042.MP4"
                                      << "MP4"
                                      << "video/mp4";
    QTest::newRow("upper-case gif is still not listed") << "ANIM.GIF"
                                                        << "GIF"
                                                        << "";
    QTest::newRow("gif is not listed") << "anim.gif"
                                       << "gif"
                                       << "";
    QTest::newRow("only the last dot counts") << "archive.tar.gz"
                                              << "gz"
                                              << "";
    QTest::newRow("listed after an unlisted one") << "report.final.pdf"
                                                  << "pdf"
                                                  << "document/pdf";
    QTest::newRow("no dot: none") << "README"
                                  << ""
                                  << "";
    QTest::newRow("no dot, named like a listed type: none") << "pdf"
                                                            << ""
                                                            << "";
    QTest::newRow("trailing dot: empty") << "notes."
                                         << ""
                                         << "";
    QTest::newRow("hidden file") << ".png"
                                 << "png"
                                 << "image/png";
}

void TestClassification::classifiesByLastExtension()
{
    QFETCH(QString, fileName);
    QFETCH(QString, extension);
    QFETCH(QString, fileType);

    QCOMPARE(fileExtensionOf(fileName), extension);
    const FileTypeLists& lists = FileTypeLists::standard();
    QCOMPARE(lists.kindWordFor(extension).has_value(), !fileType.isEmpty());
    QCOMPARE(lists.fileTypeTextFor(extension).value_or(QString()), fileType);
    if (!fileType.isEmpty())
        QCOMPARE(*lists.kindWordFor(extension), fileType.section('/', 0, 0));
}

void TestClassification::fileNameIsTheLastPathComponent_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("plain") << QUrl::fromLocalFile("/home/u/Downloads/photo.png") << "photo.png";
    QTest::newRow("percent-encoded in the URL")
        << QUrl(QStringLiteral("file:///tmp/my%20photo.png")) << "my photo.png";
    QTest::newRow("non-ASCII") << QUrl::fromLocalFile(
                                      QStringLiteral("/tmp/\u00e9t\u00e9 \u65e5.png"))
                               << QStringLiteral("\u00e9t\u00e9 \u65e5.png");
    QTest::newRow("folder with trailing slash")
        << QUrl(QStringLiteral("file:///tmp/album/")) << "album";
}

void TestClassification::fileNameIsTheLastPathComponent()
{
    QFETCH(QUrl, url);
    QFETCH(QString, fileName);
    QCOMPARE(fileNameOfURL(url), fileName);
}

void TestClassification::pickerOffersTheThreeListsInOrder()
{
    const QStringList expected{"png", "jpg",  "jpeg", "psd",  "svg", "gof", "mp3", "mov", "mp4",
                               "doc", "docx", "ppt",  "pptx", "pdf", "key", "pps", "xls", "xlsx"};
    QCOMPARE(FileTypeLists::standard().pickerExtensions(), expected);
}

QTEST_GUILESS_MAIN(TestClassification)
#include "tst_classification.moc"
