#include "base/Diagnostics.h"
#include "base/DiagnosticsWriter.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

// Device names, replies and file names reach the diagnostic lines: their control characters
// must not reach a terminal as they are.
class TestDiagnostics : public QObject {
    Q_OBJECT
private slots:
    void controlCharactersAreWrittenOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Resolved address for service Room 12 : C0A8010A"
                               << "Resolved address for service Room 12 : C0A8010A";
        QTest::newRow("non-ASCII stays") << "\u00e9t\u00e9 \u65e5\u672c"
                                         << "\u00e9t\u00e9 \u65e5\u672c";
        QTest::newRow("a line of its own") << "Room\r\nFAKE LINE"
                                           << "Room\\x0d\\x0aFAKE LINE";
        QTest::newRow("terminal escape") << "\x1b]0;owned\x07x"
                                         << "\\x1b]0;owned\\x07x";
        QTest::newRow("NUL, DEL and C1")
            << QString::fromUtf16(u"a\u0000b\u007fc\u0085d", 7) << "a\\x00b\\x7fc\\x85d";
        // A right-to-left override shows the rest of the line reversed.
        QTest::newRow("bidi overrides and isolates")
            << QString::fromUtf16(u"Room\u202e12\u202a\u202d\u2066x\u2069\u2029")
            << "Room\\u202e12\\u202a\\u202d\\u2066x\\u2069\u2029";
        QTest::newRow("marks beside the ranges stay")
            << QString::fromUtf16(u"\u200f\u2029\u202f\u2065\u206a")
            << QString::fromUtf16(u"\u200f\u2029\u202f\u2065\u206a");
    }
    void controlCharactersAreWrittenOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(withControlCharactersEscaped(text), written);
    }

    // Standard output gets the written-out form; a test's sink gets the line as it is.
    void standardOutputLineIsOneLine()
    {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        QVERIFY(::dup2(capture.handle(), STDOUT_FILENO) >= 0);
        printLine(QStringLiteral("Ping succeeded..CAST_OFF\n\x1b[2J"));
        QVERIFY(flushDiagnostics(std::chrono::seconds(5)));
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        capture.seek(0);
        QCOMPARE(capture.readAll(), QByteArray("Ping succeeded..CAST_OFF\\x0a\\x1b[2J\n"));

        QString seen;
        setPrintLineSink([&](const QString& line) { seen = line; });
        printLine(QStringLiteral("a\nb"));
        setPrintLineSink(nullptr);
        QCOMPARE(seen, QStringLiteral("a\nb"));
    }

    // The program's handler writes out our categories' lines, to standard error as Qt formats
    // them, and passes others on as they are.
    void logLinesOfOurCategoriesOnly()
    {
        static QStringList seen;
        const QtMessageHandler test = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { seen << message; });
        installDiagnosticsMessageHandler();
        QTemporaryFile capture;
        QVERIFY(capture.open());
        const int saved = ::dup(STDERR_FILENO);
        QVERIFY(::dup2(capture.handle(), STDERR_FILENO) >= 0);
        qCInfo(lcDiscovery).noquote() << "Resolved address for service Room\n12";
        QLoggingCategory other("qt.other");
        qCWarning(other).noquote() << "two\nlines";
        const bool flushed = flushDiagnostics(std::chrono::seconds(5));
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        qInstallMessageHandler(test);
        QVERIFY(flushed);
        capture.seek(0);
        QCOMPARE(capture.readAll(),
                 QByteArray("pellora.discovery: Resolved address for service Room\\x0a12\n"));
        QCOMPARE(seen, (QStringList{"two\nlines"}));
    }

    // A reader that stops must not hold up whoever logs: lines that do not fit are dropped and
    // counted, the ones that did fit come out whole and in order, and the counts say the rest.
    void stalledReaderNeverBlocksTheWriter()
    {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        std::optional<StreamLineWriter> writer;
        writer.emplace(fds[1], "the test pipe", 4096);
        int appended = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 50000; ++i)
            appended += writer->append(QByteArray("line ") + QByteArray::number(i)) ? 1 : 0;
        // Some 64 KiB of pipe and 4 KiB of queue hold a few thousand of these lines.
        QCOMPARE_LT(timer.elapsed(), 2000);
        const std::uint64_t dropped = writer->droppedLines();
        QCOMPARE(dropped, std::uint64_t(50000 - appended));
        QVERIFY(dropped > 30000);

        QByteArray read;
        std::thread reader([&] {
            char buffer[65536];
            ssize_t n;
            while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
                read.append(buffer, n);
        });
        const bool flushed = writer->flush(std::chrono::seconds(5));
        writer.reset();
        ::close(fds[1]);
        reader.join();
        ::close(fds[0]);
        QVERIFY(flushed);

        QList<QByteArray> lines = read.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        const QByteArray notePrefix = "Diagnostics: ";
        const QByteArray noteSuffix = " lines were dropped while the test pipe was not being read";
        int written = 0;
        int last = -1;
        std::uint64_t counted = 0;
        for (const QByteArray& line : lines) {
            if (line.startsWith(notePrefix)) {
                QVERIFY2(line.endsWith(noteSuffix), line.constData());
                counted +=
                    line.mid(notePrefix.size(), line.size() - notePrefix.size() - noteSuffix.size())
                        .toULongLong();
                continue;
            }
            QVERIFY2(line.startsWith("line "), line.constData());
            bool ok = false;
            const int n = line.mid(5).toInt(&ok);
            QVERIFY2(ok && n > last, line.constData());
            last = n;
            ++written;
        }
        QCOMPARE(written, appended);
        QCOMPARE(counted, dropped);
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
