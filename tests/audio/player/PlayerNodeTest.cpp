#include "audio/player/PlayerNode.h"
#include "support/VirtualAudioOutput.h"
#include "SteadyBuffer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace player_node_test {
namespace {

// The output's thread only reads buffers and flags them done: completions run, and finished
// buffers are freed, on the main thread when the output reports progress.
TEST(PlayerNode, RenderNeitherReportsNorFreesFinishedBuffers)
{
    VirtualAudioOutput output;
    PlayerNode node(&output, OutputFormat{44100, 1});
    QStringList reports;
    std::weak_ptr<const PcmBuffer> consumed;
    std::weak_ptr<const PcmBuffer> playedBack;
    {
        auto first = steadyBuffer(100);
        auto second = steadyBuffer(50);
        consumed = first;
        playedBack = second;
        node.scheduleBuffer(first, [&] { reports << "consumed"; });
        node.scheduleBuffer(second, [&] { reports << "played back"; }, PlayerNode::CompletionTime::playedBack);
    }
    node.play();

    std::vector<float> frames(200);
    EXPECT_EQ(node.render(frames.data(), 200), 150); // as the output's thread would
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(consumed.expired());
    EXPECT_FALSE(playedBack.expired());

    emit output.progressed(); // nothing heard yet on the device's clock
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, QStringList{"consumed"});
    EXPECT_TRUE(consumed.expired());
    EXPECT_FALSE(playedBack.expired()) << "held until it has been heard";

    node.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, QStringList{"consumed"}) << "a dropped buffer reports nothing";
    EXPECT_TRUE(playedBack.expired());
}

// An output that reports progress only when something is due asks the node when that is:
// where the next buffer with a completion is handed over, or heard.
TEST(PlayerNode, TellsWhenItsNextCompletionIsDue)
{
    VirtualAudioOutput output;
    PlayerNode node(&output, OutputFormat{44100, 1});
    node.startOutput(nullptr);
    EXPECT_FALSE(node.nextProgressDue().taken || node.nextProgressDue().played) << "nothing is due while stopped";

    const int replans = output.replanCount();
    node.scheduleBuffer(steadyBuffer(100), {});
    node.scheduleBuffer(steadyBuffer(100), [] {});
    node.scheduleBuffer(steadyBuffer(50), [] {}, PlayerNode::CompletionTime::playedBack);
    EXPECT_EQ(output.replanCount(), replans + 3) << "each queued buffer may move what is due";
    node.play();

    struct Step {
        qint64 frames;
        std::optional<qint64> taken;
        std::optional<qint64> played;
    };
    // Each step lets the device play so many frames, then reports progress.
    const Step steps[] = {{0, 200, 250}, {150, 200, 250}, {75, std::nullopt, 250}, {25, std::nullopt, std::nullopt}};
    for (const Step& step : steps) {
        output.advance(step.frames);
        const ProgressDue due = node.nextProgressDue();
        EXPECT_EQ(due.taken, step.taken) << step.frames;
        EXPECT_EQ(due.played, step.played) << step.frames;
    }
    // A buffer queued now is due where it ends.
    node.scheduleBuffer(steadyBuffer(10), [] {});
    EXPECT_EQ(node.nextProgressDue().taken, 260);
}

} // namespace
} // namespace player_node_test
