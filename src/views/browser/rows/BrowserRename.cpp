/*
 * Keeps the state of one inline rename and decides when the typed name is taken. open() fills the
 * fields and asks for focus after a delay, and typing replaces the name. Return or a loss of focus
 * leads to commitRename(), which checks the name, closes, and only then starts the rename task.
 * Commit and cancel both end through close(), which also turns off the shared editing flag that
 * open() turned on.
 */
#include "views/browser/rows/BrowserRename.h"

#include "views/browser/StartTask.h"
#include "views/browser/rows/RenameRules.h"
#include "views/common/TextEditingState.h"

#include <QPointer>

BrowserRename::BrowserRename(const Scheduler& scheduler, RenameAction onRenameFile, QObject* parent)
    : QObject(parent), scheduler_(scheduler), onRenameFile_(std::move(onRenameFile))
{
}

BrowserRename::~BrowserRename()
{
    if (editingItemID_)
        TextEditingState::shared().setIsEditing(false);
}

void BrowserRename::open(const QString& id, const FileSystemItemPtr& item, const QSet<QString>& siblings,
                         const QString& name)
{
    if (editingItemID_ != id) {
        editingItemID_ = id;
        emit editingItemIDChanged();
    }
    item_ = item;
    siblings_ = siblings;
    editingName_ = name;
    hasFocused_ = false;
    TextEditingState::shared().setIsEditing(true);
    emit renameChanged();
    QPointer<BrowserRename> self(this);
    // By the end of the delay this object may be gone or the rename may be on another row, hence
    // the guarded pointer and the comparison of ids.
    scheduler_(focusDelayMs, [self, id] {
        // Finds no field once the rename has ended.
        if (self && self->editingItemID_ == id)
            emit self->renameFocusRequested(id);
    });
}

void BrowserRename::close()
{
    const bool wasOpen = item_ != nullptr;
    item_.reset();
    siblings_.clear();
    hasFocused_ = false;
    if (editingItemID_) {
        editingItemID_.reset();
        emit editingItemIDChanged();
    }
    TextEditingState::shared().setIsEditing(false);
    if (wasOpen)
        emit renameChanged();
}

void BrowserRename::setEditingName(const QString& text)
{
    if (editingName_ == text)
        return;
    editingName_ = text;
    emit renameChanged();
}

std::optional<QString> BrowserRename::renameValidationError() const
{
    if (!item_)
        return std::nullopt;
    return RenameRules::validationError(editingName_, item_->url(), item_->isFolder(), siblings_);
}

void BrowserRename::renameFieldFocusChanged(bool focused)
{
    if (!item_)
        return;
    // A loss of focus reported before the field ever had it must not commit, or the rename could
    // end before the user can type.
    if (focused)
        hasFocused_ = true;
    else if (hasFocused_)
        commitRename();
}

void BrowserRename::commitRename()
{
    // The field reports the end of editing after Return or Escape and again when it loses
    // focus: only the first of them acts.
    if (!item_ || !editingItemID_)
        return;
    // Item, name and verdict are taken before close(), which drops the item: without one the check
    // reports no error, and a bad name would pass. A refused name simply ends the rename.
    const FileSystemItemPtr item = item_;
    const QString name = RenameRules::trimmed(editingName_);
    const bool accepted = !renameValidationError();
    close();
    if (accepted)
        requestRename(item, name);
}

void BrowserRename::cancelRename()
{
    if (!item_ && !editingItemID_)
        return;
    close();
}

void BrowserRename::requestRename(const FileSystemItemPtr& item, const QString& newName)
{
    if (!item)
        return;
    const QString oldURL = item->url();
    const QString newURL = RenameRules::renamedURL(oldURL, newName, item->isFolder());
    if (newURL == oldURL || !onRenameFile_)
        return;
    // The task's function holds copies of the action and both URLs, so it does not reach back into
    // this object's fields.
    const RenameAction rename = onRenameFile_;
    startTask(this, [rename, oldURL, newURL] { return rename(oldURL, newURL); });
}
