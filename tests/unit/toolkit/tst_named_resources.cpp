#include "toolkit/NamedFonts.h"
#include "toolkit/NamedImages.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QTest>

class TestNamedResources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { NamedFonts::registerAll(); }

    void fontsResolveToTheShippedFaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << "Poppins-Regular" << int(QFont::Normal);
        QTest::newRow("extra light") << "Poppins-ExtraLight" << int(QFont::ExtraLight);
        QTest::newRow("semibold") << "Poppins-SemiBold" << int(QFont::DemiBold);
        QTest::newRow("medium") << "Poppins-Medium" << int(QFont::Medium);
    }

    void fontsResolveToTheShippedFaces()
    {
        QFETCH(QString, name);
        const QFont font = NamedFonts::font(name, 16);
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Poppins"));
        QTEST(int(info.weight()), "weight");
        // Sizes are logical pixels, whatever the screen's dots per inch.
        QCOMPARE(info.pixelSize(), 16);
    }

    void everyNamedImageDrawsAtOneAndTwoTimes_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n :
             {"castingInactive", "castingActive", "fileUploadGrid", "fileUploadGridActive",
              "uploadArrow", "uploadArrowActive", "connectedChain", "radioIcon", "devicesListIcon",
              "settingsIcon", "appLogo", "emptyStateArt", "splashArt", "hdmiTouchArt",
              "chevronDown"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }

    void everyNamedImageDrawsAtOneAndTwoTimes()
    {
        QFETCH(QString, name);
        QVERIFY(NamedImages::exists(name));
        const QSize size = NamedImages::naturalSize(name);
        QVERIFY(!size.isEmpty());
        for (qreal scale : {1.0, 2.0}) {
            const QImage image = NamedImages::pixmap(name, size, scale).toImage();
            QCOMPARE(image.size(), size * scale);
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY(drawn);
        }
    }
};

QTEST_MAIN(TestNamedResources)
#include "tst_named_resources.moc"
