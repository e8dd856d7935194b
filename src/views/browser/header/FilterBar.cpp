/*
 * Shows the browser's filter state as a row of controls and hands the user's choices back to the
 * model. Control runs in a circle: a click or an edit goes to the model, and the model's
 * filterBarChanged signal brings follow(), which rewrites the controls and lays them out again.
 * Positions come from arrange() instead of a QLayout, and the size hints rest on the same sums, so
 * the parent can give the bar a height that fits its rows. Menu items are created by the fill
 * functions at each opening and act on the model directly.
 */
#include "views/browser/header/FilterBar.h"

#include "views/browser/BrowserStyle.h"
#include "views/browser/SampleBrowserState.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace {

// The search field's rounded box on the text background.
class SearchBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // The half-pixel inset keeps the whole 1-pixel outline inside the widget: a box 100 wide
        // runs from 0.5 to 99.5, so its left stroke covers 0 to 1. On the bare rectangle half the
        // stroke would be clipped.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(box, palette().color(QPalette::Base));
        painter.setPen(QPen(BrowserStyle::withAlpha(palette().color(QPalette::WindowText), 0.2), 1));
        painter.drawPath(box);
    }
};

// An unchecked item gets a null icon. The actions aren't made checkable, so a click can't flip a
// mark by itself; the next opening draws it from the model.
QIcon checkIcon(bool checked)
{
    return checked ? SymbolIcons::icon(QStringLiteral("checkmark")) : QIcon();
}

// The count sits in the menu's right column, where shortcuts go.
QString withCount(const FilterChips::MenuItem& item)
{
    // A count of "3" on "Pad" gives "Pad", a tab and "3"; without a count no tab is added.
    return item.count ? item.title + u'\t' + *item.count : item.title;
}

// The menu is a child of the button because setMenu() takes no ownership. The lambda keeps its own
// copy of `fill`, as the caller's function object is a temporary.
void attachMenu(QToolButton* button, const std::function<void(QMenu*)>& fill)
{
    auto* menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill] {
        // clear() deletes the actions this menu owns, and their connections go with them. Without
        // it each opening would append another set of items.
        menu->clear();
        fill(menu);
    });
    button->setMenu(menu);
}

} // namespace

FilterBar::FilterBar(SampleBrowserState& browser, QWidget* parent) : QWidget(parent), browser_(browser)
{
    setObjectName(QStringLiteral("filterBar"));
    const QColor secondary = secondaryColor();

    searchBox_ = new SearchBox(this);
    auto* searchLine = new QHBoxLayout(searchBox_);
    searchLine->setContentsMargins(7, 3, 7, 3);
    searchLine->setSpacing(4);
    auto* magnifier = new QLabel(searchBox_);
    magnifier->setPixmap(SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), QSize(12, 12), secondary,
                                             devicePixelRatioF()));
    search_ = new QLineEdit(searchBox_);
    search_->setObjectName(QStringLiteral("searchField"));
    // The surrounding box paints background and outline, so the field gives up its frame, its
    // macOS focus ring and, through a transparent Base colour, its own fill.
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clearBackground = search_->palette();
    clearBackground.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(clearBackground);
    searchClear_ = new QToolButton(searchBox_);
    searchClear_->setObjectName(QStringLiteral("searchClear"));
    searchClear_->setAutoRaise(true);
    // A button that takes no focus leaves the keyboard in the search field, so typing can go on
    // after a click.
    searchClear_->setFocusPolicy(Qt::NoFocus);
    searchClear_->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), secondary));
    searchClear_->setIconSize(QSize(12, 12));
    searchLine->addWidget(magnifier);
    searchLine->addWidget(search_, 1);
    searchLine->addWidget(searchClear_);

    status_ = new FilterChipButton(QStringLiteral("statusChip"), this);
    tags_ = new FilterChipButton(QStringLiteral("tagsChip"), this);
    rating_ = new FilterChipButton(QStringLiteral("ratingChip"), this);
    pitch_ = new FilterChipButton(QStringLiteral("pitchChip"), this);
    attachMenu(status_, [this](QMenu* menu) { fillStatusMenu(menu); });
    attachMenu(tags_, [this](QMenu* menu) { fillTagsMenu(menu); });
    attachMenu(rating_, [this](QMenu* menu) { fillRatingMenu(menu); });
    attachMenu(pitch_, [this](QMenu* menu) { fillPitchMenu(menu); });

    hideFolders_ = new QToolButton(this);
    hideFolders_->setObjectName(QStringLiteral("hideFoldersToggle"));
    hideFolders_->setAutoRaise(true);
    hideFolders_->setFocusPolicy(Qt::NoFocus);
    hideFolders_->setIconSize(QSize(16, 16));

    clear_ = new QToolButton(this);
    clear_->setObjectName(QStringLiteral("clearFilters"));
    clear_->setAutoRaise(true);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setText(QStringLiteral("Clear"));
    clear_->setFont(BrowserStyle::captionFont(font()));
    QPalette secondaryText = clear_->palette();
    secondaryText.setColor(QPalette::ButtonText, secondary);
    clear_->setPalette(secondaryText);

    select_ = new QToolButton(this);
    select_->setObjectName(QStringLiteral("selectMenu"));
    select_->setText(QStringLiteral("Select"));
    select_->setIcon(SymbolIcons::icon(QStringLiteral("checkmark.circle")));
    select_->setIconSize(QSize(14, 14));
    select_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A plain QToolButton opens its menu only after a long press; FilterChipButton sets this same
    // mode for the chips.
    select_->setPopupMode(QToolButton::InstantPopup);
    select_->setAutoRaise(true);
    select_->setFocusPolicy(Qt::NoFocus);
    attachMenu(select_, [this](QMenu* menu) { fillSelectMenu(menu); });

    // textEdited comes from the user's edits and not from setText(), so follow() can rewrite the
    // field without sending the text back to the model.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        browser_.arguments().searchText.set(text);
    });
    connect(searchClear_, &QToolButton::clicked, this, [this] { browser_.arguments().searchText.set(QString()); });
    // The new value is worked out from the model at the moment of the click, as the button itself
    // isn't checkable and holds no state.
    connect(hideFolders_, &QToolButton::clicked, this,
            [this] { browser_.filter().setHideFolders(!browser_.filter().hideFolders()); });
    connect(clear_, &QToolButton::clicked, &browser_.filter(), &BrowserFilter::clearAllFilters);
    connect(&browser_, &SampleBrowserState::filterBarChanged, this, &FilterBar::follow);
    // The control pointers have no default value, so this call must stay after the last control is
    // created. It gives the bar its first content without waiting for a signal.
    follow();
}

void FilterBar::follow()
{
    const QString text = browser_.arguments().searchText.value();
    // setText() moves the cursor to the end and drops the undo history. While the user types, the
    // model already holds the same text, and this check keeps the cursor in place.
    if (search_->text() != text)
        search_->setText(text);
    searchClear_->setVisible(!text.isEmpty());
    const auto show = [](FilterChipButton* button, const FilterChips::Chip& chip) {
        button->setChip(chip.icon, chip.title, chip.count, chip.active);
    };
    show(status_, browser_.chips().statusChip());
    show(tags_, browser_.chips().tagsChip());
    show(rating_, browser_.chips().ratingChip());
    show(pitch_, browser_.chips().pitchChip());

    const bool hidden = browser_.filter().hideFolders();
    // Visibility has to be settled before arrange() runs below, since hidden controls are left out
    // of its sums.
    hideFolders_->setVisible(browser_.filter().showsHideFoldersToggle());
    hideFolders_->setIcon(hidden ? SymbolIcons::icon(QStringLiteral("folder.badge.minus"), secondaryColor())
                                 : SymbolIcons::icon(QStringLiteral("folder"), BrowserStyle::accent()));
    hideFolders_->setToolTip(hidden ? QStringLiteral("Show folders") : QStringLiteral("Hide folders"));
    clear_->setVisible(browser_.filter().showsClearButton());
    // Chips change their width with their titles, and controls come and go.
    updateGeometry();
    // updateGeometry() only asks the parent layout to look again. If the bar keeps its size no
    // resizeEvent() follows, so the controls are placed here as well.
    arrange(width(), true);
}

// One set of sums serves measuring and placing, so the height answered for a width matches the
// rows laid out at it. With `place` the returned 0 carries no meaning.
int FilterBar::arrange(int width, bool place) const
{
    QList<QWidget*> menus{status_, tags_, rating_, pitch_};
    // isHidden() tells whether the control itself was hidden. isVisible() would also be false
    // while the bar's window isn't shown yet, and the control would be missing from the first
    // layout.
    if (!hideFolders_->isHidden())
        menus << hideFolders_;
    QList<QWidget*> trailing;
    if (!clear_->isHidden())
        trailing << clear_;
    trailing << select_;
    // Every widget adds its width and a gap, then the last gap is taken off: 60 and 50 give 68 +
    // 58 - 8 = 118. An empty list would give -8; the four chips and the Select button rule that
    // out.
    const auto span = [](const QList<QWidget*>& widgets) {
        int total = 0;
        for (const QWidget* widget : widgets)
            total += widget->sizeHint().width() + spacing;
        return total - spacing;
    };
    int rowHeight = searchBox_->sizeHint().height();
    for (const QWidget* widget : menus + trailing)
        rowHeight = std::max(rowHeight, widget->sizeHint().height());
    const int menusWidth = span(menus);
    const int trailingWidth = span(trailing);
    // The two extra gaps lie on either side of the menus. With menus of 300 and trailing controls
    // of 80, fixed is 24 + 300 + 80 + 16 = 420, and one row needs 540.
    const int fixed = 2 * marginX + menusWidth + trailingWidth + 2 * spacing;
    const bool oneRow = width >= fixed + searchMinimumWidth;
    // A row height of 24 gives 36 for one row and 66 for two.
    if (!place)
        return 2 * marginY + rowHeight + (oneRow ? 0 : marginY + rowHeight);

    // Centres a control vertically in its row and returns the x where the next one starts.
    const auto put = [&](QWidget* widget, int x, int top, int w) {
        const int h = std::min(rowHeight, widget->sizeHint().height());
        widget->setGeometry(x, top + (rowHeight - h) / 2, w, h);
        return x + w + spacing;
    };
    const auto putRow = [&](const QList<QWidget*>& widgets, int x, int top) {
        for (QWidget* widget : widgets)
            x = put(widget, x, top, widget->sizeHint().width());
    };
    const int top = marginY;
    // Too narrow for one row: the search field keeps the first with Clear and Select, the menus
    // go to a second, rather than lying over the field.
    const int menusTop = oneRow ? top : top + rowHeight + marginY;
    // With fixed at 420, a width of 560 leaves the field 140, while 700 leaves 280, cut to 180;
    // the spare 100 becomes a gap before the trailing controls, which are placed from the right
    // edge. The lower bound of 0 guards against a negative width in a bar squeezed below its
    // minimum.
    const int searchRoom = oneRow ? width - fixed : width - 2 * marginX - trailingWidth - spacing;
    const int x = put(searchBox_, marginX, top, std::clamp(searchRoom, 0, searchMaximumWidth));
    putRow(menus, oneRow ? x : marginX, menusTop);
    putRow(trailing, width - marginX - trailingWidth, top);
    return 0;
}

// The preferred width is exactly the threshold at which arrange() chooses one row.
QSize FilterBar::sizeHint() const
{
    const int width = arrangedWidth(true);
    return {width, heightForWidth(width)};
}

// This width is below the one-row threshold, so the height that goes with it is that of two rows.
QSize FilterBar::minimumSizeHint() const
{
    const int width = arrangedWidth(false);
    return {width, heightForWidth(width)};
}

int FilterBar::heightForWidth(int width) const
{
    return arrange(width, false);
}

void FilterBar::resizeEvent(QResizeEvent*)
{
    arrange(width(), true);
}

// Repeats the width sums of arrange(): a control or gap added there has to be added here too, or
// the hints and the row choice drift apart.
int FilterBar::arrangedWidth(bool oneRow) const
{
    // The narrowest width of one row, or of the two rows a narrow bar takes.
    int menus = status_->sizeHint().width() + tags_->sizeHint().width() + rating_->sizeHint().width()
                + pitch_->sizeHint().width() + 3 * spacing;
    if (!hideFolders_->isHidden())
        menus += hideFolders_->sizeHint().width() + spacing;
    int trailing = select_->sizeHint().width();
    if (!clear_->isHidden())
        trailing += clear_->sizeHint().width() + spacing;
    if (oneRow)
        return 2 * marginX + searchMinimumWidth + menus + trailing + 2 * spacing;
    // The rows stand one above the other, so the wider one decides. Menus of 300 and trailing
    // controls of 80 give 24 + max(300, 208) = 324, against 540 for one row.
    return 2 * marginX + std::max(menus, searchMinimumWidth + spacing + trailing);
}

void FilterBar::fillStatusMenu(QMenu* menu)
{
    for (const FilterStatus status : allFilterStatuses()) {
        QAction* action = menu->addAction(checkIcon(status == browser_.filter().filterStatus()), toString(status));
        // A choice sets the status and doesn't toggle it, so picking the marked item asks for the
        // same status again.
        connect(action, &QAction::triggered, &browser_, [this, status] { browser_.filter().setFilterStatus(status); });
    }
}

void FilterBar::fillTagsMenu(QMenu* menu)
{
    const QList<FilterChips::MenuItem> items = browser_.chips().tagMenuItems();
    // With no tags, one disabled line stands in for the whole menu, Clear Tags included.
    if (items.isEmpty()) {
        menu->addAction(QStringLiteral("No tags available"))->setEnabled(false);
        return;
    }
    QAction* clear = menu->addAction(QStringLiteral("Clear Tags"));
    clear->setEnabled(!browser_.arguments().sampleFilters.value().selectedTags.isEmpty());
    connect(clear, &QAction::triggered, &browser_, [this] { browser_.chips().clearTags(); });
    menu->addSeparator();
    for (const FilterChips::MenuItem& item : items) {
        QAction* action = menu->addAction(checkIcon(item.checked), withCount(item));
        // The title is copied because `item` refers into a local list that is gone by the time the
        // action fires.
        const QString tag = item.title;
        connect(action, &QAction::triggered, &browser_, [this, tag] { browser_.chips().toggleTag(tag); });
    }
}

void FilterBar::fillRatingMenu(QMenu* menu)
{
    QAction* clear = menu->addAction(QStringLiteral("Clear Ratings"));
    clear->setEnabled(!browser_.arguments().sampleFilters.value().selectedRatings.isEmpty());
    connect(clear, &QAction::triggered, &browser_, [this] { browser_.chips().clearRatings(); });
    menu->addSeparator();
    // The two lists are read side by side: entry i of both must describe the same rating, and
    // `ratings` must be at least as long as `items`, whose size bounds the loop.
    const QList<qint64> ratings = browser_.chips().ratingMenuValues();
    const QList<FilterChips::MenuItem> items = browser_.chips().ratingMenuItems();
    for (int i = 0; i < items.size(); ++i) {
        QAction* action = menu->addAction(checkIcon(items[i].checked), withCount(items[i]));
        const qint64 rating = ratings[i];
        connect(action, &QAction::triggered, &browser_, [this, rating] { browser_.chips().toggleRating(rating); });
    }
}

void FilterBar::fillPitchMenu(QMenu* menu)
{
    QAction* clear = menu->addAction(QStringLiteral("Clear Pitches"));
    clear->setEnabled(!browser_.arguments().sampleFilters.value().selectedPitches.isEmpty());
    connect(clear, &QAction::triggered, &browser_, [this] { browser_.chips().clearPitches(); });
    menu->addSeparator();
    for (const FilterChips::MenuItem& item : browser_.chips().pitchMenuItems()) {
        QAction* action = menu->addAction(checkIcon(item.checked), withCount(item));
        // The title doubles as the key for togglePitch(), whereas a rating needs its separate
        // number.
        const QString pitch = item.title;
        connect(action, &QAction::triggered, &browser_, [this, pitch] { browser_.chips().togglePitch(pitch); });
    }
}

// These items show no state and go straight to the filter's own methods.
void FilterBar::fillSelectMenu(QMenu* menu)
{
    connect(menu->addAction(QStringLiteral("Select All")), &QAction::triggered, &browser_.filter(),
            &BrowserFilter::selectAll);
    connect(menu->addAction(QStringLiteral("Select Valid")), &QAction::triggered, &browser_.filter(),
            &BrowserFilter::selectValid);
    connect(menu->addAction(QStringLiteral("Select Convertible")), &QAction::triggered, &browser_.filter(),
            &BrowserFilter::selectConvertible);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Select None")), &QAction::triggered, &browser_.filter(),
            &BrowserFilter::selectNone);
}
