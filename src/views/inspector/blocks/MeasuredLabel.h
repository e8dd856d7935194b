#pragma once

#include <QLabel>

// A QLabel whose size hints are shared by every such label with the same text, font and
// geometry settings. QLabel lays its text out three times to measure it, afresh in each new
// label; an inspector is built with the same captions and values again and again. Labels that
// wrap, take rich text, a buddy, a picture or text interaction are measured by QLabel itself.
class MeasuredLabel : public QLabel {
    Q_OBJECT
public:
    explicit MeasuredLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    struct Hints {
        QSize size;
        QSize minimum;
    };
    Hints hints() const;
};
