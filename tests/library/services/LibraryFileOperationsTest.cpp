/*
 * Checks, over a table of folder paths, which library libraryHolding names as the owner when the
 * target library is left out.
 */
#include "../manager/ManagerTestSupport.h"

#include "library/services/LibraryFileOperations.h"

#include <gtest/gtest.h>

namespace library_file_operations_test {

using namespace managertest;

namespace {

TEST(LibraryFileOperations, aFolderMovedInFromElsewhereBelongsToTheInnermostOtherLibrary)
{
    const SampleLibraryPtr target = sampleLibrary("/libs/target");
    const SampleLibraryPtr outer = sampleLibrary("/libs/outer");
    const SampleLibraryPtr inner = sampleLibrary("/libs/outer/inner");
    // This path is a string prefix of /libs/outer but not a parent folder of it, so a bare prefix
    // comparison could match it wrongly.
    const SampleLibraryPtr similar = sampleLibrary("/libs/out");
    const QList<SampleLibraryPtr> all{target, outer, inner, similar};

    const struct {
        QString folder;
        // Null means that no library other than the target holds the folder, as for one already
        // inside the target.
        SampleLibraryPtr expected;
    } cases[] = {
        {"/libs/target/Kicks", nullptr},
        {"/libs/outer/Kicks", outer},
        {"/libs/outer/inner/Kicks", inner},
        {"/libs/outer/innerKicks", outer},
        {"/elsewhere/Kicks", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(LibraryFileOperations::libraryHolding(c.folder, target, all), c.expected);
    }
}

} // namespace

} // namespace library_file_operations_test
