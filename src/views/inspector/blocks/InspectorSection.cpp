/*
 * Builds the stacked parts of an inspector: a titled group of rows, and the captions, dividers and
 * symbol rows that go into it. The section's own layout holds the title above a nested rows_
 * layout, so rows can be added, listed and cleared without touching the title. Texts are
 * MeasuredLabels, which lets captions that recur share their measurements. Rows added to a section
 * become its children and are destroyed with it.
 */
#include "views/inspector/blocks/InspectorSection.h"

#include "views/common/icons/IconView.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/MeasuredLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

InspectorSection::InspectorSection(const QString& title, QWidget* parent) : QWidget(parent)
{
    title_ = new MeasuredLabel(title, this);
    title_->setObjectName(QStringLiteral("sectionTitle"));
    setTextStyle(title_, TextStyle::subheadline, QFont::DemiBold);
    setTextColor(title_, secondaryColor());

    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);

    QVBoxLayout* layout = makeStack(this, 8);
    layout->addWidget(title_);
    layout->addLayout(rows_);
}

QString InspectorSection::title() const { return title_->text(); }

void InspectorSection::addRow(QWidget* row) { rows_->addWidget(row); }

void InspectorSection::clearRows()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // An item holding a spacer or a nested layout has no widget, so only the item itself is
        // deleted then.
        if (QWidget* widget = item->widget()) {
            // deleteLater leaves the row a child of the section until the event loop runs, so
            // without hiding it would still be drawn over the rows that replace it.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up ownership of the item, and deleting the item does not delete its widget.
        delete item;
    }
}

QList<QWidget*> InspectorSection::rowWidgets() const
{
    QList<QWidget*> out;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* widget = rows_->itemAt(i)->widget())
            out.append(widget);
    return out;
}

QVBoxLayout* makeStack(QWidget* owner, int spacing)
{
    // Passing the owner installs the layout on it, so the owner must not have a layout yet.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Writes through label unchecked, so it must not be null. The section owns the label, so the
// caller's pointer is good only while that row exists.
InspectorSection* makeLocationSection(const QString& path, QLabel** label, QWidget* parent)
{
    auto* section = new InspectorSection(QStringLiteral("Location"), parent);
    section->setObjectName(QStringLiteral("location"));
    *label = makeSelectableCaption(path, section);
    section->addRow(*label);
    return section;
}

QWidget* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in the palette's text colour, so the text colour is what tints
    // the rule.
    setTextColor(line, tertiaryColor());
    return line;
}

QLabel* makeSelectableCaption(const QString& text, QWidget* parent)
{
    auto* label = new MeasuredLabel(text, parent);
    // Keeps a path containing angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Ignored makes the layout disregard the text's own width, so a long path wraps in the column
    // instead of widening it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextStyle(label, TextStyle::caption);
    setTextColor(label, secondaryColor());
    return label;
}

QWidget* makeSymbolRow(const QString& symbol, const QColor& tint, const QString& text, TextStyle style,
                       int spacing, std::optional<QColor> textColor)
{
    auto* row = new QWidget;
    auto* label = new MeasuredLabel(text, row);
    label->setObjectName(QStringLiteral("rowText"));
    label->setWordWrap(true);
    setTextStyle(label, style);
    if (textColor)
        setTextColor(label, *textColor);
    auto* icon = new IconView(symbol, row);
    icon->setObjectName(QStringLiteral("rowSymbol"));
    icon->setColor(tint);
    // Needs the label's final font, so it comes after setTextStyle; the symbol is then as tall as
    // one line of text.
    const int side = QFontMetrics(label->font()).height();
    icon->setFixedSize(side, side);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}
