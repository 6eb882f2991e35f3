#include "control/ControlRequest.h"

#include <QTest>

// The URL text of a control request is built by concatenation and read strictly.
class TestControlUrl : public QObject {
    Q_OBJECT
private slots:
    void controlUrlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ping")
            << "http://192.168.1.50:5000/pingServerWithIP?ip=192.168.1.23&msg=ping" << true;
        QTest::newRow("empty local address")
            << "http://192.168.1.50:5000/pingServerWithIP?ip=&msg=ping" << true;
        QTest::newRow("space in the device address") << "http://192.168.1 .50:5000/ws" << false;
        QTest::newRow("line break in the device address")
            << "http://192.168.1.50\r\nX-Evil: 1:5000/ws" << false;
        QTest::newRow("no device address") << "http://:5000/ws" << false;
        QTest::newRow("space in a query value") << "http://10.0.0.1:5000/x?ip=a b" << false;
        QTest::newRow("port out of range") << "http://10.0.0.1:5000:5000/ws" << false;
    }

    void controlUrlText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto url = controlRequestUrl(text);
        QCOMPARE(url.has_value(), valid);
        if (valid) // what goes on the wire is the text, not a repaired form of it
            QCOMPARE(QString::fromLatin1(url->toEncoded()), text);
    }
};

QTEST_GUILESS_MAIN(TestControlUrl)
#include "tst_controlurl.moc"
