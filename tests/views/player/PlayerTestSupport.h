#pragma once

#include "audio/player/AudioPlayer.h"
#include "support/AudioFixtures.h"
#include "support/LibrarySamples.h"
#include "support/TestSandbox.h"
#include "support/VirtualAudioOutput.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// A player on virtual outputs and two analysed 2-second tones in a library folder, listed by a
// library.
class PlayerViewTest : public ::testing::Test {
protected:
    TestSandbox sandbox;
    VirtualOutputs outputs;
    std::unique_ptr<AudioPlayer> player = std::make_unique<AudioPlayer>(outputs.factory());
    QString library = sandbox.path("Library");
    SamplePtr first = tone("first.wav", 2.0);
    SamplePtr second = tone("second.wav", 2.0);
    // Lists the two tones: a view hears of their changes through it.
    SampleLibraryPtr sounds = libraryListing(library, {first, second});

    SamplePtr tone(const QString& name, double seconds, double frequency = 440)
    {
        const QString path = sandbox.path("Library/" + name);
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds);
        spec.frequency = frequency;
        EXPECT_TRUE(AudioFixtures::write(path, spec));
        SamplePtr sample = Sample::create(path, library);
        sample->setDuration(seconds);
        return sample;
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};
