/*
 * Checks how a path yields a file type and its name parts, and which files an OutputSet creates
 * for a record id, a set of bits, a beam count and the ENU flag. A run goes OpenFor, Write,
 * CloseAll; after that the folder is listed or the file read back.
 */
#include "datafiles/OutputSet.h"
#include "datafiles/FileType.h"

#include "base/testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using datafiles::Output;

TEST(FileType, FirstKnownTextInTheFilesOwnNameWins)
{
    struct Case {
        const char* path;
        int type;
    };
    // Case does not matter, and both slashes end the folder part, so a known text in a folder name
    // is ignored. The text need not end the name: run.qvf.part still gives 2. No match gives -1.
    const Case cases[] = {
        {"/data/run.QVF", 2},
        {"/sea/Data.qvf/run.qrw", 3},
        {"/sea/x.qbd/dep.qvf", 2},
        {"C:\\x.qbd\\dep.qvf", 2},
        {"/sea/x.qvf/run.dat", -1},
        {"/sea/run.qvf.part", 2},
        {"x.qbd", 0},
        {"x.qsv", 1},
        {"x.qdn", 6},
        {"x.qmo", 4},
        {"x.qmu", 4},
        {"x.qtp", 5},
        {"x.qrw", 3},
        {"x.qrb", 3},
        {"x.dat", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(datafiles::FileTypeFromPath(c.path), c.type) << c.path;
    EXPECT_TRUE(datafiles::TypeFromConfiguration("/sea/run.QRB"));
    EXPECT_FALSE(datafiles::TypeFromConfiguration("/sea/x.qrb/run.qrw"));
    EXPECT_EQ(datafiles::FileNameOf("C:\\out\\dep1.qvf"), "dep1.qvf");
    EXPECT_EQ(datafiles::FileNameOf("/out/dep1.qvf"), "dep1.qvf");
    EXPECT_EQ(datafiles::BaseNameOf("/out/dep1.qvf"), "/out/dep1");
    EXPECT_EQ(datafiles::BaseNameOf("/out.d/dep1"), "/out.d/dep1");
    // The number is padded to three digits, so 2 becomes 002.
    EXPECT_EQ(datafiles::NumberedPrefix("C:\\out\\dep1", 2) + ".dat", "C:\\out\\dep1002.dat");
}

// Sorted, because directory_iterator promises no order; the expected lists below have to be in
// sorted order too.
std::vector<std::string> Created(const ::testkit::TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputSet, OpensWhatTheRecordAndTheBitsSelect)
{
    struct Case {
        int id;
        datafiles::ExportFileTypes bits;
        int beams;
        bool enu;
        std::vector<std::string> files;
    };
    // Bits that don't concern the record open nothing: id 49 ignores 0x100 alone, and id 6 ignores
    // a full mask. Six beams with id 65 still give just four files, and the ENU flag adds
    // d_ENU.dat.
    const Case cases[] = {
        {32, 0x2 | 0x4, 3, false, {"d.a1", "d.a2", "d.a3", "d.v1", "d.v2", "d.v3"}},
        {42, 0x2 | 0x800, 2, false, {"d.c1", "d.c2", "d.hr2", "d.v1", "d.v2"}},
        {33, 0x800 | 0x1000 | 0x2000 | 0x8 | 0x10000, 3, false, {"d.csv", "d.dat", "d.nmea", "d.sen"}},
        {49, 0x100, 3, false, {}},
        {49, 0x40 | 0x100, 3, false, {"d.lev", "d.whd"}},
        {16, 0x2 | 0x200, 3, true, {"d.adv", "d.dat", "d_ENU.dat"}},
        {4, 0x1, 3, false, {"d.hdr"}},
        {65, 0x20, 6, false, {"d.ra1", "d.ra2", "d.ra3", "d.ra4"}},
        {6, 0xFFFFFFFF, 3, false, {}},
    };
    for (const Case& c : cases) {
        ::testkit::TempDir dir;
        datafiles::OutputSet set;
        std::string error;
        // Opening no file at all is a success as well.
        EXPECT_TRUE(set.OpenFor(c.id, c.bits, c.beams, dir.Path("d"), c.enu, error)) << c.id;
        set.CloseAll(true);
        EXPECT_EQ(Created(dir), c.files) << c.id;
    }
}

TEST(OutputSet, TextFilesEndLinesWithCrLfAndTruncateEarlierRuns)
{
    ::testkit::TempDir dir;
    // The second text is shorter than the first, so leftovers of the earlier run would show behind
    // it.
    for (const char* text : {"old line\nold line\n", "a\nb\n"}) {
        datafiles::OutputSet set;
        std::string error;
        bool csvOpened = false;
        ASSERT_TRUE(set.OpenFor(43, 0x2000, 3, dir.Path("d"), false, error, &csvOpened));
        EXPECT_TRUE(csvOpened);
        set.Write(Output::Csv, text);
        set.CloseAll(true);
    }
    EXPECT_EQ(::testkit::ReadText(dir.Path("d.csv")), "a\r\nb\r\n");
}

TEST(OutputSet, MissingFolderNamesTheFileThatFailed)
{
    ::testkit::TempDir dir;
    datafiles::OutputSet set;
    std::string error;
    // The folder does not exist, so opening fails at the first velocity file and the message names
    // that one.
    const std::string prefix = dir.Path("missing/d");
    EXPECT_FALSE(set.OpenFor(32, 0x2, 3, prefix, false, error));
    EXPECT_EQ(error, prefix + ".v1\rUnable to open file.");
}

} // namespace
