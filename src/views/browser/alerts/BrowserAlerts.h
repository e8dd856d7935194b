#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "model/library/SampleLibrary.h"
#include "views/common/Binding.h"
#include "views/common/LibraryActions.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The browser's two alerts without widgets: the confirmation before a row's file or folder goes
// to the Trash, and the name of a new folder. They read and write the window's selection, and
// ask the library actions. Main thread only.
class BrowserAlerts : public QObject {
    Q_OBJECT
public:
    // The window's selection an item leaves when it goes, and who moves it and makes folders.
    struct Inputs {
        Binding<QSet<QUuid>> selectedSampleIDs;
        Binding<FileSystemItemPtr> selectedFolderItem;
        Binding<SamplePtr> inspectedSample;
        std::shared_ptr<LibraryActions> libraryActions;
    };

    // The library is the browser's own and outlives the alerts; it follows its switches.
    BrowserAlerts(Inputs inputs, const SampleLibraryPtr& library, QObject* parent = nullptr);

    // --- delete ----------------------------------------------------------------------------------------
    void requestDelete(const FileSystemItemPtr& item);
    const FileSystemItemPtr& itemToDelete() const { return itemToDelete_; }
    bool isDeleteAlertPresented() const { return isDeleteAlertPresented_; }
    QString deleteAlertTitle() const;
    // None while no item waits.
    std::optional<QString> deleteAlertMessage() const;
    void cancelDelete();
    // Ends once the item is gone or its move failed.
    QCoro::Task<> confirmDelete();
    // Has the library move the item to the Trash; failures are printed only.
    QCoro::Task<> deleteItem(FileSystemItemPtr item);

    // --- new folder --------------------------------------------------------------------------------------
    bool isNewFolderSheetPresented() const { return isNewFolderSheetPresented_; }
    void setIsNewFolderSheetPresented(bool value);
    const QString& newFolderName() const { return newFolderName_; }
    void setNewFolderName(const QString& name);
    QString newFolderMessage() const;
    // Why the typed name cannot be used, or none.
    std::optional<QString> newFolderNameError() const;
    // Cancel: forgets the name.
    void cancelNewFolder();
    // Create: starts the creation and closes the alert; a name that cannot be used keeps it
    // open (an empty one only empties the field). False while it stays open.
    bool createNewFolder();

signals:
    void deleteAlertChanged();
    void newFolderAlertChanged();

private:
    void setItemToDelete(const FileSystemItemPtr& item);
    void setIsDeleteAlertPresented(bool value);

    Inputs inputs_;
    const SampleLibraryPtr& library_;
    FileSystemItemPtr itemToDelete_;
    bool isDeleteAlertPresented_ = false;
    bool isNewFolderSheetPresented_ = false;
    QString newFolderName_;
};
