#pragma once

#include <QWidget>

// Five stars showing a rating of 0 (none) to 5. A click on a star sets the rating to that
// star, or clears it when the star is the highest one filled.
class RatingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int starCount = 5;
    static constexpr int spacing = 2;

    explicit RatingView(int rating = 0, QWidget* parent = nullptr);

    // The rating a click on `star` (1 to 5) gives.
    static int ratingAfterClick(int rating, int star);

    int rating() const { return rating_; }
    void setRating(int rating);
    // Where star n (1 to 5) is drawn.
    QRect starRect(int star) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A click changed the rating.
    void ratingChanged(int rating);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int starSide() const;

    int rating_;
};
