#pragma once

#include "FileClassification.h"
#include "FileIntake.h"

#include <QObject>
#include <chrono>
#include <functional>

class QFileDialog;

// The two half-second waits; tests shorten them.
struct FileIntakeTiming {
    std::chrono::milliseconds activationDelay{500};
    std::chrono::milliseconds uploadDelay{500};
};

// The dashboard's upload side: the drop area's looks, the upload gate, the file picker, the
// classification half a second after a file arrives, and the hand-over to UploadDataToHost.
class FileIntakeController final : public QObject, public FileIntake {
    Q_OBJECT
public:
    using Timing = FileIntakeTiming;
    // Runs the configured picker and returns its result code; tests answer for the user here.
    using PickerRunner = std::function<int(QFileDialog&)>;

    explicit FileIntakeController(FileIntakeHost& host, Timing timing = {},
                                  QObject* parent = nullptr);

    const FileTypeLists& fileTypeLists() const { return m_lists; }
    void setPickerRunner(PickerRunner runner) { m_runPicker = std::move(runner); }

    // DragDropViewDelegate
    void uploadFileURL(const QUrl& url) override;
    void draggingInprogress() override {}
    void draggingBegin() override;
    void draggingFinished() override;

    // FileIntake
    void uploadFileAction() override;

    // Schedules the classification and upload of that file, half a second from now.
    void uploadFileWithURL(const QUrl& url);

    // Sets up a picker as the upload button opens it (one existing file, the 18 extensions,
    // starting in Downloads).
    void configureFilePicker(QFileDialog& dialog) const;

    static void showCannotUploadAlert();

private:
    void classifyAndUpload(const QUrl& url);
    void setLook(bool active);

    FileIntakeHost& m_host;
    Timing m_timing;
    const FileTypeLists& m_lists = FileTypeLists::standard();
    PickerRunner m_runPicker;
};
