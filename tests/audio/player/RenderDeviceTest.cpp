#include "audio/player/FilePlayer.h"
#include "audio/player/PlayerNode.h"
#include "audio/player/RenderDevice.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"
#include "support/VirtualAudioOutput.h"
#include "SteadyBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace render_device_test {
namespace {

// Asks for `frames` mono frames, as a sink does, and returns what it was given.
std::vector<float> pull(RenderDevice& device, qint64 frames)
{
    std::vector<float> given(static_cast<size_t>(frames));
    const qint64 bytes = device.read(reinterpret_cast<char*>(given.data()), frames * qint64(sizeof(float)));
    given.resize(size_t(std::max<qint64>(0, bytes)) / sizeof(float));
    return given;
}

qint64 count(const std::vector<float>& frames, float value)
{
    return std::count(frames.begin(), frames.end(), value);
}

// A sound server plays what it holds only once enough has come in behind it, and a sink that is
// given nothing stops its clock: the last frames of a short sound would never be heard to end.
// So once a source has handed out an end that must be heard, the sink is given silence after it;
// at a loop's seam, where more is coming, it is given nothing rather than a gap.
TEST(RenderDevice, GivesSilenceAfterAnEndThatMustBeHeard)
{
    struct Case {
        PlayerNode::CompletionTime when;
        qint64 given;
    };
    for (const Case& c : {Case{PlayerNode::CompletionTime::playedBack, 4096},
                          Case{PlayerNode::CompletionTime::consumed, 1000}}) {
        VirtualAudioOutput output;
        PlayerNode node(&output, OutputFormat{44100, 1});
        node.scheduleBuffer(steadyBuffer(1000), [] {}, c.when);
        node.play();
        RenderDevice device(&node, 1);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);

        const std::vector<float> given = pull(device, 4096);
        EXPECT_EQ(qint64(given.size()), c.given) << int(c.when);
        EXPECT_EQ(count(given, 0.5f), 1000);
        EXPECT_EQ(count(given, 0.0f), c.given - 1000);
        EXPECT_EQ(device.taken(), 1000) << "silence is not the source's";
    }

    // A whole file, at its end.
    TestSandbox sandbox;
    const QString path = sandbox.path("hit.wav");
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0, 44100, 1);
    spec.frames = 1000;
    ASSERT_TRUE(AudioFixtures::write(path, spec));
    QString error;
    auto file = FilePlayer::open(path, std::make_unique<VirtualAudioOutput>(), &error);
    ASSERT_TRUE(file) << error.toStdString();
    ASSERT_TRUE(file->play());
    RenderDevice device(file.get(), 1);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const std::vector<float> given = pull(device, 4096);
    EXPECT_EQ(given.size(), 4096u);
    EXPECT_EQ(count({given.begin() + 1000, given.end()}, 0.0f), 3096);
    EXPECT_EQ(device.taken(), 1000);
}

// The clock is read back in the source's frames: the silence the sink played is left out,
// wherever it lies, so that what is queued after it ends where the source counts it.
TEST(RenderDevice, ReadsTheSinksClockWithoutTheSilenceItPlayed)
{
    VirtualAudioOutput output;
    PlayerNode node(&output, OutputFormat{44100, 1});
    node.scheduleBuffer(steadyBuffer(1000), [] {}, PlayerNode::CompletionTime::playedBack);
    node.play();
    RenderDevice device(&node, 1);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    ASSERT_EQ(pull(device, 2000).size(), 2000u); // 1000 of the tone, 1000 of silence
    node.scheduleBuffer(steadyBuffer(500), {});
    ASSERT_EQ(pull(device, 2000).size(), 2000u); // 500 more, then silence again

    struct Step {
        qint64 processed;
        qint64 source;
    };
    for (const Step& step : {Step{0, 0}, Step{800, 800}, Step{1500, 1000}, Step{2000, 1000}, Step{2200, 1200},
                             Step{2500, 1500}, Step{4000, 1500}})
        EXPECT_EQ(device.sourceFrames(step.processed), step.source) << step.processed;
}

} // namespace
} // namespace render_device_test
