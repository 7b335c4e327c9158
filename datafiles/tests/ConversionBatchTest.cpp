/*
 * Checks the conversion batch from source list to output set: output naming, export bits, options,
 * time windows, adding, removing, converting and viewing. The fixture wires one batch to a fixed
 * locale, a scripted prompt and a host with adjustable switches. Tests of pure bookkeeping push
 * entries straight into m_sources, while those that need scanning or conversion write synthetic
 * recordings to a temporary folder and go through Add. Sources are named by their index in
 * m_sources throughout, so an index is good only until the list is cleared or shortened.
 */
#include "datafiles/ConversionBatch.h"

#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "datafiles/testkit/PinnedLocale.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CConversionBatch;
using datafiles::ConvertChoices;
using datafiles::SourceEntry;
using ::testkit::ReadText;
using ::testkit::TempDir;
using ::testkit::WriteBytes;

// Host whose only variable input is m_switches: the analog getters return default values and the
// setter discards its argument. The batch reads the switches through the host pointer, so a test
// can change them between two calls without setting the host again.
class Switches : public datafiles::CConversionHost {
public:
    std::array<datafiles::AnalogScalingSetting, 2> GetAnalogScaling() const override { return {}; }
    void SetAnalogScaling(const std::array<datafiles::AnalogScalingSetting, 2>&) override {}
    std::array<records::CAnalogInput, 2> GetAnalogInputs() const override { return {}; }
    datafiles::ConversionSwitches GetConversionSwitches() const override { return m_switches; }
    datafiles::ConversionSwitches m_switches;
};

// Fills in just the two paths, which is enough to claim an output name or to look up a set's files
// without converting anything.
datafiles::ConvertedEntry Converted(const std::string& source, const std::string& header)
{
    datafiles::ConvertedEntry entry;
    entry.sourcePath = source;
    entry.headerPath = header;
    return entry;
}

class ConversionBatchTest : public ::testing::Test {
protected:
    // The batch and the locale setting receive addresses of fixture members, so nothing here hands
    // over ownership.
    void SetUp() override
    {
        base::SetLocaleFormat(&m_locale);
        m_batch.SetHost(&m_host);
        m_batch.SetPrompt(&m_prompt);
    }
    // The locale setting is global and outlives the test, so it must be reset before m_locale is
    // destroyed with the fixture.
    void TearDown() override { base::SetLocaleFormat(nullptr); }
    // Bypasses Add, so the path need not exist and no scan fills in times or size. Returns the new
    // entry's index.
    size_t Source(const std::string& path, int type = 2)
    {
        m_batch.m_sources.emplace_back().path = path;
        m_batch.m_sources.back().instrumentType = type;
        return m_batch.m_sources.size() - 1;
    }
    // Creates the parent folders first, so a name such as "card/c_000001.qxc" works in the empty
    // temporary folder.
    std::string File(const std::string& name, const kit::Bytes& bytes)
    {
        const std::string path = m_dir.Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteBytes(path, bytes);
        return path;
    }

    // Members are destroyed in reverse order, so m_batch, declared last, goes before the host and
    // prompt it points to.
    TempDir m_dir;
    kit::PinnedLocale m_locale;
    platform::ScriptedPrompt m_prompt;
    Switches m_host;
    CConversionBatch m_batch;
};

TEST_F(ConversionBatchTest, OutputNamesFromFolderPrefixNameAndPostfix)
{
    struct Case {
        const char* folder;
        const char* prefix;
        const char* postfix;
        const char* source;
        const char* header;
    };
    // An empty folder means beside the source. A trailing slash is not doubled, only the last
    // extension is dropped ("dep1.v2.qvf" keeps "dep1.v2"), and a colon or backslash stays in
    // place.
    const Case cases[] = {
        {"", "", "", "/data/dep1.qvf", "/data/dep1.hdr"},
        {"/out", "a_", "_x", "/data/dep1.qvf", "/out/a_dep1_x.hdr"},
        {"/out/", "", "_x", "/data/dep1.v2.qvf", "/out/dep1.v2_x.hdr"},
        {"", "p", "", "/data/my:file", "/data/pmy:file.hdr"},
        {"", "", "", "/data\\sub/a.qvf", "/data\\sub/a.hdr"},
    };
    for (const Case& c : cases) {
        m_batch.m_sources.clear();
        m_batch.m_strFolder = c.folder;
        m_batch.m_strPrefix = c.prefix;
        m_batch.m_strPostfix = c.postfix;
        EXPECT_EQ(m_batch.HeaderPathFor(Source(c.source)), c.header) << c.source;
    }
}

TEST_F(ConversionBatchTest, AFileOfTheSameNameFromAnotherFolderGetsItsOwnSet)
{
    m_batch.m_strFolder = "/out";
    const size_t first = Source("/a/dep.qvf");
    const size_t second = Source("/b/dep.qvf");
    // Names are claimed through m_converted, matched by source path: the first source gets its own
    // name back, while the second finds it taken and moves on to "_2".
    m_batch.m_converted.push_back(Converted("/a/dep.qvf", m_batch.HeaderPathFor(first)));
    EXPECT_EQ(m_batch.HeaderPathFor(first), "/out/dep.hdr");
    EXPECT_EQ(m_batch.HeaderPathFor(second), "/out/dep_2.hdr");
    m_batch.m_converted.push_back(Converted("/b/dep.qvf", "/out/dep_2.hdr"));
    EXPECT_EQ(m_batch.HeaderPathFor(Source("/c/dep.qvf")), "/out/dep_3.hdr");
}

TEST_F(ConversionBatchTest, TheBitsWithoutAndAfterTheOptionsDialog)
{
    struct Case {
        bool wp, x;
        datafiles::ExportFileTypes defaults;
    };
    // Each switch adds one bit to 0x437F: waveProcessing adds 0x80, giving 0x43FF, and optionBit
    // adds 0x8000, giving 0xC37F.
    for (const Case& c : {Case{false, false, 0x437F}, Case{true, false, 0x43FF}, Case{false, true, 0xC37F}}) {
        m_host.m_switches.waveProcessing = c.wp;
        m_host.m_switches.optionBit = c.x;
        EXPECT_EQ(m_batch.DefaultBits(), c.defaults);
    }
    // The last case left optionBit set, which would add 0x8000 to the sums below.
    m_host.m_switches = {};
    ConvertChoices none;
    none.m_bVelocity = false;
    EXPECT_EQ(m_batch.BitsFromChoices(none), 0x4000u);
    ConvertChoices all;
    // Flag returns null for an id without a flag, so sweeping the range turns on the flags it
    // finds without listing their ids. Even then 0x80 and 0x8000 stay out, because both switches
    // are off.
    for (int id = 0; id < 2000; ++id)
        if (bool* flag = all.Flag(id))
            *flag = true;
    EXPECT_EQ(m_batch.BitsFromChoices(all),
              0x4000u | 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100 | 0x400 | 0x1000 | 0x2000 | 0x10000);
    ConvertChoices wave;
    wave.m_bVelocity = false;
    wave.m_bWave = true;
    m_host.m_switches.waveProcessing = true;
    EXPECT_EQ(m_batch.BitsFromChoices(wave), 0x4000u | 0x40 | 0x80);
    m_host.m_switches.optionBit = true;
    EXPECT_EQ(m_batch.BitsFromChoices(wave), 0x4000u | 0x40 | 0x80 | 0x8000);
}

TEST_F(ConversionBatchTest, SameFileTypeByExtensionWhateverItsCase)
{
    const size_t a = Source("/d/a.qvf"), b = Source("/d/b.QVF"), c = Source("/d/c.qrw"), d = Source("/d/noext");
    EXPECT_TRUE(m_batch.SameFileType({a, b}));
    // A source without an extension does not break the match between the others, and an empty
    // selection counts as matching.
    EXPECT_TRUE(m_batch.SameFileType({a, d, b}));
    EXPECT_FALSE(m_batch.SameFileType({a, c}));
    EXPECT_TRUE(m_batch.SameFileType({}));
}

TEST_F(ConversionBatchTest, TheOptionsPresetAndWhatOkTakes)
{
    const size_t a = Source("/d/a.qvf", 2);
    const size_t b = Source("/d/b.qvf", 2);
    m_batch.m_sources[a].start = {46000.25, true};
    m_batch.m_sources[a].stop = {46001.25, true};
    m_batch.m_sources[b].start = {46002.0, true};
    m_batch.m_sources[b].stop = {46003.0, true};

    ConvertChoices one = m_batch.OptionsFor({a});
    EXPECT_EQ(one.m_from.date, 46000.25);
    EXPECT_TRUE(one.m_bHeader && one.m_bVelocity && one.m_bAmplitude && one.m_bSensors && one.m_bDiagnostics &&
                one.m_bRange && one.m_bWave);
    EXPECT_FALSE(one.m_bQhrm || one.m_bWaveSpectrum || one.m_bProfile || one.m_bProfileCsv || one.m_bNmea);
    EXPECT_TRUE(one.m_bProfileInterpolation);
    m_host.m_switches.optionBit = true;
    EXPECT_FALSE(m_batch.OptionsFor({a}).m_bProfileInterpolation);

    // Two sources have no common window, so both dates are preset to zero instead of taking either
    // one's times.
    ConvertChoices both = m_batch.OptionsFor({a, b});
    EXPECT_EQ(both.m_from.date, 0.0);
    EXPECT_EQ(both.m_to.date, 0.0);
    both.m_strDelimiter = ",";
    both.m_bIncludeVelocityTime = true;
    // With several sources selected, the zero dates are not written back, but the delimiter and
    // flags are kept by the batch and show up in the next preset, even for a single source.
    m_batch.TakeOptions(both, {a, b});
    EXPECT_EQ(m_batch.m_sources[a].start.date, 46000.25); // each keeps its own times
    EXPECT_EQ(m_batch.m_sources[b].stop.date, 46003.0);
    EXPECT_EQ(m_batch.m_strDelimiter, ",");
    EXPECT_TRUE(m_batch.OptionsFor({a}).m_bIncludeVelocityTime);

    // With one source selected, the edited window does replace the stored one.
    one.m_from = {46000.5, true};
    m_batch.TakeOptions(one, {a});
    EXPECT_EQ(m_batch.m_sources[a].start.date, 46000.5);
}

TEST_F(ConversionBatchTest, AWindowEndingBeforeItStartsIsRefused)
{
    const size_t a = Source("/d/a.qvf");
    m_batch.m_sources[a].start = {46001.0, true};
    m_batch.m_sources[a].stop = {46000.0, true};
    std::string message;
    EXPECT_FALSE(m_batch.CheckTimeSpan({a}, &message));
    EXPECT_EQ(message, "Invalid time span.\rPlease ensure 'To time' is greater than 'From time'.");
    // Source a's window is still reversed here, but the check passes because two sources are
    // selected.
    EXPECT_TRUE(m_batch.CheckTimeSpan({a, Source("/d/b.qvf")}, &message));
    // A stop of zero passes although it is less than the start.
    m_batch.m_sources[a].stop = {0.0, true};
    EXPECT_TRUE(m_batch.CheckTimeSpan({a}, &message));
}

TEST_F(ConversionBatchTest, RemovingKeepsTheOthersTimesAndTypes)
{
    for (int i = 0; i < 5; ++i) {
        const size_t s = Source("/d/f" + std::to_string(i) + ".qvf", i);
        m_batch.m_sources[s].start = {46000.0 + i, true};
        m_batch.m_sources[s].stop = {46100.0 + i, true};
    }
    // The indices refer to the list before removal and come in no particular order: erasing 1
    // first would move entry 3 to position 2. Entries 0, 2 and 4 must survive with all their
    // fields.
    m_batch.Remove({3, 1});
    ASSERT_EQ(m_batch.m_sources.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const int i = std::vector<int>{0, 2, 4}[k];
        EXPECT_EQ(m_batch.m_sources[k].path, "/d/f" + std::to_string(i) + ".qvf");
        EXPECT_EQ(m_batch.m_sources[k].start.date, 46000.0 + i);
        EXPECT_EQ(m_batch.m_sources[k].stop.date, 46100.0 + i);
        EXPECT_EQ(m_batch.m_sources[k].instrumentType, i);
    }
}

TEST_F(ConversionBatchTest, AddingScansTimesSizeAndTellsAFileThatDoesNotOpen)
{
    const std::string good = File("a.qvf", kit::ProfileFile(3));
    const std::string headerOnly = File("h.qvf", kit::ClassicHeader());
    const std::string missing = m_dir.Path("gone.qvf");
    // The repeated path yields the index of its existing entry, so four requests give three
    // sources.
    const auto added = m_batch.Add({{good, ""}, {headerOnly, ""}, {missing, ""}, {good, ""}});
    EXPECT_EQ(added, (std::vector<size_t>{0, 1, 2, 0}));
    ASSERT_EQ(m_batch.m_sources.size(), 3u);
    const SourceEntry& a = m_batch.m_sources[0];
    EXPECT_EQ(a.startText, "18.12.2026 10:00:00");
    EXPECT_EQ(a.stopText, "18.12.2026 10:00:02");
    EXPECT_EQ(a.sizeText, std::to_string(std::filesystem::file_size(good)));
    EXPECT_EQ(a.instrumentType, 2);
    // A file with configuration blocks but no records opens, yet has no times to show. The missing
    // file below stays in the list with empty text and raises a prompt.
    EXPECT_EQ(m_batch.m_sources[1].startText, "not found");
    EXPECT_EQ(m_batch.m_sources[1].stopText, "not found");
    EXPECT_TRUE(m_batch.m_sources[2].startText.empty());
    EXPECT_EQ(m_batch.m_strFolder, m_dir.Path());
    ASSERT_FALSE(m_prompt.Asked().empty());
    EXPECT_EQ(m_prompt.Asked().back().text, "gone.qvf\rFile not found or invalid file type.");
}

TEST_F(ConversionBatchTest, AMemoryCardSetIsMergedThenAdded)
{
    const kit::Bytes file = kit::ProfileFile(4);
    // The classic header is 48 + 224 + 512 = 784 bytes. Cutting there puts the configuration in
    // one card file and the records in the other, so joining them restores the recording.
    const size_t cut = kit::ClassicHeader().size();
    File("card/c_000001.qxc", kit::Bytes(file.begin(), file.begin() + static_cast<long>(cut)));
    File("card/d_000001.qxd", kit::Bytes(file.begin() + static_cast<long>(cut), file.end()));
    std::filesystem::create_directory(m_dir.Path("out"));
    m_batch.Add({{m_dir.Path("card/c_000001.qxc"), m_dir.Path("out")}});
    ASSERT_EQ(m_batch.m_sources.size(), 1u);
    EXPECT_EQ(m_batch.m_sources[0].path, m_dir.Path("out/c_000001.qvf"));
    // The fourth record is at second 3, so this stop time shows that the records were joined to
    // the configuration.
    EXPECT_EQ(m_batch.m_sources[0].stopText, "18.12.2026 10:00:03");
}

TEST_F(ConversionBatchTest, ConvertingSeveralFilesKeepsEachOnesTimesAndReusesItsSet)
{
    const std::string a = File("a.qvf", kit::ProfileFile(3));
    const std::string b = File("b.qvf", kit::ProfileFile(2, 30));
    m_batch.Add({{a, ""}, {b, ""}});
    m_batch.m_nExportFileTypes = m_batch.DefaultBits();
    // The request is reversed on purpose: results follow the source list, so m_converted[0]
    // belongs to a.qvf.
    const auto converted = m_batch.Convert({1, 0});
    ASSERT_EQ(converted, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(m_batch.m_converted[0].headerPath, m_dir.Path("a.hdr"));
    EXPECT_EQ(m_batch.m_converted[0].startText, "18.12.2026 10:00:00");
    EXPECT_EQ(m_batch.m_converted[0].stopText, "18.12.2026 10:00:02");
    EXPECT_EQ(m_batch.m_converted[1].startText, "18.12.2026 10:00:30");
    EXPECT_EQ(m_batch.m_converted[1].checksumErrors, "0");
    EXPECT_EQ(m_batch.m_sources[0].start.date, m_batch.OptionsFor({0}).m_from.date);
    EXPECT_NE(m_batch.m_sources[0].start.date, 0.0);

    // Converting a source again reuses its entry and output name, so the list stays at two.
    EXPECT_EQ(m_batch.Convert({0}), (std::vector<size_t>{0}));
    EXPECT_EQ(m_batch.m_converted.size(), 2u);
    EXPECT_EQ(m_batch.DisplayName(m_batch.m_converted[0]), "a");
}

TEST_F(ConversionBatchTest, TheViewBoxOffersTheOutputsPresentAndOpensOnlyTheSet)
{
    // Empty files suffice, since only names are looked at. "a001.v1" and "a002.v1" belong to set
    // "a" as numbered parts, whereas "ab.v1" and "a_ENU.dat" merely share its first letter and
    // must not be opened with it.
    for (const char* name : {"a.hdr", "a.dat", "a.v1", "a001.v1", "a002.v1", "ab.v1", "a_ENU.dat", "a.ra1", "a.sen"})
        File(std::string("out/") + name, {});
    const datafiles::ConvertedEntry entry = Converted("/d/a.qvf", m_dir.Path("out/a.hdr"));
    EXPECT_EQ(m_batch.ViewLabels(entry), (std::vector<std::string>{"Header (.hdr)", "Velocity (.dat)", "Sensor (.sen)",
                                                                   "Velocity (.v1)", "Range (.ra1)"}));
    EXPECT_EQ(m_batch.FilesToView(entry, "Velocity (.v1)"),
              (std::vector<std::string>{m_dir.Path("out/a.v1"), m_dir.Path("out/a001.v1"), m_dir.Path("out/a002.v1")}));
    EXPECT_EQ(m_batch.FilesToView(entry, "Velocity (.dat)"), (std::vector<std::string>{m_dir.Path("out/a.dat")}));
    // A label without an extension in brackets selects no files.
    EXPECT_TRUE(m_batch.FilesToView(entry, "no extension").empty());
}

} // namespace
