#pragma once

#include "model/library/FileSystemItem.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A row's inline rename without widgets: the name typed, why it cannot be used, and when the
// field commits or gives up. The browser opens it on a row and closes it when that row goes
// away; the accepted name goes to the window's rename action. Main thread only.
class BrowserRename : public QObject {
    Q_OBJECT
public:
    static constexpr int focusDelayMs = 100;

    // Runs a function on the main thread after a delay; tests pass a clock of their own.
    using Scheduler = std::function<void(int milliseconds, std::function<void()> work)>;
    using RenameAction = std::function<QCoro::Task<>(QString oldURL, QString newURL)>;

    // The scheduler is the browser's own and outlives this.
    BrowserRename(const Scheduler& scheduler, RenameAction onRenameFile, QObject* parent = nullptr);
    ~BrowserRename() override;

    // The row being renamed; none while no rename is open.
    const std::optional<QString>& editingItemID() const { return editingItemID_; }
    // Opens (or prefills afresh) the field of the row with this id, for its item whose names
    // beside it are `siblings`.
    void open(const QString& id, const FileSystemItemPtr& item, const QSet<QString>& siblings, const QString& name);
    // Ends the rename unseen: no name is taken.
    void close();

    const QString& editingName() const { return editingName_; }
    void setEditingName(const QString& text);
    // The message under the field, or none when the typed name can be used.
    std::optional<QString> renameValidationError() const;
    // The field gained or lost focus; losing it commits once it has had it.
    void renameFieldFocusChanged(bool focused);
    // Return, the confirm button, a loss of focus. Acts only while a rename is open.
    void commitRename();
    // Escape, the cancel button. Acts only while a rename is open.
    void cancelRename();
    // A row's accepted new base name: renames through the window unless nothing would change.
    void requestRename(const FileSystemItemPtr& item, const QString& newName);

signals:
    void editingItemIDChanged();
    // The open rename's text or message changed.
    void renameChanged();
    // Give the rename field of the row with this id the keyboard focus.
    void renameFocusRequested(const QString& id);

private:
    const Scheduler& scheduler_;
    RenameAction onRenameFile_;
    std::optional<QString> editingItemID_;
    FileSystemItemPtr item_;
    QSet<QString> siblings_;
    QString editingName_;
    bool hasFocused_ = false;
};
