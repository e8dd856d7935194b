#include "views/common/widgets/TimeReadout.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace time_readout_test {
namespace {

QImage drawn(QWidget& widget, QSize size)
{
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// It stands where a label stood: the same size and the same pixels for the times it shows,
// in the row's caption font and colour, also after its text changed.
TEST(TimeReadout, DrawsAndMeasuresTimesExactlyAsALabel)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::WindowText, QColor(120, 120, 128));
    QLabel label;
    TimeReadout readout;
    for (QWidget* widget : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&readout)}) {
        widget->setFont(font);
        widget->setPalette(palette);
    }
    readout.setText(QStringLiteral("9:99.999"));
    for (const char* text : {"0:00.000", "0:01.250", "1:59.999", "12:34.567", "0:07.111", "0:48.086"}) {
        label.setText(QString::fromLatin1(text));
        readout.setText(QString::fromLatin1(text));
        EXPECT_EQ(readout.sizeHint(), label.sizeHint()) << text;
        for (const QSize size : {label.sizeHint(), label.sizeHint() + QSize(7, 5)})
            EXPECT_EQ(drawn(readout, size), drawn(label, size)) << text << " at " << size.width() << "x" << size.height();
    }
    EXPECT_EQ(readout.text(), "0:48.086");
}

// Its colour and font metrics are read once, so a new palette, a disabled readout or a new font
// must still draw as the label does; and a text it draws the ordinary way still gets the
// widget's font and colour.
TEST(TimeReadout, FollowsPaletteAndEnabledChangesAndDrawsLongTextsAsALabel)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    QLabel label;
    TimeReadout readout;
    const QString longText = QStringLiteral("0:00.000 of a time far longer than a readout holds");
    struct Step {
        const char* what;
        std::function<void(QWidget&)> change;
    };
    QPalette grey = QApplication::palette();
    grey.setColor(QPalette::WindowText, QColor(120, 120, 128));
    QPalette red = QApplication::palette();
    red.setColor(QPalette::WindowText, QColor(200, 30, 30));
    red.setColor(QPalette::Disabled, QPalette::WindowText, QColor(30, 30, 200));
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 2);
    const std::vector<Step> steps{
        {"first palette", [&](QWidget& w) { w.setPalette(grey); }},
        {"new palette", [&](QWidget& w) { w.setPalette(red); }},
        {"disabled", [&](QWidget& w) { w.setEnabled(false); }},
        {"enabled again", [&](QWidget& w) { w.setEnabled(true); }},
        {"larger font", [&](QWidget& w) { w.setFont(larger); }},
    };
    for (QWidget* widget : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&readout)})
        widget->setFont(font);
    for (const Step& step : steps) {
        for (const QString& text : {QStringLiteral("0:01.250"), longText}) {
            for (QWidget* widget : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&readout)})
                step.change(*widget);
            label.setText(text);
            readout.setText(text);
            EXPECT_EQ(drawn(readout, label.sizeHint()), drawn(label, label.sizeHint())) << step.what << ": " << qPrintable(text);
        }
    }
}

} // namespace
} // namespace time_readout_test
