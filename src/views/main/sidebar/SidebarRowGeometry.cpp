/*
 * Turns a row's item rectangle, base font and counts into the rectangles of its parts. Library and
 * folder rows first shrink the item to a frame, then set the disclosure, then the content beside
 * it; placeContent() fills that from both ends, icon at the left and badges or spinner at the
 * right, and the name gets what remains. The height functions add up the same paddings that the
 * geometry functions take off, so a change to one needs the same change in the other.
 */
#include "views/main/sidebar/SidebarRowGeometry.h"

#include "views/common/style/TextStyles.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

using namespace SidebarMetrics;

namespace {

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

int badgeHeight(const QFont& base)
{
    return lineHeight(TextStyles::captionFont(base)) + 2 * badgePaddingY;
}

// Vertically centred in `band`.
QRect centred(const QRect& band, int left, int width, int height)
{
    // An odd leftover pixel goes below: height 16 in a band of 19 starts 1 down and leaves 2.
    return {left, band.top() + (band.height() - height) / 2, width, height};
}

// Lays the badges from `right` leftwards, vertically centred in `band`; returns the left edge of
// the run (`right` + 1 when no badge shows).
int placeBadges(std::array<QRect, 4>& badges, const StatusCounts& counts, const QFont& base, int right, const QRect& band)
{
    const int values[4] = {counts.valid, counts.needsConversion, counts.invalid, counts.pending};
    // `edge` is the first pixel past the free space, because QRect's right edge is inclusive. With
    // right = 100, an invalid badge 20 wide covers 81 to 100; a valid badge 24 wide then ends 4
    // pixels before it, covering 53 to 76, and 53 is returned.
    int edge = right + 1;
    for (int i = 3; i >= 0; --i) {
        const QSize size = statusBadgeSize(values[i], base);
        if (size.isEmpty()) {
            badges[i] = QRect();
            continue;
        }
        // False until a badge is placed, so the rightmost visible badge gets no gap, whichever
        // count it belongs to.
        if (edge <= right)
            edge -= badgeSpacing;
        badges[i] = centred(band, edge - size.width(), size.width(), size.height());
        edge = badges[i].left();
    }
    return edge;
}

// Icon, name and badges (or spinner) inside the content rectangle.
void placeContent(SidebarRowGeometry& geometry, const QFont& base, int iconSize, bool isScanning,
                  const StatusCounts& counts)
{
    const QRect& content = geometry.content;
    geometry.icon = centred(content, content.left(), iconSize, iconSize);
    const int right = content.right() - trailingPadding;
    int trailing = right + 1;
    if (isScanning) {
        geometry.spinner = centred(content, right + 1 - spinnerSize, spinnerSize, spinnerSize);
        trailing = geometry.spinner.left();
        geometry.badges = {};
    } else {
        trailing = placeBadges(geometry.badges, counts, base, right, content);
    }
    const int nameLeft = geometry.icon.right() + 1 + contentSpacing;
    // `trailing` stays at right + 1 when nothing is shown at the end, and the name then runs up to
    // `right`. With right = 193 a spinner covers 182 to 193 and the name ends at 175.
    const int nameRight = trailing <= right ? trailing - 1 - contentSpacing : right;
    const int height = lineHeight(base);
    // In a narrow row the ends can cross; the width is held at 0 and not allowed to go negative.
    geometry.name = centred(content, nameLeft, std::max(0, nameRight - nameLeft + 1), height);
}

} // namespace

QSize statusBadgeSize(int count, const QFont& base)
{
    if (count <= 0)
        return {};
    const QFontMetrics metrics(TextStyles::captionFont(base));
    return {metrics.horizontalAdvance(QString::number(count)) + 2 * badgePaddingX, badgeHeight(base)};
}

int libraryRowHeight(const QFont& base)
{
    // With a line of 15 and a badge of 15 the 16 point icon decides: 16 + 4 + 2 = 22.
    const int stack = std::max({disclosureSize, libraryIconSize, lineHeight(base), badgeHeight(base)});
    return stack + 2 * libraryVerticalPadding + 2 * rowSpacing;
}

int folderRowHeight(const QFont& base)
{
    const int content = std::max({folderIconSize, lineHeight(base), badgeHeight(base)}) + 2 * folderContentPadding;
    return std::max(disclosureSize, content) + 2 * folderVerticalPadding + 2 * rowSpacing;
}

SidebarRowGeometry libraryRowGeometry(const QRect& item, const QFont& base, bool hasFolders, bool isScanning,
                                      const StatusCounts& counts)
{
    SidebarRowGeometry geometry;
    geometry.frame = item.adjusted(rowInset, rowSpacing, -rowInset, -rowSpacing);
    const QRect stack = geometry.frame.adjusted(0, libraryVerticalPadding, 0, -libraryVerticalPadding);
    geometry.hasDisclosure = hasFolders;
    geometry.disclosure = centred(stack, stack.left(), disclosureSize, disclosureSize);
    // The disclosure's width is taken even when hasDisclosure is false, so names line up with and
    // without a chevron.
    geometry.content = QRect(QPoint(geometry.disclosure.right() + 1 + stackSpacing, stack.top()), stack.bottomRight());
    placeContent(geometry, base, libraryIconSize, isScanning, counts);
    return geometry;
}

SidebarRowGeometry folderRowGeometry(const QRect& item, const QFont& base, const FlattenedFolder& folder)
{
    SidebarRowGeometry geometry;
    geometry.frame = item.adjusted(rowInset, rowSpacing, -rowInset, -rowSpacing);
    const QRect stack = geometry.frame.adjusted(0, folderVerticalPadding, 0, -folderVerticalPadding);
    int left = stack.left();
    // Level 1 moves the row by 14 + 4 = 18, level 2 by 28 + 4 = 32; level 0 adds nothing, not even
    // the stack spacing.
    if (folder.indentLevel >= 1)
        left += folder.indentLevel * indentPerLevel + stackSpacing;
    geometry.hasDisclosure = folder.hasSubfolders;
    geometry.disclosure = centred(stack, left, disclosureSize, disclosureSize);
    geometry.content = QRect(QPoint(geometry.disclosure.right() + 1 + stackSpacing, stack.top()), stack.bottomRight());
    const QRect padded = geometry.content.adjusted(0, folderContentPadding, 0, -folderContentPadding);
    // Parts are placed in a padded copy, so that geometry.content keeps its full height as the
    // click area.
    SidebarRowGeometry inner = geometry;
    inner.content = padded;
    placeContent(inner, base, folderIconSize, false, folder.stats);
    geometry.icon = inner.icon;
    geometry.name = inner.name;
    geometry.badges = inner.badges;
    return geometry;
}

SidebarRowGeometry rowGeometry(const QRect& item, const QFont& base, const SidebarRow& row)
{
    if (row.kind == SidebarRow::Kind::folder)
        return folderRowGeometry(item, base, row.folder);
    // Any kind but folder ends here and has its library dereferenced, so a row without a library
    // must not be passed in.
    return libraryRowGeometry(item, base, containsFolder(row.library->rootItems()), row.library->isScanning(),
                              row.counts);
}
