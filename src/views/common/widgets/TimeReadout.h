#pragma once

#include <QGlyphRun>
#include <QRawFont>
#include <QWidget>

#include <array>
#include <optional>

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
    void initPainter(QPainter* painter) const override;

private:
    // Longer texts are drawn the ordinary way.
    static constexpr int glyphCapacity = 32;

    void placeGlyphs();
    bool placeFromTable();
    void buildTable();
    QColor textColor() const;

    QString text_;
    QRawFont font_;
    // The font's, kept with it: asking the font engine at every frame's paint costs more.
    double ascent_ = 0;
    double lineHeight_ = 0;
    std::array<quint32, glyphCapacity> glyphs_{};
    std::array<QPointF, glyphCapacity> positions_{};
    int glyphCount_ = -1;
    double advance_ = 0;
    // The glyph and kerned advance of each character a time is made of (digits, colon, point),
    // kept only when no pair of them kerns in this font: then a time placed from the table
    // stands exactly where the font engine would place it.
    struct TableGlyph {
        quint32 glyph = 0;
        double advance = 0;
    };
    std::array<TableGlyph, 12> table_{};
    enum class Table { unknown, usable, unusable } tableState_ = Table::unknown;
    // The palette's text colour, read once: palette() asks whether the window is active.
    mutable std::optional<QColor> color_;
};
