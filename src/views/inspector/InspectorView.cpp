/*
 * Shows the inspector that fits the window's selection in a scrolling column. Changes of the
 * selection and of the library both lead to follow(), which hands a new sample to the sample
 * inspector already there, leaves the column alone, or builds another inspector. present() is the
 * one place that swaps the widget shown, so current_ and emptyState_ change together there. shown_
 * and shownLibrary_ record what the column was last asked to show, and follow() compares against
 * them.
 */
#include "views/inspector/InspectorView.h"

#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/InspectorSection.h"
#include "views/inspector/library/FolderInspector.h"
#include "views/inspector/library/LibraryInspector.h"
#include "views/inspector/sample/MultipleSamplesInspector.h"
#include "views/inspector/sample/SampleInspector.h"

#include <QLabel>
#include <QVBoxLayout>

InspectorView::InspectorView(InspectorArguments arguments, MetadataStore* store, QWidget* parent)
    : QScrollArea(parent), arguments_(std::move(arguments)), store_(store)
{
    setObjectName(QStringLiteral("inspector"));
    setFrameShape(QFrame::NoFrame);
    // The content takes the width of the column, and with no horizontal scroll bar anything wider
    // would be cut off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumWidth(minimumColumnWidth);
    setMaximumWidth(maximumColumnWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("inspectorContent"));
    stack_ = makeStack(content, 16);
    stack_->setContentsMargins(padding, padding, padding, padding);
    // Stays last in the stack and takes the spare height, so a short inspector sits at the top;
    // present() inserts above it.
    stack_->addStretch(1);
    setWidget(content);

    // The parameter has been moved from by now, so only the member may be used here.
    arguments_.selection.onChange(this, [this] { follow(); });
    arguments_.library.onChange(this, [this] { follow(); });
    follow();
}

QSize InspectorView::sizeHint() const { return {idealColumnWidth, QScrollArea::sizeHint().height()}; }

// Gives null when another kind of inspector is shown, and also when there is none.
LibraryInspector* InspectorView::libraryInspector() const { return qobject_cast<LibraryInspector*>(current_); }
FolderInspector* InspectorView::folderInspector() const { return qobject_cast<FolderInspector*>(current_); }
SampleInspector* InspectorView::sampleInspector() const { return qobject_cast<SampleInspector*>(current_); }
MultipleSamplesInspector* InspectorView::multipleSamplesInspector() const
{
    return qobject_cast<MultipleSamplesInspector*>(current_);
}

void InspectorView::follow()
{
    const InspectorSelection selection = arguments_.selection.value();
    const SampleLibraryPtr library = arguments_.library.value();
    using Kind = InspectorSelection::Kind;

    // One sample after another: the same inspector follows, keeping its tab.
    if (selection.kind == Kind::sample && sampleInspector()) {
        // Done before the comparison below, so a change of library alone also reaches the sample
        // inspector.
        sampleInspector()->setSample(selection.sample, library);
        shown_ = selection;
        shownLibrary_ = library;
        return;
    }
    // Anything else is built anew only for another selection (or, for a folder, another
    // library), so that a redraw keeps what the user is typing.
    const bool sameLibrary = selection.kind != Kind::folder || library == shownLibrary_;
    // Without an inspector the same selection is still built: after a passing selection has
    // emptied the column, current_ is null while shown_ already matches.
    if (current_ && selection == shown_ && sameLibrary)
        return;
    shown_ = selection;
    shownLibrary_ = library;
    // What the window only passes on its way to a sample would be replaced before it is drawn:
    // the inspector shown goes as it would, and the sample's own is built when it comes.
    if (selection.kind != Kind::sample && arguments_.passing.value()) {
        present(nullptr);
        return;
    }
    switch (selection.kind) {
    case Kind::none:
        present(makeEmptyState());
        break;
    case Kind::library:
        present(new LibraryInspector(selection.library));
        break;
    case Kind::folder:
        present(new FolderInspector(selection.folder, library));
        break;
    case Kind::sample: {
        // Stays empty when the window gave no library actions.
        SampleInspectorState::AnalysisRequest analyse;
        if (const std::shared_ptr<LibraryActions> actions = arguments_.libraryActions)
            analyse = [actions](SamplePtr sample, CollectionType type) {
                return actions->analyzeSample(std::move(sample), std::move(type));
            };
        // Reached only when no sample inspector is shown; later samples go through setSample()
        // above.
        present(new SampleInspector(selection.sample, arguments_.makePlayer, arguments_.libraryManager, library,
                                    arguments_.onNavigateToSample, std::move(analyse), store_));
        break;
    }
    case Kind::multipleSamples:
        present(new MultipleSamplesInspector(selection.samples, library, store_));
        break;
    }
}

void InspectorView::present(QWidget* inspector)
{
    if (current_) {
        // Deletion waits for the event loop, since the call may come from a signal of the old
        // inspector itself. Until then it is still in the column, so it is hidden to keep it from
        // showing beside the new one.
        current_->hide();
        current_->deleteLater();
    }
    current_ = inspector;
    // The empty state is known by its object name alone, so the name here and the one in
    // makeEmptyState() must change together.
    emptyState_ = inspector && inspector->objectName() == QLatin1String("noSelection") ? inspector : nullptr;
    if (inspector)
        stack_->insertWidget(0, inspector);
}

QWidget* InspectorView::makeEmptyState()
{
    // Has no parent yet; present() gives it one.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("noSelection"));
    auto* icon = new IconView(QStringLiteral("sidebar.right"), empty);
    icon->setColor(secondaryColor());
    icon->setFixedSize(40, 40);
    auto* title = new QLabel(QStringLiteral("No Selection"), empty);
    title->setObjectName(QStringLiteral("emptyStateTitle"));
    title->setAlignment(Qt::AlignCenter);
    setTextStyle(title, TextStyle::title3, QFont::DemiBold);
    auto* description = new QLabel(QStringLiteral("Select a library, folder, or sample to view details"), empty);
    description->setObjectName(QStringLiteral("emptyStateDescription"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    setTextColor(description, secondaryColor());
    QVBoxLayout* layout = makeStack(empty, 8);
    layout->setContentsMargins(0, 48, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addWidget(description);
    return empty;
}
