/*
 * Builds the window's row of actions once and from then on changes only texts and visibility.
 * Clicks go straight from the actions to the model and its sheet state, with no slot of the
 * toolbar in between. What comes back arrives on two paths: the model's toolbar state, and the
 * selected library with its name, which is followed at its source.
 */
#include "views/main/ContentToolbar.h"

#include "library/manager/LibraryManager.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/main/ContentViewState.h"

#include <QAction>
#include <QLabel>

namespace {

QAction* button(QToolBar* bar, const char* name, const QString& text, const QString& icon, const QString& toolTip)
{
    // The bar becomes the action's parent, so the returned pointer is good for as long as the bar
    // lives.
    QAction* action = bar->addAction(SymbolIcons::icon(icon), text);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(toolTip);
    return action;
}

} // namespace

ContentToolbar::ContentToolbar(ContentViewState& model, QWidget* parent) : QToolBar(parent), model_(model)
{
    setObjectName(QStringLiteral("toolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("columnTitle"));
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    // Scaled from the label's own font, so a 10 point font becomes 11.5 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title_->setFont(titleFont);
    title_->setContentsMargins(8, 0, 8, 0);
    addWidget(title_);
    // The items sit at the trailing end, where a window's primary actions go.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    refresh_ = button(this, "refresh", QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
                      QStringLiteral("Rescan library"));
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("selectionCount"));
    QPalette secondary = countLabel_->palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    countLabel_->setPalette(secondary);
    countLabel_->setContentsMargins(6, 0, 6, 0);
    // A widget in a toolbar is shown and hidden through the action returned here, not through the
    // widget itself, so both pointers are kept: the action for visibility, the label for its text.
    count_ = addWidget(countLabel_);
    copy_ = button(this, "copyToLibrary", QStringLiteral("Copy to Library"), QStringLiteral("doc.on.doc"),
                   QStringLiteral("Copy selected samples to a module library"));
    export_ = button(this, "export", QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"),
                     QStringLiteral("Export selected samples"));
    inspector_ = button(this, "inspectorToggle", QStringLiteral("Inspector"), QStringLiteral("sidebar.right"), QString());

    connect(refresh_, &QAction::triggered, &model_, &ContentViewState::refresh);
    connect(copy_, &QAction::triggered, &model_.sheets(), &SheetPresentation::openCopyToLibrarySheet);
    connect(export_, &QAction::triggered, &model_.sheets(), &SheetPresentation::openExportSheet);
    connect(inspector_, &QAction::triggered, &model_, &ContentViewState::toggleInspector);
    connect(&model_, &ContentViewState::toolbarChanged, this, &ContentToolbar::follow);
    connect(&model_.libraryManager(), &LibraryManager::selectedLibraryChanged, this, &ContentToolbar::followTitle);
    // The signals tell of later changes only, so both halves are filled once by hand.
    follow();
    followTitle();
}

void ContentToolbar::followTitle()
{
    // The old connection goes first. Otherwise a rename of a library that is no longer selected
    // would still run this, and each rename would add one more connection. On the first run there
    // is nothing to cut and the call does nothing.
    disconnect(titleConnection_);
    const SampleLibraryPtr& library = model_.libraryManager().selectedLibrary();
    title_->setText(library ? library->name() : QString());
    if (library)
        titleConnection_ = connect(library.get(), &SampleLibrary::nameChanged, this, &ContentToolbar::followTitle);
}

void ContentToolbar::follow()
{
    const ContentViewState::ToolbarState& state = model_.toolbar();
    setVisible(state.isPresent);
    count_->setVisible(state.selectionText.has_value());
    countLabel_->setText(state.selectionText.value_or(QString()));
    copy_->setVisible(state.showsCopyToLibrary);
    export_->setVisible(state.showsExport);
    inspector_->setToolTip(state.inspectorToolTip);
}
