#include "discovery/AddByAddressView.h"

#include "toolkit/NamedFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddByAddressView::AddByAddressView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(4);

    m_open = new QPushButton(tr("Add by address\u2026"), this);
    m_open->setAccessibleName(tr("Add by address"));
    m_open->setAccessibleDescription(tr("List a display by its IPv4 address"));
    m_open->setFlat(true);
    m_open->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 12));
    layout->addWidget(m_open);

    m_editor = new QWidget(this);
    auto* row = new QHBoxLayout(m_editor);
    row->setContentsMargins(0, 0, 0, 0);
    m_field = new QLineEdit(m_editor);
    m_field->setPlaceholderText(QStringLiteral("192.168.1.10"));
    m_field->setAccessibleName(tr("Display address"));
    m_field->setMaxLength(15); // "255.255.255.255"
    m_add = new QPushButton(tr("Add"), m_editor);
    m_add->setAccessibleName(tr("Add display"));
    row->addWidget(m_field, 1);
    row->addWidget(m_add);
    layout->addWidget(m_editor);

    m_problem = new QLabel(this);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 11));
    layout->addWidget(m_problem);

    m_editor->hide();
    m_problem->hide();

    connect(m_open, &QPushButton::clicked, this, &AddByAddressView::open);
    const auto submit = [this] {
        emit addressEntered(m_field->text());
    };
    connect(m_add, &QPushButton::clicked, this, submit);
    connect(m_field, &QLineEdit::returnPressed, this, submit);
    connect(m_field, &QLineEdit::textEdited, this, &AddByAddressView::clearProblem);
}

void AddByAddressView::open()
{
    m_editor->show();
    m_field->setFocus(Qt::OtherFocusReason);
}

void AddByAddressView::showProblem(const QString& text)
{
    m_problem->setText(text);
    m_problem->setAccessibleName(text);
    m_problem->show();
}

void AddByAddressView::clearProblem()
{
    if (m_problem->isHidden())
        return;
    m_problem->hide();
    m_problem->clear();
    emit problemCleared();
}

void AddByAddressView::close()
{
    m_field->clear();
    clearProblem();
    m_editor->hide();
    m_open->setFocus(Qt::OtherFocusReason);
}
