/*
 * Lists the samples as flat rows and keeps the list's selection and the shared one in step. A new
 * library or root folder rebuilds the rows through reload, which ends in showSelection; a change
 * of the shared selection only marks rows again; the user's own edits go out through
 * selectionEdited. All of this relies on row n of the list being samples_[n].
 */
#include "views/main/placeholders/BrowserPlaceholder.h"

#include "audio/player/AudioPlayer.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <functional>

BrowserPlaceholder::BrowserPlaceholder(BrowserArguments arguments, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("browser"));
    title_ = new QLabel(this);
    QFont font = title_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title_->setFont(font);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 0);
    layout->addWidget(title_);
    layout->addWidget(list_, 1);

    connect(list_, &QListWidget::itemSelectionChanged, this, &BrowserPlaceholder::selectionEdited);
    arguments_.library.onChange(this, [this] { reload(); });
    arguments_.sidebarRootFolder.onChange(this, [this] { reload(); });
    arguments_.selectedSampleIDs.onChange(this, [this] { showSelection(); });
    arguments_.scrollToSampleID.onChange(this, [this] {
        const std::optional<QUuid> id = arguments_.scrollToSampleID.value();
        for (int row = 0; id && row < samples_.size(); ++row)
            if (samples_[row]->id() == *id)
                list_->scrollToItem(list_->item(row));
    });
    reload();
}

void BrowserPlaceholder::reload()
{
    const SampleLibraryPtr library = arguments_.library.value();
    // Drops the link made by the last reload; otherwise links would pile up and a library no
    // longer shown would still trigger reloads.
    disconnect(libraryConnection_);
    if (library)
        libraryConnection_ = connect(library.get(), &SampleLibrary::rootItemsChanged, this, [this] { reload(); });
    title_->setText(library ? library->name() : QString());

    samples_.clear();
    const FileSystemItemPtr root = arguments_.sidebarRootFolder.value();
    // A std::function because the lambda calls itself: it walks depth first and flattens the tree.
    const std::function<void(const QList<FileSystemItemPtr>&)> collect = [&](const QList<FileSystemItemPtr>& items) {
        for (const FileSystemItemPtr& item : items) {
            if (item->sample())
                samples_.append(item->sample());
            if (item->children())
                collect(*item->children());
        }
    };
    // A root folder without a child list falls back to the library's top, while one whose child
    // list is empty shows no rows.
    if (root && root->children())
        collect(*root->children());
    else if (library)
        collect(library->rootItems());

    // Clearing a list with selected rows signals a selection change, which selectionEdited would
    // write back as an empty shared selection.
    applying_ = true;
    list_->clear();
    for (const SamplePtr& sample : std::as_const(samples_))
        list_->addItem(sample->name());
    applying_ = false;
    showSelection();
}

void BrowserPlaceholder::showSelection()
{
    const QSet<QUuid> selected = arguments_.selectedSampleIDs.value();
    // Each row marked below may signal, and a half-applied selection must not be written back.
    applying_ = true;
    for (int row = 0; row < samples_.size(); ++row)
        list_->item(row)->setSelected(selected.contains(samples_[row]->id()));
    applying_ = false;
}

void BrowserPlaceholder::selectionEdited()
{
    if (applying_)
        return;
    QSet<QUuid> ids;
    SamplePtr current;
    for (int row = 0; row < samples_.size(); ++row) {
        if (list_->item(row)->isSelected()) {
            ids.insert(samples_[row]->id());
            // Prefers the current row, else the first selected: with rows 2, 5 and 7 selected and
            // 5 current, row 2 is taken, row 5 replaces it and row 7 does not.
            if (row == list_->currentRow() || !current)
                current = samples_[row];
        }
    }
    arguments_.selectedFolderItem.set(nullptr);
    arguments_.inspectedSample.set(ids.size() == 1 ? current : nullptr);
    // Set last, so listeners to the ids find the folder and the inspected sample already updated.
    arguments_.selectedSampleIDs.set(ids);
    if (current)
        arguments_.audioPlayer->showSample(current);
}
