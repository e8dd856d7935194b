#include "views/inspector/blocks/MeasuredLabel.h"

#include <QFont>
#include <QHash>
#include <QPicture>
#include <QTextDocument>

namespace {

// Everything QLabel's measuring of a plain, unwrapped text reads.
struct MeasuredLabelKey {
    QString text;
    QFont font;
    int dpiX;
    int dpiY;
    int alignment;
    int margin;
    int indent;
    int frameWidth;
    QMargins contents;
    QSize minimum;
    int maximumWidth;
    int direction;

    bool operator==(const MeasuredLabelKey&) const = default;
};

size_t qHash(const MeasuredLabelKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.alignment, key.minimum.width(), key.contents.left(),
                      key.contents.right(), key.indent);
}

} // namespace

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize MeasuredLabel::sizeHint() const { return hints().size; }

QSize MeasuredLabel::minimumSizeHint() const { return hints().minimum; }

MeasuredLabel::Hints MeasuredLabel::hints() const
{
    ensurePolished(); // as QLabel does: polishing may set the font
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    const bool shared = plain && !wordWrap() && !buddy() && pixmap().isNull() && picture().isNull() && !movie()
                        && (textInteractionFlags() & ~Qt::LinksAccessibleByMouse) == Qt::NoTextInteraction;
    if (!shared)
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};

    // Main thread only, as widgets are; bounded by clearing, since entries are cheap to remake.
    static QHash<MeasuredLabelKey, Hints> known;
    const MeasuredLabelKey key{text(),
                  font(),
                  logicalDpiX(),
                  logicalDpiY(),
                  int(alignment()),
                  margin(),
                  indent(),
                  frameWidth(),
                  contentsMargins(),
                  minimumSize(),
                  maximumWidth(),
                  int(layoutDirection())};
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    if (known.size() >= 4096)
        known.clear();
    const Hints measured{QLabel::sizeHint(), QLabel::minimumSizeHint()};
    known.insert(key, measured);
    return measured;
}
