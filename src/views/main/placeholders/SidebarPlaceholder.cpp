/*
 * Lists the manager's libraries and passes clicks and menu choices to the callbacks in its
 * arguments. A click does not mark the library as selected by itself: the callback is told, and
 * when the manager signals a new selection or a changed set of libraries, reload builds the rows
 * afresh from the manager's state.
 */
#include "views/main/placeholders/SidebarPlaceholder.h"

#include "library/manager/LibraryManager.h"
#include "views/icons/SymbolIcons.h"

#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

SidebarPlaceholder::SidebarPlaceholder(SidebarArguments arguments, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("sidebar"));
    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    auto* add = new QToolButton(this);
    add->setText(QStringLiteral("Add"));
    add->setIcon(SymbolIcons::icon(QStringLiteral("plus")));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(add);
    menu->addAction(QStringLiteral("Add Sample Library..."), this, [this] { arguments_.onAddMasterLibrary(); });
    menu->addAction(QStringLiteral("Add Collection..."), this, [this] { arguments_.onAddLibrary(); });
    menu->addAction(QStringLiteral("New Collection..."), this, [this] { arguments_.onNewLibrary(); });
    add->setMenu(menu);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(list_, 1);
    layout->addWidget(add, 0, Qt::AlignLeft);

    // Listens for clicks, not for changes of the current row, so the setCurrentItem in reload does
    // not choose a library.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QList<SampleLibraryPtr>& libraries = arguments_.libraryManager->libraries();
        const int row = list_->row(item);
        // Rows stand in the order of the manager's libraries, so the row is the index; the check
        // covers a list that no longer matches.
        if (row >= 0 && row < libraries.size())
            arguments_.onFolderSelect(libraries[row], nullptr);
    });
    LibraryManager* manager = arguments_.libraryManager;
    connect(manager, &LibraryManager::librariesChanged, this, &SidebarPlaceholder::reload);
    connect(manager, &LibraryManager::selectedLibraryChanged, this, &SidebarPlaceholder::reload);
    reload();
}

void SidebarPlaceholder::reload()
{
    list_->clear();
    const SampleLibraryPtr& selected = arguments_.libraryManager->selectedLibrary();
    for (const SampleLibraryPtr& library : arguments_.libraryManager->libraries()) {
        const QString icon = library->isMasterLibrary() ? QStringLiteral("folder.fill")
                                                        : library->collectionType().iconName();
        // Giving the list as parent both appends the item and makes the list its owner, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(SymbolIcons::icon(icon), library->name(), list_);
        // Matched by id; with no library selected, no row is made current here.
        if (selected && selected->id() == library->id())
            list_->setCurrentItem(item);
    }
}
