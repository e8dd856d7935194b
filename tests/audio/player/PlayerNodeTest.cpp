#include "audio/io/PcmBuffer.h"
#include "audio/player/PlayerNode.h"
#include "support/VirtualAudioOutput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace player_node_test {
namespace {

std::shared_ptr<const PcmBuffer> buffer(uint32_t frames)
{
    std::shared_ptr<PcmBuffer> made =
        PcmBuffer::create(*AudioFormat::make(SampleFormat::float32, 44100, 1), frames);
    std::fill_n(made->floatChannelData(0), frames, 0.5f);
    made->setFrameLength(frames);
    return made;
}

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
        auto first = buffer(100);
        auto second = buffer(50);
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

} // namespace
} // namespace player_node_test
