#pragma once

#include "toolkit/FileChooser.h"
#include "upload/FileClassification.h"
#include "upload/FileIntake.h"
#include "upload/UploadFile.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <variant>

class DesktopNotifier;
class DragDropView;
class HttpCancellation;
class HttpClient;
class QFileDialog;
class QLabel;

// The two half-second waits (coming to the front after a drop, classifying a file), and the
// silence that ends an upload; tests shorten them.
struct FileIntakeTiming {
    std::chrono::milliseconds activationDelay{500};
    std::chrono::milliseconds uploadDelay{500};
    std::chrono::milliseconds uploadSilenceLimit{60000};
};

// The dashboard's upload side: the drop area's looks, the upload gate, the file picker, the
// classification half a second after a file arrives, the hand-over to UploadDataToHost, and
// the uploads' rows: progress, Cancel, and a word when a file has arrived. It drives the drop
// area and the arrow it is given, and brings their window to the front after a drop it took.
class FileIntakeController final : public FileIntake {
    Q_OBJECT
public:
    using Timing = FileIntakeTiming;
    // Runs the configured picker and returns its result code; tests answer for the user here.
    using PickerRunner = std::function<int(QFileDialog&)>;
    // Raises the window and gives it the keyboard; the desktop's own way is the composition
    // root's to choose. Unset: the toolkit's request.
    using WindowRaiser = std::function<void(QWidget* window)>;

    FileIntakeController(DragDropView* dropArea, QLabel* arrow, Timing timing = {},
                         QObject* parent = nullptr);

    const FileTypeLists& fileTypeLists() const { return m_lists; }
    void setPickerRunner(PickerRunner runner) { m_runPicker = std::move(runner); }
    void setWindowRaiser(WindowRaiser raiser) { m_raiseWindow = std::move(raiser); }
    // The chooser the upload button opens; without one, Qt's dialog through the picker runner.
    void setFileChooser(std::shared_ptr<FileChooser> chooser)
    {
        m_fileChooser = std::move(chooser);
    }
    // Tells of a finished or failed upload while the window is not active; none: the window
    // alone says it.
    void setNotifier(std::shared_ptr<DesktopNotifier> notifier)
    {
        m_notifier = std::move(notifier);
    }

    // The client uploads go through; required before the first upload.
    void setHttpClient(HttpClient* client) { m_httpClient = client; }

    int uploadsInProgress() const { return int(m_running.size()); }

    // FileIntake
    bool windowShouldClose() override;
    void setPairing(const std::optional<QString>& deviceAddress, bool fileUploadEnabled) override;
    void uploadFileAction() override;
    void uploadFileURL(const QUrl& url) override;
    void uploadFileURLs(const QList<QUrl>& urls) override;
    // The most files one drop sends: each holds a descriptor open and a row until it is done.
    static constexpr int maxFilesPerDrop = 100;
    void draggingInProgress() override {}
    void draggingBegin() override;
    void draggingFinished() override;
    void dropAccepted() override;

    // Opens the file now, so what is sent is the file chosen even if its path names another
    // one a moment later, and schedules its classification and upload half a second from now.
    void uploadFileWithURL(const QUrl& url);

    // What the upload button asks a chooser for: one existing file, the 18 extensions, starting
    // in Downloads (where there is none: the working folder when it is inside the home folder,
    // else Pictures or Documents).
    FileChoiceRequest filePickerRequest() const;
    // Sets up Qt's dialog for that request.
    void configureFilePicker(QFileDialog& dialog) const;

    static void showCannotUploadAlert();

private:
    // Why a file is not sent: its URL names no path a file can have, it is a folder, or another
    // reason that the text says.
    struct Refusal {
        enum class Kind { NoPath, Folder, Other };
        Kind kind;
        QString text;
    };
    using Opened = std::variant<std::shared_ptr<UploadFile>, Refusal>;
    static Opened openURL(const QUrl& url, QString* fileName);
    void classifyAndUpload(const QString& fileName, const Opened& opened);
    void uploadSent(const QString& fileName);
    void uploadFailed(const QString& text);
    void setLook(bool active);
    void bringWindowToFront();
    // The drop area's window: brought to the front after a drop, and the file picker's parent.
    QWidget* dropAreaWindow() const;

    QPointer<DragDropView> m_dropArea;
    QPointer<QLabel> m_arrow;
    std::optional<QString> m_deviceAddress;
    bool m_fileUploadEnabled = false;
    Timing m_timing;
    const FileTypeLists& m_lists = FileTypeLists::standard();
    PickerRunner m_runPicker;
    WindowRaiser m_raiseWindow;
    std::shared_ptr<FileChooser> m_fileChooser;
    std::shared_ptr<DesktopNotifier> m_notifier;
    HttpClient* m_httpClient = nullptr;
    // The uploads under way, by an id of their own, with what ends each.
    std::map<int, std::shared_ptr<HttpCancellation>> m_running;
    int m_nextUploadId = 1;
};
