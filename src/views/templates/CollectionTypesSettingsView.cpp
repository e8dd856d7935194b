/*
 * Shows the built-in modules as fixed tiles and the custom templates as cards, and opens a sheet
 * to add or edit a template. The store holds the templates: the view hands it additions, updates
 * and deletions, and its customPresetsChanged signal makes the view build all cards anew. The
 * selected id and the open sheet have to outlast such a rebuild, so the view keeps them itself.
 * Two guarded pointers, one for each kind of sheet, let a single sheet be open at a time.
 */
#include "views/templates/CollectionTypesSettingsView.h"

#include "model/rules/BuiltInModule.h"
#include "model/rules/CollectionRules.h"
#include "model/templates/PresetManager.h"
#include "views/common/icons/IconView.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"
#include "views/common/widgets/ElidedLabel.h"
#include "views/common/widgets/SettingsPage.h"
#include "views/common/widgets/SettingsSectionHeader.h"
#include "views/templates/AdaptiveGrid.h"
#include "views/templates/CustomPresetCard.h"
#include "views/templates/PresetEditorSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A built-in module: its icon, name and maker, on a rounded tile that ignores the pointer.
class ModuleTile : public QWidget {
public:
    ModuleTile(BuiltInModule module, QWidget* parent = nullptr) : QWidget(parent)
    {
        const CollectionSpec& spec = module.spec();
        setObjectName(module.rawValue());
        setMinimumWidth(0);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        auto* icon = new IconView(spec.iconName(), this);
        icon->setColor(colorFromName(spec.colorName()));
        icon->setFixedSize(24, 24);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new ElidedLabel(spec.displayName(), this);
        name->setObjectName(QStringLiteral("name"));
        QFont font = name->font();
        font.setWeight(QFont::Medium);
        name->setFont(font);
        texts->addWidget(name);
        ElidedLabel* maker = SettingsStyle::elidedCaption(spec.manufacturer(), this);
        maker->setObjectName(QStringLiteral("manufacturer"));
        texts->addWidget(maker);
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The corners outside the rounded shape are left unpainted, so the page shows through
        // them. The colour is read at each paint and follows a palette change.
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, palette().color(QPalette::Base));
    }
};

QWidget* emptyStateView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(8);
    auto* icon = new IconView(QStringLiteral("square.dashed"), box);
    icon->setColor(tertiaryColor());
    icon->setFixedSize(32, 32);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("No custom templates"), box);
    SettingsStyle::setTextColor(title, secondaryColor());
    column->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* hint = SettingsStyle::caption(QStringLiteral("Click \"New Template\" to create one"), box);
    SettingsStyle::setTextColor(hint, tertiaryColor());
    // Across the whole width, centred within it: a wrapped label given only its own preferred
    // width by the layout loses its last line.
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    return box;
}

// The sheet goes at once; its deletion follows from the event loop. done() rather than close():
// closing a dialog asks it to reject, which is what led here.
void closeSheet(QPointer<PresetEditorSheet>& sheet)
{
    // The pointer is cleared before done(), so code that runs during the closing already finds no
    // sheet open. With no sheet this does nothing.
    if (PresetEditorSheet* open = sheet.data()) {
        sheet.clear();
        open->done(QDialog::Rejected);
    }
}

} // namespace

CollectionTypesSettingsView::CollectionTypesSettingsView() : CollectionTypesSettingsView(PresetManager::shared()) {}

// The store is held by reference and must outlive the view.
CollectionTypesSettingsView::CollectionTypesSettingsView(PresetManager& store, QWidget* parent)
    : QWidget(parent), store_(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(this);
    outer->addWidget(page);

    QVBoxLayout* builtIn = page->addSection(QStringLiteral("Built-in Modules"), QStringLiteral("cpu"));
    builtIn->addWidget(SettingsStyle::caption(
        QStringLiteral("These modules are included with Cratewright and cannot be modified.")));
    moduleGrid_ = new AdaptiveGrid(180, 12);
    QList<QWidget*> tiles;
    for (const BuiltInModule module : BuiltInModule::allCases()) {
        if (module.value() != BuiltInModule::generic)
            tiles.append(new ModuleTile(module));
    }
    // The tiles are made without a parent and handed to the grid here, once; the built-in modules
    // are not rebuilt later.
    moduleGrid_->setItems(tiles);
    builtIn->addWidget(moduleGrid_);

    auto* headerRow = new QWidget;
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(new SettingsSectionHeader(QStringLiteral("Custom Templates"),
                                                      QStringLiteral("square.grid.2x2")));
    headerLayout->addStretch(1);
    auto* newButton = new QPushButton(SymbolIcons::icon(QStringLiteral("plus")), QStringLiteral("New Template"));
    newButton->setObjectName(QStringLiteral("newTemplate"));
    connect(newButton, &QPushButton::clicked, this, &CollectionTypesSettingsView::showNewPresetSheet);
    headerLayout->addWidget(newButton);
    QVBoxLayout* custom = page->addSection(headerRow);
    custom->addWidget(SettingsStyle::caption(QStringLiteral(
        "Create custom templates for hardware samplers not included in the built-in list.")));
    cardGrid_ = new AdaptiveGrid(200, 12);
    custom->addWidget(cardGrid_);
    emptyState_ = emptyStateView();
    custom->addWidget(emptyState_);

    connect(&store_, &PresetManager::customPresetsChanged, this, &CollectionTypesSettingsView::rebuildCards);
    // The first fill is made by hand, as the signal reports only later changes.
    rebuildCards();
}

PresetEditorSheet* CollectionTypesSettingsView::openSheet() const
{
    // At most one of the two is set, because both functions that open a sheet return early while
    // either is. The pointers turn null when their sheet is deleted, so the result is null when
    // none is open.
    return newSheet_ ? newSheet_.data() : editSheet_.data();
}

std::optional<CustomPreset> CollectionTypesSettingsView::presetToEdit() const
{
    if (!editSheet_)
        return std::nullopt;
    return editSheet_->preset();
}

QList<QWidget*> CollectionTypesSettingsView::moduleTiles() const { return moduleGrid_->items(); }

QList<CustomPresetCard*> CollectionTypesSettingsView::cards() const
{
    QList<CustomPresetCard*> out;
    // The cast is unchecked. It holds because rebuildCards() alone fills this grid, with nothing
    // but CustomPresetCard objects.
    for (QWidget* item : cardGrid_->items())
        out.append(static_cast<CustomPresetCard*>(item));
    return out;
}

// isHidden() gives what setVisible() last asked for; isVisible() would also be false whenever the
// page itself is not on screen.
bool CollectionTypesSettingsView::showsEmptyState() const { return !emptyState_->isHidden(); }

// Collected when a sheet opens, so later changes to the store do not reach that sheet. For an edit
// the set also holds the edited template's own id.
QSet<QString> CollectionTypesSettingsView::takenIds() const
{
    QSet<QString> ids;
    for (const CustomPreset& preset : store_.customPresets())
        ids.insert(preset.id);
    return ids;
}

void CollectionTypesSettingsView::rebuildCards()
{
    QList<QWidget*> cards;
    for (const CustomPreset& preset : store_.customPresets()) {
        // The callbacks capture copies, since the loop's reference does not last until a card is
        // used. An edit therefore starts from the template as it was at this rebuild.
        const QString id = preset.id;
        cards.append(new CustomPresetCard(
            preset, selectedPresetId_ == id, [this, id] { select(id); },
            [this, preset] { editPreset(preset); }, [this, id] { deletePreset(id); }));
    }
    // The old cards are deleted later, from the event loop, so a rebuild set off by a card's own
    // delete callback does not destroy that card while its code is running.
    cardGrid_->setItems(cards);
    cardGrid_->setVisible(!cards.isEmpty());
    emptyState_->setVisible(cards.isEmpty());
}

void CollectionTypesSettingsView::select(const std::optional<QString>& id)
{
    selectedPresetId_ = id;
    // The cards are updated in place, without a rebuild. With no id every card loses its
    // highlight; an id that has no card yet highlights none, but is kept for the next rebuild.
    for (CustomPresetCard* card : cards())
        card->setSelected(id && card->preset().id == *id);
}

void CollectionTypesSettingsView::showNewPresetSheet()
{
    // A request made while either sheet is open is dropped, so its pointer is not overwritten.
    if (openSheet())
        return;
    auto* sheet = new PresetEditorSheet(
        std::nullopt, takenIds(),
        [this](const CustomPreset& preset) -> std::optional<QString> {
            // The returned text tells the sheet why the store refused the template, and the sheet
            // stays open; none means that it was stored.
            if (auto error = store_.addPreset(preset))
                return error->description();
            // This comes after the store has accepted the template. If the cards are already
            // rebuilt, the new one is highlighted now; if not, the rebuild reads the stored id.
            select(preset.id);
            // The sheet that called this is still alive when the callback returns to it, as
            // closing only schedules its deletion.
            closeSheet(newSheet_);
            return std::nullopt;
        },
        [this] {
            closeSheet(newSheet_);
        },
        this);
    // done() honours this attribute as close() does, so the sheet needs no delete from here.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    newSheet_ = sheet;
    // open() returns at once, so the callbacks run later and must not refer to locals; they
    // capture only the view, which is the sheet's parent and so outlives it.
    sheet->open();
}

void CollectionTypesSettingsView::editPreset(const CustomPreset& preset)
{
    if (openSheet())
        return;
    auto* sheet = new PresetEditorSheet(
        preset, takenIds(),
        [this](const CustomPreset& edited) -> std::optional<QString> {
            if (auto error = store_.updatePreset(edited))
                return error->description();
            // The selection is left as it was, unlike after adding a template.
            closeSheet(editSheet_);
            return std::nullopt;
        },
        [this] {
            closeSheet(editSheet_);
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    editSheet_ = sheet;
    sheet->open();
}

void CollectionTypesSettingsView::deletePreset(const QString& id)
{
    // A failed deletion is not reported; the card stays, no longer highlighted.
    (void)store_.deletePreset(id);
    // Deleting "b" while "a" is selected keeps the highlight on "a". With nothing selected the
    // comparison is false and nothing changes.
    if (selectedPresetId_ == id)
        select(std::nullopt);
}
