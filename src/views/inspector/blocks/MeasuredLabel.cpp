/*
 * Measures a plain label once and reuses the result for each label whose key compares equal. hints
 * and heightForWidth follow the same path: isShared decides whether the label qualifies, keyOf
 * gathers its settings, and a table local to the function is searched before QLabel is asked.
 * Labels that do not qualify go straight to QLabel. A setting that affects measuring must be in
 * the key, or labels that differ in it would get each other's sizes.
 */
#include "views/inspector/blocks/MeasuredLabel.h"

#include <QFont>
#include <QHash>
#include <QPicture>
#include <QTextDocument>

#include <climits>

namespace {

// Everything QLabel's measuring of a plain text reads; `width` is the width asked for a
// height, or INT_MIN for the size hints.
struct MeasuredLabelKey {
    QString text;
    QFont font;
    int width;
    int dpiX;
    int dpiY;
    int alignment;
    bool wordWrap;
    int interaction;
    int margin;
    int indent;
    int frameWidth;
    QMargins contents;
    QSize minimum;
    int maximumWidth;
    int direction;

    bool operator==(const MeasuredLabelKey&) const = default;
};

// Hashes only some of the fields. Keys that differ in the others may collide and are told apart by
// operator==; a field hashed here must also be compared there, so that equal keys hash alike.
size_t qHash(const MeasuredLabelKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width, key.alignment, key.minimum.width(), key.contents.left(),
                      key.contents.right(), key.indent);
}

// Main thread only, as widgets are; bounded by clearing, since entries are cheap to remake.
template <typename Value>
QHash<MeasuredLabelKey, Value>& bounded(QHash<MeasuredLabelKey, Value>& table)
{
    // Called just before an insert: a table of 4096 entries is emptied and then holds 1, so
    // iterators found earlier must not be used afterwards.
    if (table.size() >= 4096)
        table.clear();
    return table;
}

MeasuredLabelKey keyOf(const QLabel& label, int width)
{
    // The values must follow the order of the fields in MeasuredLabelKey; many are plain ints, so
    // two swapped ones would still compile.
    return {label.text(),
            label.font(),
            width,
            label.logicalDpiX(),
            label.logicalDpiY(),
            int(label.alignment()),
            label.wordWrap(),
            int(label.textInteractionFlags()),
            label.margin(),
            label.indent(),
            label.frameWidth(),
            label.contentsMargins(),
            label.minimumSize(),
            label.maximumWidth(),
            int(label.layoutDirection())};
}

} // namespace

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize MeasuredLabel::sizeHint() const { return hints().size; }

QSize MeasuredLabel::minimumSizeHint() const { return hints().minimum; }

bool MeasuredLabel::isShared() const
{
    // The key leaves out the text format, which is sound because only text shown as plain gets
    // this far.
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    return plain && !buddy() && pixmap().isNull() && picture().isNull() && !movie();
}

MeasuredLabel::Hints MeasuredLabel::hints() const
{
    ensurePolished(); // as QLabel does: polishing may set the font
    if (!isShared())
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    static QHash<MeasuredLabelKey, Hints> known;
    const MeasuredLabelKey key = keyOf(*this, INT_MIN);
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    // The calls name QLabel explicitly, since the overrides would lead back into hints().
    const Hints measured{QLabel::sizeHint(), QLabel::minimumSizeHint()};
    bounded(known).insert(key, measured);
    return measured;
}

int MeasuredLabel::heightForWidth(int width) const
{
    if (!isShared())
        return QLabel::heightForWidth(width);
    static QHash<MeasuredLabelKey, int> known;
    const MeasuredLabelKey key = keyOf(*this, width);
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    const int height = QLabel::heightForWidth(width);
    // The width is part of the key, so each width asked for gets its own entry.
    bounded(known).insert(key, height);
    return height;
}
