#pragma once

#include <QScrollArea>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// One group of a sheet's form: an optional header over a rounded panel of rows. Show or hide
// the section as a whole.
class SheetSection : public QWidget {
    Q_OBJECT
public:
    explicit SheetSection(const QString& title, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QVBoxLayout* rows() const { return rows_; }

    // A row with text at the leading edge and, when given, a value at the trailing edge.
    QHBoxLayout* addRow(QWidget* leading, QWidget* trailing = nullptr);
    // A thin line between rows.
    void addDivider();
    // Removes every row (for content rebuilt from the state).
    void clearRows();

private:
    QString title_;
    QVBoxLayout* rows_;
};

// A sheet's grouped form: its sections top to bottom in a scrolling column.
class SheetForm : public QScrollArea {
    Q_OBJECT
public:
    explicit SheetForm(QWidget* parent = nullptr);

    SheetSection* addSection(const QString& title = {});

private:
    QVBoxLayout* column_;
};

// Small pieces the sheets share.
namespace SheetStyle {

// A line of text in a named colour ("secondary" for the muted foreground).
QLabel* label(const QString& text, const QString& colorName = {}, bool caption = false);
// A symbol in a named colour before a text.
QWidget* iconLine(const QString& iconName, const QString& colorName, const QString& text,
                  const QString& textColorName = {}, bool caption = false);
// A caption-sized line under a result's row, inset from the leading edge.
QLabel* detailLine(const QString& text, const QString& colorName);
void setColorName(QWidget* widget, const QString& colorName);
// The sheet's title, as a navigation bar would show it.
QLabel* titleLabel(QWidget* parent = nullptr);

} // namespace SheetStyle
