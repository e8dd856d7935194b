#pragma once

#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionType.h"
#include "views/common/LibraryActions.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LibraryManager;

// The commands of a library row's context menu (LibraryRowMenu fills it): the sample-library
// flag, the collection type, the colour, removal, and the file browser. Main thread only.
class LibraryRowCommands : public QObject {
    Q_OBJECT
public:
    // The commands go to `actions`; a task is queued on the manager, which outlives this.
    // `settleRows` brings the sidebar's rows up to date at once, for a command whose row moves
    // or goes.
    LibraryRowCommands(LibraryManager& libraryManager, std::shared_ptr<LibraryActions> actions,
                       std::function<void()> settleRows, QObject* parent = nullptr);

    void setAsSampleLibrary(const SampleLibraryPtr& library);
    void unsetAsSampleLibrary(const SampleLibraryPtr& library);
    // Sets and stores the type, then rescans without detection, in a task of its own; also
    // when the library has that type already.
    void chooseCollectionType(const SampleLibraryPtr& library, const CollectionType& type);
    // None: the collection type's own colour again.
    void chooseColor(const SampleLibraryPtr& library, const std::optional<QString>& colorName);
    void removeLibrary(const SampleLibraryPtr& library);
    void revealInFileBrowser(const SampleLibrary& library) const;
    // Opens a file-browser window on a folder; tests replace it.
    void setRevealFolder(std::function<void(const QString& folder)> reveal) { revealFolder_ = std::move(reveal); }

private:
    LibraryManager& libraryManager_;
    std::shared_ptr<LibraryActions> actions_;
    std::function<void()> settleRows_;
    std::function<void(const QString&)> revealFolder_;
};
