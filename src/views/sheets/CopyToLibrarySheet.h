/*
 * Declares the dialog that shows a copy from preparation to results and leaves the decisions to
 * the state object it owns. The overrides pass the base dialog's questions (may it close, what is
 * running, what to do on cancel) on to that state. The private widgets are created once by the
 * build methods and then only updated by the refresh methods, so they are valid from the end of
 * construction.
 */
#pragma once

#include "views/sheets/CopyToLibraryState.h"
#include "views/sheets/SheetDialog.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class SheetSection;

// The sheet that copies samples into a collection: preparation form, progress, results.
// Draws CopyToLibraryState and hands it the user's gestures.
class CopyToLibrarySheet : public SheetDialog {
    Q_OBJECT
public:
    CopyToLibrarySheet(QList<SamplePtr> samples, LibraryManager& libraryManager, PresentedBinding isPresented,
                       SampleLibraryPtr preselectedLibrary, std::optional<QString> preselectedFolderURL,
                       QWidget* parent = nullptr, std::optional<SheetDialogs> dialogs = std::nullopt);

    CopyToLibraryState& state() { return *state_; }
    std::optional<RunningWork> runningWork() const override { return state_->runningWork(); }

protected:
    void showEvent(QShowEvent* event) override;
    // Closing is refused during a copy; the state's dismiss applies the same rule on its own.
    bool refusesClosing() const override { return state_->isCopying(); }
    void cancelRequested() override { state_->dismiss(); }

private:
    QWidget* buildPreparation();
    QWidget* buildCopying();
    QWidget* buildComplete();
    void refresh();
    void refreshPickers();
    void refreshPreview();
    void refreshResults();

    // Created in the constructor as a child of the sheet, so it is not deleted by hand.
    CopyToLibraryState* state_;

    QLabel* title_;
    QStackedWidget* phases_;
    QPushButton* leadingButton_; // Cancel, then Show in File Manager
    QPushButton* confirmButton_; // Copy, then Done

    QLabel* selectedCount_;
    SheetSection* targetSection_;
    QWidget* noLibraries_;
    QWidget* libraryRow_;
    QComboBox* libraryPicker_;
    QWidget* folderRow_;
    QComboBox* folderPicker_;
    SheetSection* previewSection_;
    // The texts last drawn in the preview; refreshPreview rebuilds the rows only when they differ.
    QStringList shownPreview_;
    QCheckBox* convertToggle_;
    QCheckBox* truncateToggle_;
    QCheckBox* overwriteToggle_;
    QLabel* willCopy_;

    QProgressBar* progressBar_;
    QLabel* progressValue_;

    SheetSection* resultsSection_;
    // The same for the results page.
    QStringList shownResults_;
};
