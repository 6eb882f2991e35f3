#pragma once

#include <QDialog>

// "About Pellora Companion": the name, version, a one-line description, the app's licence and
// the licence of the fonts it carries, with one "Close" button.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static QString versionText();
};
