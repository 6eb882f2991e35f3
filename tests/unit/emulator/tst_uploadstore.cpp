// Whatever name a sender asks for, the emulator's upload store keeps the file inside its folder
// and never replaces or writes through what is already there.
#include "UploadStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestUploadStore : public QObject {
    Q_OBJECT
private slots:
    void safeFileName_data();
    void safeFileName();
    void commitNeverReplaces();
    void commitDoesNotFollowSymlinks();

private:
    static QString commitText(UploadStore& store, const QString& name, const QByteArray& content)
    {
        QString error;
        auto file = store.createIncoming(&error);
        if (!file)
            return QStringLiteral("error: ") + error;
        file->write(content);
        const QString path = store.commit(*file, name, &error);
        return path.isEmpty() ? QStringLiteral("error: ") + error : QFileInfo(path).fileName();
    }
};

void TestUploadStore::safeFileName_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "a.png"
                           << "a.png";
    QTest::newRow("parent folders") << "../../x"
                                    << "x";
    QTest::newRow("folders in the middle") << "a/b/../c.txt"
                                           << "c.txt";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "passwd";
    QTest::newRow("backslashes") << "C:\\Users\\me\\doc.pdf"
                                 << "doc.pdf";
    QTest::newRow("only a folder") << "dir/"
                                   << "upload";
    QTest::newRow("empty") << ""
                           << "upload";
    QTest::newRow("dot") << "."
                         << "upload";
    QTest::newRow("dot dot") << ".."
                             << "upload";
    QTest::newRow("hidden") << ".profile"
                            << "_profile";
    QTest::newRow("control characters") << QStringLiteral("a\nb\x01"
                                                          "c\x7f.txt")
                                        << "abc.txt";
    QTest::newRow("right-to-left override")
        << QStringLiteral("invoice\u202Efdp.exe") << "invoicefdp.exe";
    QTest::newRow("spaces around") << "  report.doc  "
                                   << "report.doc";
    QTest::newRow("long, extension kept")
        << QString(250, 'a') + ".mp4" << QString(196, 'a') + ".mp4";
    // 4-byte characters: a cut may not leave half a surrogate pair.
    QTest::newRow("long, astral characters")
        << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(60) + ".png"
        << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(49) + ".png";
}

void TestUploadStore::safeFileName()
{
    QFETCH(QString, requested);
    QFETCH(QString, stored);
    const QString got = UploadStore::safeFileName(requested);
    QCOMPARE(got, stored);
    QVERIFY(got.toUtf8().size() <= 200);
    QVERIFY(QString::fromUtf8(got.toUtf8()) == got); // no broken pair
}

void TestUploadStore::commitNeverReplaces()
{
    QTemporaryDir dir;
    UploadStore store(dir.path() + "/up");
    QString error;
    QVERIFY2(store.prepare(&error), qPrintable(error));
    QCOMPARE(commitText(store, "a.png", "1"), QStringLiteral("a.png"));
    QCOMPARE(commitText(store, "a.png", "2"), QStringLiteral("a (2).png"));
    QCOMPARE(commitText(store, "../a.png", "3"), QStringLiteral("a (3).png"));
    QCOMPARE(commitText(store, "README", "4"), QStringLiteral("README"));
    QCOMPARE(commitText(store, "README", "5"), QStringLiteral("README (2)"));
    QFile first(dir.path() + "/up/a.png");
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("1"));
    // No temporary files left behind.
    QCOMPARE(QDir(dir.path() + "/up").entryList(QDir::Files | QDir::Hidden).size(), 5);
}

void TestUploadStore::commitDoesNotFollowSymlinks()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + "/up"));
    const QString outside = dir.path() + "/outside.txt";
    QVERIFY(QFile::link(outside, dir.path() + "/up/x.txt")); // dangling, pointing out of the folder
    UploadStore store(dir.path() + "/up");
    QString error;
    QVERIFY(store.prepare(&error));
    QCOMPARE(commitText(store, "x.txt", "payload"), QStringLiteral("x (2).txt"));
    QVERIFY(!QFileInfo::exists(outside));
}

QTEST_GUILESS_MAIN(TestUploadStore)
#include "tst_uploadstore.moc"
