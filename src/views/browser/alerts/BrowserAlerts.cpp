/*
 * Holds the state behind the two browser alerts and turns their answers into library work. A
 * delete runs from requestDelete() through confirmDelete() to deleteItem(), which awaits the move
 * to the Trash and then takes the item out of the window's selection. Folder creation keeps the
 * name as typed, checks its trimmed form and queues the work with startTask(). The setters emit
 * only when a value differs, so a view may write back what it has just read without causing a
 * loop.
 */
#include "views/browser/alerts/BrowserAlerts.h"

#include "platform/FailureReport.h"
#include "platform/PathNames.h"
#include "views/browser/StartTask.h"
#include "views/browser/rows/RenameRules.h"

#include <QPointer>

BrowserAlerts::BrowserAlerts(Inputs inputs, const SampleLibraryPtr& library, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), library_(library)
{
}

// --- delete ------------------------------------------------------------------------------------------

void BrowserAlerts::requestDelete(const FileSystemItemPtr& item)
{
    if (!item)
        return;
    // The item comes before the flag, so whoever reacts to the alert being presented already finds
    // its title and message.
    setItemToDelete(item);
    setIsDeleteAlertPresented(true);
}

void BrowserAlerts::setItemToDelete(const FileSystemItemPtr& item)
{
    if (itemToDelete_ == item)
        return;
    itemToDelete_ = item;
    emit deleteAlertChanged();
}

void BrowserAlerts::setIsDeleteAlertPresented(bool value)
{
    if (isDeleteAlertPresented_ == value)
        return;
    isDeleteAlertPresented_ = value;
    emit deleteAlertChanged();
}

QString BrowserAlerts::deleteAlertTitle() const
{
    const bool folder = itemToDelete_ && itemToDelete_->isFolder();
    return QStringLiteral("Delete ") + (folder ? QStringLiteral("Folder") : QStringLiteral("Sample")) + u'?';
}

std::optional<QString> BrowserAlerts::deleteAlertMessage() const
{
    if (!itemToDelete_)
        return std::nullopt;
    const QString ending = itemToDelete_->isFolder() ? QStringLiteral(" and all its contents? This cannot be undone.")
                                                     : QStringLiteral("? This cannot be undone.");
    // The file's own name: a sample's row name leaves out the extension, and the alert must name
    // exactly what goes to the Trash (kick.wav, not a kick.aif beside it).
    const QString name = PathNames::fileName(itemToDelete_->url()).toString();
    return QStringLiteral("Are you sure you want to delete \"") + name + u'"' + ending;
}

void BrowserAlerts::cancelDelete()
{
    // The reverse order of requestDelete(): the flag drops first, so no signal goes out with the
    // alert up and no item to name.
    setIsDeleteAlertPresented(false);
    setItemToDelete(nullptr);
}

QCoro::Task<> BrowserAlerts::confirmDelete()
{
    // The alert closes before the move starts, while itemToDelete_ stays set until deleteItem()
    // ends.
    setIsDeleteAlertPresented(false);
    if (const FileSystemItemPtr item = itemToDelete_) {
        QCoro::Task<> deleting = deleteItem(item);
        co_await deleting;
    }
}

// The item is taken by value because the coroutine still needs it after the wait, when a caller's
// reference could be gone.
QCoro::Task<> BrowserAlerts::deleteItem(FileSystemItemPtr item)
{
    const std::shared_ptr<LibraryActions> actions = inputs_.libraryActions;
    if (!item || !library_ || !actions) {
        reportUserFailure(QStringLiteral("Failed to access security-scoped resource for delete"));
        setItemToDelete(nullptr);
        co_return;
    }
    // This object can be destroyed while the move is awaited, so no member may be touched after
    // the wait until this pointer has been checked.
    QPointer<BrowserAlerts> self(this);
    QCoro::Task<bool> trashing = actions->trashItem(item->url(), library_);
    const bool trashed = co_await trashing;
    if (!self)
        co_return;
    // A failed move leaves the selection as it was.
    if (trashed) {
        if (const SamplePtr sample = item->sample()) {
            // The set is a copy; the binding is written only if the id was in it, so an unrelated
            // delete does not touch the selection.
            QSet<QUuid> ids = inputs_.selectedSampleIDs.value();
            if (ids.remove(sample->id()))
                inputs_.selectedSampleIDs.set(ids);
            const SamplePtr inspected = inputs_.inspectedSample.value();
            if (inspected && inspected->id() == sample->id())
                inputs_.inspectedSample.set(nullptr);
        }
        const FileSystemItemPtr selected = inputs_.selectedFolderItem.value();
        if (selected && selected->id() == item->id())
            inputs_.selectedFolderItem.set(nullptr);
    }
    // Another item may have been asked for meanwhile.
    if (itemToDelete_ == item)
        setItemToDelete(nullptr);
}

// --- new folder --------------------------------------------------------------------------------------

void BrowserAlerts::setIsNewFolderSheetPresented(bool value)
{
    if (isNewFolderSheetPresented_ == value)
        return;
    isNewFolderSheetPresented_ = value;
    emit newFolderAlertChanged();
}

void BrowserAlerts::setNewFolderName(const QString& name)
{
    if (newFolderName_ == name)
        return;
    newFolderName_ = name;
    emit newFolderAlertChanged();
}

QString BrowserAlerts::newFolderMessage() const
{
    // The same test picks the parent in createNewFolder(); keep the two in step, or the message
    // names another place than the one used.
    const FileSystemItemPtr selected = inputs_.selectedFolderItem.value();
    if (selected && selected->isFolder())
        return QStringLiteral("Create a new folder inside \"") + selected->name() + u'"';
    return QStringLiteral("Create a new folder in the library root");
}

std::optional<QString> BrowserAlerts::newFolderNameError() const
{
    // The name becomes one path component below the parent: the rename's checks apply.
    return RenameRules::nameError(RenameRules::trimmed(newFolderName_), true);
}

void BrowserAlerts::cancelNewFolder()
{
    // A second call finds both values already reset and emits nothing, so several ways of closing
    // the alert may lead here.
    setNewFolderName(QString());
    setIsNewFolderSheetPresented(false);
}

bool BrowserAlerts::createNewFolder()
{
    const QString name = RenameRules::trimmed(newFolderName_);
    // A name that trims to nothing takes the cancel path: no folder is made and the alert closes.
    if (name.isEmpty()) {
        cancelNewFolder();
        return true;
    }
    // Checked here too, so the rule does not depend on a disabled button.
    if (newFolderNameError())
        return false;
    const FileSystemItemPtr selected = inputs_.selectedFolderItem.value();
    const std::optional<QString> parent =
        selected && selected->isFolder() ? std::optional<QString>(selected->url()) : std::nullopt;
    // The task runs after this method has returned, so it holds its own copies: the name is
    // cleared just below, and library_ may point to another library by then.
    if (const std::shared_ptr<LibraryActions> actions = inputs_.libraryActions; actions && library_)
        startTask(this, [actions, library = library_, parent, name] { return actions->createFolder(parent, name, library); });
    setNewFolderName(QString());
    setIsNewFolderSheetPresented(false);
    return true;
}
