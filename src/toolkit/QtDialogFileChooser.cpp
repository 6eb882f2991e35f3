#include "toolkit/QtDialogFileChooser.h"

#include "toolkit/ToolkitSettings.h"

#include <QFileDialog>

QtDialogFileChooser::QtDialogFileChooser(Runner runner) : m_runner(std::move(runner))
{
    if (!m_runner)
        m_runner = [](QFileDialog& dialog) {
            return dialog.exec();
        };
}

void QtDialogFileChooser::configure(QFileDialog& dialog, const FileChoiceRequest& request)
{
    QStringList patterns;
    for (const QString& extension : request.extensions)
        patterns << QStringLiteral("*.") + extension;
    dialog.setWindowTitle(request.title);
    dialog.setAccessibleName(request.title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(
        QStringLiteral("%1 (%2)").arg(request.filterName, patterns.join(QLatin1Char(' '))));
    if (!request.startFolder.isEmpty())
        dialog.setDirectory(request.startFolder);
}

std::optional<QUrl> QtDialogFileChooser::chooseFile(QWidget* parent,
                                                    const FileChoiceRequest& request)
{
    // The dialog would otherwise keep its history in ~/.config/QtProject.conf.
    keepToolkitSettingsOffDisk();
    QFileDialog dialog(parent);
    configure(dialog, request);
    if (m_runner(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> urls = dialog.selectedUrls();
    if (urls.isEmpty())
        return std::nullopt;
    return urls.first();
}
