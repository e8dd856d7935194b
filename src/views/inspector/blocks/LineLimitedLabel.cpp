/*
 * Draws a text in at most maxLines_ lines of whatever width the widget is given. layOut does the
 * breaking and eliding; lines keeps its results per width for the height queries of layouts, while
 * painting calls layOut directly. Those kept results hold for one text and one font, so a change
 * of either must clear them.
 */
#include "views/inspector/blocks/LineLimitedLabel.h"

#include "views/common/style/TextStyles.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

LineLimitedLabel::LineLimitedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineLimitedLabel::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    linesByWidth_.clear();
    // The new text may need another number of lines, so layouts must ask again; update() repaints
    // even when the size stays the same.
    updateGeometry();
    update();
}

QStringList LineLimitedLabel::lines(int width) const
{
    // Layouts ask for the height at a few widths again and again: lay each out once.
    if (const auto known = linesByWidth_.constFind(width); known != linesByWidth_.cend())
        return *known;
    QStringList out = layOut(width);
    linesByWidth_.insert(width, out);
    return out;
}

QStringList LineLimitedLabel::layOut(int width) const
{
    QStringList out;
    if (text_.isEmpty() || width <= 0)
        return out;
    // What sizeHint() measured as fitting is one whole line, however finely the layout measures.
    const QFontMetrics metrics(font());
    if (!text_.contains(u'\n') && metrics.horizontalAdvance(text_) <= width)
        return {text_};
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype lastStart = 0;
    bool leftOver = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // True for the last line allowed: with a limit of 2, the second line arrives when out
        // holds 1, and the loop ends there. The limit must be at least 1 for this to match.
        if (out.size() == maxLines_ - 1) {
            lastStart = line.textStart();
            // For a text of 50 characters whose last line starts at 20 and takes 18, 38 < 50 means
            // that text is left over.
            leftOver = line.textStart() + line.textLength() < text_.size();
            out.append(text_.mid(line.textStart(), line.textLength()));
            break;
        }
        // A line broken at a word boundary keeps its trailing space, which is trimmed here.
        out.append(text_.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (leftOver) {
        // Elides everything from the start of the last line, not just the part that fitted, so the
        // ellipsis stands for all the remaining text. Whitespace is simplified first so that
        // newlines cannot split the line.
        out.last() = TextStyles::fitted(metrics, text_.mid(lastStart).simplified(), Qt::ElideRight, width);
    } else if (!out.isEmpty()) {
        out.last() = out.last().trimmed();
    }
    return out;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    // An empty text has no lines but still takes the height of one.
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    return int(count) * QFontMetrics(font()).lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 500 wide asks for 240 and is expected to wrap; its real height then comes from
    // heightForWidth.
    return {std::min(metrics.horizontalAdvance(text_), 240), metrics.lineSpacing()};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {10, QFontMetrics(font()).lineSpacing()};
}

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    int y = 0;
    // Laid out afresh at the width it has now, never from an earlier width or font.
    for (const QString& line : layOut(width())) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void LineLimitedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        linesByWidth_.clear();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
