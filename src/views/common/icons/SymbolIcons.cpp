/*
 * Turns icon names into tinted pixmaps and into icons that draw themselves on demand. pixmap()
 * does the drawing: it paints a theme icon or a maker tile as a mask, floods the mask with the
 * colour and keeps the result in a cache shared by its callers. icon() wraps a name and colour in
 * an engine that calls pixmap() for the sides it needs and collects them in a QIcon of its own.
 * The theme has to be set up before an icon is looked up in it, which pixmap() sees to itself.
 */
#include "views/common/icons/SymbolIcons.h"

#include <QCache>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace {

const QLatin1String kMakerPrefix("mfg-");

// Built on the first call and kept for the whole run. Several symbols may share one theme icon, so
// "folder" and "folder.fill" look the same when drawn.
const QHash<QString, QString>& symbolTable()
{
    static const QHash<QString, QString> table{
        {"folder", "folder-symbolic"},
        {"folder.fill", "folder-symbolic"},
        {"folder.badge.minus", "folder-symbolic"},
        {"circle", "radio-symbolic"},
        {"tag", "user-bookmarks-symbolic"},
        {"plus.rectangle.on.folder", "folder-new-symbolic"},
        {"gear", "emblem-system-symbolic"},
        {"cpu", "computer-symbolic"},
        {"eye", "view-reveal-symbolic"},
        {"eye.slash", "view-conceal-symbolic"},
        {"externaldrive", "drive-harddisk-symbolic"},
        {"sdcard.fill", "media-flash-symbolic"},
        {"arrow.triangle.2.circlepath", "emblem-synchronizing-symbolic"},
        {"arrow.triangle.2.circlepath.circle", "software-update-available-symbolic"},
        {"arrow.triangle.2.circlepath.circle.fill", "software-update-available-symbolic"},
        {"arrow.clockwise", "view-refresh-symbolic"},
        {"arrow.right", "go-next-symbolic"},
        {"arrow.right.circle", "go-next-symbolic"},
        {"arrow.right.circle.fill", "go-next-symbolic"},
        {"arrow.uturn.backward", "edit-undo-symbolic"},
        {"arrow.uturn.forward", "edit-redo-symbolic"},
        {"arrow.triangle.branch", "send-to-symbolic"},
        {"arrow.left.and.right.square", "zoom-fit-best-symbolic"},
        {"repeat", "media-playlist-repeat-symbolic"},
        {"1.square", "media-playlist-consecutive-symbolic"},
        {"square.grid.2x2", "view-grid-symbolic"},
        {"square.grid.2x2.fill", "view-grid-symbolic"},
        {"square.dashed", "checkbox-symbolic"},
        {"square.stack.fill", "view-continuous-symbolic"},
        {"rectangle.stack.fill", "view-continuous-symbolic"},
        {"rectangle.split.1x2", "view-dual-symbolic"},
        {"square.and.arrow.up", "document-send-symbolic"},
        {"slider.horizontal.3", "preferences-system-symbolic"},
        {"info.circle", "dialog-information-symbolic"},
        {"info.circle.fill", "dialog-information-symbolic"},
        {"questionmark.circle", "dialog-question-symbolic"},
        {"doc.questionmark.fill", "dialog-question-symbolic"},
        {"exclamationmark.triangle", "dialog-warning-symbolic"},
        {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
        {"exclamationmark.circle.fill", "dialog-error-symbolic"},
        {"checkmark", "emblem-ok-symbolic"},
        {"checkmark.circle", "emblem-ok-symbolic"},
        {"checkmark.circle.fill", "emblem-ok-symbolic"},
        {"xmark.circle.fill", "window-close-symbolic"},
        {"plus", "list-add-symbolic"},
        {"plus.circle", "list-add-symbolic"},
        {"plus.circle.fill", "list-add-symbolic"},
        {"waveform", "audio-x-generic-symbolic"},
        {"waveform.badge.plus", "list-add-symbolic"},
        {"waveform.badge.magnifyingglass", "edit-find-symbolic"},
        {"magnifyingglass", "edit-find-symbolic"},
        {"plus.magnifyingglass", "zoom-in-symbolic"},
        {"minus.magnifyingglass", "zoom-out-symbolic"},
        {"play.circle", "media-playback-start-symbolic"},
        {"play.fill", "media-playback-start-symbolic"},
        {"pause.fill", "media-playback-pause-symbolic"},
        {"stop.fill", "media-playback-stop-symbolic"},
        {"music.note", "emblem-music-symbolic"},
        {"speaker.wave.2.fill", "audio-volume-high-symbolic"},
        {"hifispeaker.fill", "audio-speakers-symbolic"},
        {"pianokeys", "input-keyboard-symbolic"},
        {"guitars.fill", "applications-multimedia-symbolic"},
        {"headphones", "audio-headphones-symbolic"},
        {"mic.fill", "audio-input-microphone-symbolic"},
        {"play.rectangle.fill", "video-x-generic-symbolic"},
        {"chevron.down", "pan-down-symbolic"},
        {"chevron.up", "pan-up-symbolic"},
        {"chevron.right", "pan-end-symbolic"},
        {"sidebar.right", "sidebar-show-right-symbolic"},
        {"star", "non-starred-symbolic"},
        {"star.fill", "starred-symbolic"},
        {"star.slash", "non-starred-symbolic"},
        {"doc", "text-x-generic-symbolic"},
        {"doc.fill", "text-x-generic-symbolic"},
        {"doc.text", "x-office-document-symbolic"},
        {"doc.text.fill", "x-office-document-symbolic"},
        {"doc.badge.plus", "document-new-symbolic"},
        {"doc.on.doc", "edit-copy-symbolic"},
        {"scissors", "edit-cut-symbolic"},
        {"scissors.badge.ellipsis", "edit-cut-symbolic"},
        {"circle.lefthalf.filled", "display-brightness-symbolic"},
        {"trash", "user-trash-symbolic"},
        {"pencil", "document-edit-symbolic"},
        {"crop", "edit-select-symbolic"},
        {"scope", "find-location-symbolic"},
    };
    return table;
}

} // namespace

namespace SymbolIcons {

// The initialiser of done runs on the first call only, so pixmap() can call this before each theme
// lookup at almost no cost.
void useIconTheme()
{
    // One fixed, freely licensed theme so that every machine shows the same icons.
    static const bool done = [] {
        // Some platform plugins (offscreen among them) give no search path but the resources.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                            QStringLiteral("icons"),
                                                            QStandardPaths::LocateDirectory)) {
            // Paths already present stay in front and are searched first; a directory listed twice
            // would be searched twice.
            if (!paths.contains(dir))
                paths.append(dir);
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace SymbolIcons

namespace {

// The maker's initials (letters and digits after the prefix) on a rounded tile, drawn as a
// mask: the tile is opaque, the letters are cut out of it.
void paintMakerTile(QPainter& painter, const QString& name, const QRectF& box)
{
    QString initials;
    // Takes at most two characters and skips the others: "mfg-a-b c" gives "AB". A name with
    // nothing usable after the prefix leaves a plain tile.
    for (const QChar c : name.mid(kMakerPrefix.size())) {
        if (c.isLetterOrNumber())
            initials.append(c.toUpper());
        if (initials.size() == 2)
            break;
    }
    QPainterPath tile;
    tile.addRoundedRect(box, box.width() * 0.22, box.height() * 0.22);
    painter.fillPath(tile, Qt::black);

    QFont font = painter.font();
    font.setBold(true);
    // A pixel size must be above zero, and a box 2 high would give int(0.84), which is 0.
    font.setPixelSize(qMax(1, int(box.height() * 0.42)));
    painter.setFont(font);
    // DestinationOut erases the tile wherever the text is opaque, so the pen's alpha matters here
    // and its colour does not.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, initials);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QColor textColor() { return QGuiApplication::palette().color(QPalette::WindowText); }

// Must stay in ascending order: sideFor() returns the first side that is large enough and takes
// the last as the largest, and drawUpTo() stops at the first side beyond the one needed.
constexpr std::array<int, 5> kIconSides{16, 24, 32, 48, 64};

// An icon of the symbol drawn at each of kIconSides, each side drawn only once something asks
// for it: a window shows most of its icons at one size, and drawing all five of each took about
// a fifth of the main window's construction. Asked for a size, a pixmap icon uses the smallest
// of its sides that covers it (the largest when none does), so once that side and every smaller
// one are drawn, the icon of the sides drawn so far answers as the icon of all five would.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(const QString& name, const QColor& color) : name_(name), color_(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        // The request is made in device pixels: a 16 by 16 rect at ratio 2 asks for 32 by 32,
        // which is then drawn back into the 16 by 16 rect without losing detail.
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The sides have to be in drawn_ before it is asked, since it can choose only among those
        // it holds. They are added as Normal and Off; for other modes QIcon derives its pixmap
        // from them.
        drawUpTo(size);
        return drawn_.pixmap(size, 1.0, mode, state);
    }

    // The sides drawn are all at ratio 1, so the ratio asked for chooses nothing.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }

    // Answers without drawing anything. A side too large for the request is scaled down to fit,
    // one too small is left as it is: 20 by 20 picks 24 and gives 20 by 20, 40 by 16 picks 32 and
    // gives 16 by 16, and 100 by 100 gives 64 by 64.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = sideFor(size);
        QSize actual(side, side);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        // Lists all the sides, drawn or not, so that callers see the icon as if it were complete.
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const int side : kIconSides)
                sizes.append(QSize(side, side));
        return sizes;
    }

    bool isNull() override { return false; }
    // The copy takes drawn_ and drawnUpTo_ together, so it does not draw again what this engine
    // already has; from then on each adds sides for itself.
    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }

private:
    // Compares areas, not edges: 40 by 16 is 640, more than 24 by 24 (576), so the side is 32. An
    // empty size gets 16. The products are 64-bit so that large sizes do not overflow.
    static int sideFor(const QSize& size)
    {
        const qint64 area = qint64(size.width()) * size.height();
        for (const int side : kIconSides)
            if (qint64(side) * side >= area)
                return side;
        return kIconSides.back();
    }

    void drawUpTo(const QSize& size)
    {
        const int needed = sideFor(size);
        // Fills in the smaller sides too, so that drawn_ never has a gap below drawnUpTo_. A first
        // request for 32 draws 16, 24 and 32; a later one for 48 adds only 48, and one for 16 adds
        // nothing.
        for (const int side : kIconSides) {
            if (side > needed)
                break;
            if (side > drawnUpTo_)
                drawn_.addPixmap(SymbolIcons::pixmap(name_, QSize(side, side), color_));
        }
        drawnUpTo_ = std::max(drawnUpTo_, needed);
    }

    QString name_;
    QColor color_;
    QIcon drawn_;
    // The largest side in drawn_, or 0 before the first request. Every entry of kIconSides up to
    // it has been added exactly once.
    int drawnUpTo_ = 0;
};

} // namespace

namespace SymbolIcons {

QString themeIconName(const QString& symbol)
{
    return symbolTable().value(symbol);
}

bool isKnown(const QString& name)
{
    return name.startsWith(kMakerPrefix) || symbolTable().contains(name);
}

QPixmap pixmap(const QString& name, const QSize& size, const QColor& color, qreal devicePixelRatio)
{
    // Drawing a theme icon and tinting it costs tens of microseconds, and inspectors ask for the
    // same few at every build and rows at every paint. Main thread only, as pixmaps are.
    static QCache<QString, QPixmap> drawn(4096); // in KB
    // Holds everything the result depends on. The 64-bit colour includes alpha, so tints that
    // differ only in opacity get entries of their own.
    const QString key = name + u'|' + QString::number(size.width()) + u'x' + QString::number(size.height()) + u'|'
                        + QString::number(quint64(color.rgba64()), 16) + u'|' + QString::number(devicePixelRatio);
    // Returned by value: the copy shares the pixel data and stays valid after the cache drops its
    // entry.
    if (const QPixmap* found = drawn.object(key))
        return *found;
    const QSize device = (QSizeF(size) * devicePixelRatio).toSize();
    // A pixmap without pixels cannot be painted on, so an empty size yields one transparent pixel.
    // That result is returned before the cache is reached.
    QPixmap out(device.isEmpty() ? QSize(1, 1) : device);
    out.fill(Qt::transparent);
    if (size.isEmpty())
        return out;

    const int side = qMin(device.width(), device.height());
    // The largest centred square, in device pixels: 40 by 24 gives a side of 24 starting at x 8.
    const QRect square((device.width() - side) / 2, (device.height() - side) / 2, side, side);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    if (name.startsWith(kMakerPrefix)) {
        paintMakerTile(painter, name, QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        useIconTheme();
        // An unknown name draws the theme's missing-image icon instead of nothing, although
        // themeIconName() returns an empty string for it.
        const QString themeName = symbolTable().value(name, QStringLiteral("image-missing-symbolic"));
        const QIcon source = QIcon::fromTheme(themeName);
        source.paint(&painter, square);
    }
    // SourceIn keeps only the coverage of what was painted and replaces its colour, so the theme's
    // own colours do not show. The two alphas multiply: a half-transparent colour over a solid
    // part of the mask comes out half transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    painter.end();
    // Set after painting, because square and out.rect() are in device pixels; with the ratio
    // already set, the painter would read them as logical ones.
    out.setDevicePixelRatio(devicePixelRatio);
    // The cost is in KB at four bytes a pixel, at least 1 so that tiny icons count too: 64 by 64
    // costs 16. The cache owns the heap copy and deletes it at once if it costs more than the
    // whole limit, which is why out is returned and not the cached pixmap.
    drawn.insert(key, new QPixmap(out), qMax<qsizetype>(1, qsizetype(device.width()) * device.height() * 4 / 1024));
    return out;
}

// The QIcon takes ownership of the engine.
QIcon icon(const QString& name, const QColor& color) { return QIcon(new SymbolIconEngine(name, color)); }

// The text colour is read now and stored in the engine, so an icon made before a palette change
// keeps its old tint.
QIcon icon(const QString& name) { return icon(name, textColor()); }

} // namespace SymbolIcons
