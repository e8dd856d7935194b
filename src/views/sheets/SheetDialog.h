#pragma once

#include "views/sheets/RunningWork.h"
#include "views/sheets/SheetPresentation.h"

#include <QDialog>

#include <optional>

// The frame of every sheet: modal to its window. Escape and the window's close button do what
// the sheet's Cancel does, and nothing at all while the sheet refuses to close. While it shows,
// the keyboard stays with it (or with an alert over it), never with the window it blocks.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    explicit SheetDialog(QWidget* parent = nullptr);

    // While set, the sheet refuses to close.
    virtual std::optional<RunningWork> runningWork() const { return std::nullopt; }

signals:
    void runningWorkChanged();

protected:
    // The presenter's flag, extended so that clearing it also closes this dialog.
    PresentedBinding closingBinding(PresentedBinding isPresented);

    virtual bool refusesClosing() const { return false; }
    virtual void cancelRequested() = 0;

    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // To the sheet, or to the alert over it.
    void takeKeys();
};
