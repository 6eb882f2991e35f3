#include "app/AboutDialog.h"

#include "toolkit/NamedFonts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Pellora Companion"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 16);
    layout->setSpacing(8);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(64, 64)));
    icon->setAlignment(Qt::AlignCenter);
    icon->setProperty("accessibleDecorative", true);
    layout->addWidget(icon);

    const auto addLine = [&](const QString& objectName, const QString& text, const QFont& font) {
        auto* label = new QLabel(text, this);
        label->setObjectName(objectName);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
        layout->addWidget(label);
        return label;
    };
    const QString regular = QStringLiteral("Poppins-Regular");
    addLine(QStringLiteral("aboutName"), QStringLiteral("Pellora Companion"),
            NamedFonts::font(QStringLiteral("Poppins-SemiBold"), 20));
    addLine(QStringLiteral("aboutVersion"), tr("Version %1").arg(versionText()),
            NamedFonts::font(regular, 12));
    addLine(QStringLiteral("aboutDescription"),
            tr("Pairs this computer with a network display: cast, touch and send files."),
            NamedFonts::font(regular, 12));
    layout->addSpacing(8);
    addLine(QStringLiteral("aboutLicence"),
            tr("\u00a9 2026 Pellora. Proprietary software; all rights reserved."),
            NamedFonts::font(regular, 11));
    addLine(QStringLiteral("aboutFontLicence"),
            tr("The Poppins fonts are \u00a9 2020 The Poppins Project Authors, under the SIL Open "
               "Font License 1.1."),
            NamedFonts::font(regular, 11));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(tr("Close"));
    close->setAccessibleName(close->text());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setFixedWidth(420);
}

QString AboutDialog::versionText()
{
    return QStringLiteral(PELLORA_VERSION);
}
