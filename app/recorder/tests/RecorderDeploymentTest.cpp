/*
 * Runs the document's recorder commands against a simulated instrument, with callbacks in place of
 * the dialogs. A test prepares the simulator's data or replies and the answers, gives the command,
 * and then reads the questions asked, the summaries, the log file and what the instrument
 * received. The deployment tests go from the power and space questions through the summary to the
 * start and its message. The coupler tests keep one connection open and change the impedance
 * between two measurements. The last test covers the settings taken from the retrieval dialog.
 */
#include "app/tests/DocFixture.h"

#include "app/online/OnlineChoices.h"
#include "app/recorder/RecorderDeployment.h"
#include "base/testkit/TempDir.h"
#include "instrument/BcdClock.h"
#include "link/ProtocolConstants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace app {
namespace {

using namespace devlink::protocol;
using sim::CSimCore;

// Only the beginnings of the two questions, since WasAsked compares from the start of a text.
constexpr char kExternalSupply[] = "The instrument voltage indicates that it is";
constexpr char kUsedAlkaline[] = "The battery voltage indicates a used";

// A missing file reads as empty text, so a check of its contents fails instead of throwing. Binary
// mode keeps the CR LF line ends that the tests compare.
std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// An entry for a file that lies in the recorder from `start` to `end`. The name's three letters
// are copied without a terminator.
devlink::RecorderFileEntry Entry(uint32_t start, uint32_t end)
{
    devlink::RecorderFileEntry e;
    std::memcpy(e.name.data(), "DEP", 3);
    e.start = start;
    e.end = end;
    return e;
}

// A recorder deployment on the simulated instrument: the dialogs scripted,
// the deployment file saved into a folder of the test's own.
class RecorderDeployment : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        // The working directory belongs to the whole process, so it is remembered here and put
        // back in TearDown. Inside the temporary folder, files with relative names do not land
        // where the tests were started.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path(""));
        MakeDoc();
        doc->m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0);
        doc->m_plan[planning::kProfileInterval] = uint16_t{600};
        doc->m_runSetClockDialog = [](ClockChoice&) { return true; };
        doc->m_runDeploymentDialog = [this](DeploymentChoice& c) {
            // Copied before the answers go in, so that a test can see what the dialog was offered.
            shown = c;
            c.name = "SITE4";
            c.startNow = startNow;
            if (start != 0.0)
                c.start = start;
            return true;
        };
        // Answers with the same path whatever name is proposed, and keeps the proposal for a check
        // of its own. The log's name follows this path, not the proposal.
        doc->m_chooseDeploymentSavePath = [this](const std::string& proposed) {
            proposedName = proposed;
            return dir.Path("site4.dep");
        };
        doc->m_addRecentFile = [this](const std::string& path) { recent = path; };
        doc->m_runConfirmDialog = [this](const std::string& summary) {
            // Stored even when `confirm` is false, so the number of summaries tells whether a
            // command got as far as the confirmation.
            summaries.push_back(summary);
            return confirm;
        };
    }
    void TearDown() override
    {
        // SetUp may have failed before the document was made.
        if (doc)
            doc->Disconnect();
        DocOnSim::TearDown();
        // Leaves the temporary folder before `dir` goes with the fixture, since some systems
        // refuse to remove a current directory.
        std::filesystem::current_path(previous);
    }
    // Runs the command; the plan needs `requiredMb` of the recorder.
    void Deploy(double requiredMb = 0.5)
    {
        doc->m_plan[planning::kMemory] = requiredMb;
        // Questions and heard commands are those of one run, but `summaries` is kept and counts
        // over the whole test.
        ForgetAsked();
        // A run before this one may have left the simulator in another state.
        instrument.SetState(kStateCommand);
        instrument.ClearHeard();
        doc->StartRecorderDeployment();
        doc->Disconnect();
    }
    bool WasAsked(const std::string& start) const
    {
        // rfind from position 0 can match only at the very beginning, which makes this a test for
        // a prefix.
        for (const std::string& text : Asked())
            if (text.rfind(start, 0) == 0)
                return true;
        return false;
    }
    // Gives the first question with this beginning, or an empty text when there was none, in which
    // case a later find for a part of it fails too.
    std::string AskedStarting(const std::string& start) const
    {
        for (const std::string& text : Asked())
            if (text.rfind(start, 0) == 0)
                return text;
        return {};
    }
    void SetBattery(uint16_t millivolts)
    {
        instrument.Edit([millivolts](CSimCore& core) { core.battery = millivolts; });
    }
    void GiveModem()
    {
        instrument.Edit([](CSimCore& core) {
            auto& hardware = core.image.Hardware();
            std::memcpy(&hardware[42], "3 41", 4);
            // Sets one bit and keeps the other switches of the byte. The block is sealed after the
            // last change, because the seal has to cover the new bytes.
            hardware[18] |= 0x08;
            core.image.SealHardwareBlock();
        });
    }
    uint64_t RecorderSize()
    {
        return instrument.Edit([](CSimCore& core) { return core.image.GetRecorderSize(); });
    }
    // How often the instrument took its configuration.
    size_t ConfigurationsHeard() const
    {
        // Counts without overlap, as the search goes on two characters after each match: "CCCC"
        // counts as two. Deploy clears what was heard, so the count covers the latest run.
        const std::string heard = instrument.HeardText();
        size_t n = 0;
        for (size_t at = heard.find("CC"); at != std::string::npos; at = heard.find("CC", at + 2))
            ++n;
        return n;
    }

    ::testkit::TempDir dir;
    std::filesystem::path previous;
    DeploymentChoice shown;
    bool startNow = false;
    // 0.0 keeps the start that the dialog was offered.
    double start = 0.0;
    // False ends the command at the summary, before the instrument is started.
    bool confirm = true;
    std::string proposedName;
    std::string recent;
    std::vector<std::string> summaries;
};

TEST_F(RecorderDeployment, StartAtSendsTheDeploymentWordAndAppendsTheLog)
{
    base::CSystemTime at = base::CSystemTime::Now(platform::SystemClock::Instance());
    // ((24 + 2) * 60 + 3) * 60 + 30 is 93810 seconds: 1 day, 2 hours, 3 minutes and half a minute
    // to spare. The message is made some seconds later and must still say 3 minutes.
    at.AddSeconds(((24 + 2) * 60 + 3) * 60 + 30);
    start = at.GetDate();
    Deploy();
    ASSERT_EQ(summaries.size(), 1u) << testing::PrintToString(Asked());
    // the dialog offered the next full minute
    base::SYSTEMTIME offered{};
    ASSERT_TRUE(base::OleDateToSystemTime(shown.start, offered));
    EXPECT_EQ(offered.wSecond, 0);
    // The next full minute is at most 60 seconds away, and one second is left for the run. These
    // dates count in days, hence the division by 86400.
    EXPECT_NEAR(shown.start, base::CSystemTime::Now(platform::SystemClock::Instance()).GetDate(), 61.0 / 86400);
    EXPECT_EQ(proposedName, "SITE4.dep");
    EXPECT_EQ(recent, dir.Path("site4.dep"));
    EXPECT_EQ(doc->GetPathName(), dir.Path("site4.dep"));
    EXPECT_EQ(doc->m_startKind, 3);
    EXPECT_FALSE(doc->m_link.IsOpen());

    const std::string success = AskedStarting("Successful deployment!");
    EXPECT_NE(success.find("Data recording will start in 1 days,\r2 hours and 3 minutes from now."), std::string::npos)
        << success;
    EXPECT_NE(
        success.find("Please disconnect the instrument\rfrom the PC before proceeding.\r\rDeployment log file:\r" +
                     dir.Path("site4.log")),
        std::string::npos)
        << success;
    // The log lies beside the deployment file under the same name, and its first entry is exactly
    // the summary that was confirmed.
    EXPECT_EQ(FileText(dir.Path("site4.log")), summaries[0]);
    EXPECT_NE(summaries[0].find("Deployment   : SITE4\r\n"), std::string::npos);
    EXPECT_NE(summaries[0].find("Battery level         (V) : 13.5\r\n"), std::string::npos) << summaries[0];

    // a second deployment with the same file: two summaries, two empty lines between
    Deploy();
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(FileText(dir.Path("site4.log")), summaries[0] + "\r\n\r\n\r\n" + summaries[1]);
}

TEST_F(RecorderDeployment, StartNowSendsTheConfigurationWithTheInstrumentsClockFirst)
{
    Deploy();
    // The start at a set time gives the number to compare with, and a start now must send the
    // configuration once more than that.
    const size_t startAt = ConfigurationsHeard();
    startNow = true;
    Deploy();
    ASSERT_EQ(summaries.size(), 2u) << testing::PrintToString(Asked());
    EXPECT_EQ(ConfigurationsHeard(), startAt + 1);
    // the start time sent is the instrument's clock, read after the confirmation
    const double instrumentNow =
        instrument.Edit([](CSimCore& core) { return base::CSystemTime(core.clock).GetDate(); });
    // The instrument's clock runs on between its reading and this check, so a few seconds of
    // difference are allowed.
    EXPECT_NEAR(doc->m_plan[planning::kStartTime], instrumentNow, 5.0 / 86400);
    const auto& user = instrument.Edit([](CSimCore& core) { return core.lastWrite; });
    instrument::CQzConf sent;
    // Asserted before the copy, because memcpy with another size could run past the block.
    ASSERT_EQ(user.size(), instrument::kUserConfigSize);
    std::memcpy(sent.User().data(), user.data(), user.size());
    // The start time lies in the sent block as a BCD clock at byte 48. It must agree with the plan
    // to within a second, which shows that the instrument got the time the document kept.
    EXPECT_NEAR(instrument::BcdClockToDate(&sent.User()[48]), doc->m_plan[planning::kStartTime], 1.0 / 86400);
    EXPECT_NE(AskedStarting("Successful deployment!").find("Data recording will start immediately."),
              std::string::npos);
}

TEST_F(RecorderDeployment, PowerQuestionsByVoltageAndPack)
{
    confirm = false; // every case ends at the summary
    struct Case {
        uint16_t millivolts;
        int pack;
        bool external, alkaline;
    };
    // The first three cases show that an external supply is suspected only within a band: 15000 mV
    // raises the question, 14300 and 16700 mV do not. At 12400 mV the pack decides: 0 and 1 ask
    // about a used battery, 2 does not.
    const Case cases[] = {
        {14300, 0, false, false}, {16700, 0, false, false}, {15000, 0, true, false},
        {12400, 0, false, true},  {12400, 1, false, true},  {12400, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.millivolts << " mV, pack " << c.pack);
        SetBattery(c.millivolts);
        doc->m_plan[planning::kBatteryPack] = c.pack;
        Deploy();
        EXPECT_EQ(WasAsked(kExternalSupply), c.external);
        EXPECT_EQ(WasAsked(kUsedAlkaline), c.alkaline);
    }
}

TEST_F(RecorderDeployment, AFailedBatteryReadIsReportedAndShowsNoVoltage)
{
    // The battery command is refused from here on, in both runs of this test.
    instrument.SetReply(Word("BV"), {kNak, kNak});
    confirm = false;
    doc->m_plan[planning::kBatteryPack] = 0;
    // No answer is pushed for this run, and the prompt's own answers let it go on past the voltage
    // question to the summary, where `confirm` ends it.
    Deploy();
    const std::string question = AskedStarting("Unable to read the instrument voltage.");
    EXPECT_NE(question.find("Do you want to continue?"), std::string::npos) << question;
    EXPECT_FALSE(WasAsked(kUsedAlkaline));
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_NE(summaries[0].find("Battery level         (V) : --\r\n"), std::string::npos);

    // Answers are used up in the order of the questions, so the two questions before the voltage
    // need theirs as well.
    prompt.Push(platform::IDNO); // the save question
    prompt.Push(platform::IDOK); // the clock's report
    prompt.Push(platform::IDNO); // stop at the voltage
    Deploy();
    // Still the one summary of the first run: the No ended the second before it made its own.
    EXPECT_EQ(summaries.size(), 1u);
}

TEST_F(RecorderDeployment, ModemMismatchesEndTheCommand)
{
    // The plan wants a modem that the hardware does not have, which ends the command before a
    // summary.
    doc->m_plan[planning::kModemEnabled] = 1;
    Deploy();
    EXPECT_TRUE(WasAsked("The instrument is not equipped\rwith an inductive modem module."));
    EXPECT_TRUE(summaries.empty());

    // Now the other way round: the module is there but the plan leaves it off. This mismatch is a
    // question, so it takes a No to end the command.
    GiveModem();
    doc->m_plan[planning::kModemEnabled] = 0;
    prompt.Push(platform::IDNO); // no save
    prompt.Push(platform::IDOK);
    prompt.Push(platform::IDNO); // do not continue without the modem
    Deploy();
    EXPECT_TRUE(WasAsked("The instrument is equipped with an\rinductive modem module, but the modem\ris not enabled."));
    EXPECT_TRUE(summaries.empty());
}

TEST_F(RecorderDeployment, ShortRecorderSpaceTellsWhatItLasts)
{
    confirm = false;
    doc->m_plan[planning::kDuration] = 20.0;
    // The free space of a recorder without files: its whole size less the part before the data.
    const uint64_t free = RecorderSize() - devlink::kRecorderDataStart;
    struct Case {
        double requiredMb;
        uint16_t wrap;
        const char* part;
    };
    const double mb = static_cast<double>(free) / 1048576;
    // The time it lasts is the planned 20 days times free over required space. Forty times too
    // much gives 20 / 40, half a day or 12:00:00 hours; four times too much gives 20 / 4, 5 days.
    const Case cases[] = {
        {mb * 40, 0, "sufficient\rfor 12:00:00 hours of operation ("},
        {mb * 4, 1, "sufficient\rfor 5 days of operation ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        doc->m_plan[planning::kWrapMode] = c.wrap;
        Deploy(c.requiredMb);
        const std::string question = AskedStarting("The deployment is planned for 20 day(s).");
        ASSERT_FALSE(question.empty()) << testing::PrintToString(Asked());
        EXPECT_NE(question.find(c.part + std::to_string(free) + " Bytes)."), std::string::npos) << question;
        EXPECT_NE(question.find(c.wrap ? "File wrapping is enabled." : "File wrapping is disabled."),
                  std::string::npos);
    }
}

TEST_F(RecorderDeployment, AnUnreadableFileTableEndsTheDeployment)
{
    instrument.SetReply(Word("RF"), {kNak, kNak});
    Deploy();
    EXPECT_TRUE(WasAsked("Unable to read the recorder free space!"));
    EXPECT_TRUE(summaries.empty());
    // A failed check has to store -1 for unknown; the 0 of a new object would read as a full
    // recorder.
    EXPECT_EQ(doc->RecorderDeployment().m_recorderFreeSpace, -1);
}

TEST_F(RecorderDeployment, FailedStartsSayWhy)
{
    // The start command is refused in every case, so that the cases differ only in the cause the
    // recorder check can give.
    instrument.SetReply(Word("SD"), {kNak, kNak});
    struct Case {
        int entries;
        uint32_t end;
        const char* why;
    };
    const auto capacity = static_cast<uint32_t>(RecorderSize());
    // Kept in a named string because the cases hold only pointers into it.
    const std::string full = "Deployment failed!\r\rThe recorder is full or near its capacity.\rPlease erase the "
                             "recorder and restart the deployment.";
    // One file up to the capacity leaves no space. With 31 files the table is full as well, but
    // the space is tested first and gives the text. One file that ends at 0x8000 leaves space and
    // entries, so no cause follows the message.
    const Case cases[] = {
        {1, capacity, full.c_str()},
        {31, 0x8000, full.c_str()}, // a full table leaves no free space either
        {1, 0x8000, "Deployment failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        instrument.Edit([&](CSimCore& core) {
            core.recorder.entries.fill({});
            for (int i = 0; i < c.entries; ++i)
                core.recorder.entries[static_cast<size_t>(i)] = Entry(0x7000, c.end);
        });
        // The plan asks for no space, so that even a full recorder gets as far as the start
        // command.
        Deploy(0.0);
        EXPECT_EQ(AskedStarting("Deployment failed!"), c.why);
        EXPECT_FALSE(doc->m_link.IsOpen());
    }
}

TEST_F(RecorderDeployment, LargeRecordersWithManyFilesAskForAnErase)
{
    confirm = false;
    instrument.Edit([](CSimCore& core) {
        auto& hardware = core.image.Hardware();
        hardware[18] |= 0x10;                        // the SD card logger
        instrument::WriteU16(&hardware[28], 0x1000); // 4 GiB more
        core.image.SealHardwareBlock();
        // Fifteen files of 0x1000 bytes, each starting where the one before ends: the first from
        // 0x7000 to 0x8000, the last from 0x15000 to 0x16000. Together they take only 60 KB, so it
        // is not a lack of space that brings up the question.
        core.recorder.entries.fill({});
        for (size_t i = 0; i < 15; ++i)
            core.recorder.entries[i] = Entry(0x7000 + 0x1000 * i, 0x8000 + 0x1000 * i);
    });
    Deploy();
    EXPECT_TRUE(WasAsked("The recorder should be erased to ensure")) << testing::PrintToString(Asked());
}

TEST_F(RecorderDeployment, SdiTwelveSendsItsAddressAndStopReportsBothClocks)
{
    // With no name in the plan, the command has to put in its own, "SDI-12".
    doc->m_plan.SetName("");
    doc->m_runSdi12Dialog = [](std::string& address, bool& rs485) {
        address = "7";
        rs485 = true;
        return true;
    };
    // This command is not given through Deploy, so the earlier questions are cleared here.
    ForgetAsked();
    doc->StartSDI12Deployment();
    EXPECT_EQ(doc->m_plan.GetName(), "SDI-12");
    EXPECT_EQ(doc->m_startKind, 9);
    const auto start = instrument.Edit([](CSimCore& core) { return core.measuring.lastStart; });
    // The bytes up to index 5 are read below: two command letters, the address and the RS-485
    // switch. Both values are 16-bit numbers, and the address is the character's code, so '7' goes
    // out as 0x37 and not as 7.
    ASSERT_GE(start.size(), 6u);
    EXPECT_EQ(start[0], 'D');
    EXPECT_EQ(start[1], 'I');
    EXPECT_EQ(instrument::ReadU16(&start[2]), '7');
    EXPECT_EQ(instrument::ReadU16(&start[4]), 1);
    EXPECT_TRUE(WasAsked("Successful deployment!\r\rInstrument in SDI-12 mode."));
    EXPECT_NE(FileText(dir.Path("site4.log")).find("Deployment   : SDI-12\r\n"), std::string::npos);

    // On a measuring instrument the stop asks before it interrupts the recording.
    instrument.SetState(kStateMeasuring);
    ForgetAsked();
    doc->StopRecorderDeployment();
    const std::string report = AskedStarting("Deployment stopped!");
    EXPECT_NE(report.find("\rComputer time: \t"), std::string::npos) << testing::PrintToString(Asked());
    EXPECT_NE(report.find("\rInstrument time: \t"), std::string::npos);
    EXPECT_TRUE(WasAsked("The instrument is collecting data.\rAre you sure you want to stop?"));
    EXPECT_FALSE(doc->m_link.IsOpen());
}

} // namespace
} // namespace app

namespace app {
namespace {

// Answers by the text asked, so that a test can change the instrument
// between two measurements.
class ActingPrompt final : public platform::Prompt {
public:
    using Prompt::Ask;
    // Keeps the text, then answers through `answer`, which a test must set before the first
    // question, as calling an empty std::function throws.
    int Ask(const platform::PromptRequest& request) override
    {
        asked.push_back(request.text);
        return answer(request.text);
    }
    std::function<int(const std::string&)> answer;
    std::vector<std::string> asked;
};

// Keeps the document connected for the whole test, with the modem enabled in its plan. The
// services are put together here so that the document asks `acting` and not the scripted prompt.
class CouplerTest : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        CDeployDoc::Services s = testkit::TestServices(options, profile, acting, progress);
        s.settingsDefaults.dataFolder = "/tmp/quorvel-data/";
        doc = std::make_unique<CDeployDoc>(std::move(s));
        doc->m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0);
        doc->m_plan[planning::kModemEnabled] = 1;
        ASSERT_TRUE(doc->Connect(true, false, false));
    }
    void TearDown() override
    {
        doc->Disconnect();
        DocOnSim::TearDown();
    }
    void SetImpedance(uint16_t z)
    {
        instrument.Edit([z](CSimCore& core) { core.impedance = z; });
    }
    ActingPrompt acting;
};

TEST_F(CouplerTest, EachOutcomeOfTheTwoTests)
{
    constexpr int OK = platform::IDOK, CANCEL = platform::IDCANCEL;
    struct Case {
        const char* name;
        int test1, test2; // the answers to the two test questions
        uint16_t open, closed;
        int onFailure; // the answer to a failure, the first time
        bool result;
        int status, impedance, first;
    };
    // Test 1 measures the open coupler and wants a low value: 150 passes, 300 fails. Test 2
    // measures it closed and wants a high one: 1500 passes, 900 fails. An ignored failure of test
    // 2 leaves -1 as the impedance, while an ignored test 1 keeps its 300 as the first value. The
    // status adds up the skipped tests, 1 and 2 giving 3.
    const Case cases[] = {
        {"both pass", OK, OK, 150, 1500, platform::IDRETRY, true, -1, 1500, 150},
        {"test 1 retried", OK, OK, 300, 1500, platform::IDRETRY, true, -1, 1500, 150},
        {"test 1 aborted", OK, OK, 300, 1500, platform::IDABORT, false, -1, 300, 300},
        {"test 1 ignored", OK, OK, 300, 1500, platform::IDIGNORE, true, -1, 1500, 300},
        {"test 2 ignored", OK, OK, 150, 900, platform::IDIGNORE, true, -1, -1, 150},
        {"test 1 skipped", CANCEL, OK, 150, 1500, platform::IDRETRY, true, 1, 1500, -1},
        {"test 2 skipped", OK, CANCEL, 150, 1500, platform::IDRETRY, true, 2, 150, 150},
        {"both skipped", CANCEL, CANCEL, 150, 1500, platform::IDRETRY, true, 3, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back for each case, so that one that skips test 1 is not judged by the value of the
        // case before.
        doc->RecorderDeployment().m_firstImpedance = -1;
        SetImpedance(c.open);
        bool failedOnce = false;
        // Refers to the variables of this round, so it is set anew in each one.
        acting.answer = [&](const std::string& text) -> int {
            if (text.rfind("Inductive coupler impedance test 1.", 0) == 0)
                return c.test1;
            if (text.rfind("Inductive coupler impedance test 2.", 0) == 0) {
                // The question comes before the measurement, so changing the value here acts like
                // a user who closes the coupler and then answers.
                SetImpedance(c.closed);
                return c.test2;
            }
            // Other texts count as failure reports. The first gets the case's answer; later ones
            // are ignored, so that a case cannot retry for ever.
            if (!failedOnce) {
                failedOnce = true;
                SetImpedance(150); // opened fully at the retry
                return c.onFailure;
            }
            return platform::IDIGNORE;
        };
        EXPECT_EQ(doc->TestInductiveCoupler(), c.result);
        EXPECT_EQ(doc->RecorderDeployment().m_couplerTestStatus, c.status);
        EXPECT_EQ(doc->RecorderDeployment().m_couplerImpedance, c.impedance);
        EXPECT_EQ(doc->RecorderDeployment().m_firstImpedance, c.first);
    }
}

TEST_F(CouplerTest, AFailedReadNeverPassesTheClosedTest)
{
    acting.answer = [](const std::string& text) -> int {
        return text.rfind("Inductive coupler test failed.", 0) == 0 ? platform::IDABORT : platform::IDOK;
    };
    // 150 would pass test 1, so the failure can come only from the refused reading.
    SetImpedance(150);
    instrument.SetReply(Word("CT"), {kNak, kNak}); // test 1 fails too and is aborted
    EXPECT_FALSE(doc->TestInductiveCoupler());
    // Without this, test 1 of the next run would fail as well and test 2 would not be reached.
    instrument.ClearReplies();

    int tests = 0;
    // Readings are refused only once test 2 is asked about, so test 1 has already passed with 150.
    acting.answer = [&](const std::string& text) -> int {
        if (text.rfind("Inductive coupler impedance test 2.", 0) == 0)
            instrument.SetReply(Word("CT"), {kNak, kNak});
        if (text.rfind("Inductive coupler impedance test", 0) == 0)
            ++tests;
        return text.rfind("Inductive coupler test failed.", 0) == 0 ? platform::IDABORT : platform::IDOK;
    };
    EXPECT_FALSE(doc->TestInductiveCoupler());
    // Two questions prove that test 2 was reached, so the false result comes from its failed
    // reading.
    EXPECT_EQ(tests, 2);
}

} // namespace
} // namespace app

namespace app {
namespace {

TEST_F(RecorderDeployment, RetrievalKeepsTheDownloadSettingsOfDone)
{
    // Off at first, so that a change made in the dialog can be told from the stored setting.
    doc->m_settings.m_fileSplit = 0;
    bool done = false;
    doc->m_runRetrievalDialog = [&](RetrievalChoice& c) {
        EXPECT_TRUE(doc->m_link.IsConnected());
        EXPECT_FALSE(c.splitFile);
        // The same changes are made in both runs and only the returned value differs. The first
        // run therefore shows that a cancelled dialog's changes are dropped, and the second is
        // offered an unsplit file again.
        c = {true, false, 4.5};
        return done;
    };
    doc->OnRecorderDataRetrieval();
    EXPECT_EQ(doc->m_settings.m_fileSplit, 0); // cancelled
    done = true;
    doc->OnRecorderDataRetrieval();
    EXPECT_EQ(doc->m_settings.m_fileSplit, 1);
    EXPECT_EQ(doc->m_settings.m_includeHeader, 0);
    EXPECT_DOUBLE_EQ(doc->m_settings.m_maxFileSize, 4.5);
    // The link was connected while the dialog ran, and the command closes it at its end.
    EXPECT_FALSE(doc->m_link.IsOpen());
}

} // namespace
} // namespace app
