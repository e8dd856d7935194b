/*
 * Checks what the sidebar's status strip reports while libraries scan and waveforms are cached.
 * The tests set those states on the manager's libraries and its precacher, then read the strip
 * back. A scan takes precedence over caching.
 */
#include "views/main/sidebar/SidebarStatusStrip.h"

#include "SidebarFixture.h"

#include <QSignalSpy>

namespace {

using namespace mainwindowtest;
using Strip = SidebarStatusStrip::Strip;

class SidebarStatusStripTest : public SidebarFixture {};

TEST_F(SidebarStatusStripTest, ShowsTheFirstScanElseThePrecaching)
{
    SidebarStatusStrip strip(*manager);
    EXPECT_EQ(strip.strip().kind, Strip::Kind::none);
    manager->waveformPrecacher().setIsPrecachingWaveforms(true);
    manager->waveformPrecacher().setPrecachingLibraryName("Kit");
    // The percentage is cut off, not rounded: 0.999 stays at 99%, so 100% is not shown early.
    for (const auto& [progress, text] : {std::pair{0.427, "Caching waveforms... 42%"},
                                        std::pair{0.999, "Caching waveforms... 99%"},
                                        std::pair{0.0, "Caching waveforms... 0%"}}) {
        manager->waveformPrecacher().setPrecachingProgress(progress);
        EXPECT_EQ(strip.strip(), (Strip{Strip::Kind::precaching, "Kit", text}));
    }
    // Pads begins first, yet Kit is expected, because the libraries' order decides and not the
    // order in which scans start.
    library("Pads")->setIsScanning(true);
    library("Kit")->setIsScanning(true);
    library("Kit")->setScanPhase("Analyzing");
    EXPECT_EQ(strip.strip(), (Strip{Strip::Kind::scanning, "Kit", "Analyzing"})) << "first in the manager's order";
    library("Kit")->setIsScanning(false);
    EXPECT_EQ(strip.strip(), (Strip{Strip::Kind::scanning, "Pads", ""}));
    library("Pads")->setIsScanning(false);
    manager->waveformPrecacher().setIsPrecachingWaveforms(false);
}

TEST_F(SidebarStatusStripTest, TellsOfTheScansOfALibraryAddedAfterIt)
{
    SidebarStatusStrip strip(*manager);
    // The strip exists before the new Card does, so it has to pick up libraries that are added
    // later.
    manager->removeLibrary(cardLibrary());
    QCoro::waitFor(manager->addCollection(cardRoot));
    const SampleLibraryPtr added = library("Card");
    ASSERT_TRUE(added);
    // Created after the addition, the spy counts just the two setters below, one signal each.
    QSignalSpy changed(&strip, &SidebarStatusStrip::changed);
    added->setIsScanning(true);
    added->setScanPhase("Analyzing");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(strip.strip(), (Strip{Strip::Kind::scanning, "Card", "Analyzing"}));
    added->setIsScanning(false);
}

} // namespace
