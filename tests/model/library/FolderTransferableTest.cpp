/*
 * Checks that a folder path and its flag survive conversion to JSON and back, that decoding
 * answers bad input with an empty optional, and that the transfer type and the skip reason texts
 * keep their exact wording.
 */
#include "model/library/CopySkipReason.h"
#include "model/library/FolderTransferable.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(FolderTransferable, RoundTrips)
{
    const FolderTransferable payload{"/a/b", true};
    const auto back = FolderTransferable::fromJson(payload.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->folderPath, "/a/b");
    EXPECT_TRUE(back->isFolder);
    EXPECT_EQ(folderTransferType(), "com.cratewright.folder-transfer");
}

TEST(FolderTransferable, DecodingChecksBothKeysAndTheirTypes)
{
    struct Case {
        const char* json;
        bool decodes;
    };
    // Unknown keys are ignored, but a missing key, a null or a value of another type fails:
    // neither 1 nor "true" passes for a boolean. An array or cut-off JSON fails too.
    const QList<Case> cases = {
        {R"({"folderPath":"/a","isFolder":false,"extra":[1]})", true},
        {R"({"folderPath":"/a"})", false},
        {R"({"isFolder":true})", false},
        {R"({"folderPath":7,"isFolder":true})", false},
        {R"({"folderPath":null,"isFolder":true})", false},
        {R"({"folderPath":"/a","isFolder":"true"})", false},
        {R"({"folderPath":"/a","isFolder":1})", false},
        {R"(["/a",true])", false},
        {R"({"folderPath":"/a","isFolder":tr)", false},
        {"", false},
    };
    // The JSON is printed on failure because one expectation serves every row.
    for (const auto& c : cases)
        EXPECT_EQ(FolderTransferable::fromJson(QByteArray(c.json)).has_value(), c.decodes) << c.json;
}

TEST(CopySkipReason, Descriptions)
{
    EXPECT_EQ(description(CopySkipReason::alreadyExists), "File already exists");
    EXPECT_EQ(description(CopySkipReason::incompatible), "Cannot convert to target format");
    EXPECT_EQ(description(CopySkipReason::userCancelled), "Operation cancelled");
}

} // namespace
