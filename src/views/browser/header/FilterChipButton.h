#pragma once

#include <QToolButton>

// The label of one of the filter bar's menus: a symbol, a title and, from 1 up, a count in an
// accent capsule; tinted and outlined in the accent while its filter is active.
class FilterChipButton : public QToolButton {
    Q_OBJECT
public:
    explicit FilterChipButton(const QString& objectName, QWidget* parent = nullptr);

    void setChip(const QString& icon, const QString& title, int count, bool active);
    const QString& chipTitle() const { return title_; }
    int chipCount() const { return count_; }
    bool isChipActive() const { return active_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString title_;
    int count_ = 0;
    bool active_ = false;
};
