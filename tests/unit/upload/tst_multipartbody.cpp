#include "upload/MultipartBody.h"
#include "upload/MultipartBodyDevice.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 45 characters, like a real one.
const QString kBoundary = QStringLiteral("Boundary-0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");

QByteArray body(const QByteArray& data, const QString& fileName, const QString& fileType)
{
    return UploadDataToHost::makeMultipartBody(data, QStringLiteral("my-file"), fileName, kBoundary,
                                               fileType);
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& contents)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return {};
    return path;
}

QByteArray patterned(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    return bytes;
}
} // namespace

class TestMultipartBody : public QObject {
    Q_OBJECT
private slots:
    void bodyOfA100BytePngIs295BytesInSixPieces();
    void emptyFileLeavesTheBlankLineThenTheDelimiter();
    void nonAsciiNameGoesAsUtf8();
    void boundaryIsNewFor45Characters();
    void hostileNamesCannotStartALine_data();
    void hostileNamesCannotStartALine();
    void streamedBodyEqualsTheInMemoryOne_data();
    void streamedBodyEqualsTheInMemoryOne();
    void streamedBodySeeksBack();
    void fileShorterThanOpenedFailsTheRead();
    void openRefusesWhatCannotBeSent_data();
    void openRefusesWhatCannotBeSent();
};

void TestMultipartBody::bodyOfA100BytePngIs295BytesInSixPieces()
{
    const QByteArray contents = patterned(100);
    const QByteArray b = body(contents, QStringLiteral("a.png"), QStringLiteral("image/png"));

    const QByteArray opening = "--" + kBoundary.toLatin1() + "\r\n";
    const QByteArray header1 =
        "Content-Disposition: form-data; name=\"my-file\"; filename=\"a.png\"\r\n";
    const QByteArray header2 = "Content-Type: image/png\r\n\r\n";
    const QByteArray end = "\r\n";
    const QByteArray closing = "--" + kBoundary.toLatin1() + "--\r\n";
    QCOMPARE(opening.size(), 49);
    QCOMPARE(header1.size(), 66);
    QCOMPARE(header2.size(), 27);
    QCOMPARE(closing.size(), 51);

    QCOMPARE(b.size(), 295);
    QCOMPARE(b, opening + header1 + header2 + contents + end + closing);
}

void TestMultipartBody::emptyFileLeavesTheBlankLineThenTheDelimiter()
{
    const QByteArray b = body({}, QStringLiteral("e.pdf"), QStringLiteral("document/pdf"));
    QVERIFY(
        b.endsWith("Content-Type: document/pdf\r\n\r\n\r\n--" + kBoundary.toLatin1() + "--\r\n"));
    QCOMPARE(b.size(), 181 + 5 + 12);
}

void TestMultipartBody::nonAsciiNameGoesAsUtf8()
{
    const QString name = QStringLiteral("\u00e9t\u00e9-\u65e5\u672c.png"); // été-日本.png
    const QByteArray b = body("x", name, QStringLiteral("image/png"));
    QVERIFY(b.contains("filename=\"" + name.toUtf8() + "\"\r\n"));
    QCOMPARE(b.size(), 181 + name.toUtf8().size() + 9 + 1);
}

void TestMultipartBody::boundaryIsNewFor45Characters()
{
    const QString first = makeUploadBoundary();
    const QString second = makeUploadBoundary();
    static const QRegularExpression form(QStringLiteral(
        "^Boundary-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    QCOMPARE(first.size(), 45);
    QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(form.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
}

void TestMultipartBody::hostileNamesCannotStartALine_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("inFilenameParameter");
    QTest::addColumn<QByteArray>("inHeader");

    QTest::newRow("CR LF header injection")
        << QStringLiteral("a\r\nX-Injected: 1\r\n\r\n--evil.png")
        << QByteArray("aX-Injected: 1--evil.png") << QByteArray("aX-Injected: 1--evil.png");
    QTest::newRow("bare LF and bare CR")
        << QStringLiteral("a\nb\rc.png") << QByteArray("abc.png") << QByteArray("abc.png");
    QTest::newRow("quotation marks")
        << QStringLiteral("say \"hi\".png") << QByteArray("say %22hi%22.png")
        << QByteArray("say \"hi\".png");
    QTest::newRow("NUL, tab, DEL and C1 NEL")
        << QStringLiteral("a") + QChar(0) + QStringLiteral("\tb\x7f") + QChar(0x85) +
               QStringLiteral("c.png")
        << QByteArray("abc.png") << QByteArray("abc.png");
    QTest::newRow("line separator is text, not a line break") << QStringLiteral("a\u2028b.png")
                                                              << QByteArray("a\xe2\x80\xa8"
                                                                            "b.png")
                                                              << QByteArray("a\xe2\x80\xa8"
                                                                            "b.png");
}

void TestMultipartBody::hostileNamesCannotStartALine()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, inFilenameParameter);
    QFETCH(QByteArray, inHeader);

    QCOMPARE(headerSafeText(fileName), inHeader);
    const QByteArray b = body("data", fileName, QStringLiteral("image/png\r\nX-Evil: 1"));
    const QByteArray prefix = b.left(b.indexOf("\r\n\r\n") + 4);
    // Delimiter, two part headers, blank line: four line ends and no more.
    QCOMPARE(prefix.count("\r\n"), 4);
    QCOMPARE(prefix.count('\n'), 4);
    QCOMPARE(prefix.count('\r'), 4);
    QVERIFY(prefix.contains("; filename=\"" + inFilenameParameter + "\"\r\n"));
    QVERIFY(prefix.contains("Content-Type: image/pngX-Evil: 1\r\n"));
}

void TestMultipartBody::streamedBodyEqualsTheInMemoryOne_data()
{
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("readSize");

    QTest::newRow("empty, large reads") << qint64(0) << 65536;
    QTest::newRow("1 byte, byte by byte") << qint64(1) << 1;
    QTest::newRow("100 bytes, odd reads across every seam") << qint64(100) << 7;
    QTest::newRow("200 KiB, 16 KiB reads") << qint64(200 * 1024) << 16384;
    QTest::newRow("200 KiB, one read") << qint64(200 * 1024) << (1 << 20);
}

void TestMultipartBody::streamedBodyEqualsTheInMemoryOne()
{
    QFETCH(qint64, fileSize);
    QFETCH(int, readSize);
    QTemporaryDir dir;
    const QByteArray contents = patterned(fileSize);
    const QString path = writeFile(dir, QStringLiteral("f.png"), contents);
    QVERIFY(!path.isEmpty());

    auto opened = UploadFile::open(path);
    QVERIFY(std::holds_alternative<std::shared_ptr<UploadFile>>(opened));
    auto file = std::get<std::shared_ptr<UploadFile>>(opened);
    QCOMPARE(file->size(), fileSize);

    const QString name = QStringLiteral("f \u00e9.png");
    const QString type = QStringLiteral("image/png");
    MultipartBodyDevice device(multipartBodyPrefix("my-file", name, kBoundary, type),
                               file->takeFile(), file->size(), multipartBodySuffix(kBoundary));
    QVERIFY(file->takeFile() == nullptr); // the descriptor moves once

    const QByteArray expected = body(contents, name, type);
    QCOMPARE(device.size(), qint64(expected.size()));
    QByteArray streamed;
    while (!device.atEnd()) {
        const QByteArray piece = device.read(readSize);
        QVERIFY(!piece.isEmpty());
        streamed += piece;
    }
    QCOMPARE(streamed.size(), expected.size());
    QVERIFY(streamed == expected);
}

void TestMultipartBody::streamedBodySeeksBack()
{
    QTemporaryDir dir;
    const QByteArray contents = patterned(5000);
    auto file =
        std::get<std::shared_ptr<UploadFile>>(UploadFile::open(writeFile(dir, "s.pdf", contents)));
    MultipartBodyDevice device(multipartBodyPrefix("my-file", "s.pdf", kBoundary, "document/pdf"),
                               file->takeFile(), file->size(), multipartBodySuffix(kBoundary));
    const QByteArray expected = body(contents, "s.pdf", "document/pdf");

    QCOMPARE(device.read(3000), expected.left(3000));
    // As after a redirect: from the start again, and from inside the prefix.
    QVERIFY(device.reset());
    QCOMPARE(device.readAll(), expected);
    QVERIFY(device.seek(40));
    QCOMPARE(device.readAll(), expected.mid(40));
}

void TestMultipartBody::fileShorterThanOpenedFailsTheRead()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "t.mov", patterned(1000));
    auto file = std::get<std::shared_ptr<UploadFile>>(UploadFile::open(path));
    QVERIFY(QFile::resize(path, 10)); // shrinks after the size was taken

    auto failed = std::make_shared<std::atomic<bool>>(false);
    MultipartBodyDevice device(multipartBodyPrefix("my-file", "t.mov", kBoundary, "video/mov"),
                               file->takeFile(), file->size(), multipartBodySuffix(kBoundary),
                               failed);
    QByteArray buffer(4096, 0);
    qint64 total = 0;
    qint64 got = 0;
    while ((got = device.read(buffer.data(), buffer.size())) > 0)
        total += got;
    QCOMPARE(got, qint64(-1));
    QVERIFY(total < device.size());
    QVERIFY(failed->load());
}

void TestMultipartBody::openRefusesWhatCannotBeSent_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("missing") << "missing"
                             << "no longer exists";
    QTest::newRow("fifo (must not block)") << "fifo"
                                           << "is not a regular file";
    QTest::newRow("no read permission") << "unreadable"
                                        << "Permission denied";
}

void TestMultipartBody::openRefusesWhatCannotBeSent()
{
    QFETCH(QString, what);
    QFETCH(QString, reasonPart);
    QTemporaryDir dir;
    const QString path = dir.filePath(what + ".png");
    if (what == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (what == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (what == "unreadable") {
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        QVERIFY(!writeFile(dir, what + ".png", "x").isEmpty());
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    auto opened = UploadFile::open(path);
    QVERIFY(std::holds_alternative<QString>(opened));
    const QString reason = std::get<QString>(opened);
    QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
    QVERIFY2(reason.contains(what + ".png"), qPrintable(reason));
    QVERIFY(!reason.contains('\n'));
}

QTEST_GUILESS_MAIN(TestMultipartBody)
#include "tst_multipartbody.moc"
