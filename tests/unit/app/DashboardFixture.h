#pragma once

#include "Doubles.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "toolkit/LayerView.h"
#include "toolkit/ToggleSwitch.h"
#include "upload/DragDropView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// A dashboard made and connected as the app makes it, with every collaborator a double on one
// event log, and driven through its own operations by short names:
//   pick / pick2  the user picks device A (10.0.0.5, 0A000005) or B (10.0.0.6, 0A000006)
//   cast          the user presses the cast button
//   switch        the user flips the touch switch
//   disconnect    the user presses disconnect in the device list
//   cleanup       the heartbeat says touchback ended (cast off, busy, or failures)
struct DashboardFixture {
    AppDoubles doubles;
    std::unique_ptr<Dashboard> dashboard{makeDashboard(doubles.services())};

    template <typename T = QWidget> T* outlet(const char* name) const
    {
        T* w = dashboard->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no outlet %s", name);
        return w;
    }

    void run(const QString& op, const QString& deviceName = QStringLiteral("Lobby Panel"))
    {
        if (op == QLatin1String("pick"))
            dashboard->pairWith(QStringLiteral("10.0.0.5"), QStringLiteral("0A000005"), deviceName);
        else if (op == QLatin1String("pick2"))
            dashboard->pairWith(QStringLiteral("10.0.0.6"), QStringLiteral("0A000006"),
                                QStringLiteral("Board Room"));
        else if (op == QLatin1String("cast"))
            outlet<QAbstractButton>("castButton")->click();
        else if (op == QLatin1String("switch"))
            outlet<ToggleSwitch>("hdmiTouchSwitch")->click();
        else if (op == QLatin1String("disconnect"))
            dashboard->unpair();
        else if (op == QLatin1String("cleanup"))
            doubles.heartbeat->endTouchback();
        else
            qFatal("unknown step %s", qPrintable(op));
    }

    void run(const QStringList& ops)
    {
        for (const QString& op : ops)
            run(op);
    }

    bool shown(const char* panel) const { return !outlet(panel)->isHidden(); }
};
