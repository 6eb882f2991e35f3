#pragma once

#include "toolkit/FileChooser.h"

#include <functional>

class QFileDialog;

// Qt's own file dialog, where no desktop chooser answers. It keeps no history on disk (no
// QtProject.conf).
class QtDialogFileChooser final : public FileChooser {
public:
    // Runs the dialog and returns its result code; tests answer for the user here.
    using Runner = std::function<int(QFileDialog&)>;

    explicit QtDialogFileChooser(Runner runner = {});

    // Sets up a dialog for the request.
    static void configure(QFileDialog& dialog, const FileChoiceRequest& request);

    std::optional<QUrl> chooseFile(QWidget* parent, const FileChoiceRequest& request) override;

private:
    Runner m_runner;
};
