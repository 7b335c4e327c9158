/*
 * Merges small pieces in a temporary folder and compares the returned path, the merged bytes and
 * the error text with what the test expects. Piece content is the piece's own name and a
 * semicolon, so one string comparison shows both which pieces went in and in what order. Merge
 * always aims at the `out` folder made by SetUp and keeps the message in m_error. An empty
 * returned path means that nothing was merged, and only the error text tells a declined question
 * from a failure.
 */
#include "datafiles/MemoryCardMerge.h"

#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using datafiles::MergeMemoryCardFiles;
using ::testkit::ReadText;
using ::testkit::TempDir;

// GoogleTest builds a new fixture object for every test, so the folder and the error text start
// fresh; passes of a loop inside one test share them.
class MemoryCardMergeTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(m_dir.Path("out")); }
    // Each piece holds its own name, so the merged file shows the order.
    void Piece(const std::string& name) { Write(m_dir.Path(name), name + ";"); }
    // The parent folder must already exist, since fopen creates only the file. Binary mode keeps
    // the bytes as given.
    static void Write(const std::string& path, const std::string& text)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // The default question is empty, which is enough as long as no merged file stands in `out`
    // yet.
    std::string Merge(const std::string& piece, const datafiles::ReplaceQuestion& ask = {})
    {
        return MergeMemoryCardFiles(m_dir.Path(piece), m_dir.Path("out"), ask, &m_error);
    }

    TempDir m_dir;
    std::string m_error;
};

TEST_F(MemoryCardMergeTest, TheConfigurationPieceAndItsDataPiecesInOrder)
{
    // Piece 3 is created before pieces 1 and 2, so the order of creation can't pass for the order
    // of the numbers.
    for (const char* name : {"c_000001.qxc", "d_000003.qxd", "d_000001.qxd", "d_000002.qxd"})
        Piece(name);
    const std::string merged = Merge("c_000001.qxc");
    EXPECT_EQ(merged, m_dir.Path("out/c_000001.qvf"));
    EXPECT_EQ(ReadText(merged), "c_000001.qxc;d_000001.qxd;d_000002.qxd;d_000003.qxd;");
    EXPECT_TRUE(m_error.empty());
    // A finished merge leaves no file with the .part suffix beside the result.
    EXPECT_FALSE(std::filesystem::exists(merged + ".part"));
}

TEST_F(MemoryCardMergeTest, MergingEndsAtTheNextRecordingOrAGap)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string merged;
    };
    // In the first row c_000003 starts another recording, so d_000003 belongs to that one and the
    // merge ends with d_000002. In the second, d_000002 is absent and d_000003 is not reached. The
    // last row has the highest six-digit number, after which no next piece can be named.
    const Case cases[] = {
        {{"c_000001.qxc", "c_000003.qxc", "d_000001.qxd", "d_000002.qxd", "d_000003.qxd"},
         "c_000001.qxc;d_000001.qxd;d_000002.qxd;"},
        {{"c_000001.qxc", "d_000001.qxd", "d_000003.qxd"}, "c_000001.qxc;d_000001.qxd;"},
        {{"c_000001.qxc"}, "c_000001.qxc;"},
        {{"C_000001.QXC", "D_000001.QXD", "d_000002.Qxd"}, "C_000001.QXC;D_000001.QXD;d_000002.Qxd;"},
        {{"c_999999.qxc", "d_999999.qxd"}, "c_999999.qxc;d_999999.qxd;"},
    };
    for (const Case& c : cases) {
        // A folder for each row: d_000002 left over from the first row would close the gap that
        // the second row needs.
        TempDir dir;
        std::filesystem::create_directory(dir.Path("out"));
        for (const std::string& name : c.pieces)
            Write(dir.Path(name), name + ";");
        std::string error;
        // The first name of a row has to be its configuration piece, because the merge starts from
        // it.
        const std::string merged = MergeMemoryCardFiles(dir.Path(c.pieces[0]), dir.Path("out"), {}, &error);
        ASSERT_FALSE(merged.empty()) << c.pieces[0] << ": " << error;
        EXPECT_EQ(std::filesystem::path(merged).extension(), ".qvf");
        EXPECT_EQ(ReadText(merged), c.merged);
    }
}

TEST_F(MemoryCardMergeTest, FoldersWithThePatternInTheirNamesChangeNothing)
{
    TempDir dir;
    // The folder's name looks like a configuration piece. Changing the letter or the number in the
    // whole path instead of in the file name would send the search to another folder.
    const std::string folder = dir.Path("c_000001");
    std::filesystem::create_directory(folder);
    for (const char* name : {"c_000001.qxc", "d_000001.qxd", "d_000002.qxd"})
        Write(folder + "/" + name, std::string(name) + ";");
    std::string error;
    const std::string merged = MergeMemoryCardFiles(folder + "/c_000001.qxc", folder, {}, &error);
    EXPECT_EQ(merged, folder + "/c_000001.qvf");
    EXPECT_EQ(ReadText(merged), "c_000001.qxc;d_000001.qxd;d_000002.qxd;");
}

TEST_F(MemoryCardMergeTest, AnExistingMergedFileIsReplacedOnlyAfterTheQuestion)
{
    Piece("c_000001.qxc");
    Piece("d_000001.qxd");
    Write(m_dir.Path("out/c_000001.qvf"), "older");
    // Collects the paths from both merges, so two equal entries at the end mean one question per
    // merge.
    std::vector<std::string> asked;
    EXPECT_EQ(Merge("c_000001.qxc",
                    [&](const std::string& p) {
                        asked.push_back(p);
                        return false;
                    }),
              "");
    // Answering no gives an empty path but no error text, and the older file keeps its content.
    EXPECT_TRUE(m_error.empty());
    EXPECT_EQ(ReadText(m_dir.Path("out/c_000001.qvf")), "older");
    EXPECT_EQ(Merge("c_000001.qxc",
                    [&](const std::string& p) {
                        asked.push_back(p);
                        return true;
                    }),
              m_dir.Path("out/c_000001.qvf"));
    EXPECT_EQ(ReadText(m_dir.Path("out/c_000001.qvf")), "c_000001.qxc;d_000001.qxd;");
    EXPECT_EQ(asked, (std::vector<std::string>{m_dir.Path("out/c_000001.qvf"), m_dir.Path("out/c_000001.qvf")}));
}

TEST_F(MemoryCardMergeTest, NamesWithoutASequenceNumberAreRefused)
{
    // One digit, five digits and a letter, and nothing before the extension. The pieces do exist,
    // so the refusal comes from the name alone.
    for (const char* name : {"c_1.qxc", "c_00000x.qxc", ".qxc"}) {
        Piece(name);
        EXPECT_EQ(Merge(name), "") << name;
        EXPECT_EQ(m_error, m_dir.Path(name) + "\rThe name ends in no six-digit sequence number.");
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path("out")));
}

TEST_F(MemoryCardMergeTest, AnUnwritableFolderIsToldAndLeavesNoFile)
{
    Piece("c_000001.qxc");
    Piece("d_000001.qxd");
    std::string folder = m_dir.Path("out");
    if (::geteuid() == 0) {
        // No folder is closed to the superuser: one under a plain file is.
        Write(m_dir.Path("plain"), "");
        folder = m_dir.Path("plain/out");
    } else {
        // Read and search permission without write: the folder can be listed, but no file can be
        // created in it.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    std::string error;
    EXPECT_EQ(MergeMemoryCardFiles(m_dir.Path("c_000001.qxc"), folder, {}, &error), "");
    EXPECT_EQ(error.substr(0, error.find('\r')), folder + "/c_000001.qvf");
    // "/c_000001.qvf" has 13 characters and the carriage return is one more, so a longer text
    // proves that a reason follows the path.
    EXPECT_GT(error.size(), folder.size() + 14);
    std::filesystem::permissions(m_dir.Path("out"), std::filesystem::perms::owner_all);
    // Checked in both branches: `out` stays empty also when the merge was aimed at plain/out.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path("out")));
}

TEST_F(MemoryCardMergeTest, AMissingPieceIsToldAndLeavesNoFile)
{
    std::string error;
    EXPECT_EQ(MergeMemoryCardFiles(m_dir.Path("c_000001.qxc"), m_dir.Path("out"), {}, &error), "");
    // Here the path before the carriage return is the piece that could not be read, while the
    // unwritable folder is told with the path of the merged file.
    EXPECT_EQ(error.substr(0, error.find('\r')), m_dir.Path("c_000001.qxc"));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path("out")));
}

} // namespace
