// Path helpers that find the action manifest beside the executable.
#include "trackers/VrPaths.h"

#include <gtest/gtest.h>

// Runs a table of path, base and expected result through pathMakeAbsolute. An empty result means
// refusal, either for too many steps up or for a base that is not absolute; an absolute path comes
// back as it is, whatever the base.
TEST(VrPaths, MakeAbsolute)
{
    const struct {
        const char* relative;
        const char* base;
        const char* result;
    } cases[] = {
        {"./Resources/openvr-binding-files/actions.json", "/opt/kinovara",
         "/opt/kinovara/Resources/openvr-binding-files/actions.json"},
        {"./Resources\\a.json", "/opt/k/", "/opt/k/Resources/a.json"},
        {"../share/a.json", "/opt/kinovara/bin", "/opt/kinovara/share/a.json"},
        {"a/./b/../c.json", "/x", "/x/a/c.json"},
        {"../../../a.json", "/opt/k", ""},  // more steps up than the base has folders
        {"/etc/a.json", "relative/base", "/etc/a.json"},
        {"a.json", "relative/base", ""},
        {"a.json", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathMakeAbsolute(c.relative, c.base), c.result) << c.relative << " in " << c.base;
}

TEST(VrPaths, SmallHelpers)
{
    EXPECT_EQ(pathStripFileName("/opt/k/bin/Kinovara"), "/opt/k/bin");
    // With no separator there is no folder part to return, so the text comes back whole and not
    // empty.
    EXPECT_EQ(pathStripFileName("Kinovara"), "Kinovara");
    EXPECT_TRUE(pathIsAbsolute("/a"));
    EXPECT_FALSE(pathIsAbsolute("a/b"));
    EXPECT_FALSE(pathIsAbsolute(""));
    EXPECT_EQ(pathJoin("", "b"), "b");
    EXPECT_EQ(pathJoin("a\\", "b"), "a/b");
    EXPECT_EQ(pathFixSlashes("a\\b/c", '\\'), "a\\b\\c");
    EXPECT_EQ(pathCompact("/a/b/."), "/a/b/");
    // Nothing is left to remove above the root, which gives an empty text, while "/a/.." drops one
    // folder and keeps the slash.
    EXPECT_EQ(pathCompact("/.."), "");
    EXPECT_EQ(pathCompact("/a/.."), "/");
    EXPECT_TRUE(fileExists(executablePath()));
    EXPECT_FALSE(fileExists("/nonexistent/file"));
}
