/*
 * Writes real files through OutputFile and compares their bytes, the running length and the error
 * kept for Close. Write turns line feeds into CR LF in a file opened with the path alone, while
 * WriteAsIs passes finished line ends through.
 */
#include "datafiles/OutputFile.h"

#include "base/testkit/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using datafiles::OutputFile;
using ::testkit::ReadText;
using ::testkit::TempDir;

// Lines of changing lengths, many buffers' worth: every byte in order, the
// line ends made CR LF.
TEST(OutputFile, ManyBuffersReachTheFileInOrder)
{
    TempDir dir;
    OutputFile file;
    ASSERT_TRUE(file.Open(dir.Path("out.txt")));
    std::string expected;
    for (int i = 0; i < 200000; ++i) {
        const std::string line = std::to_string(i) + std::string(static_cast<size_t>(i % 37), 'x');
        if (i % 3 == 0) {
            file.WriteAsIs(line + "\r\n");
        } else {
            file.Write(line + "\n");
        }
        expected += line + "\r\n";
        // Length counts converted bytes at once: for i = 1, "1x\n" goes in as 3 bytes and adds 4.
        ASSERT_EQ(file.Length(), static_cast<int64_t>(expected.size()));
    }
    const std::string big(700 * 1024, 'y'); // longer than a buffer
    file.Write(big);
    expected += big;
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadText(dir.Path("out.txt")), expected);
}

TEST(OutputFile, TruncationCutsWhatIsAlreadyWritten)
{
    TempDir dir;
    OutputFile file;
    ASSERT_TRUE(file.Open(dir.Path("out.bin"), false));
    const std::string block(100 * 1024, 'a');
    for (int i = 0; i < 10; ++i)
        file.Write(block);
    // 1000 KiB are written by now, and the cut falls inside the third block. The next write has to
    // continue at the cut, not at the old end.
    file.Truncate(250 * 1024 + 7);
    EXPECT_EQ(file.Length(), 250 * 1024 + 7);
    file.Write("end");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadText(dir.Path("out.bin")), std::string(250 * 1024 + 7, 'a') + "end");
}

TEST(OutputFile, AFailedWriteIsKeptAndReportedByClose)
{
    OutputFile file;
    ASSERT_TRUE(file.Open("/dev/full", false));
    const std::string block(300 * 1024, 'z');
    // The writes return nothing that is checked here; the first failure has to last until Close.
    for (int i = 0; i < 8; ++i)
        file.Write(block);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Error(), ENOSPC);

    // A small file fails at its close as well.
    ASSERT_TRUE(file.Open("/dev/full"));
    // The same object is open again after its failed close. These few bytes may stay in the
    // buffer, so the error can first show when Close writes them.
    file.Write("line\n");
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Error(), ENOSPC);
}

} // namespace
