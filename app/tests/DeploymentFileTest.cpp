/*
 * Exercises how the document loads and saves deployment files, using real files in a temporary
 * folder. A test takes the document's current image, edits and writes it, then opens or saves
 * through the document and checks the plan, the path and the messages shown. Since the image comes
 * from the live document, a file inherits what earlier loads left in the fields its edit does not
 * touch. Messages pile up until ForgetAsked clears them, so a test that counts them clears them
 * first or relies on earlier steps being silent.
 */
#include "app/tests/DocFixture.h"
#include "base/testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace app {
namespace {

using planning::CConfig;

class DeploymentFile : public testkit::DocOnSim {
protected:
    // The folder is checked before the document is made: a failed assertion here returns at once
    // and gtest skips the test body, so no test runs without a place for its files.
    void SetUp() override
    {
        DocOnSim::SetUp();
        ASSERT_TRUE(dir.Ok());
        MakeDoc();
    }
    // A file this program would write, changed by `edit`, with its checksum
    // made good again unless told otherwise.
    template <class Edit> std::string FileOf(Edit edit, bool sealChecksum = true)
    {
        CConfig plan;
        plan.SetImage(doc->SaveImage());
        edit(plan);
        // Sealing comes after the edit, so it overwrites a checksum the edit wrote itself; a test
        // that wants a wrong one has to pass false.
        if (sealChecksum)
            plan.UpdateChecksum();
        const auto& image = plan.GetImage();
        return std::string(image.begin(), image.end());
    }
    std::string Bytes(const std::string& path)
    {
        // Binary mode keeps line ends as stored. A file that cannot be opened gives an empty
        // string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    ::testkit::TempDir dir;
};

constexpr char kTypeMessage[] = "The configuration is for a different\rinstrument type.\rUsing default settings.";
constexpr char kInvalid[] = "Invalid configuration file!\rUsing default settings";
constexpr char kWarning[] =
    "Warning!\r\rThe configuration file was made\rwith a different software version.\rPlease check your settings.";

TEST_F(DeploymentFile, WhatALoadAcceptsAndWhatItReplacesByTheDefaults)
{
    // Taken before the first load, since the loads below overwrite the plan it is read from.
    const double defaultCellSize = doc->m_plan.Get(planning::kCellSize);
    struct Case {
        const char* name;
        std::function<void(CConfig&)> edit;
        bool seal;
        const char* message; // null: none
        bool keepsFile;
    };
    const Case cases[] = {
        {"own", [](CConfig&) {}, true, nullptr, true},
        {"single-point plan", [](CConfig& p) { p[planning::kInstrumentType] = 0; }, true, kTypeMessage, false},
        {"head variant", [](CConfig& p) { p[planning::kHeadVariant] = 1; }, true, kTypeMessage, false},
        {"version 121", [](CConfig& p) { p[planning::kVersion] = static_cast<int16_t>(121); }, true, kInvalid, false},
        {"program 20001", [](CConfig& p) { p[planning::kProgramVersion] = static_cast<int16_t>(20001); }, true,
         kWarning, true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Write("plan.dep", FileOf(
                                                           [&](CConfig& p) {
                                                               // The marker that tells the outcomes apart: 4.5
                                                               // after the load means the file's settings were
                                                               // taken, the default cell size means they were
                                                               // dropped.
                                                               p[planning::kCellSize] = 4.5;
                                                               c.edit(p);
                                                           },
                                                           c.seal));
        ForgetAsked();
        ASSERT_TRUE(doc->OnOpenDocument(path)) << c.name;
        if (c.message) {
            ASSERT_EQ(Asked().size(), 1u) << c.name;
            EXPECT_EQ(Asked()[0], c.message) << c.name;
        } else {
            EXPECT_TRUE(Asked().empty()) << c.name;
        }
        EXPECT_DOUBLE_EQ(doc->m_plan.Get(planning::kCellSize), c.keepsFile ? 4.5 : defaultCellSize) << c.name;
        // Also holds for the single-point case, whose file says 0: the defaults bring the type
        // back to 2, while the path still becomes that of the file just opened.
        EXPECT_EQ(doc->m_plan.Get(planning::kInstrumentType), 2) << c.name;
        EXPECT_EQ(doc->GetPathName(), path) << c.name;
    }
}

// Bytes without a plan's checksum, a short file among them, are no
// deployment file: the open is refused by the file's name and the plan and
// the document's name stay as they were.
TEST_F(DeploymentFile, AFileWithoutAPlansChecksumIsRefusedAndChangesNothing)
{
    const std::string kept = dir.Write("kept.dep", FileOf([](CConfig& p) { p[planning::kCellSize] = 3.25; }));
    ASSERT_TRUE(doc->OnOpenDocument(kept));
    // Differs from the 2000000 the document holds, so settings taken from the cut copy would show
    // in the frequency check below.
    const std::string whole = FileOf([](CConfig& p) { p[planning::kFrequency] = 1000000.0; });
    // As long as a whole image, so it is the content and not the length that gets it refused.
    std::string noise(planning::kConfigSize, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 131 + 7);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"bad checksum",
         FileOf([](CConfig& p) { p[planning::kChecksum] = static_cast<uint16_t>(p.CalcChecksum() + 1); }, false)},
        {"short", whole.substr(0, 3473)},
        {"noise", noise},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(std::string(c.name) + ".dep", c.bytes);
        ForgetAsked();
        EXPECT_FALSE(doc->OnOpenDocument(path)) << c.name;
        EXPECT_EQ(Asked(), (std::vector<std::string>{path + "\ris not a deployment file."})) << c.name;
        EXPECT_DOUBLE_EQ(doc->m_plan.Get(planning::kCellSize), 3.25) << c.name;
        EXPECT_DOUBLE_EQ(doc->m_plan.Get(planning::kFrequency), 2000000.0) << c.name;
        EXPECT_EQ(doc->GetPathName(), kept) << c.name;
    }
}

TEST_F(DeploymentFile, EveryLoadFixesUpTheSameFields)
{
    const std::string path = dir.Write("plan.dep", FileOf([](CConfig& p) {
                                           p[planning::kSecondGenInstrument] = 1;
                                           p[planning::kDiagInterval] = 0;
                                           // Twelve minutes, with the interval itself at 0, come
                                           // back as an interval of 12 * 60 = 720.
                                           p[planning::kDiagIntervalMinutes] = static_cast<uint16_t>(12);
                                           p[planning::kZCell] = 1;
                                           // With the z-cell on, a count of 1 comes back as 2.
                                           p[planning::kCells] = static_cast<int16_t>(1);
                                           p[planning::kUseHardware] = 1;
                                       }));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(doc->m_plan.Get(planning::kSecondGenInstrument), 0);
    EXPECT_EQ(doc->m_plan.Get(planning::kDiagInterval), 720);
    EXPECT_EQ(doc->m_plan.Get(planning::kCells), 2);
    EXPECT_EQ(doc->m_plan.Get(planning::kUseHardware), 0);
    EXPECT_EQ(host.calls.back(), "all:2");

    options.m_bX = true; // extended mode keeps the hardware settings
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->m_plan.Get(planning::kUseHardware), 1);
}

TEST_F(DeploymentFile, AFrequencyNoSettingCanHoldLeavesTheStoredOneAsItWas)
{
    for (const double frequency : {4.29497e15, -1e12, std::nan(""), HUGE_VAL}) {
        doc->m_plan[planning::kFrequency] = 600000.0;
        // Dropping the document is what writes its settings out, so this stores 600000 as the
        // frequency to be preserved.
        doc.reset(); // the document keeps its settings as it goes
        MakeDoc();
        const std::string file = FileOf([&](CConfig& p) { p[planning::kFrequency] = frequency; });
        ASSERT_TRUE(doc->OnOpenDocument(dir.Write("plan.dep", file)));
        doc->m_plan.Recalculate();
        doc.reset();
        EXPECT_EQ(profile.GetString(CDeploySettings::SectionName(0), "Frequency", ""), "600000") << frequency;
        // The next round starts by writing to the document's plan, so a document has to exist
        // again.
        MakeDoc();
    }
}

TEST_F(DeploymentFile, SaveWritesTheImageWholeAndOpenReadsItSilently)
{
    doc->m_plan[planning::kCellSize] = 2.75;
    // A stale number, to show that saving stamps the plan with 20002 instead of keeping what it
    // held.
    doc->m_plan[planning::kProgramVersion] = static_cast<int16_t>(1);
    const std::string path = dir.Path("site.dep");
    // An existing file has to be replaced completely, with nothing of the old text left.
    dir.Write("site.dep", "an older plan");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    EXPECT_EQ(doc->GetPathName(), path);

    const auto& image = doc->m_plan.GetImage();
    EXPECT_EQ(Bytes(path), std::string(image.begin(), image.end()));
    EXPECT_EQ(doc->m_plan.Get(planning::kProgramVersion), 20002);
    EXPECT_TRUE(doc->m_plan.IsChecksumValid());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1); // no temporary left

    // Moves the plan away from the saved value, so 2.75 can only come back from the file.
    doc->m_plan[planning::kCellSize] = 1.0;
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_TRUE(Asked().empty());
    EXPECT_DOUBLE_EQ(doc->m_plan.Get(planning::kCellSize), 2.75);
}

TEST_F(DeploymentFile, AFailedSaveIsReportedAndKeepsThePath)
{
    ASSERT_TRUE(doc->OnSaveDocument(dir.Path("first.dep")));
    EXPECT_FALSE(doc->OnSaveDocument(dir.Path("no-such-folder/plan.dep")));
    ASSERT_EQ(Asked().size(), 1u);
    // Searching backwards from position 0 matches only at the start; what follows the path in the
    // message is left open.
    EXPECT_EQ(Asked()[0].rfind("Unable to save " + dir.Path("no-such-folder/plan.dep"), 0), 0u);
    EXPECT_EQ(doc->GetPathName(), dir.Path("first.dep"));
}

TEST_F(DeploymentFile, OpenWhileCollectingIsRefusedAndKeepsPlanAndPath)
{
    ASSERT_TRUE(doc->OnSaveDocument(dir.Path("first.dep")));
    const std::string other = dir.Write("other.dep", FileOf([](CConfig& p) { p[planning::kCellSize] = 9.0; }));
    const double before = doc->m_plan.Get(planning::kCellSize);
    doc->m_bCollecting = true;
    EXPECT_FALSE(doc->OnOpenDocument(other));
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_DOUBLE_EQ(doc->m_plan.Get(planning::kCellSize), before);
    EXPECT_EQ(doc->GetPathName(), dir.Path("first.dep"));
}

TEST_F(DeploymentFile, TheSideFileGoesBesideTheDeploymentFileEvenInADottedFolder)
{
    // Only a dot in the last path part starts an extension. Cutting at the last dot of the whole
    // path would shorten the second name, which has no extension, to a file called my.qcf one
    // folder up.
    EXPECT_EQ(CDeployDoc::SideFileName("/home/ann/my.plans/site4.dep"), "/home/ann/my.plans/site4.qcf");
    EXPECT_EQ(CDeployDoc::SideFileName("/home/ann/my.plans/site4"), "/home/ann/my.plans/site4.qcf");

    options.m_nSideFileBlocks = 5; // hardware and user
    std::filesystem::create_directory(dir.Path("my.plans"));
    ASSERT_TRUE(doc->OnSaveDocument(dir.Path("my.plans/site4.dep")));
    // The value 5 sets bits 0 and 2, which select these two blocks, so the file's size is their
    // sum.
    EXPECT_EQ(Bytes(dir.Path("my.plans/site4.qcf")).size(),
              instrument::kHardwareConfigSize + instrument::kUserConfigSize);

    // a side file that cannot be written is reported; the plan is saved all the same
    std::filesystem::create_directory(dir.Path("my.plans/blocked.qcf"));
    ForgetAsked();
    ASSERT_TRUE(doc->OnSaveDocument(dir.Path("my.plans/blocked.dep")));
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back(), "Unable to write the configuration file\r" + dir.Path("my.plans/blocked.qcf") + ".");
}

} // namespace
} // namespace app
