/*
 * Measures and paints the rows of a sidebar list. Painting branches on the row's kind, and library
 * and folder rows are laid out by rowGeometry and drawn back to front: backgrounds, chevron, icon,
 * name, then badges or a spinner. Content comes from the row itself, while selection, expansion
 * and drag state come through the model's roles. The static background functions pick the colour a
 * row should have, and the animations object turns it into the one to show at this moment. Row
 * heights and tinted icons are cached between calls.
 */
#include "views/main/sidebar/SidebarRowDelegate.h"

#include "views/common/icons/ActivitySpinner.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/common/style/TextStyles.h"
#include "views/main/sidebar/SidebarListModel.h"
#include "views/main/sidebar/SidebarRowGeometry.h"

#include <QPainter>
#include <QPainterPath>

using namespace SidebarMetrics;

namespace {

constexpr int disclosureGlyph = 10; // the chevron at caption size inside its 16-point frame

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has instead of replacing it: 0.5 scaled by 0.6 gives
    // 0.3.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor blend(const QColor& under, const QColor& over)
{
    // Mixes by the upper colour's alpha and keeps the lower one's: a channel of 0 at alpha 0.12
    // over 1 gives 0.88, as opaque as the colour beneath.
    const double a = over.alphaF();
    return QColor::fromRgbF(float(under.redF() * (1 - a) + over.redF() * a),
                            float(under.greenF() * (1 - a) + over.greenF() * a),
                            float(under.blueF() * (1 - a) + over.blueF() * a), under.alphaF());
}

void fillRounded(QPainter& painter, const QRect& rect, int radius, const QColor& color)
{
    // Rows without a highlight arrive with a transparent colour, for which a path would be built
    // in vain.
    if (color.alpha() == 0)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    painter.fillPath(path, color);
}

const SidebarRow& rowAt(const QModelIndex& index)
{
    // The cast is unchecked: the delegate works only on a view whose model is the SidebarListModel
    // itself, not a proxy around it. The reference holds until the model's rows are rebuilt.
    return static_cast<const SidebarListModel*>(index.model())->row(index.row());
}

SidebarDropHighlights::Highlight dropHighlightAt(const QModelIndex& index)
{
    // The members are filled by position: targeted first, then accepted.
    return {index.data(SidebarListModel::DropTargetedRole).toBool(),
            index.data(SidebarListModel::DropAcceptedRole).toBool()};
}

} // namespace

// The animations object is held by reference and read in each paint of a library or folder row, so
// it has to outlive the delegate's use.
SidebarRowDelegate::SidebarRowDelegate(const SidebarRowAnimations& animations, QObject* parent)
    : QStyledItemDelegate(parent), animations_(animations)
{
}

QColor SidebarRowDelegate::libraryRowBackground(const SidebarDropHighlights::Highlight& highlight,
                                                const QColor& accent)
{
    // An accepted drop wins over hovering, so the stronger tint shows even if both are set.
    if (highlight.dropAccepted)
        return withAlpha(accent, 0.6);
    if (highlight.isTargeted)
        return withAlpha(accent, 0.3);
    return Qt::transparent;
}

QColor SidebarRowDelegate::folderRowBackground(const SidebarDropHighlights::Highlight& highlight, bool isSelected,
                                               const QColor& accent)
{
    if (highlight.dropAccepted)
        return withAlpha(accent, 0.6);
    // Selection ranks between the two drop states: an accepted drop shows on a selected folder,
    // but hovering over one changes nothing.
    if (isSelected)
        return accent;
    if (highlight.isTargeted)
        return withAlpha(accent, 0.3);
    return Qt::transparent;
}

QColor SidebarRowDelegate::libraryIconColor(const SampleLibrary& library, bool isHighlighted)
{
    // A highlighted row is filled with the accent colour, so white comes before the library's own
    // colours. After that the master library's yellow wins over a custom colour, and a custom
    // colour over that of the collection type.
    if (isHighlighted)
        return Qt::white;
    if (library.isMasterLibrary())
        return colorForName(QStringLiteral("yellow"));
    return colorForName(library.customColorOverride().value_or(library.collectionType().colorName()));
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A negative height means not measured yet. Layout asks for the size of row after row, so the
    // fonts are measured again only when the font changes.
    if (libraryHeight_ < 0 || option.font != heightsFont_) {
        heightsFont_ = option.font;
        libraryHeight_ = libraryRowHeight(option.font);
        folderHeight_ = folderRowHeight(option.font);
    }
    // Height depends on the kind and the font alone. SidebarListView::dataChanged relies on this
    // when it skips the layout, so a height that followed a row's content would leave rows
    // misplaced there.
    switch (rowAt(index).kind) {
    case SidebarRow::Kind::sectionHeader: return {option.rect.width(), sectionHeaderHeight};
    case SidebarRow::Kind::library: return {option.rect.width(), libraryHeight_};
    case SidebarRow::Kind::folder: return {option.rect.width(), folderHeight_};
    }
    return {};
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const SidebarRow& row = rowAt(index);
    // The painter goes on to the next row, which must not inherit this one's pen, font or render
    // hint.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (row.kind) {
    case SidebarRow::Kind::sectionHeader: paintSectionHeader(*painter, option, row); break;
    case SidebarRow::Kind::library: paintLibraryRow(*painter, option, index); break;
    case SidebarRow::Kind::folder: paintFolderRow(*painter, option, index); break;
    }
    painter->restore();
}

void SidebarRowDelegate::paintSectionHeader(QPainter& painter, const QStyleOptionViewItem& option,
                                            const SidebarRow& row) const
{
    const QRect area = option.rect.adjusted(rowInset + 2, 0, -rowInset, 0);
    QFont font = TextStyles::captionFont(option.font);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(secondaryColor());
    // QRect::right() is the last pixel inside, hence the + 1: for an area from 10 to 209 and a
    // 16-point frame, the chevron starts at 194 and ends at 209.
    const QRect chevron(area.right() + 1 - disclosureSize, area.top() + (area.height() - disclosureSize) / 2,
                        disclosureSize, disclosureSize);
    // The title ends one gap before the chevron and is elided there, so a long one never runs
    // under it.
    const QRect text = area.adjusted(0, 0, -disclosureSize - stackSpacing, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     TextStyles::fitted(QFontMetrics(font), row.title, Qt::ElideRight, text.width()));
    paintDisclosure(painter, chevron, !row.isCollapsed);
}

void SidebarRowDelegate::paintLibraryRow(QPainter& painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const SidebarRow& row = rowAt(index);
    const SampleLibrary& library = *row.library;
    const QColor accent = option.palette.color(QPalette::Highlight);
    const bool highlighted = index.data(SidebarListModel::HighlightedRole).toBool();
    const SidebarRowGeometry geometry = rowGeometry(option.rect, option.font, row);

    // Mixed with the base colour first, so that an opaque base gives an opaque fill that does not
    // depend on what lies beneath. It spans the whole row and has to come before the rounded
    // frames.
    if (index.data(SidebarListModel::SelectedChildRole).toBool())
        painter.fillRect(option.rect, blend(option.palette.color(QPalette::Base), withAlpha(accent, 0.12)));
    if (highlighted)
        fillRounded(painter, geometry.frame, libraryCornerRadius, accent);
    // animatedBackground is called even for a transparent target, because it also records the
    // colour from which the row's next fade starts.
    const QColor background = libraryRowBackground(dropHighlightAt(index), accent);
    fillRounded(painter, geometry.frame, libraryCornerRadius, animations_.animatedBackground(row.key(), background));

    if (geometry.hasDisclosure)
        paintDisclosure(painter, geometry.disclosure, index.data(SidebarListModel::ExpandedRole).toBool());
    const QString iconName = library.isMasterLibrary() ? QStringLiteral("waveform") : library.collectionType().iconName();
    painter.drawPixmap(geometry.icon.topLeft(), icon(iconName, libraryIconSize, libraryIconColor(library, highlighted),
                                                     painter.device()->devicePixelRatioF()));
    painter.setFont(option.font);
    painter.setPen(highlighted ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    painter.drawText(geometry.name, Qt::AlignLeft | Qt::AlignVCenter,
                     TextStyles::fitted(option.fontMetrics, library.name(), Qt::ElideRight, geometry.name.width()));
    // The spinner takes the place of the badges during a scan. Its step moves on only while the
    // view's timer runs.
    if (library.isScanning())
        paintActivitySpinner(painter, geometry.spinner, animations_.spinnerStep(),
                             highlighted ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    else
        paintBadges(painter, geometry.badges, row.counts, option.font, highlighted);
}

void SidebarRowDelegate::paintFolderRow(QPainter& painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const SidebarRow& row = rowAt(index);
    const FlattenedFolder& folder = row.folder;
    const QColor accent = option.palette.color(QPalette::Highlight);
    const bool selected = index.data(SidebarListModel::SelectedRole).toBool();
    const SidebarRowGeometry geometry = rowGeometry(option.rect, option.font, row);

    // Selection is part of the target colour here, not a separate fill as on library rows, so a
    // fade after a drop on a selected folder ends in the accent colour.
    const QColor background = folderRowBackground(dropHighlightAt(index), selected, accent);
    fillRounded(painter, geometry.frame, folderCornerRadius, animations_.animatedBackground(row.key(), background));
    if (geometry.hasDisclosure)
        paintDisclosure(painter, geometry.disclosure, index.data(SidebarListModel::ExpandedRole).toBool());
    const QColor iconColor = selected ? QColor(Qt::white) : colorForName(QStringLiteral("blue"));
    painter.drawPixmap(geometry.icon.topLeft(), icon(QStringLiteral("folder.fill"), folderIconSize, iconColor,
                                                     painter.device()->devicePixelRatioF()));
    painter.setFont(option.font);
    painter.setPen(selected ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    painter.drawText(geometry.name, Qt::AlignLeft | Qt::AlignVCenter,
                     TextStyles::fitted(option.fontMetrics, folder.folder->name(), Qt::ElideRight, geometry.name.width()));
    paintBadges(painter, geometry.badges, folder.stats, option.font, selected);
}

void SidebarRowDelegate::paintDisclosure(QPainter& painter, const QRect& frame, bool expanded) const
{
    const QString name = expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    // Centres the glyph: in a 16-point frame, (16 - 10) / 2 leaves 3 points on each side.
    const QPoint corner = frame.topLeft() + QPoint((frame.width() - disclosureGlyph) / 2, (frame.height() - disclosureGlyph) / 2);
    painter.drawPixmap(corner, icon(name, disclosureGlyph, secondaryColor(), painter.device()->devicePixelRatioF()));
}

void SidebarRowDelegate::paintBadges(QPainter& painter, const std::array<QRect, 4>& badges, const StatusCounts& counts,
                                     const QFont& base, bool isSelected) const
{
    static const QString colors[4] = {QStringLiteral("green"), QStringLiteral("orange"), QStringLiteral("red"),
                                      QStringLiteral("gray")};
    // Badges, colours and values are matched by index alone, so a new order has to be made in all
    // three, the rectangles from rowGeometry included.
    const int values[4] = {counts.valid, counts.needsConversion, counts.invalid, counts.pending};
    painter.setFont(TextStyles::captionFont(base));
    for (int i = 0; i < 4; ++i) {
        // An empty rectangle means that this badge is not shown.
        if (badges[i].isEmpty())
            continue;
        const QColor color = colorForName(colors[i]);
        const QRectF capsule(badges[i]);
        QPainterPath path;
        // A radius of half the height turns the ends into half circles.
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        // On the accent fill of a selected row a faint tint would hardly show, so the capsule
        // turns white and the number keeps its colour.
        painter.fillPath(path, isSelected ? QColor(Qt::white) : withAlpha(color, 0.2));
        painter.setPen(color);
        painter.drawText(badges[i], Qt::AlignCenter, QString::number(values[i]));
    }
}

QPixmap SidebarRowDelegate::icon(const QString& name, int side, const QColor& color, qreal ratio) const
{
    // Rendering a theme icon costs far more than a row's whole paint: each tint is drawn once.
    const QString key = name + u'|' + QString::number(side) + u'|' + QString::number(color.rgba(), 16) + u'|'
                        + QString::number(ratio);
    // A key reads like chevron.down|10|ff808080|2. The colour includes its alpha and the ratio is
    // part of the key, so a window moved to a screen of another density gets its own sharp pixmap.
    // Entries are not dropped here, so a colour that changed continuously would add one at each
    // step.
    auto found = icons_.constFind(key);
    if (found != icons_.constEnd())
        return *found;
    const QPixmap pixmap = SymbolIcons::pixmap(name, QSize(side, side), color, ratio);
    icons_.insert(key, pixmap);
    return pixmap;
}
