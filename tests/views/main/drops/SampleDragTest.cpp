/*
 * Tests how samples are dragged out of the window: the data and label a drag carries, the distance
 * at which it starts, and the callbacks around it. Synthetic mouse events go to a view filled with
 * sample ids, URLs and names. A press followed by a long enough move makes the view build a drag,
 * which a replaced runner records instead of performing. The ids being dragged also pass through a
 * shared drag state, which the tests read during the drag and after it.
 */
#include "views/ViewRender.h"
#include "views/common/SampleDragState.h"
#include "views/common/drops/SampleDragPayload.h"
#include "views/main/drops/DragOverlayView.h"
#include "views/main/drops/SampleDragSourceView.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QtMath>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace sample_drag_test {
namespace {

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at)
{
    // The event needs the same point in widget, window and screen coordinates. On release the left
    // button is the one that changed, but it is no longer among those held.
    QMouseEvent event(type, at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Delivery is synchronous, so a drag started by this event has already been recorded when the
    // call returns.
    QApplication::sendEvent(widget, &event);
}

class SampleDragTest : public testing::Test {
protected:
    // What each drag carried and offered, and the drag state while it ran.
    struct Started {
        QStringList formats;
        QList<QUrl> urls;
        QString text;
        QByteArray json;
        QSize image;
        Qt::DropActions offered;
        QList<QUuid> stateDuringDrag;
    };
    QList<Started> drags;
    QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};

    void SetUp() override
    {
        SampleDragState::shared().setDraggedSampleIDs({});
        // Performing a real drag would block in a loop of its own until a drop. The runner copies
        // out everything a test needs, because the drag and its data need not outlive the call.
        SampleDragPayload::setRunner([this](QDrag& drag, Qt::DropActions offered) {
            const QMimeData& data = *drag.mimeData();
            drags << Started{data.formats(), data.urls(), data.text(), data.data("public.json"), drag.pixmap().size(),
                             offered, SampleDragState::shared().draggedSampleIDs()};
            // This is the result of a drag that no target accepted.
            return Qt::IgnoreAction;
        });
    }

    // The runner captures this fixture, so it must be replaced before the fixture is destroyed.
    void TearDown() override { SampleDragPayload::setRunner({}); }

    template<typename View>
    std::unique_ptr<View> viewOf(int count)
    {
        auto view = std::make_unique<View>();
        view->resize(200, 40);
        // The three lists run in parallel, one entry per sample. Keep count at 3 or below: mid()
        // stops at the ids there are, while the loop would go on adding URLs and names.
        view->sampleIDs = ids.mid(0, count);
        for (int i = 0; i < count; ++i) {
            view->sampleURLs << QString("/Samples/s%1.wav").arg(i);
            view->sampleNames << QString("s%1").arg(i);
        }
        return view;
    }
};

TEST_F(SampleDragTest, ADragCarriesTheFirstURLEveryPathAndTheIdentifiers)
{
    auto view = viewOf<DragOverlayView>(3);
    sendMouse(view.get(), QEvent::MouseButtonPress, {10, 10});
    sendMouse(view.get(), QEvent::MouseMove, {10, 20});
    ASSERT_EQ(drags.size(), 1);
    const Started& drag = drags.first();
    // Only the first file is offered as a URL, while the text lists all paths, one to a line.
    EXPECT_EQ(drag.urls, QList<QUrl>{QUrl::fromLocalFile("/Samples/s0.wav")});
    EXPECT_EQ(drag.text, "/Samples/s0.wav\n/Samples/s1.wav\n/Samples/s2.wav");
    const auto json = nlohmann::json::parse(drag.json.toStdString());
    ASSERT_EQ(json.size(), 1u);
    ASSERT_EQ(json["sampleIDs"].size(), 3u);
    // Identifiers are written in upper case without braces, unlike the lower case that QUuid gives
    // by itself.
    EXPECT_EQ(QString::fromStdString(json["sampleIDs"][2].get<std::string>()), ids[2].toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(drag.offered, Qt::DropActions(Qt::CopyAction)) << "nothing offered to move files out of a library";
    EXPECT_EQ(drag.stateDuringDrag, ids) << "the overlay fills the drag state for its drag";
    EXPECT_TRUE(SampleDragState::shared().draggedSampleIDs().isEmpty()) << "and empties it when it ends";

    const auto none = SampleDragPayload::mimeData({}, {});
    EXPECT_FALSE(none->hasUrls());
    // An empty selection still sets a text entry, so hasText() is true although the text is empty.
    EXPECT_TRUE(none->hasText());
    EXPECT_EQ(none->text(), "");
}

TEST_F(SampleDragTest, TheLabelNamesOneSampleOrCountsThem)
{
    // The expected sizes hold only if this font equals the label's own. The label adds 24 to the
    // text's width and 12 to its height, and both sums are rounded up.
    QFont font;
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const struct {
        int count;
        QList<QString> names;
        // A single sample without a name falls back to "Sample". Any other count is spelled out,
        // zero included.
        QString label;
    } cases[] = {{1, {"Snare Long"}, "Snare Long"}, {1, {}, "Sample"}, {5, {}, "5 samples"}, {0, {}, "0 samples"}};
    for (const auto& each : cases) {
        QList<QUuid> some;
        for (int i = 0; i < each.count; ++i)
            some << QUuid::createUuid();
        const QPixmap image = SampleDragPayload::dragImage(some, each.names);
        EXPECT_EQ(image.width(), qCeil(metrics.horizontalAdvance(each.label) + 24)) << each.label.toStdString();
        EXPECT_EQ(image.height(), qCeil(metrics.height() + 12));
    }
    QLabel shown;
    shown.setPixmap(SampleDragPayload::dragImage(ids, {}));
    shown.resize(shown.sizeHint());
    saveRender(shown, "sample-drag-label");
}

TEST_F(SampleDragTest, DragsStartAtTheirThresholdsByStraightLineDistance)
{
    // The source view starts at a distance of 3 and the overlay at 4, both inclusive. Moving 2.5
    // each way covers about 3.54 and starts a source drag, though neither step reaches 3. Moving 2
    // each way covers about 2.83 and does not, though the steps add up to 4.
    const struct {
        bool overlay;
        QPointF to;
        bool starts;
    } cases[] = {
        // Measured along the straight line: neither the larger step nor the sum of both.
        {false, {10, 13}, true},
        {false, {12.9, 10}, false},
        {false, {12.5, 12.5}, true},
        {false, {12, 12}, false},
        {true, {14, 10}, true},
        {true, {13.9, 10}, false},
        {true, {13, 13}, true},
        {true, {12.75, 12.75}, false},
    };
    for (const auto& each : cases) {
        drags.clear();
        std::unique_ptr<SampleDragView> view;
        if (each.overlay)
            view = viewOf<DragOverlayView>(1);
        else
            view = viewOf<SampleDragSourceView>(1);
        sendMouse(view.get(), QEvent::MouseButtonPress, {10, 10});
        sendMouse(view.get(), QEvent::MouseMove, each.to);
        EXPECT_EQ(drags.size(), each.starts ? 1 : 0) << each.overlay << " " << each.to.x() << "," << each.to.y();
        // A press stays pending until the move that turns it into a drag.
        EXPECT_EQ(view->isPending(), !each.starts);
    }

    auto empty = viewOf<SampleDragSourceView>(0);
    sendMouse(empty.get(), QEvent::MouseButtonPress, {10, 10});
    sendMouse(empty.get(), QEvent::MouseMove, {40, 40});
    EXPECT_EQ(drags.size(), 0) << "no samples, no drag";
}

TEST_F(SampleDragTest, TheSourceViewReportsItsDragAndTheOverlayItsTaps)
{
    auto source = viewOf<SampleDragSourceView>(2);
    QStringList events;
    // For the source view it is this callback that fills the drag state, and it has to run before
    // the drag for the runner to see both ids.
    source->onDragStart = [&](const QList<QUuid>& started) {
        events << QString("start %1").arg(started.size());
        SampleDragState::shared().setDraggedSampleIDs(started);
    };
    // The recorded "state 0" shows that the drag state has been emptied by the time this callback
    // runs.
    source->onDragEnd = [&] { events << QString("end, state %1").arg(SampleDragState::shared().draggedSampleIDs().size()); };
    sendMouse(source.get(), QEvent::MouseButtonPress, {10, 10});
    sendMouse(source.get(), QEvent::MouseMove, {10, 30});
    EXPECT_EQ(events, (QStringList{"start 2", "end, state 0"}));
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags[0].stateDuringDrag.size(), 2);
    EXPECT_EQ(drags[0].image, source->size()) << "the label fills the view";

    auto overlay = viewOf<DragOverlayView>(1);
    int taps = 0;
    overlay->onTap = [&] { ++taps; };
    sendMouse(overlay.get(), QEvent::MouseButtonPress, {10, 10});
    sendMouse(overlay.get(), QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(taps, 1);
    // This press becomes a drag, so the release that ends it must leave the tap count at 1.
    sendMouse(overlay.get(), QEvent::MouseButtonPress, {10, 10});
    sendMouse(overlay.get(), QEvent::MouseMove, {10, 30});
    sendMouse(overlay.get(), QEvent::MouseButtonRelease, {10, 30});
    EXPECT_EQ(taps, 1) << "a click that became a drag is no tap";
}

} // namespace

} // namespace sample_drag_test
