/*
 * Runs the document's planning commands against a simulated instrument and checks what reaches the
 * user, the plan and the instrument. The fixture replaces the document's planning sheet with a
 * stub that notes the profile interval it is given, may change the plan through `edit`, and
 * answers with `sheetResult`. A test first prepares the simulator's state or the document's
 * settings, then calls the command, then looks at the prompts asked, the commands heard and the
 * configuration block the simulator now holds.
 */
#include "app/tests/DocFixture.h"

#include "base/testkit/TempDir.h"
#include "instrument/QzConf.h"
#include "link/ProtocolConstants.h"
#include "tools/sim/SimCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace app {
namespace {

// Byte offsets into the user configuration block, not word indexes: the version occupies bytes 72
// and 73.
constexpr size_t kVersionWord = 72;
constexpr size_t kOutputFlagsWord = 58;
constexpr size_t kProfileIntervalWord = 38;

// Low byte first: bytes 0x84 0x03 give 0x0384, which is 900. The block must hold at least offset +
// 2 bytes.
uint16_t Word(const std::vector<uint8_t>& block, size_t offset)
{
    return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

class PlanningCommands : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        MakeDoc();
        doc->m_runPlanningSheet = [this](planning::CConfig& plan) {
            ++sheetRuns;
            // Noted before `edit` runs, so sheetInterval is what the command passed in and not
            // what the test then made of it.
            sheetInterval = plan[planning::kProfileInterval];
            // Calling an empty std::function throws, and the tests that only watch the sheet leave
            // `edit` unset.
            if (edit)
                edit(plan);
            return sheetResult;
        };
    }
    std::vector<uint8_t> SimUserBlock() const { return instrument.GetConfigBlock(instrument::kUserConfigId); }
    // Changes a copy of the block, so the simulator sees nothing until SetConfigBlock. The seal is
    // renewed after both bytes are in place. Version 20002 (0x4E22) puts 0x22 at 72 and 0x4E at
    // 73.
    void SetSimUserWord(size_t offset, uint16_t value)
    {
        auto block = SimUserBlock();
        block[offset] = static_cast<uint8_t>(value);
        block[offset + 1] = static_cast<uint8_t>(value >> 8);
        instrument::SealConfigBlock(block.data(), block.size());
        instrument.SetConfigBlock(instrument::kUserConfigId, block);
    }
    // Looks for the command anywhere in the text heard, so a test calls ClearHeard first to leave
    // out what an earlier load sent.
    bool Heard(const std::string& command) const { return instrument.HeardText().find(command) != std::string::npos; }

    int sheetRuns = 0;
    // Stays -1 until the sheet has run once, which tells "never opened" from any interval a test
    // plants.
    int sheetInterval = -1;
    // The tests that carry the edited plan on towards the instrument set 110 instead.
    int sheetResult = 2;
    std::function<void(planning::CConfig&)> edit;
};

TEST_F(PlanningCommands, LoadFromInstrumentFillsThePlanAndOpensTheSheet)
{
    const int simInterval = Word(SimUserBlock(), kProfileIntervalWord);
    // A marker: if the sheet sees the simulator's interval and not 1, the plan was filled from the
    // instrument.
    doc->m_plan[planning::kProfileInterval] = uint16_t{1};
    SetSimUserWord(kVersionWord, 20002);
    doc->OnPlanningLoadFromInstrument();
    EXPECT_EQ(sheetRuns, 1);
    EXPECT_EQ(sheetInterval, simInterval);
    // The streamed Asked()[0] is evaluated only when the check fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(Asked().empty()) << Asked()[0];
}

TEST_F(PlanningCommands, AnotherProgramsVersionKeepsThePlanUnlessAllowed)
{
    struct Case {
        uint16_t version;
        bool optionX;
        bool loads;
        std::string shown;
    };
    const std::string refused = "Unable to load deployment settings.\r\rThe instrument has been configured with\ra "
                                "different software version.\r\rUsing default settings.";
    const std::string warned = "Warning!\r\rThe instrument has been configured with\ra different software version.";
    // Version 20001 is refused, or loaded with a warning when the option is on; version 100 loads
    // with the warning even when it is off.
    const Case cases[] = {{20001, false, false, refused}, {20001, true, true, warned}, {100, false, true, warned}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SetSimUserWord(kVersionWord, c.version);
        options.m_bX = c.optionX;
        // Set again on each pass, because an earlier pass may have loaded the instrument's
        // interval. The marker 1 must be back for the check below to tell a refusal from a load.
        doc->m_plan[planning::kProfileInterval] = uint16_t{1};
        ForgetAsked();
        doc->OnPlanningLoadFromInstrument();
        ASSERT_EQ(Asked().size(), 1u);
        EXPECT_EQ(Asked()[0], c.shown);
        // A refusal still opens the sheet, on the old plan: in the first case sheetInterval would
        // otherwise be -1, not 1.
        EXPECT_EQ(sheetInterval == 1, !c.loads);
    }
}

TEST_F(PlanningCommands, LoadFromInstrumentWithoutOneUsesThePlanItHas)
{
    // A port that cannot be opened stands for having no instrument connected.
    doc->m_settings.m_serialPort = "/dev/quorvel-no-such-port";
    doc->m_plan[planning::kProfileInterval] = uint16_t{77};
    doc->OnPlanningLoadFromInstrument();
    const auto asked = Asked();
    ASSERT_FALSE(asked.empty());
    // Only the last prompt is compared, since messages about the failed connection may come before
    // it.
    EXPECT_EQ(asked.back(), "Using existing configuration.");
    EXPECT_EQ(sheetRuns, 1);
    EXPECT_EQ(sheetInterval, 77);
}

TEST_F(PlanningCommands, UpdateWritesThePlanToTheInstrumentAndStaysConnected)
{
    SetSimUserWord(kVersionWord, 20002);
    doc->OnPlanningLoadFromInstrument(); // the plan of this instrument
    sheetResult = 110;
    edit = [](planning::CConfig& plan) {
        plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); // the default plan, for the simulator's 2 MHz head
        plan[planning::kProfileInterval] = uint16_t{900};
    };
    // Cleared after the load, so that a "CC" found below was sent by EditPlanning.
    instrument.ClearHeard();
    ForgetAsked();
    EXPECT_EQ(doc->EditPlanning(), 110);
    EXPECT_TRUE(Heard("CC"));
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back(), "The instrument was successfully configured.");
    const auto block = SimUserBlock();
    EXPECT_EQ(Word(block, kVersionWord), 20002);
    EXPECT_EQ(Word(block, kOutputFlagsWord) & 0x20, 0x20); // no serial output planned
    EXPECT_EQ(Word(block, kProfileIntervalWord), 900);
    const auto& written = doc->m_link.Conf().User();
    // The link's own copy must match what the simulator stored, byte for byte. This form of
    // std::equal needs the block to be at least as long as `written`.
    EXPECT_TRUE(std::equal(written.begin(), written.end(), block.begin()));
    EXPECT_TRUE(doc->m_link.IsOpen());
    EXPECT_EQ(doc->m_startKind, 20);
}

TEST_F(PlanningCommands, ARejectedPlanIsNeverSent)
{
    SetSimUserWord(kVersionWord, 20002);
    doc->OnPlanningLoadFromInstrument();
    sheetResult = 110;
    // The count of 97 cells is what gets this plan rejected; the prompt has to name the cells, and
    // no "CC" may go out.
    edit = [](planning::CConfig& plan) { plan[planning::kCells] = int16_t{97}; };
    instrument.ClearHeard();
    doc->EditPlanning();
    EXPECT_FALSE(Heard("CC"));
    ASSERT_FALSE(Asked().empty());
    EXPECT_NE(Asked().back().find("cells"), std::string::npos) << Asked().back();
}

TEST_F(PlanningCommands, ARefusedCheckShowsItsReasonOnceAndDisconnects)
{
    SetSimUserWord(kVersionWord, 20002);
    doc->OnPlanningLoadFromInstrument();
    sheetResult = 110;
    // The defaults are made for a 1 MHz head while the simulator's is 2 MHz, so the check against
    // the instrument refuses the plan before "CC" is sent.
    edit = [](planning::CConfig& plan) { plan.SetDefaults(1e6, 3, planning::kTypeProfiler, 0); };
    instrument.ClearHeard();
    ForgetAsked();
    doc->EditPlanning();
    EXPECT_FALSE(Heard("CC"));
    ASSERT_EQ(Asked().size(), 1u);
    // rfind with position 0 matches only at the start, so this compares the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(Asked()[0].rfind("The instrument head frequency is 2000 kHz", 0), 0u) << Asked()[0];
    EXPECT_FALSE(doc->m_link.IsOpen());
}

TEST_F(PlanningCommands, AFailingWriteSaysSo)
{
    SetSimUserWord(kVersionWord, 20002);
    doc->OnPlanningLoadFromInstrument();
    sheetResult = 110;
    edit = [](planning::CConfig& plan) { plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); };
    // The simulator now answers "CC" with these two bytes, which the document must report as a
    // failed write.
    instrument.SetReply(devlink::protocol::Word("CC"), {0x15, 0x15});
    doc->EditPlanning();
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back(), "Unable to write configuration!");
}

TEST_F(PlanningCommands, EraseRecorderAsksThenEmptiesTheRecorder)
{
    // Plants an entry, so that the InUse check further down has something to see erased. Edit
    // hands back the callback's result, which is why this one returns a value nobody reads.
    instrument.Edit([](sim::CSimCore& core) {
        core.recorder.entries[0].end = 1000;
        return 0;
    });
    // The answer is queued before the command, because the question is asked and answered inside
    // it. After a No, nothing at all may be sent.
    prompt.Push(platform::IDNO);
    instrument.ClearHeard();
    doc->OnEraseRecorder();
    EXPECT_EQ(Asked(), std::vector<std::string>{"Are you sure you want to erase the recorder?"});
    EXPECT_TRUE(instrument.HeardText().empty());

    ForgetAsked();
    prompt.Push(platform::IDYES);
    doc->OnEraseRecorder();
    // One format in total: the refused attempt above added none.
    EXPECT_EQ(instrument.Edit([](sim::CSimCore& core) { return core.recorder.formats; }), 1);
    EXPECT_FALSE(instrument.Edit([](sim::CSimCore& core) { return core.recorder.entries[0].InUse(); }));
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back(), "Recorder erased.");

    ForgetAsked();
    prompt.Push(platform::IDYES);
    instrument.SetReply(devlink::protocol::Word("FO"), {0x15, 0x15});
    doc->OnEraseRecorder();
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back().rfind("Unable to erase recorder!\r\r", 0), 0u) << Asked().back();
    // Longer than the heading alone, so a reason must follow it.
    EXPECT_GT(Asked().back().size(), std::string("Unable to erase recorder!\r\r").size());

    ForgetAsked();
    // While collecting, the command returns before its question, so no answer is queued here.
    doc->m_bCollecting = true;
    doc->OnEraseRecorder();
    EXPECT_TRUE(Asked().empty());
}

TEST_F(PlanningCommands, LoadFromFileOpensTheSheetWithTheFilesPlan)
{
    ::testkit::TempDir dir;
    doc->m_plan[planning::kProfileInterval] = uint16_t{450};
    const std::string path = dir.Path("site.dep");
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // Changed after saving, so the 450 seen by the sheet can only come from the file.
    doc->m_plan[planning::kProfileInterval] = uint16_t{5};

    doc->m_chooseDeploymentFile = [&] { return path; };
    doc->OnPlanningLoadFromFile();
    EXPECT_EQ(sheetInterval, 450);

    sheetRuns = 0;
    // A file that is not found must leave this 5, and the path of the document loaded before, as
    // they were.
    doc->m_plan[planning::kProfileInterval] = uint16_t{5};
    const std::string missing = dir.Path("gone.dep");
    doc->m_chooseDeploymentFile = [&] { return missing; };
    doc->OnPlanningLoadFromFile();
    EXPECT_EQ(sheetRuns, 0);
    EXPECT_EQ(Asked().back(), missing + "\rFile not found.");
    EXPECT_EQ(doc->m_plan[planning::kProfileInterval], 5);
    EXPECT_EQ(doc->GetPathName(), path);
}

TEST_F(PlanningCommands, NewAndOpenWaitForCollectingBrowsingAndModemDownload)
{
    EXPECT_TRUE(doc->CanOpenOrCreate());
    doc->m_bCollecting = true;
    EXPECT_FALSE(doc->CanOpenOrCreate());
    // Each condition is cleared before the next is set, so every refusal has a single cause.
    doc->m_bCollecting = false;
    // Only a non-null pointer matters here, so the address of a local int stands in for an open
    // browser.
    int browser = 0;
    doc->m_recordBrowser = &browser;
    EXPECT_FALSE(doc->CanOpenOrCreate());
    doc->m_recordBrowser = nullptr;
    doc->m_settings.m_autoDownload = 1;
    EXPECT_FALSE(doc->CanOpenOrCreate());
}

} // namespace
} // namespace app
