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

// The two half-second waits; tests shorten them.
struct FileIntakeTiming {
    std::chrono::milliseconds activationDelay{500};
    std::chrono::milliseconds uploadDelay{500};
};

// The dashboard's upload side: the drop area's looks, the upload gate, the file picker, the
// classification half a second after a file arrives, the hand-over to UploadDataToHost, and
// the uploads' rows: progress, Cancel, and a word when a file has arrived. It drives the drop
// area and the arrow it is given, and brings their window to the front.
class FileIntakeController final : public FileIntake {
    Q_OBJECT
public:
    using Timing = FileIntakeTiming;
    // Runs the configured picker and returns its result code; tests answer for the user here.
    using PickerRunner = std::function<int(QFileDialog&)>;

    FileIntakeController(DragDropView* dropArea, QLabel* arrow, Timing timing = {},
                         QObject* parent = nullptr);

    const FileTypeLists& fileTypeLists() const { return m_lists; }
    void setPickerRunner(PickerRunner runner) { m_runPicker = std::move(runner); }
    // The chooser the upload button opens; without one, Qt's dialog through the picker runner.
    void setFileChooser(std::shared_ptr<FileChooser> chooser)
    {
        m_fileChooser = std::move(chooser);
    }
    // Tells of a finished upload while the window is not active; none: the window alone says it.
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
    void draggingInProgress() override {}
    void draggingBegin() override;
    void draggingFinished() override;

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
    using Opened = std::variant<std::shared_ptr<UploadFile>, QString>;
    void classifyAndUpload(const QUrl& url, const Opened& opened);
    void uploadSent(const QString& fileName);
    void setLook(bool active);
    // The drop area's window: brought to the front after a drag, and the file picker's parent.
    QWidget* dropAreaWindow() const;

    QPointer<DragDropView> m_dropArea;
    QPointer<QLabel> m_arrow;
    std::optional<QString> m_deviceAddress;
    bool m_fileUploadEnabled = false;
    Timing m_timing;
    const FileTypeLists& m_lists = FileTypeLists::standard();
    PickerRunner m_runPicker;
    std::shared_ptr<FileChooser> m_fileChooser;
    std::shared_ptr<DesktopNotifier> m_notifier;
    HttpClient* m_httpClient = nullptr;
    // The uploads under way, by an id of their own, with what ends each.
    std::map<int, std::shared_ptr<HttpCancellation>> m_running;
    int m_nextUploadId = 1;
};
