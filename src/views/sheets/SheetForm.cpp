/*
 * Builds the form that a sheet fills: SheetForm stacks sections in a scrolling column,
 * SheetSection stacks rows in a panel under an optional header, and the SheetStyle functions make
 * the labels and icon lines for the rows. Many of these widgets start without a parent and get one
 * when a layout installed on a widget takes them in; until then they belong to the caller. Rows
 * can be cleared and added again without touching the header, which lies outside the row layout.
 */
#include "views/sheets/SheetForm.h"

#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/SettingsStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

SheetSection::SheetSection(const QString& title, QWidget* parent) : QWidget(parent), title_(title)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    if (!title.isEmpty()) {
        auto* header = SheetStyle::label(title, QStringLiteral("secondary"));
        header->setObjectName(QStringLiteral("sectionHeader"));
        header->setFont(SettingsStyle::headlineFont(SettingsStyle::captionFont(header->font())));
        header->setContentsMargins(8, 0, 0, 0);
        outer->addWidget(header);
    }
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("sectionPanel"));
    // The object name in the selector keeps the border and background off the frames inside the
    // panel: dividers are QFrames, and so are QLabels.
    panel->setStyleSheet(QStringLiteral("QFrame#sectionPanel { background: palette(base); "
                                        "border: 1px solid palette(midlight); border-radius: 6px; }"));
    rows_ = new QVBoxLayout(panel);
    rows_->setContentsMargins(10, 8, 10, 8);
    rows_->setSpacing(6);
    outer->addWidget(panel);
}

QHBoxLayout* SheetSection::addRow(QWidget* leading, QWidget* trailing)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (!trailing) {
        // Alone in its row it takes the row's width: a wrapping label kept to its size hint
        // broke "200 samples selected" over two lines in an empty row.
        row->addWidget(leading, 1);
    } else {
        // The stretch between the two takes the spare width and so pushes the value to the
        // trailing edge.
        row->addWidget(leading);
        row->addStretch(1);
        row->addWidget(trailing);
    }
    rows_->addLayout(row);
    return row;
}

void SheetSection::addDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    SettingsStyle::setTextColor(line, tertiaryColor());
    rows_->addWidget(line);
}

// Pointers to the old row widgets dangle after this call. It must not run from a signal of one of
// those widgets, as the sender would be deleted while still at work.
void SheetSection::clearRows()
{
    // Widgets go at once so that a finder looking for texts meets only the current rows.
    std::function<void(QLayout*)> clear = [&](QLayout* layout) {
        // Taking the first item moves the others up, so the loop ends when the layout is empty and
        // takeAt() gives null. A taken item belongs to the caller.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* widget = item->widget())
                delete widget;
            else if (QLayout* inner = item->layout())
                clear(inner);
            // For a nested row the item is the layout itself, already emptied by the inner call;
            // for a widget it is only the wrapper, and for a stretch the spacer.
            delete item;
        }
    };
    clear(rows_);
}

SheetForm::SheetForm(QWidget* parent) : QScrollArea(parent)
{
    // The content is resized with the viewport, so wrapping labels can follow the sheet's width.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(16);
    // This stretch stays last and takes the spare height, which keeps the sections at the top.
    column_->addStretch(1);
    setWidget(content);
}

SheetSection* SheetForm::addSection(const QString& title)
{
    auto* section = new SheetSection(title);
    // In front of the closing stretch: with two sections present count() is 3, and the third goes
    // in at index 2.
    column_->insertWidget(column_->count() - 1, section);
    return section;
}

namespace SheetStyle {

void setColorName(QWidget* widget, const QString& colorName)
{
    // An empty name leaves the widget its default text colour.
    if (colorName.isEmpty())
        return;
    SettingsStyle::setTextColor(widget, colorName == QLatin1String("secondary") ? secondaryColor()
                                                                                 : colorFromName(colorName));
}

QLabel* label(const QString& text, const QString& colorName, bool caption)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (caption)
        label->setFont(SettingsStyle::captionFont(label->font()));
    setColorName(label, colorName);
    return label;
}

QLabel* detailLine(const QString& text, const QString& colorName)
{
    QLabel* line = label(text, colorName, true);
    line->setContentsMargins(24, 0, 0, 0);
    return line;
}

QWidget* iconLine(const QString& iconName, const QString& colorName, const QString& text,
                  const QString& textColorName, bool caption)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new IconView(iconName, line);
    icon->setObjectName(QStringLiteral("icon-") + iconName);
    icon->setColor(colorName == QLatin1String("secondary") ? secondaryColor() : colorFromName(colorName));
    icon->setFixedSize(caption ? 12 : 16, caption ? 12 : 16);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    // The text gets all the width the icon leaves, so a long one wraps beside the icon.
    layout->addWidget(SheetStyle::label(text, textColorName, caption), 1);
    return line;
}

QLabel* titleLabel(QWidget* parent)
{
    auto* title = new QLabel(parent);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(SettingsStyle::headlineFont(title->font()));
    title->setContentsMargins(0, 10, 0, 6);
    return title;
}

} // namespace SheetStyle
