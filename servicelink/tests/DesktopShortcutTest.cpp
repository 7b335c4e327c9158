/*
 * Writes shortcuts through the exported CreateShortcut and reads them back with the test kit's own
 * parser, so quoting and escaping are judged by what a reader gets, not by the exact bytes. The
 * first tests check that texts survive the round trip and how defaults are filled in. The later
 * ones check what is left in the folder after a replacement or a failure, which works because
 * gtest builds a new fixture, and so a new TempDir, for each test.
 */
#include "servicelink/DesktopShortcut.h"

#include "servicelink/BrimloweApi.h"
#include "servicelink/testkit/DesktopEntry.h"
#include "servicelink/testkit/FakeTools.h"

#include <gtest/gtest.h>

using ::testkit::ReadText;
using ::testkit::TempDir;

namespace {

using servicelink::testing::ParsedEntry;

ParsedEntry Parse(const std::string& text)
{
    return servicelink::testing::ParseDesktopEntry(text);
}

class DesktopShortcutTest : public ::testing::Test {
protected:
    std::string LinkPath(const std::string& name) const { return m_folder.Path(name); }
    TempDir m_folder;
};

TEST_F(DesktopShortcutTest, HostileTextsReadBackUnchanged)
{
    struct Case {
        std::string target, arguments, description;
    };
    // The fourth case tries to smuggle in a second Exec key and a new group by way of newlines.
    // Were they written raw, the parser would see "key twice" and more lines than expected.
    const Case cases[] = {
        {"/opt/Brimlowe/bin/brimlowe", "/data/my run", "Brimlowe Serial link (/data/my run)"},
        {"/opt/with blank/prog", "%f %u %%", "100% sure"},
        {"/opt/q\"uote/$HOME/`id`", "say \"hi\" 'there' \\ \\\\", "back\\slash \"and\" quotes"},
        {"/opt/prog", "line\nExec=/bin/evil\r\n[Desktop Action x]", "first\nName=evil\nsecond\ttab"},
        {"/opt/prog", " lead and trail ", "  "},
        {"/opt/a;b|c&d>e<f~g*h?i#j(k)l", "$(rm -rf ~);", "semi;colons;"},
    };
    for (const auto& c : cases) {
        // The cases share one path, so from the second on each also replaces the entry before it.
        // The expected Name is this file name without its ".desktop".
        const std::string path = LinkPath("Brimlowe test.desktop");
        ASSERT_EQ(CreateShortcut(c.target.c_str(), c.arguments.c_str(), c.description.c_str(), path.c_str()),
                  BRIMLOWE_S_OK);
        const ParsedEntry entry = Parse(ReadText(path));
        ASSERT_FALSE(entry.lines.empty());
        EXPECT_EQ(entry.lines[0], "[Desktop Entry]");
        EXPECT_EQ(entry.keys.at("Type"), "Application");
        EXPECT_EQ(entry.keys.at("Name"), "Brimlowe test");
        EXPECT_EQ(entry.keys.at("Comment"), c.description);
        // The arguments text arrives as one argument however many blanks it holds: "/data/my run"
        // is not split in two.
        EXPECT_EQ(entry.exec, (std::vector<std::string>{c.target, c.arguments}));
        // Nothing a caller wrote begins a line of its own.
        EXPECT_EQ(entry.lines.size(), 7u);
    }
}

TEST_F(DesktopShortcutTest, TargetIsMadeAbsoluteAndEmptyArgumentsAreLeftOut)
{
    const std::string path = LinkPath("entry.desktop");
    // The relative target is resolved against the current folder and its ".." folded away, so
    // "bin/../prog" becomes "<current folder>/prog". A null description still writes the Comment
    // key, with an empty value.
    ASSERT_EQ(CreateShortcut("bin/../prog", "", nullptr, path.c_str()), BRIMLOWE_S_OK);
    const ParsedEntry entry = Parse(ReadText(path));
    const std::string expected = (std::filesystem::current_path() / "prog").string();
    EXPECT_EQ(entry.exec, std::vector<std::string>{expected});
    EXPECT_EQ(entry.keys.at("Comment"), "");
    EXPECT_TRUE((std::filesystem::status(path).permissions() & std::filesystem::perms::owner_exec) !=
                std::filesystem::perms::none);
}

TEST_F(DesktopShortcutTest, AnExistingEntryIsReplacedWhole)
{
    // The old file is far longer than the new entry, so writing over its start alone would leave a
    // tail that the parser reports as an unfinished last line.
    const std::string path = m_folder.Write("entry.desktop", std::string(10000, 'o'));
    ASSERT_EQ(CreateShortcut("/opt/prog", "a", "new", path.c_str()), BRIMLOWE_S_OK);
    EXPECT_EQ(Parse(ReadText(path)).keys.at("Comment"), "new");
    // Only the entry itself is left in the folder.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(DesktopShortcutTest, FailuresWriteNothing)
{
    struct Case {
        const char* target;
        const char* description;
        std::string path;
        int32_t expected;
    };
    // The bell is a control character without an escape of its own in the parser above, and is
    // refused. 0x80070002 is the HRESULT form of Windows error 2, file not found, here because the
    // folder "missing" does not exist.
    const Case cases[] = {
        {nullptr, "d", LinkPath("a.desktop"), BRIMLOWE_E_FAIL},
        {"", "d", LinkPath("a.desktop"), BRIMLOWE_E_FAIL},
        {"/opt/prog", "bell\a", LinkPath("a.desktop"), BRIMLOWE_E_FAIL},
        {"/opt/prog", "d", "", BRIMLOWE_E_FAIL},
        {"/opt/prog", "d", LinkPath("missing/a.desktop"), static_cast<int32_t>(0x80070002u)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreateShortcut(c.target, "", c.description, c.path.c_str()), c.expected) << c.path;
    // One look after all the cases is enough, since a file left by any of them would still be
    // there.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
    // Tested apart from the table because a std::string path cannot hold a null pointer.
    EXPECT_EQ(CreateShortcut("/opt/prog", "", "", nullptr), BRIMLOWE_E_FAIL);
}

} // namespace
