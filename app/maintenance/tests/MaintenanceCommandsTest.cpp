#include "app/maintenance/MaintenanceChoices.h"
#include "app/tests/DocFixture.h"
#include "base/Crc16.h"
#include "base/testkit/FastClock.h"
#include "base/testkit/TempDir.h"
#include "instrument/DataStructure.h"
#include "tools/sim/SimCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace app {
namespace {

using sim::CSimCore;

constexpr char kUpgradeWarning[] = "Please be aware that all data on the recorder\r"
                                   "will be erased when upgrading firmware.\r\r"
                                   "Press Cancel to abort.";
constexpr char kHeadWarning[] = "Please be aware that all data on the recorder\r"
                                "will be erased when loading new head configuration.\r"
                                "Press Cancel to abort.";
constexpr char kUnableToConnect[] = "Unable to connect to instrument!";

// An image with its CRC behind it, as the firmware files carry it.
std::string FirmwareImage(size_t length, uint32_t seed)
{
    // A fixed seed gives the same image on every run, and different seeds keep the tests' images
    // apart.
    std::mt19937 rng(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    // The CRC covers the payload alone and is appended low byte first: a length of 6000 gives 6002
    // bytes, and a CRC of 0xABCD would end the image with CD AB.
    const uint16_t crc = base::Crc16(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    bytes.push_back(static_cast<char>(crc & 0xFF));
    bytes.push_back(static_cast<char>(crc >> 8));
    return bytes;
}

// Holds the picker's answer and the titles it was called with, and reads the simulator through
// Edit. The callbacks capture this, so a test may change chosen after SetUp and the next command
// sees the new value.
class Maintenance : public testkit::DocOnSim {
protected:
    void SetUp() override
    {
        // The clock is set before the base SetUp, which builds on it.
        clock = &fastClock;
        DocOnSim::SetUp();
        MakeDoc();
        doc->m_chooseBinaryFile = [this](const std::string& title) {
            titles.push_back(title);
            return chosen;
        };
        // the upgrade leaves its result on show until the user presses OK
        progress.onCheck = [this] {
            // Cancelling at the current check stands in for the user's OK; without it the upgrade
            // would wait on its result.
            if (!progress.Statuses().empty() && progress.Statuses().back() == "Successful firmware upgrade!")
                progress.CancelAtCheck(progress.Checks());
        };
    }
    void TearDown() override
    {
        // The document lets go of the link before the base class takes the fixture down; the test
        // for null covers a SetUp that ended early.
        if (doc)
            doc->Disconnect();
        DocOnSim::TearDown();
    }

    int Formats()
    {
        // The simulator counts its recorder formats, so tests compare the count before and after a
        // command to see whether the erase took place.
        return instrument.Edit([](CSimCore& core) { return core.recorder.formats; });
    }
    std::string HeldImage()
    {
        const auto image = instrument.Edit([](CSimCore& core) { return core.boot.image; });
        return std::string(image.begin(), image.end());
    }
    std::vector<uint8_t> LastWrite()
    {
        return instrument.Edit([](CSimCore& core) { return core.lastWrite; });
    }
    // The history entry for pane 3. host.panes holds the same text without its "3:", so the tests
    // cut two characters with substr(2).
    std::string PortPane(int baud) const { return "3:" + pty.PortName() + " - " + std::to_string(baud) + " - 1s"; }
    bool PaneShown(const std::string& entry) const
    {
        // The transfer rate is on show just during the upgrade and is replaced at its end, so it
        // has to be looked up in the history and not in the current panes.
        return std::find(host.history.begin(), host.history.end(), entry) != host.history.end();
    }

    ::testkit::FastClock fastClock{4};
    ::testkit::TempDir dir;
    std::string chosen;
    std::vector<std::string> titles;
};

// Follows one good upgrade from start to end. The settings give 9600 and a high rate of 230400, so
// the fresh connection transfers at 115200, and afterwards the pane and the instrument are both
// back at 9600.
TEST_F(Maintenance, TheUpgradeWarnsFirstThenSendsAtTheCappedHighRateAndEndsAtTheSettingsRate)
{
    instrument.SetBaud(9600);
    doc->m_settings.m_baudRate = 9600;
    doc->m_settings.m_highBaudRate = 230400;
    const std::string image = FirmwareImage(6000, 1);
    chosen = dir.Write("QUORVEL 337.bin", image);
    const int formats = Formats();

    doc->OnFirmwareUpgrade();

    EXPECT_EQ(titles, std::vector<std::string>{"Firmware Upgrade"});
    EXPECT_EQ(Asked(), std::vector<std::string>{kUpgradeWarning});
    EXPECT_EQ(HeldImage(), image);
    EXPECT_EQ(Formats(), formats + 1);
    EXPECT_TRUE(PaneShown(PortPane(115200))) << "the transfer at 115200, not 230400";
    EXPECT_FALSE(PaneShown(PortPane(230400)));
    // The last entry belongs to pane 2, so the disconnect comes after the port status has been put
    // back.
    EXPECT_EQ(host.history.back(), "2:Disconnected");
    EXPECT_EQ(host.panes[3], PortPane(9600).substr(2));
    EXPECT_FALSE(doc->m_link.IsOpen());
    EXPECT_EQ(instrument.GetBaud(), 9600u);
}

// An instrument already in its boot loader must still take the image, boot exactly once more and
// end in command state.
TEST_F(Maintenance, AnInstrumentLeftInItsBootLoaderIsUpgradedToo)
{
    instrument.SetState(devlink::protocol::kStateBootLoader);
    const std::string image = FirmwareImage(5000, 5);
    chosen = dir.Write("QUORVEL 337.bin", image);
    const int boots = instrument.Edit([](CSimCore& core) { return core.boot.boots; });

    doc->OnFirmwareUpgrade();

    EXPECT_EQ(Asked(), std::vector<std::string>{kUpgradeWarning});
    EXPECT_EQ(HeldImage(), image);
    EXPECT_EQ(instrument.Edit([](CSimCore& core) { return core.boot.boots; }), boots + 1);
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateCommand);
}

// The five cases are, in order: the high rate capped from 230400 to 115200, a high rate below the
// cap used as it is, an open connection kept at 19200, a logger kept at 19200, and the cap applied
// to the normal rate as well.
TEST_F(Maintenance, TheTransferRateIsTheHighRateOnlyForAFreshConnectionWithoutADataLogger)
{
    const struct Case {
        int highRate, rate;
        bool wasConnected;
        int32_t logger;
        int expected;
    } cases[] = {
        {230400, 9600, false, 0, 115200}, {57600, 9600, false, 0, 57600},    {230400, 19200, true, 0, 19200},
        {230400, 19200, false, 1, 19200}, {230400, 230400, true, 0, 115200},
    };
    for (const Case& c : cases) {
        doc->m_settings.m_highBaudRate = c.highRate;
        doc->m_settings.m_baudRate = c.rate;
        doc->m_link.m_logger = c.logger;
        EXPECT_EQ(doc->FirmwareTransferRate(c.wasConnected), c.expected)
            << c.highRate << " " << c.rate << " " << c.wasConnected << " " << c.logger;
    }
}

TEST_F(Maintenance, NothingReachesTheInstrumentBeforeTheEraseIsAccepted)
{
    chosen = dir.Write("QUORVEL 337.bin", FirmwareImage(6000, 2));
    const struct Case {
        const char* what;
        std::function<void(CDeployDoc&)> run;
        const char* warning;
    } cases[] = {
        {"upgrade", [](CDeployDoc& d) { d.OnFirmwareUpgrade(); }, kUpgradeWarning},
        {"head", [](CDeployDoc& d) { d.OnHeadConfiguration(); }, kHeadWarning},
    };
    // Drops what the instrument heard during the setup, so the check after the loop covers these
    // two commands alone.
    instrument.ClearHeard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetAsked();
        // The pushed answer is taken by the next question, here the erase warning. Without a
        // pushed answer the other tests get an acceptance.
        prompt.Push(platform::IDCANCEL);
        c.run(*doc);
        EXPECT_EQ(Asked(), std::vector<std::string>{c.warning});
        // A refusal comes before the port is opened, so the link stays closed.
        EXPECT_FALSE(doc->m_link.IsOpen());
    }
    EXPECT_TRUE(instrument.GetHeard().empty()) << instrument.HeardText();

    // no file chosen: not even the question
    chosen.clear();
    ForgetAsked();
    doc->OnFirmwareUpgrade();
    // The gain table has no erase warning, so an empty file name is what stops it here.
    doc->OnGainTable();
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(instrument.GetHeard().empty());
}

// A port that cannot be opened ends the three loads the same way: the link's own error first, then
// the general message, and the pane at "Disconnected".
TEST_F(Maintenance, EachLoadEndsAtUnableToConnect)
{
    chosen = dir.Write("QUORVEL 337.bin", FirmwareImage(6000, 3));
    doc->m_settings.m_serialPort = dir.Path("no-such-port");
    const struct Case {
        const char* what;
        std::function<void(CDeployDoc&)> run;
    } cases[] = {
        {"upgrade", [](CDeployDoc& d) { d.OnFirmwareUpgrade(); }},
        {"head", [](CDeployDoc& d) { d.OnHeadConfiguration(); }},
        {"gain table", [](CDeployDoc& d) { d.OnGainTable(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetAsked();
        c.run(*doc);
        const std::vector<std::string> asked = Asked();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), kUnableToConnect);
        EXPECT_EQ(asked[asked.size() - 2].rfind("Unable to open port.", 0), 0u) << asked[asked.size() - 2];
        EXPECT_EQ(host.panes[2], "Disconnected");
    }
}

TEST_F(Maintenance, ACorruptedImageSaysSoAndLeavesThePortAtTheSettingsRate)
{
    std::string image = FirmwareImage(6000, 4);
    // Flipping one bit after the CRC was appended makes the stored and computed values differ.
    image[100] ^= 0x01;
    chosen = dir.Write("QUORVEL 337.bin", image);
    // A high rate unlike the settings rate of 115200 lets the pane check below tell which of the
    // two was left on show.
    doc->m_settings.m_highBaudRate = 57600;
    const int formats = Formats();

    doc->OnFirmwareUpgrade();

    const std::vector<std::string> asked = Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "CRC checksum differs!\rInvalid or corrupted file.");
    // The bad CRC is found before the erase: the format count is unchanged and the boot loader
    // holds nothing.
    EXPECT_EQ(Formats(), formats);
    EXPECT_TRUE(HeldImage().empty());
    EXPECT_EQ(host.panes[3], PortPane(115200).substr(2));
    EXPECT_EQ(host.panes[2], "Disconnected");
}

TEST_F(Maintenance, ACancelDuringTheTransferLeavesThePortAtTheSettingsRate)
{
    instrument.SetBaud(9600);
    doc->m_settings.m_baudRate = 9600;
    doc->m_settings.m_highBaudRate = 115200;
    chosen = dir.Write("QUORVEL 337.bin", FirmwareImage(5 * 4096, 6));
    // Replaces the fixture's callback, so the cancel comes as soon as the transfer status appears
    // and not at the final result.
    progress.onCheck = [this] {
        if (!progress.Statuses().empty() && progress.Statuses().back() == "Transmitting file...")
            progress.CancelAtCheck(progress.Checks());
    };

    doc->OnFirmwareUpgrade();

    const std::vector<std::string> asked = Asked();
    // the cancel came while "UG" waited for its acknowledge: asked about, then told as a cancel
    EXPECT_EQ(asked, (std::vector<std::string>{kUpgradeWarning, "Are you sure you want to Cancel?",
                                               "Firmware upgrade cancelled by user."}));
    // The history shows that the transfer rate was in use, and the current pane that it was taken
    // back.
    EXPECT_TRUE(PaneShown(PortPane(115200)));
    EXPECT_EQ(host.panes[3], PortPane(9600).substr(2));
    // The link itself must be back at 9600, not just the text in the pane.
    EXPECT_EQ(doc->m_link.GetBaudRate(), 9600u);
    EXPECT_EQ(host.panes[2], "Disconnected");
}

TEST_F(Maintenance, AHeadFileGoesToTheInstrumentAndTheRecorderIsErased)
{
    // The instrument's own head block serves as the file, so the content is one it accepts, and
    // LastWrite can be compared with it byte for byte.
    const auto head = instrument.GetConfigBlock(instrument::kHeadConfigId);
    chosen = dir.Write("head.bin", std::string(head.begin(), head.end()));
    const int formats = Formats();

    doc->OnHeadConfiguration();

    EXPECT_EQ(titles, std::vector<std::string>{"Sensor Head Configuration"});
    // Two prompts in this order: the warning before the write and the success message after it.
    EXPECT_EQ(Asked(), (std::vector<std::string>{kHeadWarning, "Head configuration succeeded!"}));
    EXPECT_EQ(LastWrite(), head);
    EXPECT_EQ(Formats(), formats + 1);
    EXPECT_EQ(host.panes[2], "Disconnected");
    EXPECT_FALSE(doc->m_link.IsOpen());
}

// OnGainTable asks for other instrument types to be refused, so the fixture's default instrument
// gets no write and the user no success message. The picker title is the one shared with the head
// configuration.
TEST_F(Maintenance, AGainTableIsForTheProbeOnly)
{
    chosen = dir.Write("gains.bin", "gain table");
    doc->OnGainTable();
    EXPECT_EQ(titles, std::vector<std::string>{"Sensor Head Configuration"});
    // The streamed text is evaluated just when the check fails, and then the list has an entry for
    // front() to return.
    EXPECT_TRUE(Asked().empty()) << Asked().front();
    EXPECT_TRUE(LastWrite().empty());
    EXPECT_EQ(host.panes[2], "Disconnected");
}

// Beginning the edit closes the port, and a cancel must open it again as it was: the choice of
// 19200 is dropped, the rate stays 115200 and the timeout setting of 4 becomes 4000 on the link.
TEST_F(Maintenance, SerialPortCancelledOpensTheFreePortAgainWithTheTimeouts)
{
    doc->m_settings.m_commTimeout = 4;
    ASSERT_TRUE(doc->m_link.Open(pty.PortName()));
    CDeployDoc::SerialPortChoice choice = doc->BeginSerialPortEdit();
    EXPECT_FALSE(choice.busy);
    EXPECT_FALSE(doc->m_link.IsOpen()) << "closed while the dialog is open";
    doc->m_link.m_commandTimeout = 1; // changed behind the dialog, so the reopening must set it again
    choice.baudRate = 19200;
    doc->EndSerialPortEdit(choice, false);
    EXPECT_TRUE(doc->m_link.IsOpen());
    EXPECT_EQ(doc->m_link.GetBaudRate(), 115200u);
    EXPECT_EQ(doc->m_link.m_commandTimeout, 4000);
    EXPECT_EQ(doc->m_settings.m_baudRate, 115200);
    EXPECT_TRUE(Asked().empty());
}

TEST_F(Maintenance, TheConnectTestLeavesAMeasuringInstrumentMeasuring)
{
    instrument.SetState(devlink::protocol::kStateMeasuring);
    // Answers the test's question about the measuring instrument with No.
    prompt.Push(platform::IDNO); // keep it measuring
    doc->OnConnectTest();
    const std::vector<std::string> asked = Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "The instrument is measuring!\r");
    // "CO" goes out without waiting for its acknowledge
    for (int i = 0; i < 100 && instrument.GetState() != devlink::protocol::kStateMeasuring; ++i)
        fastClock.Sleep(40);
    EXPECT_EQ(instrument.GetState(), devlink::protocol::kStateMeasuring) << instrument.HeardText();
}

// Three cases in turn: a port opened for the terminal is closed after it, an existing connection
// survives it, and a port that fails to open keeps the terminal from running.
TEST_F(Maintenance, TheTerminalRunsOnAnOpenPortThatClosesAfterUnlessConnected)
{
    doc->m_settings.m_commTimeout = 3;
    bool wasOpen = false;
    doc->m_runTerminal = [&] { wasOpen = doc->m_link.IsOpen(); };
    doc->OnTerminal();
    EXPECT_TRUE(wasOpen);
    // The setting of 3 arrives as 3000, which shows that opening for the terminal also applies the
    // timeouts.
    EXPECT_EQ(doc->m_link.m_commandTimeout, 3000);
    EXPECT_FALSE(doc->m_link.IsOpen());

    ASSERT_TRUE(doc->OpenPort(true, false));
    doc->OnTerminal();
    EXPECT_TRUE(doc->m_link.IsOpen()) << "the connection stays";
    doc->Disconnect();

    doc->m_settings.m_serialPort = dir.Path("no-such-port");
    wasOpen = true;
    int runs = 0;
    doc->m_runTerminal = [&] { ++runs; };
    ForgetAsked();
    doc->OnTerminal();
    EXPECT_EQ(runs, 0);
    // Just the link's error is shown; unlike the loads, the terminal adds no "Unable to connect"
    // message.
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].rfind("Unable to open port.", 0), 0u);
}

TEST_F(Maintenance, TheCTSensorDialogEditsItsOwnSettingsWithTheInstrumentPortClosed)
{
    ASSERT_TRUE(doc->OpenPort(true, false));
    CTSensorChoice shown;
    bool instrumentPortOpen = true;
    bool accept = true;
    doc->m_runCTSensorDialog = [&](CTSensorChoice& c) {
        // The incoming choice is kept before it is overwritten, so the test can check what the
        // document offered.
        shown = c;
        instrumentPortOpen = doc->m_link.IsOpen();
        // The values are written even when the dialog will report a cancel, which shows that the
        // document works on a copy.
        c = {"/dev/ttyUSB3", 19200, 1, 5};
        return accept;
    };
    doc->OnCTSensor();
    EXPECT_FALSE(instrumentPortOpen);
    EXPECT_EQ(shown.port, "/dev/ttyS0") << "COM1 by its device";
    EXPECT_EQ(shown.baudRate, 9600u);
    EXPECT_EQ(doc->m_settings.m_ctSensorPort.GetCommPort(), "/dev/ttyUSB3");
    EXPECT_EQ(doc->m_settings.m_ctSensorPort.GetBaudRate(), 19200);
    EXPECT_EQ(doc->m_settings.m_ctSensorModel, 1);
    EXPECT_EQ(doc->m_settings.m_ctAverageInterval, 5);

    // cancelled, nothing changes; while collecting, no dialog
    accept = false;
    // The callback still writes 5, so a 7 afterwards means the cancelled choice was dropped.
    doc->m_settings.m_ctAverageInterval = 7;
    doc->OnCTSensor();
    EXPECT_EQ(doc->m_settings.m_ctAverageInterval, 7);
    EXPECT_EQ(doc->m_settings.m_ctSensorPort.GetCommPort(), "/dev/ttyUSB3");
    // Clearing the record makes an empty port at the end mean that the dialog did not run.
    shown = {};
    doc->m_bCollecting = true;
    doc->OnCTSensor();
    doc->m_bCollecting = false;
    EXPECT_TRUE(shown.port.empty());
}

} // namespace
} // namespace app
