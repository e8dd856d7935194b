#pragma once

#include <QWidget>

class FilterChipButton;
class QLineEdit;
class QMenu;
class QToolButton;
class SampleBrowserState;

// The row of controls at the top of the browser: search field, the Status, Tags, Rating and
// Pitch menus, the hide-folders toggle, Clear and the Select menu. It keeps no state: it shows
// the browser's model and hands it every choice. Menus are built as they open, so their items
// follow the state of that moment.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(SampleBrowserState& browser, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QToolButton* searchClearButton() const { return searchClear_; }
    FilterChipButton* statusChip() const { return status_; }
    FilterChipButton* tagsChip() const { return tags_; }
    FilterChipButton* ratingChip() const { return rating_; }
    FilterChipButton* pitchChip() const { return pitch_; }
    QToolButton* hideFoldersToggle() const { return hideFolders_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* selectButton() const { return select_; }
    // Fills a chip's menu as it would open now.
    void fillStatusMenu(QMenu* menu);
    void fillTagsMenu(QMenu* menu);
    void fillRatingMenu(QMenu* menu);
    void fillPitchMenu(QMenu* menu);
    void fillSelectMenu(QMenu* menu);

    void follow();

    // A bar too narrow for one row puts its menus on a second row under the search field.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int marginX = 12;
    static constexpr int marginY = 6;
    static constexpr int spacing = 8;
    static constexpr int searchMinimumWidth = 120;
    static constexpr int searchMaximumWidth = 180;

    // Places the controls at `width` when `place`; otherwise answers the height they need.
    int arrange(int width, bool place) const;
    int arrangedWidth(bool oneRow) const;

    SampleBrowserState& browser_;
    QWidget* searchBox_;
    QLineEdit* search_;
    QToolButton* searchClear_;
    FilterChipButton* status_;
    FilterChipButton* tags_;
    FilterChipButton* rating_;
    FilterChipButton* pitch_;
    QToolButton* hideFolders_;
    QToolButton* clear_;
    QToolButton* select_;
};
