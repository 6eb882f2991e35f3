#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMessageBox;
class QPixmap;
class QWidget;

// A modal alert: message, informative text and one "OK" button. The caller goes on only after
// the user dismisses it. Main thread only.
struct Alert {
    enum class Style { Informational, Warning };
    QString message;
    QString informativeText;
    Style style = Style::Informational;

    bool operator==(const Alert&) const = default;
};

// A modal question with two answers: the one that goes on (accept) and the one that keeps things
// as they are (reject, also Escape and closing the dialog).
struct Question {
    QString message;
    QString informativeText;
    QString acceptButton;
    QString rejectButton;

    bool operator==(const Question&) const = default;
};

// Shows alerts and questions. The app installs a modal presenter; tests install a recording one, so
// no test ever blocks on a dialog. The base class tracks whether an alert is open, because the
// heartbeat holds its ticks back while one is.
class AlertPresenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AlertPresenter() override;

    // The presenter in use. Until one is installed, a modal presenter is created on first use.
    static AlertPresenter& current();
    // Installs a presenter (not owned); nullptr goes back to the default one.
    static void install(AlertPresenter* presenter);

    // Shows the alert and returns once it is dismissed.
    void show(const Alert& alert);
    // Asks the question and returns once it is answered: true for the accept button. While it is
    // open it counts as an open alert.
    bool ask(const Question& question);
    bool isAlertOpen() const { return m_openCount > 0; }

signals:
    void alertOpened();
    void alertClosed();

protected:
    virtual void present(const Alert& alert) = 0;
    virtual bool presentQuestion(const Question& question) = 0;

private:
    int m_openCount = 0;
};

// The real one: a QMessageBox with one "OK" button, run modally.
class ModalAlertPresenter final : public AlertPresenter {
    Q_OBJECT
public:
    using AlertPresenter::AlertPresenter;

    // The box that present() runs, not yet shown: titled with the application's name, wide
    // enough that a window manager need not cut that title short.
    static std::unique_ptr<QMessageBox> makeBox(const Alert& alert, QWidget* parent);
    // The alert's icon for a screen of `devicePixelRatio`, drawn from a vector picture at that
    // scale so it stays sharp (Qt's stock message icons are small bitmaps, blurred when scaled).
    enum class Icon { Information, Warning, Question };
    static QPixmap iconPixmap(Icon icon, qreal devicePixelRatio);
    static constexpr int kIconSize = 48;
    // The width a box needs to show `title` in a title bar, with room for the bar's buttons.
    static int widthForTitle(const QString& title);

protected:
    void present(const Alert& alert) override;
    bool presentQuestion(const Question& question) override;
};

// For tests: records every alert and question and answers at once. `onPresent` runs while the
// alert counts as open, so a test can check what happens (or does not) during an alert; a
// question gets `answer` (reject unless a test says otherwise), or what `onAsk` returns.
class RecordingAlertPresenter final : public AlertPresenter {
    Q_OBJECT
public:
    using AlertPresenter::AlertPresenter;
    std::vector<Alert> alerts;
    std::function<void(const Alert&)> onPresent;
    std::vector<Question> questions;
    bool answer = false;
    std::function<bool(const Question&)> onAsk;

protected:
    void present(const Alert& alert) override
    {
        alerts.push_back(alert);
        if (onPresent)
            onPresent(alert);
    }
    bool presentQuestion(const Question& question) override
    {
        questions.push_back(question);
        return onAsk ? onAsk(question) : answer;
    }
};
