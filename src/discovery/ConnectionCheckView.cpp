#include "discovery/ConnectionCheckView.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ConnectionCheckView::ConnectionCheckView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(tr("Check connection"), this);
    m_button->setAccessibleName(tr("Check connection"));
    m_button->setAccessibleDescription(
        tr("Checks why displays are not found or touches do not arrive"));
    layout->addWidget(m_button);
    m_running = new QLabel(tr("Checking the connection…"), this);
    m_running->setTextFormat(Qt::PlainText);
    m_running->hide();
    layout->addWidget(m_running);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(kFindingsHeight);
    m_scroll->setAccessibleName(tr("Connection check findings"));
    auto* findings = new QWidget;
    m_findings = new QVBoxLayout(findings);
    m_findings->setContentsMargins(4, 4, 4, 4);
    m_findings->addStretch();
    m_scroll->setWidget(findings);
    m_scroll->hide();
    layout->addWidget(m_scroll);
    connect(m_button, &QPushButton::clicked, this, &ConnectionCheckView::checkRequested);
}

QList<QLabel*> ConnectionCheckView::findingLabels() const
{
    QList<QLabel*> labels;
    for (int i = 0; i < m_findings->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(m_findings->itemAt(i)->widget()))
            labels.append(label);
    }
    return labels;
}

void ConnectionCheckView::clearFindings()
{
    // Every label; the stretch at the end stays.
    while (m_findings->count() > 1) {
        QLayoutItem* item = m_findings->takeAt(0);
        delete item->widget();
        delete item;
    }
}

void ConnectionCheckView::showRunning()
{
    clearFindings();
    m_button->setEnabled(false);
    m_running->show();
}

void ConnectionCheckView::showFindings(const QList<CheckResult>& findings)
{
    clearFindings();
    m_running->hide();
    m_button->setEnabled(true);
    for (const CheckResult& finding : findings) {
        // The mark is in the words too, so a screen reader says it.
        QString mark;
        switch (finding.status) {
        case CheckResult::Status::Fine:
            mark = tr("OK:");
            break;
        case CheckResult::Status::Problem:
            mark = tr("Problem:");
            break;
        case CheckResult::Status::Note:
            mark = tr("Note:");
            break;
        }
        auto* label = new QLabel(mark + u' ' + finding.text);
        // Plain text: the findings carry the display's address and the system's words.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setStyleSheet(finding.status == CheckResult::Status::Problem
                                 ? QStringLiteral("QLabel { color: #7A2E0E; }")
                                 : QString());
        m_findings->insertWidget(m_findings->count() - 1, label);
    }
    const bool grows = m_scroll->isHidden() && !findings.isEmpty();
    m_scroll->setVisible(!findings.isEmpty());
    // The popover holding the list grows once, by the box.
    if (grows && window() != this)
        window()->adjustSize();
}
