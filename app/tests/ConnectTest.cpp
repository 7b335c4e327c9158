/*
 * Connects a CDeployDoc to a simulated instrument and checks what the user is asked, what the
 * status panes show and how link and instrument are left. Each test puts the simulator into a
 * state, queues the answers, and then calls Connect or ResyncClock, because the questions come up
 * during the call. Connecting covers opening, refusing and resuming; ClockResync covers setting
 * the clock and the delay before it. The document's services are fixed when it is built, so tests
 * that change them destroy the document and build another.
 */
#include "app/tests/DocFixture.h"
#include "instrument/DataStructure.h"
#include "instrument/QzConf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace app {
namespace {

using namespace devlink::protocol;

// Compared as a whole with the recorded question, so the \r line breaks count as well as the
// words.
constexpr char kStopQuestion[] = "The instrument is collecting data.\rDo you want to stop data collection?"
                                 "\r\r(The instrument must be stopped if\ryou are starting a new deployment.)";

class Connecting : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        MakeDoc();
    }
    void TearDown() override
    {
        // Some tests reset doc and may stop before a new one exists, hence the null check. The
        // link is closed before the base class takes down the simulator at its other end.
        if (doc)
            doc->Disconnect();
        DocOnSim::TearDown();
    }
    // Changes the simulated instrument's hardware block and seals it again.
    template <class Edit> void EditHardware(Edit edit)
    {
        std::vector<uint8_t> hardware = instrument.GetConfigBlock(instrument::kHardwareConfigId);
        edit(hardware.data());
        // The seal depends on the block's contents, so it has to follow the edit and precede
        // handing the block back.
        instrument::SealConfigBlock(hardware.data(), hardware.size());
        instrument.SetConfigBlock(instrument::kHardwareConfigId, hardware);
    }
    void SerialNumber(const char* serial)
    {
        // Copies exactly eight characters to offset 4, without a terminator, so serial must hold
        // at least eight; "QSV 1234" just fits.
        EditHardware([&](uint8_t* hw) { std::memcpy(hw + 4, serial, 8); });
    }
    // Whether "CO" reaches the instrument; the line takes a moment.
    bool HeardContinue() const
    {
        // Waits up to 40 * 25 ms = 1 s and returns at the first sight of the text, so only a false
        // result costs the whole second. Callers in a loop must clear the heard text first, or an
        // earlier "CO" would count.
        for (int wait = 0; wait < 40; ++wait) {
            if (instrument.HeardText().find("CO") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
};

TEST_F(Connecting, AnInstrumentInCommandModeConnectsAndShowsItsLink)
{
    instrument.SetState(kStateCommand);
    ASSERT_TRUE(doc->Connect(true, true, false)) << doc->m_link.GetLastErrorText();
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(host.panes[2], "Connected");
    EXPECT_EQ(host.panes[3], pty.PortName() + " - 115200 - 1s");
    // Connecting also copies the beam count from the configuration just read into the deployment
    // plan.
    EXPECT_EQ(doc->m_plan.Get(planning::kRequestedBeams), doc->m_link.Conf().GetNumberOfBeams());
    doc->Disconnect();
    EXPECT_EQ(host.panes[2], "Disconnected");
    EXPECT_FALSE(doc->m_link.IsOpen());
}

TEST_F(Connecting, AMeasuringInstrumentIsAskedAboutAndMeasuresOnWhenTheAnswerIsNo)
{
    // continueSent tells whether Connect has to set the instrument going again after a No. One
    // that reports measuring was not interrupted and needs nothing; one found in data retrieval or
    // waiting for confirmation would stay there without "CO".
    struct Case {
        int16_t state;
        bool continueSent;
    };
    for (const Case c :
         {Case{kStateMeasuring, false}, Case{kStateDataRetrieval, true}, Case{kStateConfirmation, true}}) {
        // Removes the canned state reply of the measuring row, which would otherwise answer for
        // the simulator in the rows after it.
        instrument.ClearReplies();
        if (c.state == kStateMeasuring) {
            // an instrument that reports measuring (a simulated one would take a break into state 5)
            instrument.SetState(kStateDataRetrieval);
            instrument.SetReply(kCmdGetState, {0x01, 0x00, 0x06, 0x06});
        } else if (c.state == kStateConfirmation) {
            // a measuring instrument answers no state query: the wake-up break leaves it waiting
            instrument.SetState(kStateMeasuring);
        } else {
            instrument.SetState(c.state);
        }
        // Done after the state is prepared, so that only what this Connect sends is searched for
        // "CO".
        instrument.ClearHeard();
        ForgetAsked();
        prompt.Push(platform::IDNO);
        EXPECT_FALSE(doc->Connect(true, false, false)) << c.state;
        EXPECT_EQ(Asked(), std::vector<std::string>{kStopQuestion}) << c.state;
        EXPECT_EQ(HeardContinue(), c.continueSent) << c.state;
        // Each row starts from a closed link.
        doc->Disconnect();
    }
}

TEST_F(Connecting, AYesStopsTheMeasurementAndReadsTheConfiguration)
{
    instrument.SetState(kStateMeasuring);
    prompt.Push(platform::IDYES);
    ASSERT_TRUE(doc->Connect(true, false, false)) << doc->m_link.GetLastErrorText();
    EXPECT_EQ(Asked(), std::vector<std::string>{kStopQuestion});
    // A Yes has to leave the simulator in command mode, not merely make Connect return true.
    EXPECT_EQ(instrument.GetState(), kStateCommand);
}

TEST_F(Connecting, WithTheCompanionInstalledAMeasuringInstrumentMeasuresOnWithoutAQuestion)
{
    // The companion's presence is taken up when the document is built, so the one made in SetUp
    // cannot be reused.
    doc.reset();
    companionPresent = true;
    MakeDoc();
    instrument.SetState(kStateDataRetrieval);
    EXPECT_FALSE(doc->Connect(true, false, false));
    EXPECT_TRUE(Asked().empty());
    // Searches the history because pane 2 may show another text by the time Connect returns. The
    // leading "2:" is the pane's number.
    EXPECT_NE(std::find(host.history.begin(), host.history.end(), "2:Measuring..."), host.history.end());
    EXPECT_TRUE(HeardContinue());
}

TEST_F(Connecting, AnUnfinishedFirmwareUpgradeIsReported)
{
    instrument.SetState(kStateBootLoader);
    EXPECT_FALSE(doc->Connect(true, false, false));
    // Stops the test here if nothing was asked, since back() on an empty vector is undefined.
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back(), "The firmware upgrade was not completed.\rPlease try upgrading again.");
    EXPECT_FALSE(doc->m_link.IsOpen());
}

TEST_F(Connecting, AnotherFamilyIsRefusedOnceItsConfigurationIsRead)
{
    const std::string refusal = "The Quorvel program can not be used with the Stavik.\r\rPlease quit the application.";
    // The changed serial number is all that makes the simulator pass for another family; the rest
    // of its hardware block is kept.
    SerialNumber("QSV 1234");
    instrument.SetState(kStateCommand);
    EXPECT_FALSE(doc->Connect(true, false, false));
    // The specific refusal comes first and the general failure message second; the order is part
    // of the check.
    EXPECT_EQ(Asked(), (std::vector<std::string>{refusal, "Unable to connect to instrument!"}));
    doc->Disconnect();

    // a command that accepts other families goes on after the same message
    ForgetAsked();
    EXPECT_TRUE(doc->Connect(false, false, false));
    EXPECT_EQ(Asked(), std::vector<std::string>{refusal});
    doc->Disconnect();

    // a measuring one is refused as soon as stopping it let its configuration be read
    ForgetAsked();
    instrument.SetState(kStateMeasuring);
    prompt.Push(platform::IDYES);
    EXPECT_FALSE(doc->Connect(true, false, false));
    // The general failure message does not follow on this path, and Connect has closed the link
    // itself.
    EXPECT_EQ(Asked(), (std::vector<std::string>{kStopQuestion, refusal}));
    EXPECT_FALSE(doc->m_link.IsOpen());
}

TEST_F(Connecting, IncompatibleFirmwareIsRefusedAndDisconnected)
{
    // Changing these two bytes is enough for the firmware to count as incompatible. EditHardware
    // seals the block again, so Connect gets as far as judging them.
    EditHardware([](uint8_t* hw) {
        hw[30] = 0x67;
        hw[31] = 0x67;
    });
    instrument.SetState(kStateCommand);
    EXPECT_FALSE(doc->Connect(true, false, false));
    EXPECT_EQ(Asked(),
              std::vector<std::string>{
                  "The software is not compatible with the instrument firmware.\r\rPlease quit the application."});
    EXPECT_FALSE(doc->m_link.IsOpen());
    EXPECT_EQ(host.panes[2], "Disconnected");
}

TEST_F(Connecting, ANetworkLinkHasNoTransportAndFailsToOpen)
{
    // The settings are read at each call, so changing them on the existing document takes effect
    // at once. Type 1 names the link by address and port, type 2 by port alone, and type 0 by the
    // serial port.
    doc->m_settings.m_commType = 1;
    doc->m_settings.m_ipAddress = "10.0.0.5";
    doc->m_settings.m_ipPort = 4001;
    EXPECT_EQ(doc->LinkDescription(), "10.0.0.5:4001");
    EXPECT_EQ(doc->ServiceLinkName(), "TCPClient:10.0.0.5:4001");
    EXPECT_FALSE(doc->Connect(true, false, false));
    ASSERT_EQ(Asked().size(), 2u);
    // Only the beginning is compared, leaving the rest of the message open.
    EXPECT_EQ(Asked()[0].rfind("Unable to open port.", 0), 0u);
    EXPECT_EQ(Asked()[1], "Unable to connect to instrument!");
    doc->ShowPortStatus(9600);
    // The 9600 passed in does not appear: a network link shows its address where a serial one
    // shows port and baud rate.
    EXPECT_EQ(host.panes[3], "10.0.0.5:4001 - 1s");

    doc->m_settings.m_commType = 2;
    EXPECT_EQ(doc->ServiceLinkName(), "TCPServer:4001");
    doc->m_settings.m_commType = 0;
    EXPECT_EQ(doc->ServiceLinkName(), "Serial:" + pty.PortName());
}

TEST_F(Connecting, APortHeldByTheCompanionServiceIsFreedOnlyAfterYes)
{
    doc.reset();
    // Written before MakeDoc, because the document takes its port from the profile while it is
    // being built.
    profile.WriteString("Settings", "SerialPort", "/dev/quorvel-held-port");
    MakeDoc();
    ForgetAsked();
    // the document's services are fixed at construction: build one that sees the service
    doc.reset();
    int stops = 0;
    CDeployDoc::Services services = testkit::TestServices(options, profile, prompt, progress);
    services.dataDumpToolPresent = true;
    services.serviceStatus = [] { return 4; };
    services.stopServiceLink = [&](const std::string& name) {
        // The service must be given the link's full name, "Serial:" and the device path, not the
        // path alone.
        EXPECT_EQ(name, "Serial:/dev/quorvel-held-port");
        ++stops;
        return true;
    };
    // Built directly and not through MakeDoc, so that the service functions set above are the ones
    // it gets.
    doc = std::make_unique<CDeployDoc>(std::move(services));
    ForgetAsked();
    prompt.Push(platform::IDNO);
    EXPECT_FALSE(doc->Connect(true, false, false));
    // The counter shows that a No leaves the service's link alone.
    EXPECT_EQ(stops, 0);
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked()[0], "Unable to open /dev/quorvel-held-port.\rA Brimlowe Service Link is connected.\r\rPress Yes "
                          "to close the connection.");

    ForgetAsked();
    prompt.Push(platform::IDYES);
    EXPECT_FALSE(doc->Connect(true, false, false)); // stopped, but the port is still missing
    EXPECT_EQ(stops, 1);
    ASSERT_GE(Asked().size(), 2u);
    // Although stopServiceLink returned true, the device does not exist and opening fails again,
    // which the document reports as a failed stop. The message comes right after the question;
    // others may follow it.
    EXPECT_EQ(Asked()[1], "Unable to stop Brimlowe Service Link.");
}

TEST_F(Connecting, BaudRateChangesAreRefusedQuietlyInTheAcousticModemMode)
{
    // Set after the document was built, so SetBaudRate has to look at the option when called.
    options.m_bAm = true;
    // A marker text: any status written to the pane would replace it. SetBaudRate still returns
    // true, so callers see no failure.
    host.panes[3] = "unchanged";
    EXPECT_TRUE(doc->SetBaudRate(38400));
    EXPECT_EQ(host.panes[3], "unchanged");
}

} // namespace
} // namespace app

namespace app {
namespace {

class ClockResync : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        MakeDoc();
        // The helpers below compare against the PC's local time, so the link must not work in UTC.
        doc->m_link.SetUtc(false);
    }
    void TearDown() override
    {
        doc->Disconnect();
        DocOnSim::TearDown();
    }
    // The instrument's clock set `seconds` behind the PC's local time.
    void InstrumentBehind(int64_t seconds)
    {
        const auto now = platform::SystemClock::Instance().LocalTime();
        // Does the subtraction in milliseconds so that minutes, hours and dates carry over
        // correctly. A negative value puts the instrument ahead of the PC.
        instrument.SetClock(platform::CivilFromMilliseconds(platform::MillisecondsFromCivil(now) - seconds * 1000));
    }
    int64_t InstrumentBehindNow() const
    {
        const auto now = platform::SystemClock::Instance().LocalTime();
        // Whole seconds only: the division drops the fraction, one reason the test allows a
        // difference of 2 s.
        return (platform::MillisecondsFromCivil(now) - platform::MillisecondsFromCivil(instrument.GetClock())) / 1000;
    }
};

TEST_F(ClockResync, TheClockIsSetOnlyWhenItDriftedBeyondWholeHours)
{
    struct Case {
        int64_t behind;
        int64_t behindAfter;
    };
    // A whole-hour offset is kept and only the remainder corrected. 3600 s behind stays 3600, 3612
    // loses its 12 s of drift and becomes 3600, and 20 s ahead becomes 0.
    for (const Case c : {Case{3600, 3600}, Case{3612, 3600}, Case{-20, 0}}) {
        instrument.SetState(devlink::protocol::kStateCommand);
        InstrumentBehind(c.behind);
        host.coloured.clear();
        EXPECT_TRUE(doc->ResyncClock()) << c.behind;
        EXPECT_NEAR(static_cast<double>(InstrumentBehindNow()), static_cast<double>(c.behindAfter), 2.0) << c.behind;
        ASSERT_EQ(host.coloured.size(), 1u);
        // The pane shows this text in every row, including the one where the offset stays at 3600.
        EXPECT_EQ(host.coloured[0].rfind("Clock set to PC time [", 0), 0u);
        EXPECT_TRUE(Asked().empty());
    }
}

TEST_F(ClockResync, AFailureIsShownInThePaneNotInABox)
{
    instrument.SetStall(true);
    doc->m_link.m_commandTimeout = 100; // a silent line is given up soon
    doc->m_link.m_autoConnect = 0;      // no baud search for a silent line
    EXPECT_FALSE(doc->ResyncClock());
    ASSERT_EQ(host.coloured.size(), 1u);
    EXPECT_EQ(host.coloured[0].rfind("Failed to synchronize clocks [", 0), 0u);
    EXPECT_TRUE(Asked().empty());
    // The link's error box setting must be 1 after a failed resync too.
    EXPECT_EQ(doc->m_link.m_errorBox, 1);
}

TEST_F(ClockResync, ATickIsArmedOnlyWithTimeToSpareAndAfterTheInterval)
{
    // A reference, so the words set below are what ResyncDelayMs reads from the link.
    auto& conf = doc->m_link.Conf();
    conf.SetUserWord(38, 600); // measurement interval
    conf.SetUserWord(16, 60);  // averaging interval
    doc->m_bCollecting = true;
    EXPECT_EQ(doc->ResyncDelayMs(0x10, 121 * 60), 0); // only while recording for the companion
    doc->m_bCompanionRecording = true;
    // 121 minutes since the last resync is enough and 119 is not. The 600 s interval less 60 s of
    // averaging leaves 540 s to spare, and the tick comes after 5000 ms.
    EXPECT_EQ(doc->ResyncDelayMs(0x10, 121 * 60), 5000);
    EXPECT_EQ(doc->ResyncDelayMs(0x10, 119 * 60), 0);
    conf.SetUserWord(16, 580); // 20 s to spare
    EXPECT_EQ(doc->ResyncDelayMs(0x10, 121 * 60), 0);

    // wave bursts wait for the burst to end
    conf.SetUserBit(58, 1, true);
    conf.SetUserWord(436, 0x01); // two samples a second
    conf.SetUserWord(446, 1024);
    conf.SetUserDword(54, 3600);
    // 1024 samples at two a second last 512 s; 10 s more gives 522000 ms. The averaging interval
    // is still 580 here, so the 20 s that ruled out a tick above do not rule out this one.
    EXPECT_EQ(doc->ResyncDelayMs(0x31, 121 * 60), (512 + 10) * 1000);
}

} // namespace
} // namespace app
