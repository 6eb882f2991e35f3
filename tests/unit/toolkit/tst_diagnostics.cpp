#include "base/Diagnostics.h"

#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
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
        std::fflush(stdout);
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

    // The program's handler writes out our categories' lines and passes others on as they are.
    void logLinesOfOurCategoriesOnly()
    {
        static QStringList seen;
        const QtMessageHandler test = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { seen << message; });
        installDiagnosticsMessageHandler();
        qCInfo(lcDiscovery).noquote() << "Resolved address for service Room\n12";
        QLoggingCategory other("qt.other");
        qCWarning(other).noquote() << "two\nlines";
        qInstallMessageHandler(test);
        QCOMPARE(seen, (QStringList{"Resolved address for service Room\\x0a12", "two\nlines"}));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
