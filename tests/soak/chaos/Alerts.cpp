#include "Alerts.h"

#include "Invariants.h"
#include "Journal.h"
#include "World.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace chaos {

AlertAnswerer::AlertAnswerer(Journal& journal, World& world, Invariants& invariants, quint32 seed)
    : m_journal(journal), m_world(world), m_invariants(invariants), m_rng(seed ^ 0x5eed)
{
}

void AlertAnswerer::start()
{
    AlertPresenter::install(&m_presenter);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
    m_timer.start(10);
}

void AlertAnswerer::stop()
{
    AlertPresenter::install(nullptr);
}

void AlertAnswerer::answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* picker = qobject_cast<QFileDialog*>(modal)) {
        if (m_world.pickerChoice) {
            picker->selectFile(*m_world.pickerChoice);
            // selectFile() leaves the name field alone while it has the keyboard, which depends
            // on when the window was activated: the name is typed into it, as a user would.
            if (auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(*m_world.pickerChoice);
            QMetaObject::invokeMethod(picker, "accept");
            // A dialog that still does not take it stays open on accept: again at the next tick,
            // as a user would press Open again.
            if (picker->isVisible() && ++m_pickerTries < 100)
                return;
            if (picker->isVisible()) {
                m_journal.note(
                    QStringLiteral("the file picker would not take %1").arg(*m_world.pickerChoice));
                m_world.pickerRefused = true;
                picker->reject();
            } else if (m_pickerTries > 0) {
                m_journal.note(QStringLiteral("the file picker took %1 at try %2")
                                   .arg(*m_world.pickerChoice)
                                   .arg(m_pickerTries + 1));
            }
        } else {
            picker->reject();
        }
        m_pickerTries = 0;
        m_world.pickerChoice.reset();
        ++m_world.pickersAnswered;
        return;
    }
    const qint64 now = m_journal.now();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != m_open) {
        m_open = box;
        m_clickedAt = -1;
        if (!box)
            return;
        m_openedAt = now;
        // Alerts stack: one that opens while another is up goes on top, and the one below comes
        // back when it is answered. It is the same alert, counted once.
        if (box->property("chaosSeen").toBool()) {
            m_holdMs = 50;
            m_journal.note(QStringLiteral("alert \"%1\" is on top again").arg(box->text()));
        } else {
            box->setProperty("chaosSeen", true);
            // Most alerts are read at once, some after a while.
            m_holdMs = m_rng.bounded(4) == 0 ? int(m_rng.bounded(1500u)) : int(m_rng.bounded(120u));
            const QString text = box->text();
            m_invariants.alertOpened(text, box->informativeText());
            m_journal.note(
                QStringLiteral("alert \"%1\" (answered after %2 ms)").arg(text).arg(m_holdMs));
        }
        return;
    }
    if (!box)
        return;
    if (m_clickedAt < 0 && now - m_openedAt >= m_holdMs) {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!ok) {
            m_journal.violation(QStringLiteral("alert \"%1\" has no OK button").arg(box->text()));
            box->done(0);
        } else {
            if (ok->text() != QLatin1String("OK"))
                m_journal.violation(QStringLiteral("alert button says \"%1\"").arg(ok->text()));
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        m_clickedAt = m_journal.now();
    } else if (m_clickedAt >= 0 && now - m_clickedAt > 2000) {
        m_journal.violation(
            QStringLiteral("alert \"%1\" still open 2 s after OK").arg(box->text()));
        box->done(0);
        m_clickedAt = m_journal.now();
    }
}

} // namespace chaos
