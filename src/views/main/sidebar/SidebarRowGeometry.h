#pragma once

#include "views/main/sidebar/FlattenedFolder.h"
#include "views/main/sidebar/SidebarRow.h"

#include <QFont>
#include <QRect>

#include <array>

// Where each part of a sidebar row goes, in points (logical pixels). The delegate paints with
// it and the list hit-tests clicks with it, so the two never disagree.
namespace SidebarMetrics {
constexpr int rowInset = 8;          // the list's row insets, left and right
constexpr int rowSpacing = 1;        // above and below each row, inside its item rectangle
constexpr int disclosureSize = 16;   // the chevron's frame, or the gap kept in its place
constexpr int stackSpacing = 4;
constexpr int contentSpacing = 6;
constexpr int trailingPadding = 6;
constexpr int libraryIconSize = 16;
constexpr int folderIconSize = 12;
constexpr int indentPerLevel = 14;
constexpr int libraryVerticalPadding = 2;
constexpr int folderVerticalPadding = 1;
constexpr int folderContentPadding = 4;
constexpr int libraryCornerRadius = 6;
constexpr int folderCornerRadius = 4;
constexpr int badgePaddingX = 6;
constexpr int badgePaddingY = 1;
constexpr int badgeSpacing = 4;
constexpr int spinnerSize = 12;
constexpr int sectionHeaderHeight = 26;
} // namespace SidebarMetrics

// The badge of a count; empty (no space at all) for a count of 0 or less.
QSize statusBadgeSize(int count, const QFont& base);

struct SidebarRowGeometry {
    QRect frame;   // the row's own rectangle: its background, clipped round
    QRect disclosure;
    bool hasDisclosure = false;
    QRect content; // clicks here select
    QRect icon;
    QRect name;
    QRect spinner; // empty unless scanning
    // valid, needs conversion, invalid, unanalysed; empty for a count of 0.
    std::array<QRect, 4> badges;
};

int libraryRowHeight(const QFont& base);
int folderRowHeight(const QFont& base);

// `item` is the whole rectangle the list gives the row.
SidebarRowGeometry libraryRowGeometry(const QRect& item, const QFont& base, bool hasFolders, bool isScanning,
                                      const StatusCounts& counts);
SidebarRowGeometry folderRowGeometry(const QRect& item, const QFont& base, const FlattenedFolder& folder);
// A library or folder row as it is now (a library's scan and top level are read live).
SidebarRowGeometry rowGeometry(const QRect& item, const QFont& base, const SidebarRow& row);
