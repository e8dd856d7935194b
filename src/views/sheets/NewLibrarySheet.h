#pragma once

#include "views/sheets/NewLibraryState.h"
#include "views/sheets/SheetDialog.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The sheet in which the user picks a module or template and a folder count for a new
// collection; "Create..." closes it and asks where to put the collection. Draws NewLibraryState.
class NewLibrarySheet : public SheetDialog {
    Q_OBJECT
public:
    NewLibrarySheet(LibraryManager& libraryManager, PresentedBinding isPresented, QWidget* parent = nullptr,
                    std::optional<SheetDialogs> dialogs = std::nullopt);

    NewLibraryState& state() { return *state_; }

protected:
    void cancelRequested() override { state_->dismiss(); }

private:
    void refresh();

    NewLibraryState* state_;
    QComboBox* modulePicker_;
    std::vector<CollectionType> pickerTypes_;
    QStringList pickerTexts_;
    QWidget* countRow_;
    QLabel* countLabel_;
    QLineEdit* countField_;
    QLabel* countMaximum_;
    QLabel* description_;
    QPushButton* closeButton_;
    QPushButton* cancelButton_;
    QPushButton* createButton_;
};
