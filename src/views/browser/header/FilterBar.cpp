#include "views/browser/header/FilterBar.h"

#include "views/browser/BrowserStyle.h"
#include "views/browser/SampleBrowserModel.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/icons/ColorNames.h"
#include "views/icons/SymbolIcons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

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
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(box, palette().color(QPalette::Base));
        painter.setPen(QPen(BrowserStyle::withAlpha(palette().color(QPalette::WindowText), 0.2), 1));
        painter.drawPath(box);
    }
};

QIcon checkIcon(bool checked)
{
    return checked ? SymbolIcons::icon(QStringLiteral("checkmark")) : QIcon();
}

// The count sits in the menu's right column, where shortcuts go.
QString withCount(const SampleBrowserModel::MenuItem& item)
{
    return item.count ? item.title + u'\t' + *item.count : item.title;
}

void attachMenu(QToolButton* button, const std::function<void(QMenu*)>& fill)
{
    auto* menu = new QMenu(button);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill] {
        menu->clear();
        fill(menu);
    });
    button->setMenu(menu);
}

} // namespace

FilterBar::FilterBar(SampleBrowserModel& browser, QWidget* parent) : QWidget(parent), browser_(browser)
{
    setObjectName(QStringLiteral("filterBar"));
    const QColor secondary = secondaryColor();

    searchBox_ = new SearchBox(this);
    searchBox_->setMinimumWidth(120);
    searchBox_->setMaximumWidth(180);
    auto* searchLine = new QHBoxLayout(searchBox_);
    searchLine->setContentsMargins(7, 3, 7, 3);
    searchLine->setSpacing(4);
    auto* magnifier = new QLabel(searchBox_);
    magnifier->setPixmap(SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), QSize(12, 12), secondary,
                                             devicePixelRatioF()));
    search_ = new QLineEdit(searchBox_);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clearBackground = search_->palette();
    clearBackground.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(clearBackground);
    searchClear_ = new QToolButton(searchBox_);
    searchClear_->setObjectName(QStringLiteral("searchClear"));
    searchClear_->setAutoRaise(true);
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
    select_->setPopupMode(QToolButton::InstantPopup);
    select_->setAutoRaise(true);
    select_->setFocusPolicy(Qt::NoFocus);
    attachMenu(select_, [this](QMenu* menu) { fillSelectMenu(menu); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(searchBox_, 1);
    row->addWidget(status_);
    row->addWidget(tags_);
    row->addWidget(rating_);
    row->addWidget(pitch_);
    row->addWidget(hideFolders_);
    row->addStretch(1);
    row->addWidget(clear_);
    row->addWidget(select_);

    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        browser_.arguments().searchText.set(text);
    });
    connect(searchClear_, &QToolButton::clicked, this, [this] { browser_.arguments().searchText.set(QString()); });
    connect(hideFolders_, &QToolButton::clicked, this, [this] { browser_.setHideFolders(!browser_.hideFolders()); });
    connect(clear_, &QToolButton::clicked, &browser_, &SampleBrowserModel::clearAllFilters);
    connect(&browser_, &SampleBrowserModel::filterBarChanged, this, &FilterBar::follow);
    follow();
}

void FilterBar::follow()
{
    const QString text = browser_.arguments().searchText.value();
    if (search_->text() != text)
        search_->setText(text);
    searchClear_->setVisible(!text.isEmpty());
    const auto show = [](FilterChipButton* button, const SampleBrowserModel::Chip& chip) {
        button->setChip(chip.icon, chip.title, chip.count, chip.active);
    };
    show(status_, browser_.statusChip());
    show(tags_, browser_.tagsChip());
    show(rating_, browser_.ratingChip());
    show(pitch_, browser_.pitchChip());

    const bool hidden = browser_.hideFolders();
    hideFolders_->setVisible(browser_.showsHideFoldersToggle());
    hideFolders_->setIcon(hidden ? SymbolIcons::icon(QStringLiteral("folder.badge.minus"), secondaryColor())
                                 : SymbolIcons::icon(QStringLiteral("folder"), BrowserStyle::accent()));
    hideFolders_->setToolTip(hidden ? QStringLiteral("Show folders") : QStringLiteral("Hide folders"));
    clear_->setVisible(browser_.showsClearButton());
}

void FilterBar::fillStatusMenu(QMenu* menu)
{
    for (const FilterStatus status : allFilterStatuses()) {
        QAction* action = menu->addAction(checkIcon(status == browser_.filterStatus()), toString(status));
        connect(action, &QAction::triggered, &browser_, [this, status] { browser_.setFilterStatus(status); });
    }
}

void FilterBar::fillTagsMenu(QMenu* menu)
{
    const QList<SampleBrowserModel::MenuItem> items = browser_.tagMenuItems();
    if (items.isEmpty()) {
        menu->addAction(QStringLiteral("No tags available"))->setEnabled(false);
        return;
    }
    QAction* clear = menu->addAction(QStringLiteral("Clear Tags"));
    clear->setEnabled(!browser_.arguments().sampleFilters.value().selectedTags.isEmpty());
    connect(clear, &QAction::triggered, &browser_, &SampleBrowserModel::clearTags);
    menu->addSeparator();
    for (const SampleBrowserModel::MenuItem& item : items) {
        QAction* action = menu->addAction(checkIcon(item.checked), withCount(item));
        const QString tag = item.title;
        connect(action, &QAction::triggered, &browser_, [this, tag] { browser_.toggleTag(tag); });
    }
}

void FilterBar::fillRatingMenu(QMenu* menu)
{
    QAction* clear = menu->addAction(QStringLiteral("Clear Ratings"));
    clear->setEnabled(!browser_.arguments().sampleFilters.value().selectedRatings.isEmpty());
    connect(clear, &QAction::triggered, &browser_, &SampleBrowserModel::clearRatings);
    menu->addSeparator();
    const QList<qint64> ratings = browser_.ratingMenuValues();
    const QList<SampleBrowserModel::MenuItem> items = browser_.ratingMenuItems();
    for (int i = 0; i < items.size(); ++i) {
        QAction* action = menu->addAction(checkIcon(items[i].checked), withCount(items[i]));
        const qint64 rating = ratings[i];
        connect(action, &QAction::triggered, &browser_, [this, rating] { browser_.toggleRating(rating); });
    }
}

void FilterBar::fillPitchMenu(QMenu* menu)
{
    QAction* clear = menu->addAction(QStringLiteral("Clear Pitches"));
    clear->setEnabled(!browser_.arguments().sampleFilters.value().selectedPitches.isEmpty());
    connect(clear, &QAction::triggered, &browser_, &SampleBrowserModel::clearPitches);
    menu->addSeparator();
    for (const SampleBrowserModel::MenuItem& item : browser_.pitchMenuItems()) {
        QAction* action = menu->addAction(checkIcon(item.checked), withCount(item));
        const QString pitch = item.title;
        connect(action, &QAction::triggered, &browser_, [this, pitch] { browser_.togglePitch(pitch); });
    }
}

void FilterBar::fillSelectMenu(QMenu* menu)
{
    connect(menu->addAction(QStringLiteral("Select All")), &QAction::triggered, &browser_,
            &SampleBrowserModel::selectAll);
    connect(menu->addAction(QStringLiteral("Select Valid")), &QAction::triggered, &browser_,
            &SampleBrowserModel::selectValid);
    connect(menu->addAction(QStringLiteral("Select Convertible")), &QAction::triggered, &browser_,
            &SampleBrowserModel::selectConvertible);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Select None")), &QAction::triggered, &browser_,
            &SampleBrowserModel::selectNone);
}
