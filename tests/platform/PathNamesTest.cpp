/*
 * Splits paths into name, extension, base name and parent by a table of cases, then checks the two
 * helpers that clean a path first.
 */
#include "platform/PathNames.h"

#include <gtest/gtest.h>

TEST(PathNames, NameExtensionAndParent)
{
    // A leading dot or a trailing one starts no extension, so .hidden and trailing. are their own
    // base names; a.b.AIF is split at its last dot.
    const struct {
        const char* path;
        const char* name;
        const char* extension;
        const char* base;
        const char* parent;
    } cases[] = {
        {"/lib/Kick/a.wav", "a.wav", "wav", "a", "/lib/Kick"},
        {"/lib/Kick/a.b.AIF", "a.b.AIF", "AIF", "a.b", "/lib/Kick"},
        {"/lib/.hidden", ".hidden", "", ".hidden", "/lib"},
        {"/lib/trailing.", "trailing.", "", "trailing.", "/lib"},
        {"/Kick", "Kick", "", "Kick", "/"},
        {"plain.wav", "plain.wav", "wav", "plain", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PathNames::fileName(path).toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(PathNames::extension(path).toString(), QString::fromUtf8(c.extension));
        EXPECT_EQ(PathNames::baseName(path).toString(), QString::fromUtf8(c.base));
        EXPECT_EQ(PathNames::parent(path), QString::fromUtf8(c.parent));
    }
    // The path is reduced to /lib/Snare before it is split.
    EXPECT_EQ(PathNames::cleanName("/lib//Kick/../Snare/"), "Snare");
    EXPECT_EQ(PathNames::cleanParent("/lib//Kick/../Snare/"), "/lib");
}
