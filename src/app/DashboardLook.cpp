// The dashboard's look, set once when its views are loaded: layers, colours, the cast button's
// rounding, initial pictures, fonts and the first hiding of four state panels.
// Everything that changes later belongs to the transitions.
#include "app/Dashboard.h"
#include "toolkit/NamedFonts.h"
#include "upload/DragDropView.h"
#include "upload/UploadProgressView.h"
#include "ui_Dashboard.h"

void Dashboard::setupView()
{
    // Half the width as it is now: a square becomes a circle; later resizes keep this radius.
    ui->castButtonView->setCornerRadius(ui->castButtonView->width() / 2.0);
    ui->castButtonView->setContents(QStringLiteral("castingInactive"));
    ui->castButton->setCheckable(true);

    ui->fileUploadView->setContents(QStringLiteral("fileUploadGrid"));
    // Its invitation to drop is where it says why a drag cannot be sent.
    ui->fileUploadView->setPromptLabel(ui->dragAndDropLabel);

    ui->dashboardParentView->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 1));

    ui->hdmiTouchSwitch->setChecked(false);
    // The text beside the switch is its label, for screen readers too, not a second control.
    ui->enableHDMILabel->setBuddy(ui->hdmiTouchSwitch);

    // Tab goes as the window reads: the header, the body, then the bottom bar.
    const QList<QWidget*> tabOrder{ui->devicesListIcon, ui->settingsIcon, ui->aboutButton,
                                   ui->connectButton,   ui->castButton,   ui->fileUploadButton,
                                   ui->hdmiTouchSwitch};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // An upload's row comes right after the link that chose its file.
    ui->fileUploadView->progressView()->setRowsFollow(ui->fileUploadButton);

    ui->toolbarView->setBackgroundColor(
        QColor::fromRgbF(52 / 255.0f, 73 / 255.0f, 94 / 255.0f, 0.25f));

    ui->hdmiToggleView->setBackgroundColor(
        QColor::fromRgbF(34 / 255.0f, 34 / 255.0f, 34 / 255.0f, 0.25f));

    ui->hdmiToggleView->hide();
    ui->fileUploadView->hide();
    ui->castButtonView->hide();
    ui->hdmiMessageView->hide();

    const QString regular = QStringLiteral("Poppins-Regular");
    ui->dragAndDropLabel->setFont(NamedFonts::font(regular, 12));
    ui->emptyStateLabel->setFont(NamedFonts::font(regular, 12));
    ui->deviceStatusLabel->setFont(NamedFonts::font(regular, 16));
    ui->pairedNameLabel->setFont(NamedFonts::font(regular, 12));
    ui->rememberedNoteLabel->setFont(NamedFonts::font(regular, 12));
    ui->facingProblemLabel->setFont(NamedFonts::font(regular, 16));
    ui->enableHDMILabel->setFont(NamedFonts::font(regular, 16));
    ui->deviceHDMISubLabel->setFont(NamedFonts::font(regular, 16));
    ui->deviceHDMIMainLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-SemiBold"), 32));
}
