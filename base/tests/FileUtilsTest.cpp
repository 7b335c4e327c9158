/*
 * Runs the file classes against real files and the path splitter against a table of paths. Each
 * fixture test works in a temporary directory of its own, which goes away with its files.
 * CStdioFileExt reports trouble by throwing, so those tests read the cause, system error and file
 * name from the exception; CLogFile answers with a bool instead. The device /dev/full stands in
 * for a full disk, and the checks that need it are skipped where it is missing.
 */
#include "base/FileException.h"
#include "base/LogFile.h"
#include "base/SplitPath.h"
#include "base/StdioFileExt.h"
#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace base {
namespace {

class StdioFileExtTest : public testing::Test {
protected:
    ::testkit::TempDir dir;
    // Initialised from dir, so it must be declared after it. The file does not exist until a test
    // creates it.
    std::string path = dir.Path("out.txt");
};

TEST_F(StdioFileExtTest, LengthOfAFileBeyondFourGigabytesKeepsThePosition)
{
    const int64_t fiveGb = 5368709120;
    std::ofstream(path).close();
    ASSERT_EQ(::truncate(path.c_str(), fiveGb), 0); // sparse: takes no disk
    CStdioFileExt file;
    ASSERT_TRUE(file.Open(path, CStdioFileExt::modeRead));
    // This is 2^32 + 100: a position cut to 32 bits would come back as 100.
    EXPECT_EQ(file.Seek(4294967396, CStdioFileExt::begin), 4294967396);
    EXPECT_EQ(file.GetLength(), fiveGb);
    EXPECT_EQ(file.GetPosition(), 4294967396);
    EXPECT_EQ(file.Seek(-10, CStdioFileExt::end), fiveGb - 10);
}

TEST_F(StdioFileExtTest, FailuresThrowTheirCauses)
{
    CStdioFileExt file;
    ASSERT_TRUE(file.Open(path, CStdioFileExt::modeWrite | CStdioFileExt::modeCreate));
    try {
        file.Seek(-1, CStdioFileExt::begin);
        // Reached only when Seek did not throw; it fails the test and leaves it.
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
        EXPECT_EQ(e.m_strFileName, path);
    }
    file.Close();
    try {
        file.GetPosition();
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
}

TEST_F(StdioFileExtTest, LinesAreWrittenWithCrLfAndReadWithout)
{
    {
        // There is no Close call: the text must be in the file once this object goes out of scope.
        CStdioFileExt file;
        ASSERT_TRUE(file.Open(path, CStdioFileExt::modeWrite | CStdioFileExt::modeCreate));
        file.WriteString("first\nsecond\n");
    }
    std::ifstream raw(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "first\r\nsecond\r\n");
    CStdioFileExt file;
    ASSERT_TRUE(file.Open(path, CStdioFileExt::modeRead));
    std::string line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "second");
    // The line end after "second" does not count as the start of another, empty line.
    EXPECT_FALSE(file.ReadString(line));
}

// /dev/full takes the open and buffered text, and refuses the bytes when they reach it.
TEST(StdioFileExt, TextThatDoesNotReachTheDiskThrowsDiskFull)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    struct Case {
        const char* what;
        std::function<void(CStdioFileExt&)> write;
    };
    // The error may surface at the flush, at the close, or, with 1048576 characters, inside the
    // write itself.
    const Case cases[] = {
        {"flush", [](CStdioFileExt& f) { f.WriteString("abc\n"), f.Flush(); }},
        {"close", [](CStdioFileExt& f) { f.WriteString("abc\n"), f.Close(); }},
        {"long text", [](CStdioFileExt& f) { f.WriteString(std::string(1 << 20, 'x')); }},
    };
    for (const auto& c : cases) {
        // Destroyed after the catch block, perhaps with the refused text still pending, so its
        // destructor must not throw.
        CStdioFileExt file;
        ASSERT_TRUE(file.Open("/dev/full", CStdioFileExt::modeWrite)) << c.what;
        try {
            c.write(file);
            // Unlike FAIL, this records the failure and lets the remaining cases run.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::diskFull) << c.what;
            EXPECT_EQ(e.m_lOsError, ENOSPC) << c.what;
            EXPECT_EQ(e.m_strFileName, "/dev/full") << c.what;
        }
    }
}

TEST_F(StdioFileExtTest, LogFileTellsWhetherTheTextReachedTheDisk)
{
    CLogFile log;
    ASSERT_TRUE(log.Open(path, false));
    EXPECT_TRUE(log.Write("line\r\n"));
    EXPECT_TRUE(log.Close());
    EXPECT_FALSE(log.IsOpen());
    // Closing a log that is already closed counts as success.
    EXPECT_TRUE(log.Close());
    std::ifstream raw(path, std::ios::binary);
    // The log keeps the CR LF it was given and adds no second CR.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "line\r\n");

    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(log.Open("/dev/full", false));
    // False is expected from Write itself, before any Close, so a log line may not just wait in a
    // buffer.
    EXPECT_FALSE(log.Write("lost"));
}

TEST(SplitPath, PartsOfAPath)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // In each row dir, fname and ext joined give the path again: dir keeps its last slash and ext
    // its dot. Only the last dot splits, and a dot that begins the name starts no extension.
    const Case cases[] = {
        {"/data/deploy/site1.dep", "/data/deploy/", "site1", ".dep"},
        {"site.v2.qvf", "", "site.v2", ".qvf"},
        {"/data/noext", "/data/", "noext", ""},
        {"/home/u/.hidden", "/home/u/", ".hidden", ""},
        {"/data/dir/", "/data/dir/", "", ""},
    };
    for (const auto& c : cases) {
        const CSplitPath split(c.path);
        EXPECT_EQ(split.drive, "") << c.path;
        EXPECT_EQ(split.dir, c.dir) << c.path;
        EXPECT_EQ(split.fname, c.fname) << c.path;
        EXPECT_EQ(split.ext, c.ext) << c.path;
    }
}

} // namespace
} // namespace base
