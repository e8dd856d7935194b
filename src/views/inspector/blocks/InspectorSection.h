#pragma once

#include "views/common/style/TextStyle.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

// A titled group of rows, 8 points apart.
class InspectorSection : public QWidget {
    Q_OBJECT
public:
    explicit InspectorSection(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void addRow(QWidget* row);
    // Removes every row; each is deleted once control returns to the event loop (it may be
    // the one whose button led here).
    void clearRows();
    // The rows now in the section, in order.
    QList<QWidget*> rowWidgets() const;
    QVBoxLayout* rows() const { return rows_; }

private:
    QLabel* title_;
    QVBoxLayout* rows_;
};

// The vertical stack every inspector is: no margins, parts `spacing` apart.
QVBoxLayout* makeStack(QWidget* owner, int spacing);
// The "Location" section: the path, selectable. `label` receives the path's label.
InspectorSection* makeLocationSection(const QString& path, QLabel** label, QWidget* parent);
// A thin horizontal rule between the parts of an inspector.
QWidget* makeDivider(QWidget* parent = nullptr);
// A small symbol beside a wrapped text, the two top-aligned: a line of a verdict.
QWidget* makeSymbolRow(const QString& symbol, const QColor& tint, const QString& text, TextStyle style,
                       int spacing, std::optional<QColor> textColor = std::nullopt);
// A path or other text the user may select and copy: caption style, secondary colour,
// wrapped anywhere.
QLabel* makeSelectableCaption(const QString& text, QWidget* parent = nullptr);
