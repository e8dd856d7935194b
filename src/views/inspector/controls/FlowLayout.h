#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

// Where a flow puts its items: left to right at their ideal sizes, a new line whenever the
// next item would pass the width. An item wider than the width gets a line of its own; the
// size is that of the widest line (without its trailing gap) by the lines' total height.
struct FlowArrangement {
    QList<QPointF> positions;
    QList<QSizeF> sizes;
    QSizeF size;
};

// No width: everything on one line.
FlowArrangement flowArrangement(std::optional<qreal> proposedWidth, const QList<QSizeF>& idealSizes,
                                qreal spacing);

// A layout that wraps its widgets like words. Each pass measures the items afresh and keeps
// nothing in between; items share their line's top edge.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    qreal flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    FlowArrangement arrange(std::optional<qreal> width) const;

    qreal spacing_;
    QList<QLayoutItem*> items_;
};

// Takes every widget out of the layout and deletes it once control returns to the event loop:
// the widget may be the one whose click led here.
void clearFlow(QLayout* layout);
