/*
 * Builds what a sample drag carries and the label it shows, then runs it. runSampleDrag packs ids
 * and paths through mimeData, hands the drag to run, and clears the shared drag state once run
 * returns. The runner kept in this file decides whether run calls QDrag::exec or a replacement.
 */
#include "views/common/drops/SampleDragPayload.h"

#include "views/common/SampleDragState.h"
#include "views/common/drops/ItemProvider.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QtMath>

#include <nlohmann/json.hpp>

namespace SampleDragPayload {

namespace {

// Returned by reference, so an assignment in setRunner takes effect for later runs.
SampleDragPayload::Runner& runner()
{
    static Runner current;
    return current;
}

} // namespace

QByteArray sampleIDsJson(const QList<QUuid>& ids)
{
    // Made an array explicitly: with no ids the output is then {"sampleIDs":[]}, where a default
    // json value would give null.
    nlohmann::json list = nlohmann::json::array();
    for (const QUuid& id : ids)
        list.push_back(id.toString(QUuid::WithoutBraces).toUpper().toStdString());
    nlohmann::json json;
    json["sampleIDs"] = std::move(list);
    return QByteArray::fromStdString(json.dump());
}

std::unique_ptr<QMimeData> mimeData(const QList<QUuid>& ids, const QList<QString>& paths)
{
    auto data = std::make_unique<QMimeData>();
    if (!paths.isEmpty())
        data->setUrls({QUrl::fromLocalFile(paths.first())});
    data->setText(paths.join(QLatin1Char('\n')));
    data->setData(DragTypes::json, sampleIDsJson(ids));
    return data;
}

QPixmap dragImage(const QList<QUuid>& ids, const QList<QString>& names)
{
    // The count of ids picks the wording, so no ids gives "0 samples"; the names matter only for a
    // single id.
    const QString label = ids.size() != 1 ? QString::number(ids.size()) + QStringLiteral(" samples")
                                          : (names.isEmpty() ? QStringLiteral("Sample") : names.first());
    QFont font;
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    // The margins are 12 on each side and 6 above and below: a text 50.3 wide gives 74.3, rounded
    // up to 75.
    const QSize size(qCeil(text.width() + 24), qCeil(text.height() + 12));

    QPixmap image(size);
    // A new pixmap's pixels are undefined, and the rounded shape leaves the corners unpainted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    painter.fillPath(shape, QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.9f));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(QPointF(12, (size.height() - text.height()) / 2), text), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    return image;
}

Qt::DropAction run(QDrag& drag)
{
    const Qt::DropActions offered = Qt::CopyAction;
    if (runner())
        return runner()(drag, offered);
    return drag.exec(offered, Qt::CopyAction);
}

void setRunner(Runner replacement)
{
    runner() = std::move(replacement);
}

void runSampleDrag(QObject* source, const QList<QUuid>& ids, const QList<QString>& paths, const QPixmap& image,
                   const QPoint& hotSpot)
{
    auto* drag = new QDrag(source);
    // QDrag takes ownership of the mime data, hence the release().
    drag->setMimeData(mimeData(ids, paths).release());
    drag->setPixmap(image);
    drag->setHotSpot(hotSpot);
    run(*drag);
    drag->deleteLater();
    // Cleared only after run has returned, so the ids stay available while the drag is in
    // progress.
    SampleDragState::shared().setDraggedSampleIDs({});
}

} // namespace SampleDragPayload
