#pragma once

#include <QScrollArea>
#include <QString>

class QVBoxLayout;

// The scrolling page every settings pane is: sections 24 points apart with a divider between
// each two, inset 24 points, anchored at the top.
class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    // A new section opened by its header; add the section's content to the returned column.
    QVBoxLayout* addSection(const QString& title, const QString& icon);
    // A section whose header row the caller builds (the header and anything beside it).
    QVBoxLayout* addSection(QWidget* headerRow);

private:
    QVBoxLayout* column_;
    int sections_ = 0;
};
