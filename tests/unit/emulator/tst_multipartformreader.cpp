// The streaming multipart reader must give the same result however the body is cut into pieces:
// a delimiter, a CR LF or a header line may be split across two reads from the socket.
#include "MultipartFormReader.h"

#include <QTest>

namespace {

const QByteArray kBoundary = "Boundary-1B4E28BA-2FA1-11D2-883F-0016D3CCA427";

struct Collector : MultipartFormReader::Output {
    QList<MultipartPart> parts;
    QList<QByteArray> contents;
    int ended = 0;
    bool beginPart(const MultipartPart& part, QString*) override
    {
        parts.append(part);
        contents.append(QByteArray());
        return true;
    }
    bool partData(const char* data, qsizetype size, QString*) override
    {
        contents.last().append(data, size);
        return true;
    }
    bool endPart(QString*) override
    {
        ++ended;
        return true;
    }
};

QByteArray body(const QByteArray& content, const QByteArray& fileName = "a.png",
                const QByteArray& type = "image/png")
{
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"my-file\"; filename=\"" +
           fileName + "\"\r\nContent-Type: " + type + "\r\n\r\n" + content + "\r\n--" + kBoundary +
           "--\r\n";
}

// Feeds `bytes` cut at the given positions.
void feedCut(MultipartFormReader& reader, const QByteArray& bytes, QList<qsizetype> cuts)
{
    qsizetype at = 0;
    cuts.append(bytes.size());
    for (qsizetype cut : cuts) {
        reader.feed(bytes.constData() + at, cut - at);
        at = cut;
    }
    reader.finish();
}

} // namespace

class TestMultipartFormReader : public QObject {
    Q_OBJECT
private slots:
    void acceptsAtEverySplit_data();
    void acceptsAtEverySplit();
    void rejectsAtEverySplit_data();
    void rejectsAtEverySplit();
    void boundaryFromContentType_data();
    void boundaryFromContentType();
};

void TestMultipartFormReader::acceptsAtEverySplit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("fileName");

    QByteArray hundred(100, '\0');
    for (int i = 0; i < 100; ++i)
        hundred[i] = char(i * 7);
    QTest::newRow("100 bytes as the app sends them")
        << body(hundred) << hundred << QByteArray("a.png");
    QTest::newRow("empty file") << body({}) << QByteArray() << QByteArray("a.png");
    const QByteArray lookalikes =
        "\r\n--" + kBoundary.chopped(1) + "\r\n\r\n--" + kBoundary.left(10) + "\r\r\n-\r\n";
    QTest::newRow("delimiter lookalikes in the content")
        << body(lookalikes) << lookalikes << QByteArray("a.png");
    QTest::newRow("content ends in CR LF")
        << body("x\r\n") << QByteArray("x\r\n") << QByteArray("a.png");
    QTest::newRow("no CR LF after the closing delimiter")
        << body("abc").chopped(2) << QByteArray("abc") << QByteArray("a.png");
    QTest::newRow("UTF-8 file name") << body("z", "Résumé ☃.pdf", "document/pdf") << QByteArray("z")
                                     << QByteArray("Résumé ☃.pdf");
}

void TestMultipartFormReader::acceptsAtEverySplit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, fileName);
    QList<QList<qsizetype>> cutsList{{}};
    for (qsizetype i = 1; i < bytes.size(); ++i)
        cutsList.append(QList<qsizetype>{i});
    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < bytes.size(); ++i)
        everyByte.append(i);
    cutsList.append(everyByte);

    for (const QList<qsizetype>& cuts : cutsList) {
        Collector out;
        MultipartFormReader reader(kBoundary, &out);
        feedCut(reader, bytes, cuts);
        const QByteArray where = cuts.size() == 1 ? "cut at " + QByteArray::number(cuts.first())
                                                  : "cuts " + QByteArray::number(cuts.size());
        QVERIFY2(reader.complete(), (where + ": " + reader.error().toUtf8()).constData());
        QCOMPARE(out.parts.size(), 1);
        QCOMPARE(out.ended, 1);
        QCOMPARE(out.contents.first(), content);
        QCOMPARE(out.parts.first().name, QByteArray("my-file"));
        QCOMPARE(out.parts.first().filename.value_or("(absent)"), fileName);
    }
}

void TestMultipartFormReader::rejectsAtEverySplit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray good = body("data");
    QTest::newRow("preamble") << "x" + good << "does not begin with";
    QTest::newRow("truncated in the content")
        << good.left(good.size() - 20) << "before the closing delimiter";
    QTest::newRow("truncated in the headers") << good.left(40) << "before the closing delimiter";
    QTest::newRow("bytes after the end") << good + "\r\n"
                                         << "after the closing delimiter";
    QTest::newRow("bare LF in the headers")
        << QByteArray(good).replace("\"\r\nContent-Type", "\"\nContent-Type")
        << "does not end in CR LF";
    QTest::newRow("junk after a delimiter")
        << QByteArray(good).replace(kBoundary + "--", kBoundary + "-x") << "is followed by";
    QTest::newRow("no Content-Disposition")
        << "--" + kBoundary + "\r\nContent-Type: a/b\r\n\r\nx\r\n--" + kBoundary + "--"
        << "without a Content-Disposition";
    QTest::newRow("header without colon")
        << QByteArray(good).replace("Content-Type: image/png", "Content-Type image/png")
        << "malformed part header";
    QTest::newRow("headers too long")
        << "--" + kBoundary + "\r\nX-Pad: " + QByteArray(17000, 'p') + "\r\n\r\n"
        << "longer than";
}

void TestMultipartFormReader::rejectsAtEverySplit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    for (qsizetype cut = 0; cut < bytes.size(); cut += (bytes.size() > 1000 ? 997 : 1)) {
        Collector out;
        MultipartFormReader reader(kBoundary, &out);
        feedCut(reader, bytes, cut == 0 ? QList<qsizetype>{} : QList<qsizetype>{cut});
        QVERIFY2(reader.failed(), qPrintable(QStringLiteral("accepted when cut at %1").arg(cut)));
        QVERIFY2(reader.error().contains(error),
                 qPrintable(QStringLiteral("cut at %1: %2").arg(cut).arg(reader.error())));
        QVERIFY(!reader.complete());
    }
}

void TestMultipartFormReader::boundaryFromContentType_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("boundary"); // empty: refused
    QTest::newRow("as the app sends it")
        << "multipart/form-data; boundary=" + kBoundary << kBoundary;
    QTest::newRow("quoted") << QByteArray("multipart/form-data; boundary=\"a b:c\"")
                            << QByteArray("a b:c");
    QTest::newRow("type in capitals, more parameters")
        << QByteArray("Multipart/Form-Data; charset=utf-8; BOUNDARY=xyz") << QByteArray("xyz");
    QTest::newRow("other type") << QByteArray("multipart/mixed; boundary=xyz") << QByteArray();
    QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
    QTest::newRow("empty boundary") << QByteArray("multipart/form-data; boundary=") << QByteArray();
    QTest::newRow("71 characters")
        << "multipart/form-data; boundary=" + QByteArray(71, 'x') << QByteArray();
    QTest::newRow("70 characters")
        << "multipart/form-data; boundary=" + QByteArray(70, 'x') << QByteArray(70, 'x');
    QTest::newRow("ends in a space")
        << QByteArray("multipart/form-data; boundary=\"ab \"") << QByteArray();
    QTest::newRow("CR inside") << QByteArray("multipart/form-data; boundary=a\rb") << QByteArray();
    QTest::newRow("boundary twice")
        << QByteArray("multipart/form-data; boundary=a; boundary=b") << QByteArray();
}

void TestMultipartFormReader::boundaryFromContentType()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, boundary);
    QString error;
    const auto got = multipartBoundary(contentType, &error);
    if (boundary.isEmpty()) {
        QVERIFY2(!got, got ? got->constData() : "");
        QVERIFY(!error.isEmpty());
    } else {
        QVERIFY2(got, qPrintable(error));
        QCOMPARE(*got, boundary);
    }
}

QTEST_GUILESS_MAIN(TestMultipartFormReader)
#include "tst_multipartformreader.moc"
