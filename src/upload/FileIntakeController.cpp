#include "upload/FileIntakeController.h"

#include "base/Diagnostics.h"
#include "control/HttpClient.h"
#include "toolkit/Accessibility.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/DesktopNotifier.h"
#include "toolkit/NamedImages.h"
#include "toolkit/ToolkitSettings.h"
#include "upload/DragDropView.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadProgressView.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {
const Question kQuitWhileUploading{
    QStringLiteral("An upload is in progress. Quit anyway?"),
    QStringLiteral("Quitting now stops it before the display has the whole file."),
    QStringLiteral("Quit"), QStringLiteral("Keep Uploading")};

QString sentText(const QString& fileName)
{
    return QStringLiteral("\u201c%1\u201d was sent to the display.").arg(fileName);
}

// The "Failure" alert (warning style).
void showFailureAlert(const QString& text)
{
    AlertPresenter::current().show(Alert{QStringLiteral("Failure"), text, Alert::Style::Warning});
}
} // namespace

FileIntakeController::FileIntakeController(DragDropView* dropArea, QLabel* arrow, Timing timing,
                                           QObject* parent)
    : FileIntake(parent), m_dropArea(dropArea), m_arrow(arrow), m_timing(timing),
      m_runPicker([](QFileDialog& d) { return d.exec(); })
{
}

void FileIntakeController::setPairing(const std::optional<QString>& deviceAddress,
                                      bool fileUploadEnabled)
{
    m_deviceAddress = deviceAddress;
    m_fileUploadEnabled = fileUploadEnabled;
}

QWidget* FileIntakeController::dropAreaWindow() const
{
    return m_dropArea ? m_dropArea->window() : nullptr;
}

void FileIntakeController::showCannotUploadAlert()
{
    AlertPresenter::current().show(
        Alert{QStringLiteral("Cannot upload"),
              QStringLiteral("File upload feature is not available for your device.")});
}

void FileIntakeController::setLook(bool active)
{
    if (m_dropArea) {
        m_dropArea->setContents(active ? QStringLiteral("fileUploadGridActive")
                                       : QStringLiteral("fileUploadGrid"));
    }
    if (m_arrow)
        NamedImages::setImage(m_arrow, active ? QStringLiteral("uploadArrowActive")
                                              : QStringLiteral("uploadArrow"));
}

void FileIntakeController::uploadFileURL(const QUrl& url)
{
    if (!m_fileUploadEnabled) {
        showCannotUploadAlert();
        return;
    }
    uploadFileWithURL(url);
}

void FileIntakeController::draggingBegin()
{
    if (m_fileUploadEnabled)
        setLook(true);
}

void FileIntakeController::draggingFinished()
{
    if (!m_fileUploadEnabled)
        return;
    setLook(false);
    // After a drag from another application, come to the front so the user sees the result.
    QTimer::singleShot(m_timing.activationDelay, this, [this] {
        if (QWidget* window = dropAreaWindow()) {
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
    if (!m_fileUploadEnabled) {
        showCannotUploadAlert();
        return;
    }
    // Whichever way the chooser ends, the keyboard and the screen reader come back to the
    // control that opened it.
    const Accessibility::FocusReturn focusBack;
    // The dialog would otherwise keep its history in ~/.config/QtProject.conf.
    keepToolkitSettingsOffDisk();
    QFileDialog dialog(dropAreaWindow());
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

bool FileIntakeController::windowShouldClose()
{
    if (m_running.empty())
        return true;
    if (!AlertPresenter::current().ask(kQuitWhileUploading))
        return false;
    // Ended here rather than left to the quit, so each ends as a cancel: no alerts on the way out.
    for (const auto& [id, cancellation] : m_running)
        cancellation->cancel();
    return true;
}

void FileIntakeController::uploadFileWithURL(const QUrl& url)
{
    const QString path = url.toLocalFile();
    auto opened = std::make_shared<Opened>(UploadFile::open(path));
    if (auto* file = std::get_if<std::shared_ptr<UploadFile>>(opened.get());
        file && QFileInfo(path).isSymLink()) {
        qCInfo(lcUpload).noquote()
            << QStringLiteral("%1 is a symbolic link to %2").arg(path, (*file)->openedPath());
    }
    QTimer::singleShot(m_timing.uploadDelay, this,
                       [this, url, opened] { classifyAndUpload(url, *opened); });
}

void FileIntakeController::classifyAndUpload(const QUrl& url, const Opened& opened)
{
    const QString fileName = fileNameOfURL(url);
    qCInfo(lcUpload).noquote() << QStringLiteral("File name %1").arg(fileName);
    const QString extension = fileExtensionOf(fileName);
    qCInfo(lcUpload).noquote() << QStringLiteral("File extension %1").arg(extension);

    const std::optional<QString> fileType = m_lists.fileTypeTextFor(extension);
    if (!fileType) {
        // The device has no type text for it; sending "(null)/ext" would only fail there.
        AlertPresenter::current().show(Alert{
            QStringLiteral("Cannot upload"),
            QStringLiteral("\u201c%1\u201d is not a supported file type. Supported types: %2.")
                .arg(fileName, m_lists.pickerExtensions().join(QStringLiteral(", ")))});
        return;
    }
    qCInfo(lcUpload).noquote() << QStringLiteral("File type %1").arg(*fileType);

    const std::optional<QString> deviceIP = m_deviceAddress;
    if (!deviceIP) {
        showFailureAlert(
            QStringLiteral("No device is paired, so \u201c%1\u201d was not sent.").arg(fileName));
        return;
    }
    if (auto* reason = std::get_if<QString>(&opened)) {
        showFailureAlert(*reason);
        return;
    }
    const std::shared_ptr<UploadFile> file = std::get<std::shared_ptr<UploadFile>>(opened);

    UploadDataToHost uploader;
    uploader.initWithFileType(*fileType, std::nullopt, fileName, deviceIP);
    uploader.fileSource = file;
    uploader.httpClient = m_httpClient;

    const int id = m_nextUploadId++;
    // The row's button may outlive the uploader; the handle outlives both.
    const std::shared_ptr<HttpCancellation> cancellation = uploader.cancellation();
    QPointer<UploadProgressView> progress;
    int row = 0;
    if (m_dropArea) {
        progress = m_dropArea->progressView();
        row =
            progress->addUpload(fileName, file->size(), [cancellation] { cancellation->cancel(); });
        uploader.onProgress = [progress, row](qint64 sent, qint64 total) {
            if (progress)
                progress->setProgress(row, sent, total);
        };
    }
    // Both run on our thread, and not at all once we are gone.
    uploader.onEnded = [this, progress, row, id, fileName](const UploadOutcome& outcome) {
        if (progress)
            progress->removeUpload(row);
        m_running.erase(id);
        if (outcome.ending == UploadOutcome::Ending::Sent)
            uploadSent(fileName);
        else if (outcome.ending == UploadOutcome::Ending::Failed && !outcome.failureText.isEmpty())
            showFailureAlert(outcome.failureText);
    };
    m_running.emplace(id, cancellation);
    uploader.upload(this);
}

void FileIntakeController::uploadSent(const QString& fileName)
{
    if (m_dropArea)
        m_dropArea->progressView()->showMessage(sentText(fileName));
    // The window says it where the user looks; elsewhere, the desktop does.
    QWidget* window = dropAreaWindow();
    if (m_notifier && !(window && window->isActiveWindow()))
        m_notifier->notify(QStringLiteral("Upload finished"), sentText(fileName));
}
