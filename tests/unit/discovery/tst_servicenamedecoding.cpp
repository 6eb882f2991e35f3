#include "discovery/ServiceNameDecoding.h"

#include <QTest>
#include <cstdio>

class ServiceNameDecodingTest : public QObject {
    Q_OBJECT
private slots:
    void hexValueMatchesScanf_data();
    void hexValueMatchesScanf();
    void hexValueOfWellFormedPieces_data();
    void hexValueOfWellFormedPieces();
    void hexArrayFromString_data();
    void hexArrayFromString();
    void formattedStringFromAddressComponents_data();
    void formattedStringFromAddressComponents();
    void dottedAddressFromIdentifier_data();
    void dottedAddressFromIdentifier();
    void familyTest_data();
    void familyTest();
    void splitKeepsEmptyFields();
};

// The C library's own answer, the reference that hexValue must match.
static quint32 scanfHex(const QString& text)
{
    unsigned int value = 0;
    const QByteArray bytes = text.toUtf8();
    std::sscanf(bytes.constData(), "%x", &value);
    return value;
}

void ServiceNameDecodingTest::hexValueMatchesScanf_data()
{
    QTest::addColumn<QString>("text");
    // clang-format off
    const char16_t* const cases[] = {
        u"00", u"0A", u"0a", u"ff", u"FF", u"C0", u"7f", u"80", u"0", u"f", u"",  // plain
        u" f", u"\tA", u"\n1", u"\v\f\r9", u"  ",                                  // white space
        u"+f", u"-1", u"-f", u"-0", u"+", u"-", u"- 1", u"+-1", u"--1",           // signs
        u"0x", u"0X", u"0xA", u"0xg", u"0x-1", u"0x0x1", u"00x1", u"-0x1", u" -0xff", // prefix
        u"x1", u"g1", u"1g", u"a-", u"a b",                                       // stops
        u"ffffffff", u"100000000", u"-100000000", u"123456789abcdef0",            // 32 bits kept
        u"ffffffffffffffff", u"10000000000000000", u"-ffffffffffffffff",
        u"-10000000000000000",                                                    // past 64 bits
        u"\u0661",         // ARABIC-INDIC DIGIT ONE: a digit to Unicode, not to scanf
        u"\uFF21",         // FULLWIDTH LATIN CAPITAL A
        u"\u00A0" u"1",    // NO-BREAK SPACE is not C white space
    };
    // clang-format on
    for (const char16_t* c : cases) {
        const QString text = QString::fromUtf16(c);
        QTest::newRow(text.toUtf8().toPercentEncoding(" +-").constData()) << text;
    }
}

void ServiceNameDecodingTest::hexValueMatchesScanf()
{
    QFETCH(QString, text);
    QCOMPARE(hexValue(text), scanfHex(text));
}

void ServiceNameDecodingTest::hexValueOfWellFormedPieces_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<quint32>("value");
    QTest::newRow("0A") << "0A" << 10u;
    QTest::newRow("ff") << "ff" << 255u;
    QTest::newRow("first not a digit") << "g1" << 0u;
    QTest::newRow("second not a digit") << "1g" << 1u;
    QTest::newRow("minus one wraps") << "-1" << 0xFFFFFFFFu;
}

void ServiceNameDecodingTest::hexValueOfWellFormedPieces()
{
    QFETCH(QString, piece);
    QFETCH(quint32, value);
    QCOMPARE(hexValue(piece), value);
}

void ServiceNameDecodingTest::hexArrayFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("8 digits") << "C0A8010A" << QStringList{"C0", "A8", "01", "0A"};
    QTest::newRow("longer: first 8 only") << "C0A8010A99" << QStringList{"C0", "A8", "01", "0A"};
    QTest::newRow("shorter: stops at the end") << "C0A" << QStringList{"C0", "A", "", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
}

void ServiceNameDecodingTest::hexArrayFromString()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(::hexArrayFromString(text), pieces);
}

void ServiceNameDecodingTest::formattedStringFromAddressComponents_data()
{
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("text");
    QTest::newRow("address") << QStringList{"C0", "A8", "01", "0A"} << "192.168.1.10";
    QTest::newRow("empty list") << QStringList{} << "";
    QTest::newRow("signed: -1") << QStringList{"C0", "-1"} << "192.-1";
    QTest::newRow("signed: all bits") << QStringList{"ffffffff"} << "-1";
    QTest::newRow("no digit") << QStringList{"zz", "0x"} << "0.0";
}

void ServiceNameDecodingTest::formattedStringFromAddressComponents()
{
    QFETCH(QStringList, components);
    QFETCH(QString, text);
    QCOMPARE(::formattedStringFromAddressComponents(components), text);
}

void ServiceNameDecodingTest::dottedAddressFromIdentifier_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("address");
    const QString none = QStringLiteral("<none>");
    QTest::newRow("upper case") << "C0A8010A"
                                << "192.168.1.10";
    QTest::newRow("lower case") << "c0a8010a"
                                << "192.168.1.10";
    QTest::newRow("longer") << "C0A8010A99"
                            << "192.168.1.10";
    QTest::newRow("zeros") << "00000000"
                           << "0.0.0.0";
    QTest::newRow("all ff") << "FFFFFFFF"
                            << "255.255.255.255";
    QTest::newRow("7 characters") << "C0A8010" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("minus piece") << "C0A8-10A" << none;
    QTest::newRow("minus f piece") << "-fA8010A" << none;
    QTest::newRow("plus piece still an octet") << "C0A8+10A"
                                               << "192.168.1.10";
    QTest::newRow("space piece still an octet") << "C0A8 10A"
                                                << "192.168.1.10";
    QTest::newRow("junk pieces read as 0") << "zzzzzzzz"
                                           << "0.0.0.0";
}

void ServiceNameDecodingTest::dottedAddressFromIdentifier()
{
    QFETCH(QString, hex);
    QFETCH(QString, address);
    const std::optional<QString> decoded = ::dottedAddressFromIdentifier(hex);
    QCOMPARE(decoded.value_or(QStringLiteral("<none>")), address);
}

void ServiceNameDecodingTest::familyTest_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("listed");
    QTest::newRow("Quillet") << "Quillet" << true;
    QTest::newRow("upper case") << "QUILLET" << true;
    QTest::newRow("substring") << "quillet-4k" << true;
    QTest::newRow("Orvanta") << "Orvanta-Pro" << true;
    QTest::newRow("inside") << "MyORVANTA" << true;
    QTest::newRow("other") << "Other" << false;
    QTest::newRow("near miss") << "Quilet" << false;
    QTest::newRow("empty") << "" << false;
}

void ServiceNameDecodingTest::familyTest()
{
    QFETCH(QString, family);
    QFETCH(bool, listed);
    QCOMPARE(isPelloraFamily(family), listed);
}

void ServiceNameDecodingTest::splitKeepsEmptyFields()
{
    QCOMPARE(splitServiceName("Quillet||0A000001|"), (QStringList{"Quillet", "", "0A000001", ""}));
    QCOMPARE(splitServiceName("Quillet"), QStringList{"Quillet"});
}

QTEST_APPLESS_MAIN(ServiceNameDecodingTest)
#include "tst_servicenamedecoding.moc"
