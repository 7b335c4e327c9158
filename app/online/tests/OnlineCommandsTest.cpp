/*
 * Runs the document's online commands (starts, checks, recording, clock setting and the
 * communication log) against a simulated instrument, without a real window or real dialogs. A
 * fixture host records what the window would show, scripted prompt answers stand for the user, and
 * callbacks assigned to the document replace its dialogs. An answer therefore has to be pushed,
 * and a callback set, before the call that asks. The tests then compare three sides: the
 * document's flags, the words the instrument heard and the texts put to the user. The log tests
 * need no instrument and work in a temporary folder with a fixed clock instead.
 */
#include "app/online/OnlineChoices.h"
#include "app/online/OnlineCollection.h"
#include "app/online/OnlineRecording.h"
#include "app/tests/DocFixture.h"

#include "base/testkit/TempDir.h"
#include "link/ProtocolConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace app {
namespace {

using namespace devlink::protocol;

// A window that also keeps the lower pane and the single-shot timers.
class OnlineHost : public testkit::RecordingHost {
public:
    void ShowLowerPane(int holder) override
    {
        // Both the current holder and the history are kept, because the getter has to answer with
        // the pane last shown, as a real window would.
        lowerPane = holder;
        panesShown.push_back(holder);
    }
    int LowerPane() const override { return lowerPane; }
    void SetChartTimeSpan(int seconds) override { span = seconds; }
    // The task is only stored, and no test here runs it, so a delayed action stays pending and its
    // delay can be read without waiting. A second request under the same id replaces the first.
    void RunLater(int id, int ms, std::function<void()> task) override { timers[id] = {ms, std::move(task)}; }
    void CancelLater(int id) override { timers.erase(id); }

    // Starts at the pane that is expected back after a check, so a check that failed to switch to
    // 111 or to return shows up as a wrong number.
    int lowerPane = 112;
    std::vector<int> panesShown;
    // A value no chart span takes in these tests, so a start that sets no span can be told from
    // one that does.
    int span = -1;
    std::map<int, std::pair<int, std::function<void()>>> timers;
};

// Base of the command tests: a document connected to the simulated instrument, with the recording
// host in the window's place. Derived fixtures call this SetUp first, since they write to the
// document it creates.
class OnlineCommands : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        // A start on an instrument that is already measuring asks whether to stop it. Command
        // state keeps that extra question out of the tests that do not want it.
        instrument.SetState(kStateCommand);
        MakeDoc();
        doc->SetHost(&online);
        doc->m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0); // the default plan, for the simulator's 2 MHz head
        doc->m_plan[planning::kProfileInterval] = uint16_t{1};
    }
    void TearDown() override
    {
        // The link is closed while the host and the simulator still exist. The check for null
        // covers a set-up that ended before the document was made.
        if (doc)
            doc->Disconnect();
        DocOnSim::TearDown();
    }
    // Whether the instrument heard the word; the line takes a moment.
    bool Heard(const std::string& word) const
    {
        // Polls 40 times at 25 ms, so a word has about one second to arrive. Expecting a word to
        // be absent costs that whole second. The heard text accumulates, so a test that cares when
        // the word came must clear it beforehand.
        for (int wait = 0; wait < 40; ++wait) {
            if (instrument.HeardText().find(word) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    OnlineHost online;
};

// Each pass makes a full round of start and stop on the same document, so it also shows that a
// stop leaves the document fit for a start in another mode.
TEST_F(OnlineCommands, EachStartSendsItsWordAndCollects)
{
    struct Case {
        int16_t mode;
        const char* word;
    };
    // "SS" goes out unacknowledged just before the reader starts, whose purge
    // must leave it on the line, also after a stream
    for (const Case c : {Case{1, "ST"}, Case{10, "AD"}, Case{0, "SS"}}) {
        SCOPED_TRACE(c.word);
        // State and heard text are reset in each pass. Otherwise the previous collection could
        // bring up a question, or a word heard earlier could satisfy the check.
        instrument.SetState(kStateCommand);
        instrument.ClearHeard();
        doc->StartOnline(c.mode);
        ASSERT_TRUE(doc->m_bCollecting) << doc->m_link.GetLastErrorText() << testing::PrintToString(Asked())
                                        << testing::PrintToString(online.history);
        EXPECT_TRUE(Heard(c.word));
        EXPECT_EQ(doc->m_startKind, c.mode);
        EXPECT_EQ(online.panes[2], "Collecting...");
        EXPECT_TRUE(doc->OnlineCollection().m_instrumentStart.valid);
        // Stop asks for confirmation during a collection, so the answer must be waiting before the
        // call.
        prompt.Push(platform::IDYES);
        doc->Stop();
        EXPECT_FALSE(doc->m_bCollecting);
        EXPECT_FALSE(doc->m_link.IsOpen());
    }
}

// While a check runs, the lower pane is 111, and stopping puts 112 back. All four kinds run in
// turn on one document, so a pane or flag left behind by one would disturb the next.
TEST_F(OnlineCommands, ChecksSwapTheLowerPaneForTheirDuration)
{
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        instrument.SetState(kStateCommand);
        online.panesShown.clear();
        doc->StartCheck(kind);
        ASSERT_TRUE(doc->m_bCheckMode) << doc->m_link.GetLastErrorText();
        EXPECT_EQ(online.lowerPane, 111);
        // Indexed by the kind of check: kind 0 starts mode 6, kind 1 mode 7 and kind 2 mode 8, but
        // kind 3 starts mode 5, so the mode cannot be had by adding 6.
        constexpr int16_t kModes[] = {6, 7, 8, 5};
        EXPECT_EQ(doc->m_startKind, kModes[kind]);
        doc->Stop(); // no question in a check mode
        EXPECT_EQ(online.lowerPane, 112);
        EXPECT_FALSE(doc->m_bCheckMode || doc->m_bCollecting);
    }
    // Looks through the questions of all four rounds at once. No answer was pushed for Stop, so a
    // confirmation would have had nothing to reply to it.
    for (const std::string& text : Asked())
        EXPECT_EQ(text.find("Are you sure you want to stop?"), std::string::npos);
}

// An instrument that refuses the configuration starts neither a collection nor a check.
TEST_F(OnlineCommands, AStartWhoseConfigurationIsRefusedSaysSoAndDisconnects)
{
    // The configuration command is answered with two refusal bytes. The reply is set once before
    // the loop and has to hold for both ways of starting.
    instrument.SetReply(Word("CC"), {kNak, kNak});
    const std::function<void()> starts[] = {[this] { doc->StartOnline(CDeployDoc::kModeDataCollection); },
                                            [this] { doc->StartCheck(0); }};
    for (const auto& start : starts) {
        instrument.SetState(kStateCommand);
        instrument.ClearHeard();
        ForgetAsked();
        start();
        ASSERT_FALSE(Asked().empty());
        EXPECT_EQ(Asked().back(), "Unable to write configuration!");
        EXPECT_FALSE(doc->m_bCollecting || doc->m_bCheckMode);
        EXPECT_FALSE(doc->m_link.IsOpen());
        // Both start words must be missing: "ST" belongs to the collection and "AA" to the check.
        // Each is waited for in full, so a word sent late would still be noticed.
        EXPECT_FALSE(Heard("ST") || Heard("AA"));
    }
}

TEST_F(OnlineCommands, RefusalsAndListeningSendNothingToTheInstrument)
{
    // This refusal comes from the plan alone, before a link is left open. The heard text is not
    // cleared afterwards, so the empty result further down covers this attempt as well as the
    // listening one.
    doc->m_plan[planning::kModemEnabled] = 1;
    doc->StartOnline(1);
    EXPECT_EQ(Asked().back(), "Inductive modem communication\ris not supported for online measurements.");
    EXPECT_FALSE(doc->m_link.IsOpen());

    doc->m_plan[planning::kModemEnabled] = 0;
    // The option changes after the document was built, so the document has to look at it when a
    // start is made and not just once at creation.
    options.m_bL = true;
    doc->StartOnline(2);
    EXPECT_TRUE(doc->m_bListenOnly);
    EXPECT_TRUE(doc->m_bCollecting);
    EXPECT_EQ(doc->m_startKind, 2);
    // Bytes need a moment to cross the line. Without the pause the check could pass simply because
    // it looked too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(instrument.GetHeard().empty());
    doc->Stop();
    EXPECT_TRUE(doc->m_bListenOnly); // Stop keeps it: every start listens
    EXPECT_FALSE(doc->m_bCollecting);
}

// Follows one time span setting through two modes: with an interval of 300, a setting of 30
// becomes 1200, four intervals, and reaches the host as well. Mode 0 then brings it down to 10 and
// sets the plan's rate to 10.
TEST_F(OnlineCommands, ChartSpanFollowsTheMode)
{
    doc->m_settings.m_timeSpan = 30;
    doc->m_plan[planning::kProfileInterval] = uint16_t{300};
    doc->StartOnline(1);
    EXPECT_EQ(doc->m_settings.m_timeSpan, 1200);
    EXPECT_EQ(online.span, 1200);
    prompt.Push(platform::IDYES);
    doc->Stop();

    instrument.SetState(kStateCommand);
    doc->m_plan[planning::kProfileInterval] = uint16_t{1};
    doc->StartOnline(0);
    EXPECT_EQ(doc->m_settings.m_timeSpan, 10);
    EXPECT_EQ(doc->m_plan[planning::kRateSetting], 10);
}

// Answering No must leave the session as it was. The instrument has to be told to go on with "CO",
// and neither the collecting flag nor the recording flag may be cleared on the way.
TEST_F(OnlineCommands, StopNoLetsTheInstrumentMeasureOnAndKeepsEveryFlag)
{
    doc->StartOnline(1);
    ASSERT_TRUE(doc->m_bCollecting);
    doc->m_bDiskRecording = true; // as a running recording leaves it
    // Clears what the start sent, so that the "CO" found below can only come from the refused
    // stop.
    instrument.ClearHeard();
    prompt.Push(platform::IDNO);
    doc->Stop();
    EXPECT_EQ(Asked().back(), "The instrument is collecting data.\rAre you sure you want to stop?");
    EXPECT_TRUE(prompt.Asked().back().topmost);
    EXPECT_TRUE(Heard("CO"));
    EXPECT_TRUE(doc->m_bCollecting);
    EXPECT_TRUE(doc->m_bDiskRecording);
}

TEST_F(OnlineCommands, StopCancelsTheDelayedAutomaticRecording)
{
    options.m_bS = options.m_bF = true; // the timed start of /s /f
    // No file is opened under this name: the recording waits on a timer task that the host keeps
    // but does not run.
    doc->m_settings.m_diskFile = "/tmp/never";
    doc->m_plan[planning::kProfileInterval] = uint16_t{60};
    doc->StartOnline(1);
    ASSERT_TRUE(doc->m_bCollecting);
    ASSERT_EQ(online.timers.count(COnlineCollection::kTaskAutoRecording), 1u);
    // Indexing the map would insert an entry if the task were absent, which is why its presence is
    // asserted first.
    EXPECT_EQ(online.timers[COnlineCollection::kTaskAutoRecording].first, 5000);
    // If the task outlived the stop, it could open a recording after the collection had ended.
    prompt.Push(platform::IDYES);
    doc->Stop();
    EXPECT_EQ(online.timers.count(COnlineCollection::kTaskAutoRecording), 0u);
}

// Checks which commands are enabled, one condition at a time. Each column changes a single input
// from the idle state; combinations are not covered.
TEST_F(OnlineCommands, UpdateRules)
{
    struct Row {
        int id;
        // collecting off, collecting on, field 0x4AE = 1, recording on, wave processing on
        bool off, on, disabled, recording, wave;
    };
    // Reading a row: 32783 is enabled when idle, when collecting, with the field set and with wave
    // processing, but not during a recording. 32784 is its opposite partner, enabled in the
    // recording column alone.
    const Row rows[] = {
        {32780, true, false, false, true, true},   {32806, true, false, false, true, true},
        {32889, true, false, false, true, true},   {32838, true, false, false, true, true},
        {32808, true, false, false, true, true},   {32875, true, false, false, true, true},
        {32897, true, false, false, true, true},   {32898, true, false, false, true, true},
        {32899, true, false, false, true, true},   {32781, true, true, false, true, true},
        {32901, true, false, false, true, false},  {32783, true, true, true, false, true},
        {32784, false, false, false, true, false}, {32886, false, false, false, true, false},
        {32772, true, false, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // Writes all four inputs on every call, so nothing carries over from the column or the row
        // before.
        auto state = [&](bool collecting, int field, bool recording, int wave) {
            doc->m_bCollecting = collecting;
            doc->m_plan[planning::kSerialCt] = field;
            doc->m_bDiskRecording = recording;
            doc->m_plan[planning::kOnboardWave] = wave;
            return doc->UpdateCommand(r.id).enabled;
        };
        EXPECT_EQ(state(false, 0, false, 0), r.off);
        EXPECT_EQ(state(true, 0, false, 0), r.on);
        EXPECT_EQ(state(false, 1, false, 0), r.disabled);
        EXPECT_EQ(state(false, 0, true, 0), r.recording);
        EXPECT_EQ(state(false, 0, false, 1), r.wave);
    }
    doc->OnLargeButtons();
    EXPECT_TRUE(doc->UpdateCommand(32800).checked);
}

class DiskRecording : public OnlineCommands {
protected:
    void SetUp() override
    {
        OnlineCommands::SetUp();
        // The name is kept without its extension; the document adds ".qvf" when it opens the file.
        base_ = dir.Path("run");
        doc->m_settings.m_diskFile = base_;
        doc->m_settings.m_autoName = 0;
        doc->m_settings.m_append = 0;
        // Without a dialog name the callback returns false, as a cancelled dialog would. With one
        // it fills in the choice and accepts. The counter shows whether the document opened the
        // dialog at all.
        doc->m_runDiskRecordingDialog = [this](DiskRecordingChoice& c) {
            ++dialogRuns;
            if (!dialogName)
                return false;
            c.diskFile = *dialogName;
            return true;
        };
    }
    ::testkit::TempDir dir;
    std::string base_;
    int dialogRuns = 0;
    std::optional<std::string> dialogName;
};

// Goes through three outcomes with the same file present: No leads to the dialog, whose cancelling
// leaves the recording off; Yes starts it; automatic naming starts it without asking. No
// collection is needed to start a recording.
TEST_F(DiskRecording, AnExistingFileIsReplacedOnlyOnYes)
{
    std::ofstream(base_ + ".qvf") << "old";
    prompt.Push(platform::IDNO); // No: the dialog, which is cancelled
    doc->StartDiskRecording();
    EXPECT_EQ(Asked().back(), base_ + ".qvf already exists.\rDo you want to replace it?");
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_FALSE(doc->m_bDiskRecording);

    prompt.Push(platform::IDYES);
    doc->StartDiskRecording();
    EXPECT_TRUE(doc->m_bDiskRecording);
    doc->StopDiskRecording();

    ForgetAsked();
    doc->m_settings.m_autoName = 1;
    doc->StartDiskRecording();
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(doc->m_bDiskRecording);
    doc->StopDiskRecording();
}

// Unit 1 multiplies the length by 3600, unit 2 by 60, and unit 0 takes it as it is. The largest
// length in unit 1 gives 15461882262000, far more than 32 bits can hold, so the product must be
// formed in 64 bits.
TEST_F(DiskRecording, TheLimitIsComputedInSixtyFourBits)
{
    struct Case {
        uint32_t length;
        int unit;
        int64_t limit;
    };
    // Automatic naming keeps the repeated starts from asking about a file that an earlier case
    // left.
    doc->m_settings.m_autoName = 1;
    for (const Case c :
         {Case{4294967295u, 1, int64_t{4294967295} * 3600}, Case{4294967295u, 2, int64_t{4294967295} * 60},
          Case{4294967295u, 0, 4294967295}, Case{1, 1, 3600}, Case{0, 1, 0}}) {
        // The setting is signed, so 4294967295 is stored as -1. It has to be read back as unsigned
        // before multiplying, or unit 1 would give -3600.
        doc->m_settings.m_maxLength = static_cast<int32_t>(c.length);
        doc->m_settings.m_maxSizeUnit = c.unit;
        doc->StartDiskRecording();
        EXPECT_EQ(doc->OnlineRecording().m_recordingLimit, c.limit);
        doc->StopDiskRecording();
    }
}

TEST_F(DiskRecording, TheDataExtensionIsRemovedOnlyAtTheEnd)
{
    // The second name holds ".qvf" inside a folder name. Removing the first match instead of an
    // ending would turn it into "/data/x.d/run", another folder.
    for (const auto& [typed, kept] : std::vector<std::pair<std::string, std::string>>{
             {"/data/a.qvf", "/data/a"}, {"/data/x.qvf.d/run", "/data/x.qvf.d/run"}, {"/data/run", "/data/run"}}) {
        dialogName = typed;
        EXPECT_TRUE(doc->EditDiskRecordingSettings());
        EXPECT_EQ(doc->m_settings.m_diskFile, kept);
    }
}

TEST_F(DiskRecording, RecordsEveryByteAndTakesAMark)
{
    doc->m_settings.m_autoName = 0;
    doc->m_settings.m_binaryFormat = 1;
    doc->m_settings.m_asciiFormat = 0;
    doc->StartOnline(1);
    ASSERT_TRUE(doc->m_bCollecting);
    doc->StartDiskRecording();
    ASSERT_TRUE(doc->m_bDiskRecording);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // a record or so
    // Stands in for the dialog that asks for the mark's text, so it must be set before the mark is
    // made.
    doc->m_askFileMark = [] { return std::optional<std::string>("buoy 3"); };
    EXPECT_TRUE(doc->UpdateCommand(32886).enabled);
    doc->OnMark();
    prompt.Push(platform::IDYES);
    // There is no separate call to stop the recording: stopping the collection has to end it as
    // well, and the file is read only after that.
    doc->Stop();
    EXPECT_FALSE(doc->m_bDiskRecording);
    std::ifstream in(base_ + ".qvf", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_NE(bytes.str().find("buoy 3"), std::string::npos);
}

// Replaces the clock dialog with one that keeps a copy of what it was given and answers from the
// members below. A test sets those members first and then calls the document. The defaults accept
// the computer's time.
class InstrumentClock : public OnlineCommands {
protected:
    void SetUp() override
    {
        OnlineCommands::SetUp();
        doc->m_runSetClockDialog = [this](ClockChoice& c) {
            shown = c;
            c.usePcTime = usePcTime;
            c.typed = typed;
            return answer;
        };
    }
    ClockChoice shown;
    bool usePcTime = true;
    double typed = 0.0;
    bool answer = true;
};

TEST_F(InstrumentClock, OkSetsTheTypedTimeAndReportsIt)
{
    usePcTime = false;
    // The third field is the weekday, left at zero, and the 9 after it is the day. The time meant
    // is 9 March 2024, 14:30.
    base::SYSTEMTIME t{2024, 3, 0, 9, 14, 30, 0, 0};
    base::SystemTimeToOleDate(t, typed);
    // The argument has to reach the dialog's choice as its deployment flag, which the copy kept by
    // the callback shows.
    EXPECT_TRUE(doc->SetInstrumentClock(true));
    EXPECT_TRUE(shown.forDeployment);
    EXPECT_NE(shown.shown, 0.0);
    const auto clock = instrument.GetClock();
    EXPECT_EQ(clock.year, 2024);
    EXPECT_EQ(clock.month, 3);
    EXPECT_EQ(clock.day, 9);
    EXPECT_EQ(clock.hour, 14);
    // A search backwards from position 0 can match only at the start, so this tests the beginning
    // of the text and leaves the time after it open.
    EXPECT_EQ(Asked().back().rfind("Instrument clock set to ", 0), 0u);
    EXPECT_FALSE(doc->m_link.IsOpen());
}

TEST_F(InstrumentClock, ARefusedSetGivesFalseAndNoSuccessText)
{
    // The command word carries its first letter in the low byte: 'S' is 0x53 and 'C' is 0x43,
    // which gives 0x4353. 0x15 is the ASCII code for a negative acknowledgement.
    instrument.SetReply('S' | 'C' << 8, {0x15, 0x15});
    EXPECT_FALSE(doc->SetInstrumentClock(false));
    for (const std::string& text : Asked())
        EXPECT_EQ(text.find("Instrument clock set to"), std::string::npos);
}

// Cancelling returns true, unlike a refused command, so a caller can tell a user who declined from
// an instrument that failed.
TEST_F(InstrumentClock, CancelLeavesTheClockAndIsNoFailure)
{
    answer = false;
    instrument.ClearHeard();
    EXPECT_TRUE(doc->SetInstrumentClock(true));
    EXPECT_FALSE(Heard("SC"));
}

// Runs the recorder start from its dialog to the report at the end. Overlong input is cut, not
// refused: the eight-letter name keeps six letters and the comment of 100 characters keeps 80.
TEST_F(OnlineCommands, StartWithRecorderSetsTheClockThenStartsAndStopReportsBothClocks)
{
    doc->m_runStartWithRecorderDialog = [](std::string& name, std::string& comment) {
        name = "ABCDEFGH";
        comment = std::string(100, 'c');
        return true;
    };
    // Accepts the clock dialog without touching the choice, so the clock is set from what the
    // document put there.
    doc->m_runSetClockDialog = [](ClockChoice&) { return true; };
    doc->OnStartWithRecorder();
    ASSERT_TRUE(doc->m_bCollecting) << doc->m_link.GetLastErrorText();
    EXPECT_TRUE(Heard("SC"));
    EXPECT_TRUE(Heard("SR"));
    EXPECT_EQ(doc->m_plan.GetName(), "ABCDEF");
    EXPECT_EQ(doc->m_plan.GetComment().size(), 80u);
    prompt.Push(platform::IDYES);
    doc->Stop();
    // The report is the last text shown, after the confirmation. Only its fixed parts are
    // compared, since the times and their difference vary from run to run.
    const std::string report = Asked().back();
    EXPECT_EQ(report.rfind("Deployment stopped!\r\rComputer time: \t", 0), 0u) << report;
    EXPECT_NE(report.find("\rTime difference: \t"), std::string::npos) << report;
    EXPECT_NE(report.find(" seconds"), std::string::npos);
}

// ---- the checks before a start

constexpr int kModemBit = 3, kLoggerBit = 4; // of the hardware block's word 18

// Gives the simulated instrument a hardware switch and the firmware that has it.
void Equip(sim::CSimInstrument& instrument, int bit, const char* firmware)
{
    // Setting the bit with an OR leaves the other switches of that byte alone. The firmware is
    // copied as exactly four characters without a terminator, so the text must have at least four.
    // The block is sealed last, when both changes are in it.
    instrument.Edit([&](sim::CSimCore& core) {
        core.image.Hardware()[18] |= static_cast<uint8_t>(1 << bit);
        std::memcpy(&core.image.Hardware()[42], firmware, 4);
        core.image.SealHardwareBlock();
    });
}

TEST_F(OnlineCommands, TheBaudQuestionsCancelOrBringPortAndInstrumentTo9600)
{
    struct Case {
        const char* what;
        int bit;
        const char* firmware;
        int16_t mode;
        int baud;
        bool modemPlan, realTimeOutput;
        const char* question;
    };
    // A bit of -1 means that no hardware switch is set, so the third question depends on the
    // real-time output setting alone. The logger case starts below 9600 because its question also
    // accepts higher rates; the other two start above it.
    const Case cases[] = {
        {"inductive modem", kModemBit, "3 41", CDeployDoc::kModeDeployment, 115200, true, false,
         "The serial port baud rate must\rbe 9600 for IMM data transfer.\r\rPress 'OK' to change it."},
        {"data logger", kLoggerBit, "3 36", CDeployDoc::kModeDataCollection, 4800, false, false,
         "The serial port baud rate must\rbe 9600 or higher for Tavrin systems.\r\rPress 'OK' to change it."},
        {"real-time output", -1, "3 36", CDeployDoc::kModeDataCollection, 115200, false, true,
         "The serial port baud rate must be 9600\rwhen using Pellvane or an acoustic modem.\r\rPress 'OK' to "
         "change it or 'Cancel' to\rinterrupt the deployment procedure."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the default image, so the switch fitted for one case does not raise its
        // question in the next.
        instrument.Edit([](sim::CSimCore& core) { core.image = sim::DefaultImage(); });
        if (c.bit >= 0)
            Equip(instrument, c.bit, c.firmware);
        for (const int answer : {platform::IDCANCEL, platform::IDOK}) {
            // The instrument and the settings begin each pass at the same wrong rate. They must
            // agree for the connection to succeed before the rate is questioned.
            instrument.SetBaud(static_cast<uint32_t>(c.baud));
            doc->m_settings.m_baudRate = c.baud;
            doc->m_settings.m_realTimeOutput = c.realTimeOutput;
            doc->m_plan[planning::kModemEnabled] = c.modemPlan;
            ASSERT_TRUE(doc->Connect(true, false, false)) << doc->m_link.GetLastErrorText();
            // Drops anything asked while connecting, so that the first text examined belongs to
            // the rate check.
            ForgetAsked();
            prompt.Push(answer);
            const bool passed = doc->CheckBaudRate(c.mode);
            ASSERT_FALSE(Asked().empty());
            EXPECT_EQ(Asked().front(), c.question);
            EXPECT_EQ(passed, answer == platform::IDOK);
            // Agreement has to change the rate in three places: the stored setting, the open port
            // and the instrument. If one were left behind, the two ends could no longer talk or
            // the next connection would use the old rate.
            if (answer == platform::IDOK) {
                EXPECT_EQ(doc->m_settings.m_baudRate, 9600);
                EXPECT_EQ(doc->m_link.GetBaudRate(), 9600u);
                EXPECT_EQ(instrument.GetBaud(), 9600u);
                EXPECT_EQ(Asked().size(), 1u) << Asked().back();
            }
            doc->Disconnect();
        }
    }
    // a right rate asks nothing
    doc->m_settings.m_baudRate = 9600;
    // The last pass left the instrument at 9600 and the real-time output still on, so it is the
    // right rate alone that keeps the check silent.
    ASSERT_TRUE(doc->Connect(true, false, false));
    ForgetAsked();
    EXPECT_TRUE(doc->CheckBaudRate(CDeployDoc::kModeDataCollection));
    EXPECT_TRUE(Asked().empty());
}

// Meets the real-time output question inside a whole start. Cancelling has to end the start, close
// the link again and keep the start word from being sent.
TEST_F(OnlineCommands, ACancelledBaudQuestionEndsTheStartDisconnected)
{
    doc->m_settings.m_realTimeOutput = 1;
    instrument.ClearHeard();
    prompt.Push(platform::IDCANCEL);
    doc->StartOnline(CDeployDoc::kModeDataCollection);
    EXPECT_FALSE(doc->m_bCollecting);
    EXPECT_FALSE(doc->m_link.IsOpen());
    EXPECT_FALSE(Heard("ST"));
}

TEST_F(OnlineCommands, ALoggerInstrumentStartsWithRecorderWithoutWrapMode)
{
    Equip(instrument, kLoggerBit, "3 36");
    for (const int16_t mode : {CDeployDoc::kModeDataCollection, CDeployDoc::kModeWithRecorder}) {
        SCOPED_TRACE(mode);
        instrument.SetState(kStateCommand);
        // Set again in each pass, because the recorder start is expected to clear it.
        doc->m_plan[planning::kWrapMode] = uint16_t{1};
        ForgetAsked();
        doc->StartOnline(mode);
        const auto asked = Asked();
        const bool noted =
            std::find(asked.begin(), asked.end(),
                      "Note that wrap mode is not supported with\rSD card recorder and has been disabled.") !=
            asked.end();
        EXPECT_EQ(noted, mode == CDeployDoc::kModeWithRecorder);
        if (noted) {
            EXPECT_EQ(doc->m_plan[planning::kWrapMode], 0);
            // The mode must be gone from the configuration held by the link too, not just from the
            // plan.
            EXPECT_EQ(doc->m_link.Conf().GetUserWord(46), 0);
        }
        prompt.Push(platform::IDYES);
        doc->Stop();
    }
}

// The companion's side of it has tests of its own.
TEST_F(OnlineCommands, AnInstrumentThatKeepsMeasuringIsListenedTo)
{
    instrument.SetState(kStateMeasuring);
    prompt.Push(platform::IDNO); // do not stop it
    doc->StartOnline(CDeployDoc::kModeDataCollection);
    // A single question means that nothing further was asked once the user chose to leave the
    // instrument measuring.
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].rfind("The instrument is collecting data.\rDo you want to stop data collection?", 0), 0u);
    ASSERT_TRUE(doc->m_bCollecting);
    EXPECT_TRUE(doc->m_link.IsRunning());
    EXPECT_EQ(online.panes[2], "Collecting...");
    EXPECT_EQ(online.timers.count(COnlineCollection::kTaskCompanionStart), 0u);
    EXPECT_FALSE(Heard("ST"));
    // the "CO" that lets it measure on must survive the port's reopening
    for (int i = 0; i < 100 && instrument.GetState() != kStateMeasuring; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above allows 100 waits of 20 ms, two seconds in all, for the instrument to resume.
    // The heard text is printed to show which words it got if it did not.
    EXPECT_EQ(instrument.GetState(), kStateMeasuring) << instrument.HeardText();
}

// ---- communication log

class CommLog : public testing::Test {
protected:
    void SetUp() override
    {
        // The log is opened under a relative name, so the tests move into a temporary folder and
        // go back to the old one at the end.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path(""));
    }
    void TearDown() override
    {
        // The documents go first, which closes their logs before the working folder changes.
        docs.clear();
        std::filesystem::current_path(previous);
    }
    CDeployDoc& MakeDoc(int instance = 0)
    {
        CDeployDoc::Services s = testkit::TestServices(options, profile, prompt, progress);
        s.clock = &clock;
        // The instance selects the log's name: 0 writes "Comm.Log" and 1 writes "Comm01.log", so
        // two documents can log side by side.
        s.instance = instance;
        s.dates = &dates;
        docs.push_back(std::make_unique<CDeployDoc>(std::move(s)));
        docs.back()->SetHost(&host);
        return *docs.back();
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    ::testkit::TempDir dir;
    std::filesystem::path previous;
    // The third value is the weekday, so this is 19 December 2026, 06:05:04, the stamp expected in
    // the log lines below.
    platform::ManualClock clock{platform::CivilTime{2026, 12, 6, 19, 6, 5, 4, 0}};
    testkit::PinnedDates dates;
    CCmdLineInfo options = testkit::ProgramOptions();
    platform::MemoryProfile profile;
    platform::ScriptedPrompt prompt;
    platform::ScriptedProgress progress;
    testkit::RecordingHost host;
    // Declared last and so destroyed first: the documents hold pointers to the clock, the dates
    // and the host above.
    std::vector<std::unique_ptr<CDeployDoc>> docs;
};

TEST_F(CommLog, LinesAreDatedAndAReopenedLogStartsWithALineFeed)
{
    {
        CDeployDoc& doc = MakeDoc();
        doc.LogText("A\rB", 0, true);
        doc.LogText("\rA\rB", 0, true);
        doc.LogText("raw\r", 0, false);
        doc.LogText("", 0, true);
    }
    // Closes the log, so that the next document has to reopen a file that already has content.
    docs.clear();
    MakeDoc().LogText("again", 0, true);
    // In a dated line carriage returns become spaces, unless the text begins with one, in which
    // case they stay. Undated text is written unchanged and without a line end, and the empty text
    // leaves no line. The line feed before "again" comes from reopening the file and separates it
    // from the unfinished "raw" line.
    EXPECT_EQ(Read("Comm.Log"), "19.12.2026 06:05:04 - A B\r\n"
                                "19.12.2026 06:05:04 - \rA\rB\r\n"
                                "raw\r"
                                "\n19.12.2026 06:05:04 - again\r\n");
    MakeDoc(1).LogText("second", 0, true);
    EXPECT_EQ(Read("Comm01.log"), "19.12.2026 06:05:04 - second\r\n");
    EXPECT_EQ(CDeployDoc::LogFileName(2), "Comm02.log");
}

TEST_F(CommLog, TheViewTakesTheLineAndWithoutOneThePaneDoes)
{
    CDeployDoc& doc = MakeDoc();
    doc.LogText("no view", 0, false);
    EXPECT_EQ(host.panes[1], "no view");
    std::vector<std::pair<std::string, uint32_t>> lines;
    // While no callback is set, the line goes to pane 1. Once set, the callback receives both the
    // text and its colour.
    doc.m_appendLogText = [&](const std::string& line, uint32_t colour) {
        lines.emplace_back(line, colour);
        return true;
    };
    doc.LogText("in view", 0x123456, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("in view"), 0x123456u));
}

TEST_F(CommLog, ClearLogFileDeletesTheFileItOpenedNotANamesake)
{
    CDeployDoc& doc = MakeDoc();
    doc.ClearLogFile(); // not open: nothing
    doc.LogText("x", 0, true);
    const std::string opened = dir.Path("Comm.Log");
    ASSERT_TRUE(std::filesystem::exists(opened));
    std::filesystem::create_directory("elsewhere");
    // Changing the folder makes the relative name point to another file, so the document must have
    // remembered the full path from when it opened the log.
    std::filesystem::current_path("elsewhere");
    std::ofstream("Comm.Log") << "namesake";
    doc.ClearLogFile();
    EXPECT_FALSE(std::filesystem::exists(opened));
    EXPECT_TRUE(std::filesystem::exists("Comm.Log"));
    doc.LogText("y", 0, true); // a new file
    // Logging after the clearing opens the relative name in the present folder. A file is already
    // there, so the line is appended after the separating line feed.
    EXPECT_EQ(Read("Comm.Log"), "namesake\n19.12.2026 06:05:04 - y\r\n");
}

TEST_F(CommLog, AnUnopenableLogIsReportedOnceThenInThePane)
{
    // A folder with the log's name makes opening it fail for as long as the folder exists.
    std::filesystem::create_directory("Comm.Log"); // a folder of that name
    CDeployDoc& doc = MakeDoc();
    doc.LogText("one", 0, true);
    doc.LogText("two", 0, true);
    doc.LogText("three", 0, true);
    // Three failed lines bring up one message; the later failures appear in the pane instead, so
    // logging does not stop the user over and over.
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Comm.Log\rUnable to open file.");
    EXPECT_EQ(host.panes[1], "Comm.Log - Unable to open file.");
    std::filesystem::remove("Comm.Log");
    doc.LogText("four", 0, true);
    // Opening is tried again for each line, so logging recovers once the folder is gone. The three
    // earlier lines were not held back for later, and the new file needs no leading line feed.
    EXPECT_EQ(Read("Comm.Log"), "19.12.2026 06:05:04 - four\r\n");
}

} // namespace
} // namespace app
