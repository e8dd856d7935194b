#pragma once

#include "library/services/DataReset.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

// The General pane: hidden files, automatic analysis, the default playback mode, and
// "Reset All Data...".
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:

    explicit GeneralSettingsView(QWidget* parent = nullptr);

    // What the Reset button resets (tests swap the stores).
    void setDataReset(DataReset reset) { reset_ = std::move(reset); }

    bool showResetConfirmation() const { return !confirmation_.isNull(); }
    bool resetComplete() const;
    // The alert while it is shown.
    QMessageBox* resetConfirmation() const { return confirmation_; }
    QPushButton* resetButton() const { return resetButton_; }

    // The caption under the playback choices for a stored mode text.
    static QString playbackCaption(const QString& storedMode);

private:
    void askToReset();
    QCoro::Task<> resetAllData();

    DataReset reset_ = DataReset::sharedStores();
    QPushButton* resetButton_ = nullptr;
    QWidget* resetCompleteLabel_ = nullptr;
    QPointer<QMessageBox> confirmation_;
};
