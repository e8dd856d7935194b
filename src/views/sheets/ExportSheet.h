/*
 * Declares a dialog that leaves the decisions to an ExportSheetState. What the inline overrides
 * report about running work, closing and cancelling is read from that state at each call, so the
 * dialog keeps no second record of an export that could disagree with it.
 */
#pragma once

#include "views/sheets/ExportSheetState.h"
#include "views/sheets/SheetDialog.h"

#include <QStringList>

class NumberStepper;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class SheetSection;

// The sheet that exports samples to a card or folder in a collection type's layout. Draws
// ExportSheetState and hands it the user's gestures.
class ExportSheet : public SheetDialog {
    Q_OBJECT
public:
    // ExportSheetState takes plain SheetDialogs, so an absent `dialogs` has to be replaced by a
    // real set before the state is built.
    ExportSheet(QList<SamplePtr> samples, SampleLibraryPtr library, CollectionType collectionType,
                ExportManager& exportManager, PresentedBinding isPresented, QWidget* parent = nullptr,
                std::optional<SheetDialogs> dialogs = std::nullopt);

    ExportSheetState& state() { return *state_; }
    std::optional<RunningWork> runningWork() const override { return state_->runningWork(); }

protected:
    // Turns true as soon as startExport() sets its flag, before the manager reports an export of
    // its own.
    bool refusesClosing() const override { return state_->isExporting(); }
    void cancelRequested() override { state_->dismiss(); }

private:
    void buildSelectedSamples(SheetSection* section);
    void buildDestination(SheetSection* section);
    void buildOptions(SheetSection* section);
    void refresh();
    void refreshCard();
    void refreshCounts();
    void refreshResults();

    // Has no initializer and is dereferenced unchecked by the inline methods above, so the
    // constructor must set it before one of them can run.
    ExportSheetState* state_;

    QPushButton* cancelButton_;
    QPushButton* confirmButton_; // Export, then Done

    QLabel* validCount_;
    QLabel* conversionCount_;
    QWidget* cannotExportRow_;
    QLabel* cannotExportCount_;
    QLabel* willExportCount_;

    QPushButton* selectCardButton_;
    QWidget* cardRow_;
    QLabel* cardName_;
    QWidget* cardLines_;
    QStringList shownCardInfo_;
    QStringList shownCardIssues_;
    QWidget* pickerRow_;
    QComboBox* destinationPicker_;
    NumberStepper* projectStepper_;
    NumberStepper* bankStepper_;

    QCheckBox* convertToggle_;
    QCheckBox* truncateToggle_;
    QCheckBox* filenameToggle_;
    QCheckBox* overwriteToggle_;

    SheetSection* progressSection_;
    QLabel* progressStatus_;
    QProgressBar* progressBar_;
    QLabel* progressSample_;

    SheetSection* resultsSection_;
    QStringList shownResults_;

    SheetSection* errorSection_;
    QLabel* errorText_;
};
