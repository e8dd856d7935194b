/*
 * Holds MeasuredLabel to the sizes a plain QLabel gives, by setting up one of each in the same way
 * and comparing size hint, minimum size hint and height for width. The first test makes new labels
 * for each case, so only what labels share can carry over between cases; the second keeps one pair
 * and changes it after measuring, so a label's own stale result would show.
 */
#include "views/common/style/TextStyle.h"
#include "views/inspector/blocks/MeasuredLabel.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace measured_label_test {
namespace {

// apply takes a QLabel reference so that one function sets up both labels. QLabel's setters used
// here are not virtual, so a MeasuredLabel is not told of these calls through an override and has
// to notice the new state another way.
struct LabelCase {
    const char* name;
    QString text;
    std::function<void(QLabel&)> apply;
};

} // namespace

// Each case differs from the one before it in one input that QLabel's measuring reads, so a
// shared measurement that leaves that input out of its key is handed to the wrong label; the
// heights are asked at several widths in turn.
TEST(MeasuredLabel, SizeHintsAreThoseOfAQLabelSetUpTheSameWay)
{
    const auto none = [](QLabel&) {};
    // The order is part of the test: each case is measured right after its neighbour, so put a new
    // one next to the case it differs from in a single input.
    const QList<LabelCase> cases{
        {"plain", QStringLiteral("Sample Rate"), none},
        {"the same again, from the shared measurement", QStringLiteral("Sample Rate"), none},
        {"other text", QStringLiteral("44.1 kHz"), none},
        {"a larger font", QStringLiteral("44.1 kHz"), [](QLabel& l) { setTextStyle(&l, TextStyle::title); }},
        {"a heavier weight", QStringLiteral("44.1 kHz"),
         [](QLabel& l) { setTextStyle(&l, TextStyle::title, QFont::Bold); }},
        {"right aligned", QStringLiteral("44.1 kHz"), [](QLabel& l) { l.setAlignment(Qt::AlignRight); }},
        {"a margin", QStringLiteral("44.1 kHz"), [](QLabel& l) { l.setMargin(5); }},
        {"an indent", QStringLiteral("44.1 kHz"), [](QLabel& l) { l.setIndent(11); }},
        {"contents margins", QStringLiteral("44.1 kHz"), [](QLabel& l) { l.setContentsMargins(3, 1, 7, 2); }},
        {"a minimum width", QStringLiteral("44.1 kHz"), [](QLabel& l) { l.setMinimumWidth(300); }},
        {"a frame", QStringLiteral("44.1 kHz"), [](QLabel& l) { l.setFrameStyle(QFrame::Box); }},
        {"right to left", QStringLiteral("44.1 kHz"), [](QLabel& l) { l.setLayoutDirection(Qt::RightToLeft); }},
        {"two lines", QStringLiteral("44.1 kHz\nmono"), none},
        {"empty", QString(), none},
        {"rich text, measured by QLabel", QStringLiteral("<b>44.1</b> kHz"), none},
        {"wrapped", QStringLiteral("a sentence long enough to wrap in a narrow column"),
         [](QLabel& l) { l.setWordWrap(true); }},
        {"wrapped, with a maximum width", QStringLiteral("a sentence long enough to wrap in a narrow column"),
         [](QLabel& l) {
             l.setWordWrap(true);
             l.setMaximumWidth(150);
         }},
        {"selectable", QStringLiteral("/Samples/Kit/a folder with a long name/kick.wav"),
         [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"selectable and wrapped", QStringLiteral("/Samples/Kit/a folder with a long name/kick.wav"),
         [](QLabel& l) {
             l.setTextInteractionFlags(Qt::TextSelectableByMouse);
             l.setWordWrap(true);
         }},
    };
    for (const LabelCase& labelCase : cases) {
        SCOPED_TRACE(labelCase.name);
        QLabel reference(labelCase.text);
        MeasuredLabel measured(labelCase.text);
        labelCase.apply(reference);
        labelCase.apply(measured);
        EXPECT_EQ(measured.sizeHint(), reference.sizeHint());
        EXPECT_EQ(measured.minimumSizeHint(), reference.minimumSizeHint());
        // Three widths on the same label: for the wrapped cases, a height remembered for 40 and
        // handed back for 120 would differ from the reference.
        for (const int width : {40, 120, 400})
            EXPECT_EQ(measured.heightForWidth(width), reference.heightForWidth(width)) << "at width " << width;
    }
}

// The changes add up on one pair of labels: the indent of 20 is measured with the long caption in
// the title3 style, and the empty text still has that style and indent. The comparison before the
// loop makes sure there is an earlier measurement that could go stale.
TEST(MeasuredLabel, ALabelChangedAfterItWasMeasuredIsMeasuredAnew)
{
    MeasuredLabel measured(QStringLiteral("Size"));
    QLabel reference(QStringLiteral("Size"));
    measured.setWordWrap(true);
    reference.setWordWrap(true);
    ASSERT_EQ(measured.sizeHint(), reference.sizeHint());
    for (const auto& change : std::initializer_list<std::function<void(QLabel&)>>{
             [](QLabel& l) { l.setText(QStringLiteral("Channels and a longer caption")); },
             [](QLabel& l) { setTextStyle(&l, TextStyle::title3); },
             [](QLabel& l) { l.setIndent(20); },
             [](QLabel& l) { l.setText(QString()); }}) {
        change(measured);
        change(reference);
        EXPECT_EQ(measured.sizeHint(), reference.sizeHint());
        EXPECT_EQ(measured.minimumSizeHint(), reference.minimumSizeHint());
        EXPECT_EQ(measured.heightForWidth(60), reference.heightForWidth(60));
    }
}

} // namespace measured_label_test
