/*
 * Measures and paints one row at a time from the model's roles. fit() is the centre of it: it
 * picks the layout, decides whether the badges have room and shortens the name, and both paint()
 * and helpEvent() use its result, so that the tool tip agrees with what is drawn. paint() lays
 * down the backgrounds, then the disclosure symbol, then hands over to the painter for the row's
 * kind. Widths measured in fit() have to match the paddings and fonts used when painting, so the
 * two sides must be changed together. The list's name width and the spinner angle are set from
 * outside and apply to all rows.
 */
#include "views/browser/rows/BrowserRowDelegate.h"

#include "model/library/StatusCounts.h"
#include "views/browser/BrowserStyle.h"
#include "views/browser/rows/StatusMark.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

using namespace BrowserStyle;

const QColor white(Qt::white);

void drawSymbol(QPainter* painter, const QRect& frame, const QString& name, int side, const QColor& color)
{
    // The image is made for the device's pixel ratio, so that it stays sharp on dense screens,
    // while the target below is in logical points.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap image = symbol(name, side, color, ratio);
    // QRect::center() rounds down for an even width, which the + 1 makes up for: in a frame from 0
    // to 19 the centre is 9, and a side of 16 starts at 9 - 8 + 1 = 2, leaving 2 points on both
    // sides.
    const QRect target(frame.center().x() - side / 2 + 1, frame.center().y() - side / 2 + 1, side, side);
    painter->drawPixmap(target, image);
}

void drawCapsule(QPainter* painter, const QRectF& rect, const QColor& fill, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    // fillPath draws no outline and leaves the painter's own pen and brush as they were.
    painter->fillPath(path, fill);
}

// A text on a rounded background, padded; answers the rectangle it took.
QRect drawBadge(QPainter* painter, const QFont& font, const QString& text, int left, int centerY, int padX, int padY,
                const QColor& textColor, const QColor& background, qreal radius = -1)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 2 * padX;
    const int height = metrics.height() + 2 * padY;
    const QRect rect(left, centerY - height / 2, width, height);
    // A negative radius stands for half the height, which makes the ends fully round.
    drawCapsule(painter, rect, background, radius < 0 ? height / 2.0 : radius);
    painter->setFont(font);
    painter->setPen(textColor);
    painter->drawText(rect, Qt::AlignCenter, text);
    return rect;
}

// A folder's count badges side by side, 4 points apart; 0 when all counts are 0.
int folderBadgesWidth(const QFont& caption, const StatusCounts& counts)
{
    // Has to agree with paintBadges(): 12 is its padding of 6 on both sides, 4 its gap. Counts
    // with text widths of 7 and 14 give 23 + 30 = 53, less the gap after the last one, 49.
    const QFontMetrics metrics(caption);
    int width = 0;
    for (const int count : {counts.valid, counts.needsConversion, counts.invalid, counts.pending})
        if (count >= 1)
            width += metrics.horizontalAdvance(QString::number(count)) + 12 + 4;
    // Without any badge the sum is 0, and taking off the gap would make it negative.
    return std::max(0, width - 4);
}

// Measured in fit() and drawn in paintMetadataFile(), so both have to use this same text.
const QString bankNameTag = QStringLiteral("Bank Name");

// A role the model does not answer gives an invalid variant, which reads as false.
bool flagOf(const QModelIndex& index, BrowserItemModel::Role role)
{
    return index.data(role).toBool();
}

QString fileSizeText(const std::optional<qint64>& size)
{
    if (!size)
        return QStringLiteral("--");
    // The C locale keeps the text the same whatever the system's language, and SI units count in
    // thousands: 1,500,000 bytes become "1.5 MB".
    return QLocale::c().formattedDataSize(*size, 1, QLocale::DataSizeSIFormat);
}

} // namespace

BrowserRowDelegate::BrowserRowDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

// The first match wins, and the painters rely on it: a row of kind sample is known to have a
// sample, which paintSample() dereferences without asking again.
RowLayout::Kind BrowserRowDelegate::kindOf(const BrowserRow& row)
{
    if (row.isFolder())
        return RowLayout::Kind::folder;
    if (row.sample())
        return RowLayout::Kind::sample;
    if (row.isMetadataFile())
        return RowLayout::Kind::metadataFile;
    return RowLayout::Kind::none;
}

RowLayout BrowserRowDelegate::layoutFor(const BrowserRow& row, const QRect& rect, bool flat)
{
    return RowLayout::compute(rect, kindOf(row), row.depth, !flat);
}

int BrowserRowDelegate::sampleBadgeNeed(const QFont& font, const QString& extension)
{
    if (extension.isEmpty())
        return 0;
    // 4 points apart from the name, the text padded 4 points on each side.
    return 4 + QFontMetrics(caption2Font(font)).horizontalAdvance(extension.toUpper()) + 8;
}

int BrowserRowDelegate::sampleNameNeed(const QFont& font, const Sample& sample)
{
    return QFontMetrics(font).horizontalAdvance(sample.name()) + sampleBadgeNeed(font, sample.fileExtension());
}

QSize BrowserRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The width falls back to 400 when the option carries no rectangle yet; the height is the same
    // for every row.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, RowLayout::height);
}

BrowserRowDelegate::Fit BrowserRowDelegate::fit(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Fit out;
    const QVariant held = index.data(BrowserItemModel::rowRole);
    // An index without a row gets an empty fit: no name, no badges, nothing cut.
    if (!held.isValid())
        return out;
    const BrowserRow row = held.value<BrowserRow>();
    const RowLayout::Kind kind = kindOf(row);
    QString name;
    int badges = 0;
    int gap = 0;
    switch (kind) {
    case RowLayout::Kind::folder:
        name = row.item()->name();
        // Counts are only shown for a folder that has its children; otherwise the badge width
        // stays 0.
        if (row.item()->children())
            badges = folderBadgesWidth(captionFont(option.font),
                                       index.data(BrowserItemModel::statusCountsRole).value<StatusCounts>());
        gap = RowLayout::spacing;
        break;
    case RowLayout::Kind::sample:
        name = row.sample()->name();
        if (const int need = sampleBadgeNeed(option.font, row.sample()->fileExtension()); need > 0) {
            // The need includes the gap to the name, which is split off here because it is added
            // again below: 32 becomes a gap of 4 and a badge of 28.
            gap = 4;
            badges = need - gap;
        }
        break;
    case RowLayout::Kind::metadataFile:
        name = row.item()->name();
        // Other metadata files show their name without a tag.
        if (row.item()->metadataType() == MetadataFileType::squidBankInfo)
            badges = QFontMetrics(caption2Font(option.font)).horizontalAdvance(bankNameTag) + 12;
        gap = RowLayout::spacing;
        break;
    case RowLayout::Kind::none: break;
    }
    const QFontMetrics metrics(option.font);
    const int nameWidth = metrics.horizontalAdvance(name);
    // The gap counts only when there is a badge to set apart from the name.
    const int badgeNeed = badges > 0 ? gap + badges : 0;
    const bool flat = flagOf(index, BrowserItemModel::flatRole);
    // The columns give way for the list's widest name, the same in every row.
    const int columnsLeave = kind == RowLayout::Kind::sample ? listNameNeed_ - row.depth * RowLayout::indentStep
                                                             : nameWidth + badgeNeed;
    out.layout = RowLayout::compute(option.rect, kind, row.depth, !flat, columnsLeave);
    // Read only after the layout is computed, since the columns it keeps determine the room left
    // for the text.
    const int room = out.layout.text.width();
    // Badges are shown all together or not at all. With a room of 150, a name of 120 and a badge
    // need of 32 come to 152, so the badges go and the name stays whole; a name of 160 is then cut
    // to 150 as well.
    out.showsBadges = badges > 0 && nameWidth + badgeNeed <= room;
    const int nameRoom = out.showsBadges ? room - badgeNeed : room;
    out.name = TextStyles::fitted(metrics, name, Qt::ElideMiddle, nameRoom);
    out.nameCut = out.name != name;
    return out;
}

bool BrowserRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Fit shown = fit(option, index);
    const BrowserRow row = index.data(BrowserItemModel::rowRole).value<BrowserRow>();
    // For an index without a row nameCut is false, so the empty row's item is not asked for. While
    // renaming, the field covers the name and no tip is wanted.
    if (shown.nameCut && row.item() && !flagOf(index, BrowserItemModel::renamingRole))
        QToolTip::showText(event->globalPos(), row.item()->name(), view->viewport(), option.rect);
    else
        QToolTip::hideText();
    // The event counts as handled even without a tip, so the view does not go on to show one of
    // its own.
    return true;
}

void BrowserRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant held = index.data(BrowserItemModel::rowRole);
    if (!held.isValid())
        return;
    const BrowserRow row = held.value<BrowserRow>();
    // The painters below change font, pen and opacity and may return early; the restore at the end
    // keeps all that from reaching the next row.
    painter->save();
    // The stripe goes first, since the translucent tints that follow are meant to blend with it.
    if (option.features & QStyleOptionViewItem::Alternate)
        painter->fillRect(option.rect, option.palette.color(QPalette::AlternateBase));
    const bool flat = flagOf(index, BrowserItemModel::flatRole);
    const Fit fitted = fit(option, index);
    const RowLayout& layout = fitted.layout;
    // The content of an open folder under a drag lies beneath its rows' own backgrounds.
    if (flagOf(index, BrowserItemModel::inDropTargetedContentRole))
        painter->fillRect(option.rect, withAlpha(accent(), 0.15));
    // The inspected sample and the selected folder are the accent; more selected samples a
    // tint of it. A drag over the row stands in for all of these while it hovers.
    if (flagOf(index, BrowserItemModel::dropTargetedRole))
        painter->fillRect(option.rect, withAlpha(accent(), 0.3));
    else if (flagOf(index, BrowserItemModel::folderSelectedRole) || flagOf(index, BrowserItemModel::inspectedRole))
        painter->fillRect(option.rect, accent());
    else if (flagOf(index, BrowserItemModel::sampleSelectedRole))
        painter->fillRect(option.rect, withAlpha(accent(), 0.15));

    // The flat list reserves no step for this symbol, so it is left out there. It turns white on a
    // selected folder to stand out from the accent.
    if (row.isFolder() && !flat) {
        const bool open = flagOf(index, BrowserItemModel::expandedRole);
        const QColor color = flagOf(index, BrowserItemModel::folderSelectedRole) ? white : secondaryColor();
        drawSymbol(painter, layout.disclosure, open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10,
                   color);
    }
    switch (kindOf(row)) {
    case RowLayout::Kind::folder: paintFolder(painter, option, fitted, index); break;
    case RowLayout::Kind::sample: paintSample(painter, option, row, fitted, index); break;
    case RowLayout::Kind::metadataFile: paintMetadataFile(painter, option, row, fitted); break;
    case RowLayout::Kind::none: break;
    }
    painter->restore();
}

void BrowserRowDelegate::paintFolder(QPainter* painter, const QStyleOptionViewItem& option,
                                     const Fit& fit, const QModelIndex& index) const
{
    const RowLayout& layout = fit.layout;
    const bool selected = flagOf(index, BrowserItemModel::folderSelectedRole);
    drawSymbol(painter, layout.icon, QStringLiteral("folder.fill"), 16, selected ? white : named("blue"));
    if (flagOf(index, BrowserItemModel::renamingRole))
        return; // the rename field stands in for the name and badges

    if (fit.showsBadges) {
        const StatusCounts counts = index.data(BrowserItemModel::statusCountsRole).value<StatusCounts>();
        const int width = folderBadgesWidth(captionFont(option.font), counts);
        // Set against the right edge of the text area. QRect::right() is the last point inside,
        // hence the + 1: with a right edge of 249 and a width of 49 the badges run from 201 to
        // 249.
        const QRect badges(layout.text.right() - width + 1, layout.text.top(), width, layout.text.height());
        paintBadges(painter, option, badges, counts, selected);
    }
    // Set after the badges, because drawBadge() leaves its own font and pen in the painter.
    painter->setFont(option.font);
    painter->setPen(selected ? white : primary());
    painter->drawText(layout.text, Qt::AlignVCenter | Qt::AlignLeft, fit.name);
}

void BrowserRowDelegate::paintBadges(QPainter* painter, const QStyleOptionViewItem& option, const QRect& area,
                                     const StatusCounts& counts, bool isSelected) const
{
    const QFont caption = captionFont(option.font);
    int x = area.left();
    // The order here is the order on screen, from left to right.
    const std::pair<int, const char*> badges[] = {
        {counts.valid, "green"}, {counts.needsConversion, "orange"}, {counts.invalid, "red"}, {counts.pending, "gray"}};
    for (const auto& [count, colorName] : badges) {
        if (count < 1)
            continue; // a badge with nothing to count draws nothing
        const QColor color = named(colorName);
        const QRect taken = drawBadge(painter, caption, QString::number(count), x, area.center().y(), 6, 1, color,
                                      isSelected ? white : withAlpha(color, 0.2));
        // right() is the badge's last point, so 1 leads past it and 4 is the gap: a badge at 100
        // that is 26 wide ends at 125, and the next starts at 130.
        x = taken.right() + 1 + 4;
    }
}

void BrowserRowDelegate::paintSample(QPainter* painter, const QStyleOptionViewItem& option, const BrowserRow& row,
                                     const Fit& fit, const QModelIndex& index) const
{
    const RowLayout& layout = fit.layout;
    const Sample& sample = *row.sample();
    const bool inspected = flagOf(index, BrowserItemModel::inspectedRole);
    const bool selected = flagOf(index, BrowserItemModel::sampleSelectedRole);
    // Everything but the background fades for an ignored sample.
    painter->setOpacity(sample.isIgnored() ? 0.4 : 1.0);

    const QColor secondary = secondaryColor();
    drawSymbol(painter, layout.selectionCircle,
               selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 16,
               inspected ? white : selected ? accent() : secondary);
    drawSymbol(painter, layout.playButton,
               flagOf(index, BrowserItemModel::playingRole) ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), 14,
               inspected ? withAlpha(white, 0.8) : secondary);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    paintStatusMark(painter, layout.statusMark, sample, inspected, ratio);

    if (flagOf(index, BrowserItemModel::renamingRole))
        return; // the rename field, then empty space: no columns

    const std::optional<SampleValidation>& validation = sample.validation();
    // Takes one of the validation's tests as a member pointer. A sample without a validation
    // answers false to all of them, so it is drawn in the ordinary colours.
    const auto flag = [&](bool (SampleValidation::*test)() const) { return validation && ((*validation).*test)(); };
    const QFont caption = captionFont(option.font);
    const QColor columnColor = inspected ? withAlpha(white, 0.8) : secondary;
    painter->setFont(caption);
    // An empty rectangle marks a column that the layout left out for want of room; the same holds
    // for format and size.
    if (!layout.duration.isEmpty()) {
        painter->setPen(flag(&SampleValidation::hasDurationIssue) ? named("orange") : columnColor);
        painter->drawText(layout.duration, Qt::AlignVCenter | Qt::AlignRight, sample.formattedDuration());
    }
    if (!layout.format.isEmpty()) {
        // Sample rate, bit depth and channels share this one column, so an issue with any of them
        // colours the whole text.
        const bool formatIssue = flag(&SampleValidation::hasSampleRateIssue)
                                 || flag(&SampleValidation::hasBitDepthIssue) || flag(&SampleValidation::hasChannelIssue);
        painter->setPen(formatIssue ? named("red") : columnColor);
        // Unlike the other columns, the format is shortened at its end to stay within its width.
        painter->drawText(layout.format, Qt::AlignVCenter | Qt::AlignRight,
                          TextStyles::fitted(QFontMetrics(caption), sample.formatDescription(), Qt::ElideRight,
                                             layout.format.width()));
    }
    if (!layout.size.isEmpty()) {
        painter->setPen(columnColor);
        painter->drawText(layout.size, Qt::AlignVCenter | Qt::AlignRight, fileSizeText(sample.fileSize()));
    }

    // The name, then its extension badge right after it.
    const QFontMetrics nameMetrics(option.font);
    painter->setFont(option.font);
    // A filename issue wins over the inspected row's white, so it shows on the accent too.
    painter->setPen(flag(&SampleValidation::hasFilenameIssue) ? named("red") : inspected ? white : primary());
    painter->drawText(layout.text, Qt::AlignVCenter | Qt::AlignLeft, fit.name);
    if (fit.showsBadges) {
        const QFont badgeFont = caption2Font(option.font);
        const QString extension = sample.fileExtension().toUpper();
        // Starts from the width of the name as drawn, not from the right edge as a folder's badges
        // do. A text area at 60 with a name of 120 puts the badge at 184.
        const int left = layout.text.left() + nameMetrics.horizontalAdvance(fit.name) + 4;
        QColor text = secondary;
        QColor background = withAlpha(secondary, 0.15);
        // A format issue also comes before the inspected row's colours.
        if (flag(&SampleValidation::hasFormatIssue)) {
            text = named("red");
            background = withAlpha(named("red"), 0.15);
        } else if (inspected) {
            text = withAlpha(white, 0.8);
            background = withAlpha(white, 0.2);
        }
        // The padding of 4 on each side is the 8 counted in sampleBadgeNeed(); the radius of 3
        // gives slightly rounded corners instead of a capsule.
        drawBadge(painter, badgeFont, extension, left, layout.text.center().y(), 4, 1, text, background, 3);
    }
}

void BrowserRowDelegate::paintStatusMark(QPainter* painter, const QRect& rect, const Sample& sample, bool isSelected,
                                         qreal) const
{
    const StatusMark mark = statusMark(sample, isSelected);
    if (!mark.spinner) {
        drawSymbol(painter, rect, mark.symbol, 16, mark.color);
        return;
    }
    // The angle is one value for the whole delegate, so all spinners turn in step.
    paintSpinner(painter, rect, mark.color, spinnerPhase_);
}

void BrowserRowDelegate::paintMetadataFile(QPainter* painter, const QStyleOptionViewItem& option, const BrowserRow&,
                                           const Fit& fit) const
{
    const RowLayout& layout = fit.layout;
    const QColor secondary = secondaryColor();
    drawSymbol(painter, layout.icon, QStringLiteral("doc.text.fill"), 16, secondary);
    if (fit.showsBadges) {
        const QFont font = caption2Font(option.font);
        // The same sum as in fit(): 12 is the padding of 6 on both sides passed to drawBadge().
        const int width = QFontMetrics(font).horizontalAdvance(bankNameTag) + 12;
        drawBadge(painter, font, bankNameTag, layout.text.right() - width + 1, layout.text.center().y(), 6, 2, secondary,
                  withAlpha(secondary, 0.15));
    }
    // The tag has left its smaller font in the painter, so the row's font is set again before the
    // name.
    painter->setFont(option.font);
    painter->setPen(secondary);
    painter->drawText(layout.text, Qt::AlignVCenter | Qt::AlignLeft, fit.name);
}
