#pragma once

#include <QLabel>

// One line of text that ends in "…" where the width it is given is too small, instead of
// pushing its neighbours aside or being cut off mid-letter. text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;
    // Down to the ellipsis alone.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
