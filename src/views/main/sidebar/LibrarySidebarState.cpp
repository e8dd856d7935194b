#include "views/main/sidebar/LibrarySidebarState.h"

#include "library/manager/LibraryManager.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// Sample states change one by one while analysis runs; their rows' counts follow at most this often.
constexpr int countsRefreshDelayMilliseconds = 100;
// Counting ahead waits this long after the last rebuild, for a quiet moment.
constexpr int countAheadDelayMilliseconds = 250;

} // namespace

// Listens to one library, its samples and, while it is expanded, the folders of its tree.
class LibrarySidebarState::LibraryWatch : public QObject {
public:
    LibraryWatch(LibrarySidebarState* model, SampleLibraryPtr library)
        : QObject(model), model_(model), library_(std::move(library))
    {
        SampleLibrary* l = library_.get();
        const auto rebuild = [this] { treeChanged(); };
        const auto restyle = [model] { emit model->rowsRestyled(); };
        connect(l, &SampleLibrary::nameChanged, this, restyle);
        connect(l, &SampleLibrary::customColorOverrideChanged, this, restyle);
        // A rescan may rebuild the tree with nodes of the same ids, which tells no list: its
        // end and its new structure check are heard too.
        for (auto signal : {&SampleLibrary::urlChanged, &SampleLibrary::rootItemsChanged,
                            &SampleLibrary::collectionTypeChanged, &SampleLibrary::isMasterLibraryChanged,
                            &SampleLibrary::structureValidationChanged, &SampleLibrary::isScanningChanged})
            connect(l, signal, this, rebuild);
        connect(l, &SampleLibrary::samplesChanged, this, [this] { treeChanged(); });
        connect(l, &SampleLibrary::samplesUpdated, this, [model] { model->scheduleCountsRefresh(); });
        // Folders show only while the library is expanded.
        connect(l, &SampleLibrary::folderChildrenChanged, this, [this, model] {
            if (model->isLibraryExpanded(*library_))
                treeChanged();
        });
    }

private:
    void treeChanged() { model_->requestRebuild(); }

    LibrarySidebarState* model_;
    SampleLibraryPtr library_;
};

LibrarySidebarState::LibrarySidebarState(SidebarArguments arguments, QObject* parent)
    : QObject(parent), arguments_(std::move(arguments)),
      layout_(new SidebarLayoutState(this)),
      statusStrip_(new SidebarStatusStrip(*arguments_.libraryManager, this)),
      rowCommands_(new LibraryRowCommands(*arguments_.libraryManager, arguments_.libraryActions,
                                          [this] { rebuildIfRequested(); }, this)),
      drops_(new SidebarDrops({arguments_.libraryManager, arguments_.libraryActions, arguments_.onSamplesDrop}, this))
{
    connect(layout_, &SidebarLayoutState::sectionsChanged, this, &LibrarySidebarState::rebuild);
    connect(layout_, &SidebarLayoutState::heightRulesChanged, this, &LibrarySidebarState::heightRulesChanged);
    countsTimer_.setSingleShot(true);
    countsTimer_.setInterval(countsRefreshDelayMilliseconds);
    connect(&countsTimer_, &QTimer::timeout, this, &LibrarySidebarState::refreshCounts);
    countAheadTimer_.setSingleShot(true);
    connect(&countAheadTimer_, &QTimer::timeout, this, &LibrarySidebarState::countAheadStep);

    LibraryManager* manager = arguments_.libraryManager;
    connect(manager, &LibraryManager::librariesChanged, this, [this] {
        watchLibraries();
        requestRebuild();
    });
    connect(manager, &LibraryManager::selectedLibraryChanged, this, [this] { emit rowsRestyled(); });
    connect(manager, &LibraryManager::collectionTypesInUseChanged, this, &LibrarySidebarState::requestRebuild);

    arguments_.selectedSidebarFolder.onChange(this, [this] { emit rowsRestyled(); });
    arguments_.expandedLibraryPaths.onChange(this, [this] { rebuild(); });
    arguments_.expandedFolders.onChange(this, [this] { rebuild(); });
    arguments_.scrollToFolderID.onChange(this, [this] { handleScrollRequest(); });

    watchLibraries();
    rebuild();
}

LibrarySidebarState::~LibrarySidebarState() = default;

// --- rows -------------------------------------------------------------------------------------------

bool LibrarySidebarState::showsSampleLibraryArea() const
{
    const QList<SampleLibraryPtr>& libraries = libraryManager().libraries();
    return std::any_of(libraries.cbegin(), libraries.cend(),
                       [](const SampleLibraryPtr& library) { return library->isMasterLibrary(); });
}

void LibrarySidebarState::watchLibraries()
{
    qDeleteAll(watches_);
    watches_.clear();
    for (const SampleLibraryPtr& library : libraryManager().libraries())
        watches_.append(new LibraryWatch(this, library));
}

void LibrarySidebarState::scheduleCountsRefresh()
{
    if (!countsTimer_.isActive())
        countsTimer_.start();
}

void LibrarySidebarState::refreshCounts()
{
    if (rebuildRequested_) {
        rebuild();
        return;
    }
    for (const List list : {List::samples, List::collections}) {
        QList<SidebarRow>& rows = list == List::samples ? sampleRows_ : collectionRows_;
        QMultiHash<const FileSystemItem*, int>& rowsOfFolder =
            list == List::samples ? sampleFolderRows_ : collectionFolderRows_;
        QList<int> changed;
        const auto update = [&](int i, const StatusCounts& now, bool folder) {
            const SidebarRow& shown = std::as_const(rows)[i];
            if ((folder ? shown.folder.stats : shown.counts) == now)
                return;
            SidebarRow& row = rows[i];
            (folder ? row.folder.stats : row.counts) = now;
            changed.append(i);
        };
        for (int i = 0; i < rows.size(); ++i) {
            const SidebarRow& row = std::as_const(rows)[i];
            if (row.kind != SidebarRow::Kind::library)
                continue;
            SampleLibrary& library = *row.library;
            // Rows that would not be found from its tree again (an edit whose rebuild was never
            // asked for) are not counted into the library's counts: they are built afresh.
            if (row.treeRevision != library.treeRevision()) {
                rebuild();
                return;
            }
            update(i, library.counts().ofSamples(library.samples()), false);
            if (!isLibraryExpanded(library))
                continue;
            FolderCounts& counts = library.counts();
            const std::optional<QList<const FileSystemItem*>> moved = counts.movedSince(countsSeen_.value(&library));
            if (moved) {
                if (rowsOfFolder.isEmpty() && !moved->isEmpty())
                    for (int k = 0; k < rows.size(); ++k)
                        if (std::as_const(rows)[k].kind == SidebarRow::Kind::folder)
                            rowsOfFolder.insert(std::as_const(rows)[k].folder.folder.get(), k);
                // A moved folder is only looked up, never read: one that left the tree may be
                // gone, while the nodes of the rows are held by the rows.
                for (const FileSystemItem* folder : *moved)
                    for (auto at = rowsOfFolder.constFind(folder); at != rowsOfFolder.cend() && at.key() == folder;
                         ++at) {
                        const SidebarRow& shown = std::as_const(rows)[*at];
                        if (shown.library.get() == &library)
                            update(*at, counts.ofFolder(*shown.folder.folder).counts, true);
                    }
            } else {
                // Which moved is not known: the library's rows are read again, one by one.
                for (int k = i + 1; k < rows.size() && std::as_const(rows)[k].kind == SidebarRow::Kind::folder; ++k)
                    update(k, counts.ofFolder(*std::as_const(rows)[k].folder.folder).counts, true);
            }
            countsSeen_.insert(&library, counts.revision());
        }
        if (!changed.isEmpty())
            emit rowCountsChanged(list, changed);
    }
}

void LibrarySidebarState::requestRebuild()
{
    if (rebuildRequested_)
        return;
    rebuildRequested_ = true;
    QMetaObject::invokeMethod(this, &LibrarySidebarState::rebuildIfRequested, Qt::QueuedConnection);
    // The height rules read the libraries, not the rows: the column's layout follows at once.
    emit heightRulesChanged();
}

void LibrarySidebarState::rebuildIfRequested()
{
    if (rebuildRequested_)
        rebuild();
}

void LibrarySidebarState::rebuild()
{
    countsTimer_.stop();
    rebuildRequested_ = false;
    const QList<SampleLibraryPtr>& libraries = libraryManager().libraries();

    QList<SidebarRow> samples;
    if (showsSampleLibraryArea()) {
        SidebarRow header;
        header.kind = SidebarRow::Kind::sectionHeader;
        header.sectionKey = SidebarLayoutState::samplesSectionKey;
        header.title = QStringLiteral("Samples");
        header.isCollapsed = layout_->masterSectionCollapsed();
        samples.append(header);
        if (!header.isCollapsed) {
            for (const SampleLibraryPtr& library : libraries) {
                if (library->isMasterLibrary())
                    appendLibraryRows(samples, library);
            }
        }
    }

    // Generic collections and those of a missing template have no section and are listed nowhere.
    QList<SidebarRow> collections;
    for (const CollectionType& type : libraryManager().collectionTypesInUse()) {
        SidebarRow header;
        header.kind = SidebarRow::Kind::sectionHeader;
        header.sectionKey = type.identifier();
        header.title = type.displayName();
        header.isCollapsed = layout_->collapsedSections().contains(header.sectionKey);
        collections.append(header);
        if (header.isCollapsed)
            continue;
        for (const SampleLibraryPtr& library : libraries) {
            if (!library->isMasterLibrary() && library->collectionType() == type)
                appendLibraryRows(collections, library);
        }
    }

    sampleRows_ = std::move(samples);
    collectionRows_ = std::move(collections);
    sampleFolderRows_.clear();
    collectionFolderRows_.clear();
    // Libraries no longer listed are not kept alive by their key.
    for (auto seen = countsSeen_.begin(); seen != countsSeen_.end();)
        seen = std::any_of(libraries.cbegin(), libraries.cend(),
                           [&](const SampleLibraryPtr& library) { return library.get() == seen.key(); })
                   ? std::next(seen)
                   : countsSeen_.erase(seen);
    emit rowsChanged();
    // Whether the area exists and whether an expanded sample library has folders may have changed.
    emit heightRulesChanged();
    startCountingAhead();
}

void LibrarySidebarState::startCountingAhead()
{
    countAheadLibrary_ = 0;
    countAheadItem_ = 0;
    countAheadTimer_.start(countAheadDelayMilliseconds);
}

void LibrarySidebarState::countAheadStep()
{
    // A library's whole tree is counted when it is first listed expanded: at 100,000 samples that
    // is more than half a frame, here spread over turns. A folder already counted costs a lookup.
    const QList<SampleLibraryPtr>& libraries = libraryManager().libraries();
    while (countAheadLibrary_ < libraries.size()) {
        SampleLibrary& library = *libraries[countAheadLibrary_];
        const QList<FileSystemItemPtr>& items = library.rootItems();
        if (countAheadItem_ < items.size() && !isLibraryExpanded(library)) {
            const FileSystemItemPtr& item = items[countAheadItem_++];
            if (item && !item->sample() && item->isFolder()) {
                library.counts().ofFolder(*item);
                countAheadTimer_.start(0);
                return;
            }
            continue;
        }
        // Then the library's path index, where a jump from the inspector looks its sample up.
        library.pathIndex().prepare();
        ++countAheadLibrary_;
        countAheadItem_ = 0;
        countAheadTimer_.start(0);
        return;
    }
}

void LibrarySidebarState::appendLibraryRows(QList<SidebarRow>& rows, const SampleLibraryPtr& library)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::library;
    row.library = library;
    row.treeRevision = library->treeRevision();
    row.counts = library->counts().ofSamples(library->samples());
    rows.append(row);
    if (!isLibraryExpanded(*library))
        return;

    QList<FlattenedFolder> folders;
    flattenFolders(library->rootItems(), 0, arguments_.expandedFolders.value(), library->counts(), folders);
    rows.reserve(rows.size() + folders.size());
    for (FlattenedFolder& folder : folders) {
        SidebarRow folderRow;
        folderRow.kind = SidebarRow::Kind::folder;
        folderRow.library = library;
        folderRow.folder = std::move(folder);
        rows.append(std::move(folderRow));
    }
    // The listing may have counted again: the moves told from here on are those after it.
    countsSeen_.insert(library.get(), library->counts().revision());
}

// --- sections and the divider ------------------------------------------------------------------

double LibrarySidebarState::sampleListHeight(double available) const
{
    const double bounded = std::max(
        0.0, std::min(layout_->sampleLibraryHeight(), available - SidebarLayoutState::minSectionHeight - 60));
    if (layout_->dividerUserAdjusted())
        return bounded;
    if (!layout_->masterSectionCollapsed()) {
        for (const SampleLibraryPtr& library : libraryManager().libraries()) {
            if (!library->isMasterLibrary() || !isLibraryExpanded(*library))
                continue;
            if (containsFolder(library->rootItems()))
                return bounded;
        }
    }
    return collapsedDividerHeight;
}

// --- what rows show ----------------------------------------------------------------------------------

bool LibrarySidebarState::isLibraryHighlighted(const SampleLibrary& library) const
{
    const SampleLibraryPtr& selected = libraryManager().selectedLibrary();
    return selected && selected->id() == library.id() && !arguments_.selectedSidebarFolder.value();
}

bool LibrarySidebarState::hasSelectedChild(const SampleLibrary& library) const
{
    const SampleLibraryPtr& selected = libraryManager().selectedLibrary();
    return selected && selected->id() == library.id() && arguments_.selectedSidebarFolder.value();
}

bool LibrarySidebarState::isFolderSelected(const QString& folderID) const
{
    const FileSystemItemPtr folder = arguments_.selectedSidebarFolder.value();
    return folder && folder->id() == folderID;
}

bool LibrarySidebarState::isLibraryExpanded(const SampleLibrary& library) const
{
    return arguments_.expandedLibraryPaths.value().contains(library.url());
}

bool LibrarySidebarState::isFolderExpanded(const QString& folderID) const
{
    return arguments_.expandedFolders.value().contains(folderID);
}

// --- gestures -------------------------------------------------------------------------------------------

void LibrarySidebarState::selectInSection(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    // Choosing anything in the "Samples" section leaves the tag, rating or pitch filter behind.
    if (library->isMasterLibrary())
        arguments_.browseFilter.set(BrowseFilter::none());
    if (arguments_.onFolderSelect)
        arguments_.onFolderSelect(library, folder);
}

void LibrarySidebarState::clickLibraryRow(const SampleLibraryPtr& library)
{
    libraryManager().setSelectedLibrary(library);
    selectInSection(library, nullptr);
}

void LibrarySidebarState::toggleLibraryExpansion(const SampleLibrary& library)
{
    QSet<QString> paths = arguments_.expandedLibraryPaths.value();
    if (!paths.remove(library.url()))
        paths.insert(library.url());
    arguments_.expandedLibraryPaths.set(paths);
}

void LibrarySidebarState::clickFolderRow(const SampleLibraryPtr& library, const FileSystemItemPtr& folder)
{
    selectInSection(library, folder);
}

void LibrarySidebarState::toggleFolderExpansion(const QString& folderID)
{
    QSet<QString> folders = arguments_.expandedFolders.value();
    if (!folders.remove(folderID))
        folders.insert(folderID);
    arguments_.expandedFolders.set(folders);
}

void LibrarySidebarState::doubleClickFolderRow(const FlattenedFolder& folder)
{
    if (folder.hasSubfolders)
        toggleFolderExpansion(folder.folder->id());
}

void LibrarySidebarState::changeListSelection(const SampleLibraryPtr& library)
{
    libraryManager().setSelectedLibrary(library);
    if (library && !library->isMasterLibrary())
        arguments_.browseFilter.set(BrowseFilter::none());
}

void LibrarySidebarState::handleScrollRequest()
{
    const std::optional<QString> id = arguments_.scrollToFolderID.value();
    if (!id)
        return;
    // The folder's row may come with a library change heard just before.
    rebuildIfRequested();
    emit scrollRequested(*id);
    arguments_.scrollToFolderID.set(std::nullopt);
}
