/*
 * Builds small folder trees in a sandbox and checks the information lines that card validation
 * reports for them. Each table row pairs a module and a root with the exact list expected, so
 * wording, order and counts are all fixed here. Roots without the expected folders still count as
 * valid and raise no issues; they only change the information lines. A last loop runs other
 * modules over an already filled tree and expects one generic line.
 */
#include "library/export/ExportManager.h"

#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace sdcard_validation_test {

namespace {

// An assertion that fails here leaves only this helper; the calling test carries on.
void touch(const QString& path)
{
    // Opening a file for writing does not create its parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(SDCardValidation, InformationLinesPerModule)
{
    TestSandbox sandbox;
    const QString multigrain = sandbox.path("multigrain");
    // Seven files for an expected count of 5: e.WAV counts with the four lower-case names, the two
    // .aif files do not.
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.WAV", "f.aif", "g.aif"})
        touch(multigrain + "/Wavs/" + name);
    // The table expects two of these four folders to count, so a Project-like name with two digits
    // is not enough.
    QDir().mkpath(multigrain + "/Project01");
    QDir().mkpath(multigrain + "/Project07");
    QDir().mkpath(multigrain + "/Project49");
    QDir().mkpath(multigrain + "/project02");
    for (const char* name : {"r1.WAV", "r2.WAV", "r3.WAV"})
        touch(multigrain + "/Recs/" + name);

    const QString morphagene = sandbox.path("morphagene");
    for (const char* name : {"mg1.wav", "MGA.WAV", "mg.wav", "notes.txt"})
        touch(morphagene + "/" + name);

    // Three folders and one file give 3 banks: bank03 counts despite its lower-case b, the text
    // file does not.
    const QString squid = sandbox.path("squid");
    QDir().mkpath(squid + "/ALM022/Bank01");
    QDir().mkpath(squid + "/ALM022/Bank02");
    QDir().mkpath(squid + "/ALM022/bank03");
    touch(squid + "/ALM022/Bank-notes.txt");

    const QString empty = sandbox.path("empty");
    const QString missing = sandbox.path("missing") + "/nothing";

    const struct {
        CollectionType type;
        QString root;
        QStringList info;
    } cases[] = {
        {BuiltInModule::multigrain, multigrain, {"Global Wavs: 5/128", "Projects found: 2", "Recordings: 3/1024"}},
        {BuiltInModule::multigrain, empty, {"Global Wavs folder not found (will be created)", "Projects found: 0"}},
        {BuiltInModule::multigrain, missing, {"Global Wavs folder not found (will be created)", "Projects found: 0"}},
        {BuiltInModule::morphagene, morphagene, {"Reels found: 3/32"}},
        {BuiltInModule::morphagene, missing, {}},
        {BuiltInModule::squidSalmple, squid, {"Banks found: 3/99"}},
        {BuiltInModule::squidSalmple, missing, {"ALM022 folder not found (will be created)"}},
        {CollectionType::custom("anything"), multigrain, {"Custom preset folder validation"}},
    };
    ExportManager manager;
    for (const auto& c : cases) {
        // Names the row in a failure message, as the rows share the same expectations.
        SCOPED_TRACE((c.type.identifier() + " " + c.root).toStdString());
        const auto validation = manager.validateSDCard(c.root, c.type);
        EXPECT_TRUE(validation.isValid);
        EXPECT_TRUE(validation.issues.isEmpty());
        EXPECT_EQ(validation.info, c.info);
    }
    // The tree holds countable Multigrain content, so the single generic line shows that the
    // module decides what is reported.
    for (BuiltInModule module : {BuiltInModule::ericaSampleDrum, BuiltInModule::radioMusic, BuiltInModule::rample,
                                 BuiltInModule::blackbox, BuiltInModule::octatrack, BuiltInModule::digitakt,
                                 BuiltInModule::generic}) {
        EXPECT_EQ(manager.validateSDCard(multigrain, module).info, QStringList{"Generic folder validation"});
    }
}

} // namespace

} // namespace sdcard_validation_test
