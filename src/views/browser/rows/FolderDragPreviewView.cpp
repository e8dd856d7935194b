/*
 * Draws a small label with a folder icon and a shortened name for use as a drag image. The name is
 * cut once, in the constructor, and both the size and the painting use that result. sizeHint and
 * paintEvent share the padding, font and shadow constants, so a change to the layout in one must
 * be matched in the other.
 */
#include "views/browser/rows/FolderDragPreviewView.h"

#include "views/browser/BrowserStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace {

constexpr int dragPadX = 12;
constexpr int dragPadY = 8;
constexpr int dragGap = 8;
constexpr int dragIconSide = 16;
constexpr int shadowBlur = 4;
constexpr int shadowDown = 2;

QFont mediumFont(const QFont& base)
{
    QFont font = base;
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

FolderDragPreviewView::FolderDragPreviewView(const QString& folderName, QWidget* parent)
    : QWidget(parent), name_(displayName(folderName))
{
    // Without this the margin around the rounded box would be filled instead of letting the shadow
    // blend with what lies below.
    setAttribute(Qt::WA_TranslucentBackground);
}

QString FolderDragPreviewView::displayName(const QString& folderName)
{
    // Whole characters, so that an accent or an emoji is never cut in two.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, folderName);
    int count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        // Remembers where the 15th character ends, in UTF-16 units as left() needs. For 16 plain
        // letters cut is 15 and the ellipsis replaces the last one; with 15 letters or fewer, or
        // an empty name, the string is returned untouched.
        if (count == maximumNameLength)
            cut = graphemes.position();
    }
    if (count <= maximumNameLength)
        return folderName;
    return folderName.left(cut) + QChar(0x2026);
}

QSize FolderDragPreviewView::sizeHint() const
{
    const QFontMetrics metrics(mediumFont(font()));
    const int width = dragPadX + dragIconSide + dragGap + metrics.horizontalAdvance(name_) + dragPadX;
    const int height = std::max(dragIconSide, metrics.height()) + 2 * dragPadY;
    // Room for the shadow on all sides, plus its downward shift at the bottom. A name 60 pixels
    // wide gives 12 + 16 + 8 + 60 + 12 = 108, and 116 with the margins.
    return QSize(width + 2 * shadowBlur, height + 2 * shadowBlur + shadowDown);
}

void FolderDragPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(shadowBlur, shadowBlur, -shadowBlur, -shadowBlur - shadowDown);
    // A soft shadow: a few widening, fainter outlines below the box.
    for (int step = shadowBlur; step >= 1; --step) {
        QPainterPath shadow;
        shadow.addRoundedRect(body.translated(0, shadowDown).adjusted(-step, -step, step, step), 8 + step, 8 + step);
        // Each layer has alpha 10 (0.2 * 255 / 5, truncated). The layers overlap, so the shadow is
        // darkest next to the box and fades outwards.
        painter.fillPath(shadow, QColor(0, 0, 0, int(0.2 * 255 / (shadowBlur + 1))));
    }
    QPainterPath box;
    box.addRoundedRect(body, 8, 8);
    painter.fillPath(box, BrowserStyle::named("blue"));
    const int mid = int(body.center().y());
    const QRect icon(int(body.left()) + dragPadX, mid - dragIconSide / 2, dragIconSide, dragIconSide);
    painter.drawPixmap(icon, BrowserStyle::symbol(QStringLiteral("folder.fill"), dragIconSide, Qt::white, devicePixelRatioF()));
    painter.setFont(mediumFont(font()));
    painter.setPen(Qt::white);
    // QRect::right() is one less than left plus width, hence the + 1 to reach the icon's real
    // edge.
    painter.drawText(QRectF(icon.right() + 1 + dragGap, body.top(), body.right() - icon.right() - dragGap, body.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, name_);
}
