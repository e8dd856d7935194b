#pragma once

#include <QObject>
#include <QProperty>
#include <QUuid>

#include <optional>

class AudioPlayer;

// The room the browser's lists leave clear: at the top for the header, at the bottom for the
// floating player of the shown sample, expanded with its editor or compact. The two flags are
// the panel's bindings and outlive it. Main thread only.
class BrowserInsets : public QObject {
    Q_OBJECT
public:
    static constexpr int compactPlayerHeight = 52;
    static constexpr int resizeHandleHeight = 8;
    static constexpr int playerMargin = 16;
    static constexpr int initialHeaderHeight = 44;

    // The player, if any, outlives this.
    explicit BrowserInsets(AudioPlayer* player, QObject* parent = nullptr);

    QProperty<bool>* isPlayerExpandedProperty() { return &isPlayerExpanded_; }
    QProperty<bool>* isResizingPlayerProperty() { return &isResizingPlayer_; }
    bool isPlayerExpanded() const { return isPlayerExpanded_.value(); }
    void setIsPlayerExpanded(bool value) { isPlayerExpanded_ = value; }
    // Reads "expandedPlayerHeight" again (the panel writes it while resizing).
    void reloadStoredPlayerHeight();
    // A resize drag began: the lists keep their inset until it ends.
    void playerResizeStarted();
    void setHeaderHeight(double height);

    // Kept clear at the bottom of the lists for the floating player, and at the top for the
    // header (the lists start 4 points above the header's bottom edge, behind it).
    int playerInsetHeight() const;
    int contentTopInset() const;

signals:
    void changed();

private:
    void displayedSampleDidChange();

    AudioPlayer* player_;
    QProperty<bool> isPlayerExpanded_{true};
    QProperty<bool> isResizingPlayer_{false};
    QPropertyNotifier playerExpandedNotifier_;
    QPropertyNotifier resizingNotifier_;
    double storedPlayerHeight_ = 280;
    double frozenPlayerHeight_ = 280;
    double headerHeight_ = initialHeaderHeight;
    std::optional<QUuid> displayedSampleID_;
};
