#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

// A grid whose column count follows its width: as many columns of at least minimumColumnWidth
// as fit, all of equal width.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

    void setItems(const QList<QWidget*>& items);
    const QList<QWidget*>& items() const { return items_; }
    int columnCount() const { return columns_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsFor(int width) const;
    void relayout(int columns);

    int minimumColumnWidth_;
    int spacing_;
    int columns_ = 0;
    QGridLayout* grid_;
    QList<QWidget*> items_;
};
