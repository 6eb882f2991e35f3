#include "FileIntakeController.h"

#include "AlertPresenter.h"
#include "Diagnostics.h"
#include "DragDropView.h"
#include "NamedImages.h"
#include "UploadDataToHost.h"
#include "UploadFile.h"
#include "UploadProgressView.h"

#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

FileIntakeController::FileIntakeController(FileIntakeHost& host, Timing timing, QObject* parent)
    : QObject(parent), m_host(host), m_timing(timing),
      m_runPicker([](QFileDialog& d) { return d.exec(); })
{
}

void FileIntakeController::showCannotUploadAlert()
{
    AlertPresenter::current().show(
        Alert{QStringLiteral("Cannot upload"),
              QStringLiteral("File upload feature is not available for your device.")});
}

void FileIntakeController::setLook(bool active)
{
    if (DragDropView* view = m_host.fileUploadView()) {
        view->setWantsLayer(true);
        view->setContents(active ? QStringLiteral("fileUploadGridActive")
                                 : QStringLiteral("fileUploadGrid"));
    }
    if (QLabel* arrow = m_host.uploadArrowImage())
        NamedImages::setImage(arrow, active ? QStringLiteral("uploadArrowActive")
                                            : QStringLiteral("uploadArrow"));
}

void FileIntakeController::uploadFileURL(const QUrl& url)
{
    if (!m_host.isFileUploadEnabled()) {
        showCannotUploadAlert();
        return;
    }
    uploadFileWithURL(url);
}

void FileIntakeController::draggingBegin()
{
    if (m_host.isFileUploadEnabled())
        setLook(true);
}

void FileIntakeController::draggingFinished()
{
    if (!m_host.isFileUploadEnabled())
        return;
    setLook(false);
    // After a drag from another application, come to the front so the user sees the result.
    QTimer::singleShot(m_timing.activationDelay, this, [this] {
        if (QWidget* window = m_host.window()) {
            window->activateWindow();
            window->raise();
        }
    });
}

void FileIntakeController::configureFilePicker(QFileDialog& dialog) const
{
    QStringList patterns;
    for (const QString& extension : m_lists.pickerExtensions())
        patterns << QStringLiteral("*.") + extension;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(
        QStringLiteral("Supported files (%1)").arg(patterns.join(QLatin1Char(' '))));
    const QStringList downloads =
        QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        dialog.setDirectory(downloads.first());
}

void FileIntakeController::uploadFileAction()
{
    if (!m_host.isFileUploadEnabled()) {
        showCannotUploadAlert();
        return;
    }
    QFileDialog dialog(m_host.window());
    dialog.setAccessibleName(QStringLiteral("Choose a file to upload"));
    configureFilePicker(dialog);
    if (m_runPicker(dialog) != QDialog::Accepted)
        return;
    const QList<QUrl> urls = dialog.selectedUrls();
    for (const QUrl& url : urls.mid(0, 1)) {
        qCInfo(lcUpload).noquote() << url.toString(QUrl::FullyEncoded);
        uploadFileWithURL(url);
    }
}

void FileIntakeController::uploadFileWithURL(const QUrl& url)
{
    QTimer::singleShot(m_timing.uploadDelay, this, [this, url] { classifyAndUpload(url); });
}

void FileIntakeController::classifyAndUpload(const QUrl& url)
{
    const QString fileName = fileNameOfURL(url);
    qCInfo(lcUpload).noquote() << QStringLiteral("File name %1").arg(fileName);
    const QString extension = fileExtensionOf(fileName);
    qCInfo(lcUpload).noquote() << QStringLiteral("File extension %1").arg(extension);

    const std::optional<QString> kind = m_lists.kindWordFor(extension);
    if (!kind) {
        // The device has no type text for it; sending "(null)/ext" would only fail there.
        AlertPresenter::current().show(Alert{
            QStringLiteral("Cannot upload"),
            QStringLiteral("\u201c%1\u201d is not a supported file type. Supported types: %2.")
                .arg(fileName, m_lists.pickerExtensions().join(QStringLiteral(", ")))});
        return;
    }
    const QString fileType = fileTypeText(*kind, extension);
    qCInfo(lcUpload).noquote() << QStringLiteral("File type %1").arg(fileType);

    const std::optional<QString> deviceIP = m_host.selectedDeviceIPAddress();
    if (!deviceIP) {
        UploadDataToHost::showFailureAlert(
            QStringLiteral("No device is paired, so \u201c%1\u201d was not sent.").arg(fileName));
        return;
    }
    auto opened = UploadFile::open(url.toLocalFile());
    if (auto* reason = std::get_if<QString>(&opened)) {
        UploadDataToHost::showFailureAlert(*reason);
        return;
    }

    UploadDataToHost uploader;
    uploader.initWithFileType(fileType, std::nullopt, fileName, deviceIP);
    uploader.fileSource = std::get<std::shared_ptr<UploadFile>>(opened);

    DragDropView* view = m_host.fileUploadView();
    if (view) {
        QPointer<UploadProgressView> progress = view->progressView();
        const int row = progress->addUpload(fileName);
        uploader.onProgress = [progress, row](qint64 sent, qint64 total) {
            if (progress)
                progress->setProgress(row, sent, total);
        };
        uploader.onEnded = [progress, row] {
            if (progress)
                progress->removeUpload(row);
        };
    }
    uploader.upload();
}
