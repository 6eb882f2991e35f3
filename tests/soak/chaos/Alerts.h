#pragma once

#include "toolkit/AlertPresenter.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

class QMessageBox;

namespace chaos {

class Invariants;
class Journal;
struct World;

// Answers what the app opens modally, as a user would: the file picker with the file the driver
// chose (or cancel), and each alert with OK after a while of its own drawn from the seed. Tells
// the invariants of every new alert, and reports an alert that cannot be answered.
class AlertAnswerer {
public:
    AlertAnswerer(Journal& journal, World& world, Invariants& invariants, quint32 seed);

    // The app's alerts open as modal boxes from now on, and are answered.
    void start();
    void stop();

private:
    void answer();

    Journal& m_journal;
    World& m_world;
    Invariants& m_invariants;
    QRandomGenerator m_rng;
    ModalAlertPresenter m_presenter;
    QTimer m_timer;
    // The one open, when it opened and how long the driver leaves it.
    QPointer<QMessageBox> m_open;
    qint64 m_openedAt = 0;
    int m_holdMs = 0;
    int m_pickerTries = 0;
    qint64 m_clickedAt = -1;
};

} // namespace chaos
