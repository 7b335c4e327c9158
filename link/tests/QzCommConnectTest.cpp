/*
 * Tests how the link finds an instrument's baud rate, moves it to another, and connects from the
 * different states an instrument can be in. Each test on the wire first sets the simulator's
 * state, rate or canned replies, then makes one link call and checks both ends: the link's error,
 * rate and time-outs, and the instrument's state and the commands it heard. Time is part of the
 * setup: fast clocks shorten the waits, while tests that change the rate run in real time. The
 * rate codes and the compass rule are checked without an instrument.
 */
#include "link/LinkErrorIds.h"
#include "link/QzComm.h"
#include "link/tests/LinkFixture.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace devlink {
namespace {

using namespace protocol;
using sim::CSimCore;
using sim::CSimInstrument;
using testkit::LinkOnWire;

// The link with its progress window and prompts scripted.
class Connecting : public LinkOnWire {
protected:
    void SetUp() override
    {
        LinkOnWire::SetUp();
        link.SetProgress(&progress);
        link.SetPrompt(&prompt);
        // The probe order expected below, 9600, 115200 and then 38400, holds with this switch at
        // 0.
        link.m_fastRatesFirst = 0;
    }
    std::vector<std::string> Searching() const
    {
        std::vector<std::string> shown;
        // Searching from position 0 makes rfind a test for the prefix, which leaves out other
        // statuses such as the final "Found instrument".
        for (const auto& s : progress.Statuses())
            if (s.rfind("Searching", 0) == 0)
                shown.push_back(s);
        return shown;
    }

    platform::ScriptedProgress progress;
    platform::ScriptedPrompt prompt;
};

TEST(QzCommBaud, RateCodes)
{
    // The last case shows that 31250 gets the same code as 9600. The codes are compared as text,
    // since comparing the pointers would say nothing about their content.
    struct Case {
        uint32_t rate;
        const char* code;
    };
    const Case cases[] = {{9600, "55"}, {600000, "10"}, {1250000, "12"}, {14400, "66"},
                          {300, "00"},  {57600, "88"},  {256000, "99"},  {31250, "55"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CQzComm::BaudRateCode(c.rate), c.code) << c.rate;
}

TEST_F(Connecting, ThirdProbeFindsAnInstrumentAt38400AndKeepsTheSoftBreak)
{
    // The simulator is moved without telling the link, so the link has to probe for it; 38400 is
    // the third rate tried.
    instrument.SetBaud(38400);
    uint32_t found = 0;
    ASSERT_TRUE(link.SearchBaudRate(found)) << link.GetLastErrorText();
    EXPECT_EQ(found, 38400u);
    EXPECT_EQ(Searching(),
              (std::vector<std::string>{"Searching (9600 bps)", "Searching (115200 bps)", "Searching (38400 bps)"}));
    EXPECT_EQ(progress.Statuses().back(), "Found instrument (38400 bps) ...");
    EXPECT_EQ(instrument.Breaks(), 1); // only the test of the soft break
    EXPECT_EQ(link.m_breakMode, 1);
    EXPECT_EQ(link.m_commandTimeout, 100);
    EXPECT_EQ(link.GetLastErrorId(), 0);
}

// An instrument that a break leaves waiting for its confirmation, where it
// takes neither "BR" nor "ID": the search's test break must not leave it so.
TEST_F(Connecting, TheSearchBringsTheInstrumentBackFromItsTestBreak)
{
    // A request of 0 keeps the rate that was found, so the instrument must end at 38400; a request
    // of 115200 must move it there.
    for (const uint32_t requested : {0u, 115200u}) {
        SCOPED_TRACE(requested);
        // the link follows a new rate after a second, the instrument after 400 ms
        link.SetClock(requested ? nullptr : &fast);
        link.m_commandTimeout = 1000;
        // The turn before may have left the port at another rate, so each turn starts again from
        // 115200 against an instrument at 38400.
        link.Configure(115200, 8, 0, 0, 2, 10, 200);
        instrument.SetBaud(38400);
        instrument.SetState(kStateCommand);
        instrument.ClearHeard();
        ASSERT_TRUE(link.ConnectAt(requested)) << link.GetLastErrorText();
        EXPECT_EQ(link.GetStateValue(), kStateCommand);
        EXPECT_EQ(instrument.GetState(), kStateCommand);
        EXPECT_EQ(instrument.GetBaud(), requested ? requested : 38400u);
        EXPECT_NE(instrument.HeardText().find("MC"), std::string::npos);
        // The identification is answered in command mode but not while a confirmation is awaited,
        // so this proves the way back on the wire and not just in the link's own record.
        EXPECT_EQ(link.GetID(), "QZN 1234");
    }
}

TEST_F(Connecting, ConnectAtMovesTheInstrumentOnlyWhenItTookTheRate)
{
    // The link follows a rate change after a second of real time and the
    // instrument after 400 ms: room on both sides for a loaded machine.
    link.SetClock(nullptr);
    link.m_commandTimeout = 1000;
    instrument.SetBaud(38400);
    ASSERT_TRUE(link.ConnectAt(115200)) << link.GetLastErrorText();
    EXPECT_EQ(instrument.GetBaud(), 115200u);
    EXPECT_EQ(link.GetBaudRate(), 115200u);
    EXPECT_EQ(link.GetInstrumentBaudRate(), 115200u);
    EXPECT_TRUE(instrument.Edit([](CSimCore& core) { return core.keepsBaud; }));

    // refused: the rate found stays the instrument's
    instrument.SetBaud(38400);
    // The port goes back to 115200 while the instrument is at 38400, so the second part has to
    // search again.
    link.Configure(115200, 8, 0, 0, 2, 10, 200);
    // Only the rate command is refused. The search still succeeds, and the link must go on with
    // 38400 as the instrument's rate although the connection fails.
    instrument.SetReply(Word("BR"), {kNak, kNak});
    EXPECT_FALSE(link.ConnectAt(115200));
    EXPECT_EQ(link.GetInstrumentBaudRate(), 38400u);
    EXPECT_EQ(instrument.GetBaud(), 38400u);
}

TEST_F(Connecting, AFailedOrCancelledSearchPutsThePortBack)
{
    struct Case {
        int cancelAtCheck;
        int32_t id;
        int cancelled;
    };
    // With 0 nothing is cancelled and the search runs out of rates; with 2 the progress window
    // reports a cancel at its second check.
    const Case cases[] = {{0, linkerror::kNoBaudRate, 0}, {2, linkerror::kConnectCancelled, 1}};
    ::testkit::FastClock faster{200}; // nothing answers: only the waits count
    link.SetClock(&faster);
    instrument.SetStall(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancelAtCheck);
        // A new window for each case, so that no cancel or count of checks carries over.
        platform::ScriptedProgress fresh;
        if (c.cancelAtCheck)
            fresh.CancelAtCheck(c.cancelAtCheck);
        link.SetProgress(&fresh);
        prompt.Push(platform::IDYES);
        // A value other than the 1 a successful search leaves, so the check below can tell that
        // the old mode was put back.
        link.m_breakMode = 2;
        uint32_t found = 0;
        EXPECT_FALSE(link.SearchBaudRate(found));
        EXPECT_EQ(link.GetLastErrorId(), c.id);
        EXPECT_EQ(link.m_userCancelled, c.cancelled);
        EXPECT_EQ(link.GetBaudRate(), 115200u);
        EXPECT_EQ(link.m_breakMode, 2);
        EXPECT_EQ(link.m_commandTimeout, 100);
        EXPECT_EQ(link.GetReadTimeoutConstant(), 10u);
        // The link holds a pointer to the window of this turn, which is about to go out of scope.
        link.SetProgress(&progress);
    }
}

TEST_F(Connecting, ConnectFromEachState)
{
    // Heard and notHeard are pieces of text looked for anywhere in what the instrument received,
    // without regard to order. In the measuring cases, reading the running configuration ends with
    // "CO" and the instrument measuring again; without that read no "CO" is sent and it stays
    // waiting for a confirmation.
    struct Case {
        const char* name;
        std::function<void(CSimInstrument&)> setup;
        bool readRunning;
        bool ok;
        int32_t id;
        std::vector<std::string> heard;
        std::vector<std::string> notHeard;
        int16_t instrumentStateAfter;
    };
    // Both blocks are sealed again, so the connection fails on the serials and not on a checksum.
    auto deepWater = [](CSimInstrument& s) {
        s.Edit([](CSimCore& core) {
            std::memcpy(&core.image.Hardware()[4], "QBD 0001", 8);
            std::memcpy(&core.image.Head()[10], "KAL 0001", 8);
            core.image.SealHardwareBlock();
            core.image.SealHeadBlock();
        });
    };
    const Case cases[] = {
        {"command mode", [](CSimInstrument&) {}, false, true, 0, {"II", "ID", "GA"}, {"@", "RF"}, kStateCommand},
        {"asleep", [](CSimInstrument& s) { s.SetSleeping(true); }, false, true, 0, {"ID", "GA"}, {}, kStateCommand},
        {"measuring, running configuration read",
         [](CSimInstrument& s) {
             s.SetState(kStateMeasuring);
             // Two recorder entries are filled, and the "FC" expected below carries 1, low byte
             // first. Its string is given the length 4 because the last byte is zero and would
             // otherwise be cut off.
             s.Edit([](CSimCore& core) {
                 core.recorder.entries[0] = {{'D', 'E', 'P', '1'}, 0, 0, 0x7000, 0x9000};
                 core.recorder.entries[1] = {{'D', 'E', 'P', '2'}, 0, 0, 0x9000, 0xA000};
             });
         },
         true,
         true,
         0,
         {"RM", "RF", std::string("FC\x01\x00", 4), "CO"},
         {"GA", "ID"},
         kStateMeasuring},
        {"measuring, left alone",
         [](CSimInstrument& s) { s.SetState(kStateMeasuring); },
         false,
         true,
         0,
         {},
         {"RM", "GA", "CO"},
         kStateConfirmation},
        // an earlier break left it waiting; a measuring one would not answer "II"
        {"waiting for a confirmation",
         [](CSimInstrument& s) { s.SetState(kStateConfirmation); },
         false,
         true,
         0,
         {"II", "MC", "ID", "GA"},
         {"@"},
         kStateCommand},
        {"boot loader without identification",
         [](CSimInstrument& s) {
             // With this identification the loader is expected to be asked with "GP" and neither
             // "GH" nor "GA", and to stay in the boot loader.
             s.SetState(kStateBootLoader);
             s.Edit([](CSimCore& core) { core.id = "XXX XXXX"; });
         },
         false,
         true,
         0,
         {"ID", "GP"},
         {"GH", "GA"},
         kStateBootLoader},
        {"deep-water head", deepWater, false, false, linkerror::kDeepWater, {"GA"}, {}, kStateCommand},
        {"configuration unreadable",
         [](CSimInstrument& s) {
             // The canned refusal hits the configuration read alone; the instrument stays in
             // command mode, but the link must not count as connected.
             s.SetReply(Word("GA"), {kNak, kNak});
         },
         false,
         false,
         linkerror::kNoAcknowledge,
         {"GA"},
         {},
         kStateCommand},
    };
    link.SetClock(&fast);
    link.m_commandTimeout = 1000; // 50 ms of the line's time
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSimInstrument fresh;
        // The whole core is replaced by that of a new instrument, so serials, recorder entries or
        // a state from the case before cannot leak into this one. The case's own setup has to come
        // after this.
        instrument.Edit([&](CSimCore& core) { core = fresh.Edit([](CSimCore& f) { return f; }); });
        instrument.ClearReplies();
        instrument.SetSleeping(false);
        instrument.SetBaud(115200);
        c.setup(instrument);
        // Cleared after the setup and before the link is closed and opened, so the text covers the
        // whole connection.
        instrument.ClearHeard();
        // A link that is already connected asks just "II" and reads nothing more, which would hide
        // the commands each case looks for.
        link.Disconnect();
        ASSERT_TRUE(link.Open("wire"));
        ASSERT_TRUE(link.Configure(115200, 8, 0, 0, 2, 10, 200));
        EXPECT_EQ(link.Connect(c.readRunning), c.ok) << link.GetLastErrorText();
        EXPECT_EQ(link.GetLastErrorId(), c.id);
        const std::string heard = instrument.HeardText();
        for (const auto& h : c.heard)
            EXPECT_NE(heard.find(h), std::string::npos) << h;
        for (const auto& h : c.notHeard)
            EXPECT_EQ(heard.find(h), std::string::npos) << h;
        EXPECT_EQ(instrument.GetState(), c.instrumentStateAfter);
        EXPECT_EQ(link.IsConnected(), c.ok);
    }
}

TEST_F(Connecting, TheSecondConnectReadsNothingMore)
{
    link.SetClock(&fast);
    link.m_commandTimeout = 1000;
    ASSERT_TRUE(link.Connect(false)) << link.GetLastErrorText();
    EXPECT_EQ(link.GetInstrumentType(), instrument::kTypeQuorvel);
    EXPECT_EQ(link.Conf().GetHardwareSerial(), "QZN 1234");
    instrument.ClearHeard();
    ASSERT_TRUE(link.Connect(false));
    // Compared as a whole: one inquiry is enough to see that the instrument is still there, and
    // the configuration from the first connection is kept.
    EXPECT_EQ(instrument.HeardText(), "II");
}

TEST_F(Connecting, ABootLoaderWithoutIdentificationIsTypedFromItsHardwareBlock)
{
    instrument.Edit([](CSimCore& core) {
        // The type must come from this serial, because the identification text gives none. The
        // link keeps that text unchanged all the same.
        std::memcpy(&core.image.Hardware()[4], "QSV 0042", 8);
        core.image.SealHardwareBlock();
        core.id = "XXX XXXX";
        core.state = kStateBootLoader;
    });
    link.SetClock(&fast);
    link.m_commandTimeout = 1000;
    ASSERT_TRUE(link.Connect(false)) << link.GetLastErrorText();
    EXPECT_EQ(link.GetInstrumentType(), instrument::kTypeStavik);
    EXPECT_EQ(link.GetIdText(), "XXX XXXX");
}

TEST_F(Connecting, DataRetrievalModeThatNeverComesLeavesTheTimeOut)
{
    ::testkit::FastClock faster{200};
    link.SetClock(&faster);
    instrument.SetStall(true);
    EXPECT_FALSE(link.SetDataRetMode());
    // The time-out must read 100 after the failure too, or later commands would run with the one
    // used while waiting for the mode.
    EXPECT_EQ(link.m_commandTimeout, 100);
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kCommandFailed);
    // Stops the test when nothing was asked, since taking the last element of an empty list is
    // undefined.
    ASSERT_FALSE(prompt.Asked().empty());
    // Only the start of the text is compared; what follows the line break is left open.
    EXPECT_EQ(prompt.Asked().back().text.rfind("Command failed! (SetDataRetMode)\r", 0), 0u);
}

TEST_F(Connecting, IdentificationAndBattery)
{
    ASSERT_EQ(link.GetState(), kStateCommand);
    EXPECT_EQ(link.GetID(), "QZN 1234");
    EXPECT_EQ(link.GetHeadID(), "QEL00001");
    EXPECT_EQ(link.GetBattery(), 13500);
    instrument.SetState(kStateMeasuring);
    // The link learns of the measuring state here. The battery is then refused, and the 0 returned
    // is no reading but goes with the error id.
    link.GetState();
    EXPECT_EQ(link.GetBattery(), 0);
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kNotCommandMode);
}

// The link as the tests type it.
class TypedLink : public CQzComm {
public:
    using CQzComm::m_instrumentType;
};

TEST(QzCommConnect, CompassCalibrationByFirmware)
{
    // For type 0 the last two digits decide, 12 against 13, whatever the first digit is. Type 1 is
    // refused even with 13, and type 2 with the same firmware depends on the variant word.
    struct Case {
        int type;
        const char* firmware;
        uint16_t variant;
        bool supported;
    };
    const Case cases[] = {
        {0, "1 12", 0, false}, {0, "0 13", 0, true},      {0, "1 13", 0, true},  {0, "0 12", 0, false},
        {1, "1 13", 0, false}, {2, "1 05", 0x6767, true}, {2, "1 05", 0, false}, {5, "0 03", 0, true},
        {4, "0 01", 0, true},  {3, "2 00", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.firmware);
        TypedLink link;
        // No instrument is connected, so the type is set directly, and the firmware and variant
        // are written into the link's own hardware block. The four characters go in without a
        // terminator.
        link.m_instrumentType = c.type;
        std::memcpy(&link.Conf().Hardware()[42], c.firmware, 4);
        instrument::WriteU16(&link.Conf().Hardware()[30], c.variant);
        EXPECT_EQ(link.SupportsCompassCalibration(), c.supported);
    }
}

} // namespace
} // namespace devlink
