#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMessageBox;
class QPushButton;
class SheetDialog;
struct RunningWork;

// Said when the user quits, or closes a window, while one of its sheets copies or exports. The
// work is never cut short, so the window stays; the alert over the sheet says what runs and how
// far it has come, and lets the user have the application quit (or the window close) once the
// work has ended, or keep working. It goes when answered or when the work ends.
class RunningWorkAlert : public QObject {
    Q_OBJECT
public:
    enum class Request { quit, closeWindow };

    // `proceed` runs once the work has ended, when the user chose so.
    RunningWorkAlert(SheetDialog* sheet, Request request, std::function<void()> proceed);
    ~RunningWorkAlert() override;

    QMessageBox* box() const { return box_; }
    static QString informativeText(const RunningWork& work);

private:
    void follow();

    QPointer<SheetDialog> sheet_;
    std::function<void()> proceed_;
    QPointer<QMessageBox> box_;
    QPushButton* proceedButton_;
    bool proceedWhenDone_ = false;
};
