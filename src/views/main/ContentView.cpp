/*
 * Lays out the main window and turns the model's state into what is on screen. The selected
 * library and the inspector flag decide which columns are seen. Each sheet has a flag in the
 * model: raising it builds and opens a dialog through one shared routine, and a dialog that closes
 * by itself lowers the flag in return. The model is made before the widgets and must outlive them,
 * as their callbacks reach into it.
 */
#include "views/main/ContentView.h"

#include "library/manager/LibraryManager.h"
#include "views/browser/SampleBrowserView.h"
#include "views/inspector/InspectorView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentViewState.h"
#include "views/main/EmptyStateView.h"
#include "views/main/SpaceKeyFilter.h"
#include "views/main/sidebar/LibrarySidebar.h"
#include "views/main/state/ScreenArguments.h"
#include "views/sheets/CopyToLibrarySheet.h"
#include "views/sheets/ExportSheet.h"
#include "views/sheets/NewLibrarySheet.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

PresentedBinding presented(const Binding<bool>& isPresented)
{
    // The binding is copied into the returned function, since the arguments it comes from are a
    // local of the code that builds the sheet and are gone once the sheet is open.
    return [isPresented](bool value) { isPresented.set(value); };
}

} // namespace

ContentView::ContentView(LibraryManager& libraryManager, AudioOutputFactory outputFactory, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<ContentViewState>(libraryManager, std::move(outputFactory)))
{
    setObjectName(QStringLiteral("contentView"));
    model_->libraryRequests().setFolderChooser(systemFolderChooser(this));

    toolbar_ = new ContentToolbar(*model_, this);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("contentSplitter"));
    splitter_->setChildrenCollapsible(false);

    sidebar_ = new LibrarySidebar(ScreenArguments(*model_).sidebar(), splitter_);
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    sidebar_->setMaximumWidth(sidebarMaximumWidth);

    detail_ = new QStackedWidget(splitter_);
    detail_->setMinimumWidth(browserMinimumWidth);
    browser_ = new SampleBrowserView(ScreenArguments(*model_).browser(), detail_);
    // The lambdas below capture this plain pointer. It stays good because the destructor deletes
    // the child widgets before the model goes.
    ContentViewState* model = model_.get();
    emptyState_ = new EmptyStateView([model] { model->libraryRequests().showAddCollectionPanel(); }, detail_);
    detail_->addWidget(browser_);
    detail_->addWidget(emptyState_);

    inspector_ = new InspectorView(ScreenArguments(*model_).inspector(), nullptr, splitter_);
    inspector_->setMinimumWidth(inspectorMinimumWidth);
    inspector_->setMaximumWidth(inspectorMaximumWidth);

    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    splitter_->addWidget(inspector_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    // These are wishes that the splitter fits to its real width and to the limits set above. After
    // that, the stretch factors give extra width to the middle column.
    splitter_->setSizes({sidebarIdealWidth, 1000, inspectorIdealWidth});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(splitter_, 1);

    new SpaceKeyFilter(this, [model] {
        return model->spaceKeyPlayback().handleSpaceKey() == SpaceKeyPlayback::KeyPress::handled;
    });

    // Both signals lead to one method that works out the columns from the current state, so it
    // does not matter which of the two changes first.
    connect(&libraryManager, &LibraryManager::selectedLibraryChanged, this, &ContentView::followSelectedLibrary);
    connect(model, &ContentViewState::showingInspectorChanged, this, &ContentView::followSelectedLibrary);
    followSelectedLibrary();

    SheetPresentation* sheets = &model->sheets();
    // The builder below may capture by reference because presentSheet calls it before returning.
    // The last function captures by value, as the dialog's finished connection keeps a copy for
    // later.
    connect(sheets, &SheetPresentation::showingExportSheetChanged, this, [this, model, sheets] {
        presentSheet(exportSheet_, sheets->showingExportSheet(),
                     [&] {
                         ExportSheetArguments a = ScreenArguments(*model).exportSheet();
                         return new ExportSheet(a.samples, a.library, a.collectionType, *a.exportManager,
                                                presented(a.isPresented), this, sheetDialogs_);
                     },
                     [sheets] { sheets->setShowingExportSheet(false); });
    });
    connect(sheets, &SheetPresentation::showingNewLibrarySheetChanged, this, [this, model, sheets] {
        presentSheet(newLibrarySheet_, sheets->showingNewLibrarySheet(),
                     [&] {
                         NewLibrarySheetArguments a = ScreenArguments(*model).newLibrarySheet();
                         return new NewLibrarySheet(*a.libraryManager, presented(a.isPresented), this, sheetDialogs_);
                     },
                     [sheets] { sheets->setShowingNewLibrarySheet(false); });
    });
    connect(sheets, &SheetPresentation::showingCopyToLibrarySheetChanged, this, [this, model, sheets] {
        presentSheet(copyToLibrarySheet_, sheets->showingCopyToLibrarySheet(),
                     [&] {
                         CopyToLibrarySheetArguments a = ScreenArguments(*model).copyToLibrarySheet();
                         return new CopyToLibrarySheet(a.samples, *a.libraryManager, presented(a.isPresented),
                                                       a.preselectedLibrary, a.preselectedFolderURL, this, sheetDialogs_);
                     },
                     [sheets] { sheets->setShowingCopyToLibrarySheet(false); });
    });
}

// Left to Qt, the children would be deleted in QWidget's destructor, which runs after the members
// of this class, the model among them, are already destroyed.
ContentView::~ContentView()
{
    // The columns and sheets hold bindings into the model: they go first.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
}

int ContentView::leastWidth() const
{
    // Three columns have two handles between them: 200 + 440 + 200 gives 840, plus twice the
    // handle width.
    return sidebarMinimumWidth + browserMinimumWidth + inspectorMinimumWidth + 2 * splitter_->handleWidth();
}

void ContentView::followSelectedLibrary()
{
    const bool hasLibrary = model_->libraryManager().selectedLibrary() != nullptr;
    detail_->setCurrentWidget(hasLibrary ? browser_ : emptyState_);
    // The flag itself is left alone while no library is selected, so an inspector that was open
    // comes back with the next library.
    inspector_->setVisible(hasLibrary && model_->showingInspector());
}

void ContentView::presentSheet(QPointer<QDialog>& sheet, bool presented, const std::function<QDialog*()>& make,
                               const std::function<void()>& dismissed)
{
    if (!presented) {
        if (QDialog* open = sheet.data()) {
            // Emptied before closing: close emits finished, whose handler lowers the flag, and a
            // nested call of this method then finds no sheet to close a second time.
            sheet.clear();
            open->close();
        }
        return;
    }
    // A sheet that is already open stays as it is, so a repeated request builds no second dialog.
    if (sheet)
        return;
    QDialog* dialog = make();
    dialog->addActions(sheetActions_);
    // Once the closed dialog is deleted, the QPointer turns null by itself and the next request
    // can build a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    sheet = dialog;
    // Closed by its own buttons, Escape or the window system: the flag follows, and the keys go
    // back to this window's widget that had them (left to the window system, they went now and
    // then to no window at all).
    connect(dialog, &QDialog::finished, this, [this, dismissed] {
        dismissed();
        if (window()->isVisible())
            window()->activateWindow();
    });
    // Unlike exec, open returns at once, so the end of the sheet is heard only through the
    // finished signal.
    dialog->open();
}

SheetDialog* ContentView::busySheet() const
{
    // A closed sheet gives a null pointer, which the cast passes on and the test skips. The new
    // library sheet is not asked, so it never counts as busy here.
    for (const QPointer<QDialog>& sheet : {exportSheet_, copyToLibrarySheet_}) {
        auto* working = qobject_cast<SheetDialog*>(sheet.data());
        if (working && working->runningWork())
            return working;
    }
    return nullptr;
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Minimising and restoring the window are spontaneous events and do not count as the content
    // going or coming; the same test guards the hide below.
    if (!event->spontaneous())
        model_->contentAppeared();
}

void ContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        model_->contentDisappeared();
}
