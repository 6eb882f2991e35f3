// Where the RemoteDesktop portal backend sends a point of the target monitor, for each desktop's
// way of reading positions: GNOME's stream of one monitor and KDE 5.27's one stream of the whole
// workspace, at scale 1, 2 and 1.5, on the first and the second of two monitors.
#include "touchback/PortalStreamMapping.h"

#include <QTest>

Q_DECLARE_METATYPE(PortalDialect)

class TestPortalStreamMapping : public QObject {
    Q_OBJECT
private slots:
    void positions_data();
    void positions();
    void dialectFromTheSession_data();
    void dialectFromTheSession();
};

namespace {
PortalStream stream(std::optional<QPoint> position, QSize size)
{
    return PortalStream{42, position, size};
}
} // namespace

void TestPortalStreamMapping::positions_data()
{
    QTest::addColumn<PortalDialect>("dialect");
    QTest::addColumn<PortalStream>("stream");
    QTest::addColumn<DesktopMonitor>("target");
    QTest::addColumn<QPoint>("pixel");
    // Absent: the stream does not show the target, nothing may be sent.
    QTest::addColumn<std::optional<QPointF>>("expected");

    const auto gnome = PortalDialect::StreamLocal;
    const auto kde = PortalDialect::KdeWorkspace;
    const DesktopMonitor left{"Virtual-0", QRect(0, 0, 1280, 1024), 1.0};
    const DesktopMonitor right{"Virtual-1", QRect(1280, 0, 1280, 720), 1.0};
    // Qt places a scaled Wayland output at its logical origin, with its size in device pixels.
    const DesktopMonitor scaled2{"Virtual-0", QRect(0, 0, 2560, 2048), 2.0};
    const DesktopMonitor scaled15{"Virtual-0", QRect(0, 0, 1920, 1536), 1.5};
    const DesktopMonitor rightOfScaled{"Virtual-1", QRect(1280, 0, 2560, 1440), 2.0};

    QTest::newRow("GNOME, one monitor")
        << gnome << stream(QPoint(0, 0), {1280, 1024}) << left << QPoint(640, 256)
        << std::optional<QPointF>(QPointF(640, 256));
    QTest::newRow("GNOME, the second monitor shared and targeted: counted from its corner")
        << gnome << stream(QPoint(1280, 0), {1280, 720}) << right << QPoint(640, 256)
        << std::optional<QPointF>(QPointF(640, 256));
    QTest::newRow("GNOME, the target is not the shared monitor")
        << gnome << stream(QPoint(0, 0), {1280, 1024}) << right << QPoint(640, 256)
        << std::optional<QPointF>();
    QTest::newRow("GNOME, scale 2: device pixels become logical ones")
        << gnome << stream(QPoint(0, 0), {1280, 1024}) << scaled2 << QPoint(1280, 512)
        << std::optional<QPointF>(QPointF(640, 256));
    // mutter's physical layout: the stream's position and size in device pixels.
    QTest::newRow("GNOME, scale 2, physical layout")
        << gnome << stream(QPoint(0, 0), {2560, 2048}) << scaled2 << QPoint(1280, 512)
        << std::optional<QPointF>(QPointF(1280, 512));
    QTest::newRow("GNOME, scale 2, physical layout, the second monitor")
        << gnome << stream(QPoint(2560, 0), {2560, 1440}) << rightOfScaled << QPoint(1280, 512)
        << std::optional<QPointF>(QPointF(1280, 512));
    QTest::newRow("GNOME, scale 2, the second monitor, the first shared")
        << gnome << stream(QPoint(0, 0), {1280, 1024}) << rightOfScaled << QPoint(1280, 512)
        << std::optional<QPointF>();
    QTest::newRow("GNOME, scale 1.5")
        << gnome << stream(QPoint(0, 0), {1280, 1024}) << scaled15 << QPoint(1917, 1533)
        << std::optional<QPointF>(QPointF(1278, 1022));
    QTest::newRow("GNOME, no stream position: the monitor mapped onto the stream")
        << gnome << stream(std::nullopt, {1280, 1024}) << scaled2 << QPoint(1280, 512)
        << std::optional<QPointF>(QPointF(640, 256));

    // KDE's whole-workspace stream of two 1280x1024 outputs at scale 1: 2560x1024.
    QTest::newRow("KDE, two monitors, the first")
        << kde << stream(QPoint(0, 0), {2560, 1024}) << left << QPoint(640, 256)
        << std::optional<QPointF>(QPointF(640, 256));
    QTest::newRow("KDE, two monitors, the second: global logical pixels")
        << kde << stream(QPoint(0, 0), {2560, 1024})
        << DesktopMonitor{"Virtual-1", QRect(1280, 0, 1280, 1024), 1.0} << QPoint(640, 256)
        << std::optional<QPointF>(QPointF(1920, 256));
    // The stream's size is in device pixels there; positions stay logical.
    QTest::newRow("KDE, scale 2: the stream's device-pixel size is not the scale")
        << kde << stream(QPoint(0, 0), {2560, 2048}) << scaled2 << QPoint(1280, 512)
        << std::optional<QPointF>(QPointF(640, 256));
    // A device pixel that halves a logical one goes as the whole logical pixel that holds it.
    QTest::newRow("KDE, scale 2, the second monitor")
        << kde << stream(QPoint(0, 0), {5120, 2048}) << rightOfScaled << QPoint(2559, 0)
        << std::optional<QPointF>(QPointF(1280 + 1279, 0));
    QTest::newRow("KDE, scale 1.5")
        << kde << stream(QPoint(0, 0), {1920, 1536}) << scaled15 << QPoint(1917, 1533)
        << std::optional<QPointF>(QPointF(1278, 1022));
    // The portal adds the stream's origin itself: it is taken off, never added twice.
    QTest::newRow("KDE, a workspace that starts left of zero")
        << kde << stream(QPoint(-1280, 0), {2560, 1024}) << left << QPoint(640, 256)
        << std::optional<QPointF>(QPointF(1920, 256));
    // A negative position is refused there ("Invalid position").
    QTest::newRow("KDE, a monitor left of the stream's origin: kept at zero")
        << kde << stream(QPoint(0, 0), {1280, 1024})
        << DesktopMonitor{"Virtual-1", QRect(-1280, 0, 1280, 1024), 1.0} << QPoint(640, 256)
        << std::optional<QPointF>(QPointF(0, 256));
}

void TestPortalStreamMapping::positions()
{
    QFETCH(PortalDialect, dialect);
    QFETCH(PortalStream, stream);
    QFETCH(DesktopMonitor, target);
    QFETCH(QPoint, pixel);
    QFETCH(std::optional<QPointF>, expected);
    QCOMPARE(portalStreamPosition(dialect, stream, target, pixel), expected);
}

void TestPortalStreamMapping::dialectFromTheSession_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<PortalDialect>("dialect");
    QTest::newRow("KDE") << "KDE" << PortalDialect::KdeWorkspace;
    QTest::newRow("in a list") << "ubuntu:KDE" << PortalDialect::KdeWorkspace;
    QTest::newRow("GNOME") << "GNOME" << PortalDialect::StreamLocal;
    QTest::newRow("ubuntu:GNOME") << "ubuntu:GNOME" << PortalDialect::StreamLocal;
    QTest::newRow("unset") << "" << PortalDialect::StreamLocal;
    QTest::newRow("a name that only contains it") << "KDEish" << PortalDialect::StreamLocal;
}

void TestPortalStreamMapping::dialectFromTheSession()
{
    QFETCH(QString, currentDesktop);
    QTEST(portalDialectFor(currentDesktop), "dialect");
}

QTEST_APPLESS_MAIN(TestPortalStreamMapping)
#include "tst_portalstreammapping.moc"
