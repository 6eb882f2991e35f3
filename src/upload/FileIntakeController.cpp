#include "upload/FileIntakeController.h"

#include "base/Diagnostics.h"
#include "control/HttpClient.h"
#include "toolkit/Accessibility.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/DesktopNotifier.h"
#include "toolkit/NamedImages.h"
#include "toolkit/QtDialogFileChooser.h"
#include "upload/DragDropView.h"
#include "upload/LocalFilePath.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadProgressView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <sys/stat.h>

namespace {
Question quitWhileUploading()
{
    return {
        FileIntakeController::tr("An upload is in progress. Quit anyway?"),
        FileIntakeController::tr("Quitting now stops it before the display has the whole file."),
        FileIntakeController::tr("Quit"), FileIntakeController::tr("Keep Uploading")};
}

QString sentText(const QString& fileName)
{
    return FileIntakeController::tr("\u201c%1\u201d was sent to the display.").arg(fileName);
}

// The "Failure" alert (warning style).
void showFailureAlert(const QString& text)
{
    AlertPresenter::current().show(
        Alert{FileIntakeController::tr("Failure"), text, Alert::Style::Warning});
}

void showRefusal(const QString& text)
{
    AlertPresenter::current().show(Alert{FileIntakeController::tr("Cannot upload"), text});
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
        Alert{tr("Cannot upload"), tr("File upload feature is not available for your device.")});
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

void FileIntakeController::uploadFileURLs(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    if (!m_fileUploadEnabled) {
        showCannotUploadAlert();
        return;
    }
    for (const QUrl& url : urls.mid(0, maxFilesPerDrop))
        uploadFileWithURL(url);
    if (urls.size() > maxFilesPerDrop) {
        showRefusal(tr("Only the first %1 of the %2 files dropped are sent. Drop the others in "
                       "smaller groups.")
                        .arg(maxFilesPerDrop)
                        .arg(urls.size()));
    }
}

void FileIntakeController::draggingBegin()
{
    if (m_fileUploadEnabled)
        setLook(true);
}

void FileIntakeController::draggingFinished()
{
    // Nothing comes to the front here: a drag that passed over the area may still be under way
    // to another window, and a window raised over that one would catch its drop.
    if (m_fileUploadEnabled)
        setLook(false);
}

void FileIntakeController::dropAccepted()
{
    if (!m_fileUploadEnabled)
        return;
    // After a drop from another application, come to the front so the user sees what follows.
    QTimer::singleShot(m_timing.activationDelay, this, [this] { bringWindowToFront(); });
}

void FileIntakeController::bringWindowToFront()
{
    QWidget* window = dropAreaWindow();
    if (!window)
        return;
    // A window activated without a visible focus widget (the button the user last pressed was
    // hidden since, such as Connect once paired) hands the focus to its first control, which
    // then wears the focus ring though nobody moved there; the window itself takes it instead.
    if (QWidget* focus = window->focusWidget(); !focus || !focus->isVisible())
        window->setFocus(Qt::OtherFocusReason);
    if (m_raiseWindow) {
        m_raiseWindow(window);
    } else {
        window->raise();
        window->activateWindow();
    }
}

namespace {
QString existingFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

// The working folder when it is inside the home folder; an app the desktop started works in "/"
// or a system folder, so then the user's pictures or documents.
QString pickerStartFolder()
{
    const QString home = QDir::homePath();
    const QString working = QDir::currentPath();
    if (home != QDir::rootPath() && (working == home || working.startsWith(home + u'/')))
        return working;
    for (const auto location :
         {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation})
        if (const QString folder = existingFolder(location); !folder.isEmpty())
            return folder;
    return home;
}
} // namespace

FileChoiceRequest FileIntakeController::filePickerRequest() const
{
    return FileChoiceRequest{tr("Choose a file to upload"), tr("Supported files"),
                             m_lists.pickerExtensions(),
                             pickerStartFolder()};
}

void FileIntakeController::configureFilePicker(QFileDialog& dialog) const
{
    QtDialogFileChooser::configure(dialog, filePickerRequest());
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
    const std::shared_ptr<FileChooser> chooser =
        m_fileChooser ? m_fileChooser : std::make_shared<QtDialogFileChooser>(m_runPicker);
    if (const std::optional<QUrl> url =
            chooser->chooseFile(dropAreaWindow(), filePickerRequest())) {
        qCInfo(lcUpload).noquote() << url->toString(QUrl::FullyEncoded);
        uploadFileWithURL(*url);
    }
}

bool FileIntakeController::windowShouldClose()
{
    if (m_running.empty())
        return true;
    if (!AlertPresenter::current().ask(quitWhileUploading()))
        return false;
    // Ended here rather than left to the quit, so each ends as a cancel: no alerts on the way out.
    for (const auto& [id, cancellation] : m_running)
        cancellation->cancel();
    return true;
}

FileIntakeController::Opened FileIntakeController::openURL(const QUrl& url, QString* fileName)
{
    using Kind = Refusal::Kind;
    const std::optional<LocalFilePath> path = LocalFilePath::fromUrl(url);
    if (!path) {
        *fileName = fileNameOfURL(url);
        return Refusal{Kind::NoPath,
                       tr("This item cannot be sent: its address does not name a file on this "
                          "computer, or holds a character that no file name can have.")};
    }
    *fileName = path->fileName();
    bool folder = false;
    auto opened = UploadFile::open(*path, &folder);
    if (auto* file = std::get_if<std::shared_ptr<UploadFile>>(&opened)) {
        struct stat st {};
        if (::lstat(path->bytes().constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            qCInfo(lcUpload).noquote() << QStringLiteral("%1 is a symbolic link to %2")
                                              .arg(path->path(), (*file)->openedPath());
        }
        return *file;
    }
    return Refusal{folder ? Kind::Folder : Kind::Other, std::get<QString>(opened)};
}

void FileIntakeController::uploadFileWithURL(const QUrl& url)
{
    QString fileName;
    auto opened = std::make_shared<Opened>(openURL(url, &fileName));
    QTimer::singleShot(m_timing.uploadDelay, this,
                       [this, fileName, opened] { classifyAndUpload(fileName, *opened); });
}

void FileIntakeController::classifyAndUpload(const QString& fileName, const Opened& opened)
{
    // What cannot be a file to send is said before its name is judged: a folder called
    // "album.png" is still a folder.
    if (const auto* refusal = std::get_if<Refusal>(&opened);
        refusal && refusal->kind != Refusal::Kind::Other) {
        showRefusal(refusal->text);
        return;
    }
    qCInfo(lcUpload).noquote() << QStringLiteral("File name %1").arg(fileName);
    const QString extension = fileExtensionOf(fileName);
    qCInfo(lcUpload).noquote() << QStringLiteral("File extension %1").arg(extension);

    const std::optional<QString> fileType = m_lists.fileTypeTextFor(extension);
    if (!fileType) {
        // The device has no type text for it; sending "(null)/ext" would only fail there.
        AlertPresenter::current().show(
            Alert{tr("Cannot upload"),
                  tr("\u201c%1\u201d is not a supported file type. Supported types: %2.")
                      .arg(fileName, m_lists.pickerExtensions().join(QStringLiteral(", ")))});
        return;
    }
    qCInfo(lcUpload).noquote() << QStringLiteral("File type %1").arg(*fileType);

    const std::optional<QString> deviceIP = m_deviceAddress;
    if (!deviceIP) {
        showFailureAlert(tr("No device is paired, so \u201c%1\u201d was not sent.").arg(fileName));
        return;
    }
    if (auto* refusal = std::get_if<Refusal>(&opened)) {
        showFailureAlert(refusal->text);
        return;
    }
    const std::shared_ptr<UploadFile> file = std::get<std::shared_ptr<UploadFile>>(opened);

    UploadDataToHost uploader;
    uploader.initWithFileType(*fileType, std::nullopt, fileName, deviceIP);
    uploader.fileSource = file;
    uploader.httpClient = m_httpClient;
    uploader.silenceLimitMs = int(m_timing.uploadSilenceLimit.count());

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
            uploadFailed(outcome.failureText);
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
        m_notifier->notify(tr("Upload finished"), sentText(fileName));
}

void FileIntakeController::uploadFailed(const QString& text)
{
    // Before the alert, which waits for the user: the desktop says it while the window is away.
    QWidget* window = dropAreaWindow();
    if (m_notifier && !(window && window->isActiveWindow()))
        m_notifier->notify(tr("Upload failed"), text);
    showFailureAlert(text);
}
