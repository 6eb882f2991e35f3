#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

// What a file chooser is asked for: one existing file, of the types the filter lists.
struct FileChoiceRequest {
    // The chooser's title, also its accessible name.
    QString title;
    // The filter: its name ("Supported files") and the extensions it offers, without dots; an
    // extension counts in any letter case.
    QString filterName;
    QStringList extensions;
    // Where the chooser opens.
    QString startFolder;
};

// Asks the user for a file, modally: returns once the user has chosen (the file) or cancelled
// (nothing). The backends: the desktop's own chooser through the FileChooser portal
// (PortalFileChooser) and Qt's dialog (QtDialogFileChooser); the composition root picks one.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QUrl> chooseFile(QWidget* parent, const FileChoiceRequest& request) = 0;
};
