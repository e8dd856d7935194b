#pragma once

#include <QGlyphRun>
#include <QRawFont>
#include <QWidget>

#include <array>

// One line of text, drawn as a plain label draws it, for a time that changes at every frame
// while playing. A new text costs a glyph lookup per character, not a text layout, and no
// layout request unless its width changed.
class TimeReadout final : public QWidget {
    Q_OBJECT
public:
    explicit TimeReadout(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Longer texts are drawn the ordinary way.
    static constexpr int glyphCapacity = 32;

    void placeGlyphs();

    QString text_;
    QRawFont font_;
    std::array<quint32, glyphCapacity> glyphs_{};
    std::array<QPointF, glyphCapacity> positions_{};
    int glyphCount_ = -1;
    double advance_ = 0;
};
