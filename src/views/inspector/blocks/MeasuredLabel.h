#pragma once

#include <QLabel>

// A QLabel whose size hints and heights for a width are shared by every such label with the
// same text, font and geometry settings. QLabel lays its text out again for each of them, in
// each new label, and asks the height for a width afresh at every layout pass; an inspector is
// built with the same captions and values again and again. Labels with rich text, a buddy or
// a picture are measured by QLabel itself.
class MeasuredLabel : public QLabel {
    Q_OBJECT
public:
    explicit MeasuredLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    struct Hints {
        QSize size;
        QSize minimum;
    };
    Hints hints() const;
    bool isShared() const;
};
