/*
 * Runs UpgradeFirmware end to end against a simulated instrument on an in-memory wire and checks
 * both sides: what the link reports and asks, and what the simulator heard, holds and booted. The
 * fixture connects before a test body runs; helpers build images from seeded bytes, with or
 * without trailing checksums, and write them to a temporary folder. The tests then adjust the
 * simulator's boot loader, its replies or the link's own fields before they start the upgrade.
 * Simulator counters, heard text and recorded prompts pile up within a test, so loops take a
 * starting count or clear the text before a case.
 */
#include "base/Crc16.h"
#include "base/testkit/FastClock.h"
#include "base/testkit/TempDir.h"
#include "link/LinkErrorIds.h"
#include "link/MemoryLine.h"
#include "link/QzComm.h"
#include "link/tests/LinkFixture.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "tools/sim/SimLinks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace devlink {
namespace {

using namespace protocol;
using sim::CSimCore;

// 0x40002 is 262146: 262144 bytes (256 KiB) of image plus a two-byte CRC. Bytes from this offset
// on belong to the logger's part, which ends with a CRC of its own.
constexpr size_t kInstrumentPart = 0x40002;

// std::mt19937 yields the same sequence on all platforms, so a seed and a length name one fixed
// image and a failure can be repeated. A byte is the low eight bits of one 32-bit draw.
std::string RandomBytes(size_t length, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

// The CRC covers the bytes passed in and is appended low byte first: a CRC of 0x1234 adds 0x34,
// then 0x12. An image of 6000 bytes thus becomes 6002.
std::string WithCrc(std::string image)
{
    const uint16_t crc = base::Crc16(0, reinterpret_cast<const uint8_t*>(image.data()), image.size());
    image.push_back(static_cast<char>(crc & 0xFF));
    image.push_back(static_cast<char>(crc >> 8));
    return image;
}

// A full instrument part with its CRC, followed by a data logger's image with its CRC.
std::string WithLoggerPart(size_t loggerLength)
{
    return WithCrc(RandomBytes(kInstrumentPart - 2, 7)) + WithCrc(RandomBytes(loggerLength, 8));
}

// The using-declaration opens m_instrumentType to the tests, so the refusal table can set a type
// directly on the link.
class FirmwareLink : public testkit::CReadingLink {
public:
    using CQzComm::m_instrumentType;
};

// The link on an in-memory wire to the simulated instrument, connected in
// command mode at `rate`, its waits running twice as fast.
class Upgrading : public testing::Test {
protected:
    void SetUp() override { Connect(115200); }
    void TearDown() override
    {
        link.Disconnect();
        // savedTmp stays empty unless PrivateTmp ran, so the other tests leave TMPDIR alone.
        if (!savedTmp.empty())
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }

    // Tests that need another rate call this again after SetUp has connected at 115200, hence the
    // Close at the top. The factory makes port ends of the same wire, so the simulated instrument
    // and its state survive a reconnect. Simulator and wire must both be at the rate before the
    // link talks to them.
    void Connect(uint32_t rate)
    {
        link.Close();
        link.SetLineFactory([this] { return wire->MakePortEnd(); });
        instrument.SetBaud(rate);
        wire->SetFarBaud(rate);
        ASSERT_TRUE(link.Open("wire"));
        ASSERT_TRUE(link.Configure(rate, 8, 0, 0, 2, 10, 200));
        // With the clock at double speed, a timeout of 200 ms costs about 100 ms of real time.
        link.m_commandTimeout = 200;
        link.SetClock(&clock);
        link.SetPrompt(&prompt);
        ASSERT_EQ(link.GetState(), kStateCommand);
        ASSERT_TRUE(link.ReadAllConfig()) << link.GetLastErrorText();
    }
    // Temporary files go to a folder of the test's own.
    void PrivateTmp()
    {
        // This tmp is the environment's string and hides the TempDir member inside the if and the
        // else; the setenv after them uses the member again. An unset TMPDIR is remembered as
        // /tmp, which also keeps savedTmp non-empty for TearDown.
        if (const char* tmp = std::getenv("TMPDIR"))
            savedTmp = tmp;
        else
            savedTmp = "/tmp";
        ::setenv("TMPDIR", tmp.Path("").c_str(), 1);
    }
    std::string File(const std::string& name, const std::string& bytes) { return dir.Write(name, bytes); }
    // Returns a copy of the state at the moment of the call, so a value kept from before an
    // upgrade does not change with it, and a look at the result needs a new call.
    sim::CSimCore::BootLoader Boot()
    {
        return instrument.Edit([](CSimCore& core) { return core.boot; });
    }
    int Formats()
    {
        return instrument.Edit([](CSimCore& core) { return core.recorder.formats; });
    }
    std::vector<std::string> Asked()
    {
        std::vector<std::string> texts;
        for (const auto& request : prompt.Asked())
            texts.push_back(request.text);
        return texts;
    }

    ::testkit::FastClock clock{2};
    ::testkit::TempDir dir;
    ::testkit::TempDir tmp;
    std::string savedTmp;
    // far is built from instrument and wire, so both must be declared ahead of it; it is then
    // destroyed before them.
    std::shared_ptr<CMemoryWire> wire = CMemoryWire::Create();
    sim::CSimInstrument instrument;
    sim::CSimWire far{instrument, wire};
    FirmwareLink link;
    platform::ScriptedPrompt prompt;
};

struct GoodImage {
    const char* what;
    std::string bytes;
    bool instrumentCrc; // else the link reads the image back
};

TEST_F(Upgrading, GoodImagesVerifyBootAndEraseTheRecorder)
{
    // The lengths cover whole 4096-byte blocks (8192 is two) as well as a partly filled last one:
    // 9216 leaves 1024 bytes over, and 8192 with its CRC leaves 2.
    const GoodImage images[] = {
        {"plain image, boot loader CRC", RandomBytes(8192, 1), true},
        {"plain image, read back", RandomBytes(9216, 2), false},
        {"image with CRC, boot loader CRC", WithCrc(RandomBytes(6000, 3)), true},
        {"image with CRC, read back", WithCrc(RandomBytes(6000, 4)), false},
        {"whole pages with CRC, read back without it", WithCrc(RandomBytes(8192, 5)), false},
        {"logger part, boot loader CRC", WithLoggerPart(5000), true},
        {"logger part, read back", WithLoggerPart(5000), false},
    };
    PrivateTmp();
    for (const auto& image : images) {
        SCOPED_TRACE(image.what);
        instrument.Edit([&](CSimCore& core) { core.boot.answersCrc = image.instrumentCrc; });
        const int formats = Formats();
        const int boots = Boot().boots;
        const std::string path = File("QUORVEL 337.bin", image.bytes);

        EXPECT_TRUE(link.UpgradeFirmware(path, 115200)) << link.GetLastErrorText();
        // The logger's part must not arrive in the boot loader: of a file of 262146 + 5002 =
        // 267148 bytes, the first 262146 are expected, CRC included. Shorter files must arrive
        // whole.
        const size_t sent = std::min(image.bytes.size(), kInstrumentPart);
        // Boot() makes a new copy per call, so begin and end have to come from this one held
        // vector; two calls would pair iterators of different vectors.
        const auto held = Boot().image;
        EXPECT_EQ(std::string(held.begin(), held.end()), image.bytes.substr(0, sent));
        EXPECT_EQ(Boot().boots, boots + 1);
        EXPECT_EQ(Formats(), formats + 1);
        EXPECT_EQ(link.GetStateValue(), kStateCommand);
        EXPECT_EQ(link.GetBaudRate(), 115200u);
        // The streamed front() is evaluated only when the expectation fails, which is when the
        // list has an element.
        EXPECT_TRUE(Asked().empty()) << Asked().front();
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Path(""))) << "the read-back copy is removed";
        std::filesystem::remove(path);
    }
}

TEST_F(Upgrading, ProgressShowsTheStepsAndWaitsForOk)
{
    platform::ScriptedProgress progress;
    // Stands in for the user at the final message. The empty() test keeps back() from running
    // before the first status is set. The cancel falls after success was announced, so the upgrade
    // must still return true.
    progress.onCheck = [&] {
        if (!progress.Statuses().empty() && progress.Statuses().back() == "Successful firmware upgrade!")
            progress.CancelAtCheck(progress.Checks()); // the user presses OK
    };
    link.SetProgress(&progress);
    ASSERT_TRUE(link.UpgradeFirmware(File("QUORVEL 337.bin", WithCrc(RandomBytes(9000, 9))), 115200))
        << link.GetLastErrorText();
    EXPECT_EQ(progress.Title(), "Firmware Upgrade");
    const std::vector<std::string> steps = {"Checking communication..",    "Firmware file CRC check...",
                                            "Transmitting file...",        "Instrument firmware CRC check...",
                                            "Booting new firmware...",     "Formatting recorder...",
                                            "Successful firmware upgrade!"};
    // The whole list is compared, so a missing, repeated or reordered step fails the test.
    EXPECT_EQ(progress.Statuses(), steps);
    EXPECT_EQ(progress.CancelText(), "OK");
    EXPECT_FALSE(progress.Exists());
}

TEST_F(Upgrading, ACorruptFileIsRefusedBeforeTheBootLoader)
{
    // The first two cases flip one bit under an unchanged CRC, one in each part; the second hits
    // file offset 262146 + 10 = 262156 and leaves the instrument part valid. The last two put one
    // and two bytes behind a valid instrument part: too few for a CRC, and a CRC's length with no
    // data before it.
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } files[] = {
        {"image byte changed",
         [] {
             auto bytes = WithCrc(RandomBytes(6000, 10));
             bytes[100] ^= 0x01;
             return bytes;
         }(),
         "CRC checksum differs!\rInvalid or corrupted file."},
        {"logger byte changed",
         [] {
             auto bytes = WithLoggerPart(3000);
             bytes[kInstrumentPart + 10] ^= 0x01;
             return bytes;
         }(),
         "CRC checksum differs!\rInvalid or corrupted file."},
        {"logger part shorter than its CRC", WithCrc(RandomBytes(kInstrumentPart - 2, 11)) + "x",
         "Command failed! (UpgradeFirmware)\rInvalid or corrupted file."},
        {"logger part only a CRC", WithCrc(RandomBytes(kInstrumentPart - 2, 12)) + "xy",
         "Command failed! (UpgradeFirmware)\rInvalid or corrupted file."},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        instrument.ClearHeard();
        const size_t asked = prompt.Asked().size();
        EXPECT_FALSE(link.UpgradeFirmware(File("QUORVEL 337.bin", file.bytes), 115200));
        // Fatal, because back() below needs at least one prompt.
        ASSERT_EQ(prompt.Asked().size(), asked + 1);
        EXPECT_EQ(prompt.Asked().back().text, file.text);
        EXPECT_EQ(link.GetLastErrorId(), linkerror::kBadFile);
        EXPECT_EQ(instrument.HeardText().find("BL"), std::string::npos);
        EXPECT_EQ(Boot().transfers, 0);
    }
}

TEST_F(Upgrading, ACancelDuringTheTransferBreaksInAtOnce)
{
    platform::ScriptedProgress progress;
    // The file has five blocks, 20480 bytes. A cancel that takes effect at this very check leaves
    // 8192 bytes in the boot loader; one block later it would be 12288.
    progress.onCheck = [&] {
        if (progress.GetPos() == 1)
            progress.CancelAtCheck(progress.Checks()); // after the second block
    };
    link.SetProgress(&progress);
    const int breaks = instrument.Breaks();
    EXPECT_FALSE(link.UpgradeFirmware(File("QUORVEL 337.bin", RandomBytes(5 * 4096, 13)), 115200));
    EXPECT_EQ(Asked(), std::vector<std::string>{"Firmware upgrade cancelled by user."});
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kUpgradeCancelled);
    EXPECT_TRUE(link.IsCancelled());
    EXPECT_GE(instrument.Breaks(), breaks + 2) << "the break into the boot loader and the one after the cancel";
    EXPECT_EQ(Boot().image.size(), 2u * 4096) << "nothing after the cancelled block";
    EXPECT_EQ(Boot().boots, 0);
    EXPECT_FALSE(progress.Exists());
}

TEST_F(Upgrading, ABootLoaderDeafAtTheInstrumentsRateIsFoundAt300Baud)
{
    Connect(9600);
    instrument.Edit([](CSimCore& core) { core.boot.listenBaud = 300; });
    ASSERT_TRUE(link.UpgradeFirmware(File("QUORVEL 337.bin", WithCrc(RandomBytes(6000, 14))), 115200))
        << link.GetLastErrorText();
    EXPECT_NE(instrument.HeardText().find("BR"), std::string::npos) << "the boot loader is told the transfer rate";
    // The port started at 9600, the boot loader listened at 300 and the transfer was asked for at
    // 115200. Afterwards the port, the link's record of the instrument's rate and the simulator
    // itself must all be back at 9600.
    EXPECT_EQ(link.GetBaudRate(), 9600u);
    EXPECT_EQ(link.GetInstrumentBaudRate(), 9600u);
    EXPECT_EQ(instrument.GetBaud(), 9600u);
    EXPECT_EQ(Boot().boots, 1);
}

TEST_F(Upgrading, AFailedCheckLeavesThePortAtTheInstrumentsRate)
{
    Connect(9600);
    // Replaces just the simulator's answer to CR with fixed bytes, so the comparison fails
    // whatever was transferred. The upgrade must then stop ahead of the boot.
    instrument.SetReply(Word("CR"), {0x34, 0x12, kAck, kAck});
    EXPECT_FALSE(link.UpgradeFirmware(File("QUORVEL 337.bin", WithCrc(RandomBytes(6000, 15))), 115200));
    ASSERT_EQ(Asked().size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a prefix test and leaves the
    // rest of the text open.
    EXPECT_EQ(Asked()[0].rfind("Command failed! (UpgradeFirmware)CRC checksum differs!\r\rPlease check the serial port "
                               "connection.",
                               0),
              0u)
        << Asked()[0];
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kCrcDiffers);
    EXPECT_EQ(link.GetBaudRate(), 9600u);
    EXPECT_EQ(link.GetInstrumentBaudRate(), 9600u);
    EXPECT_EQ(Boot().boots, 0);
}

TEST_F(Upgrading, AnInstrumentLeftInItsBootLoaderTakesTheImageAtOnce)
{
    instrument.SetState(kStateBootLoader);
    // Lets the link learn a state that was set behind its back. ClearHeard comes afterwards so
    // that this query is not part of the text searched for BL.
    ASSERT_EQ(link.GetState(), kStateBootLoader);
    instrument.ClearHeard();
    ASSERT_TRUE(link.UpgradeFirmware(File("QUORVEL 337.bin", RandomBytes(8192, 16)), 115200))
        << link.GetLastErrorText();
    EXPECT_EQ(instrument.HeardText().find("BL"), std::string::npos);
    EXPECT_EQ(Boot().boots, 1);
}

struct Refusal {
    const char* name;
    int type;
    bool extended;
    int breakMode;
    const char* firmware; // of the instrument's hardware block
    int16_t state;
    std::string text; // after the path; "\rFile not found." means every check passed
};

TEST_F(Upgrading, FilesThatDoNotFitTheInstrumentAreRefusedBeforeAnythingIsSent)
{
    const std::string midlife = "\ris not compatible with the midlife hardware.\r\rPlease upgrade with a version "
                                "that\rstarts with 3.xx or above.";
    const std::string older = "\ris not compatible with the hardware.\r\rPlease upgrade with a version that\rstarts "
                              "with 0.xx or 1.xx.";
    const std::string incompatible = "\ris not compatible with the hardware.";
    // Several rows differ in one field to show that it decides: STAVIK 337.bin on type 2 passes
    // when extended and is refused otherwise, and QUORVEL 105.bin passes with break mode 0 but not
    // with 1. Version digits count too: 137 against firmware "3 36" gives the midlife text, 337
    // against "1 20" the older one.
    const Refusal refusals[] = {
        {"QUORVEL 337.bin", 2, false, 1, "3 36", kStateCommand, "\rFile not found."},
        {"quorvel_337.bin", 2, false, 1, "3 36", kStateCommand, "\rFile not found."},
        {"BELVERANT-300.bin", 2, false, 1, "3 36", kStateCommand, "\rFile not found."},
        {"STAVIK 337.bin", 2, false, 1, "3 36", kStateCommand, incompatible},
        {"STAVIK 337.bin", 2, true, 1, "3 36", kStateCommand, "\rFile not found."},
        {"STAVIKX 337.bin", 1, false, 1, "3 36", kStateCommand, "\ris not a Stavik firmware file."},
        {"STAVIK 337.bin", 1, false, 1, "3 36", kStateCommand, "\rFile not found."},
        {"DORVANEL 337.bin", 6, false, 1, "3 36", kStateCommand, "\rFile not found."},
        {"XDORVANEL 337.bin", 6, false, 1, "3 36", kStateCommand, "\ris not a Dorvanel firmware file."},
        {"QUORVEL 337.bin", 7, false, 1, "3 36", kStateCommand, incompatible},
        {"337.bin", 2, true, 1, "3 36", kStateCommand, incompatible},
        {"Q337.bin", 2, true, 1, "3 36", kStateCommand, incompatible},
        {"QUORVEL.bin", 2, true, 1, "3 36", kStateCommand, incompatible},
        {"QUORVEL 105.bin", 2, false, 1, "1 05", kStateCommand, incompatible},
        {"QUORVEL 105.bin", 2, false, 0, "1 05", kStateCommand, "\rFile not found."},
        {"QUORVELX 337.bin", 2, false, 1, "3 36", kStateCommand, incompatible},
        {"QUORVEL 137.bin", 2, false, 1, "3 36", kStateCommand, midlife},
        {"QUORVEL 337.bin", 2, false, 1, "1 20", kStateCommand, older},
        {"QUORVEL 160.bin", 2, false, 1, "3 36", kStateBootLoader, midlife},
        {"QUORVEL 120.bin", 2, false, 1, "1 20", kStateBootLoader, "\rFile not found."},
        {"QUORVEL 337.bin", 2, false, 1, "1 20", kStateBootLoader, older},
        {"QUORVEL 337.bin", 2, false, 1, "3 36", kStateMeasuring, ""},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name + std::string(" on type ") + std::to_string(refusal.type) + " in state " +
                     std::to_string(refusal.state));
        instrument.Edit([&](CSimCore& core) {
            // Exactly four characters are overwritten in place, without a terminator. The block is
            // sealed again after the change, and ReadProdConfig then brings the new version into
            // the link.
            std::memcpy(&core.image.Hardware()[42], refusal.firmware, 4);
            core.image.SealHardwareBlock();
        });
        ASSERT_TRUE(link.ReadProdConfig());
        instrument.SetState(refusal.state);
        // The link reports a measuring instrument as kStateUnknown; the other states in the table
        // come back as set.
        const int16_t seen = refusal.state == kStateMeasuring ? int16_t{kStateUnknown} : refusal.state;
        ASSERT_EQ(link.GetState(), seen);
        // Set after the configuration and state queries, so the row's values are the ones in force
        // when the upgrade starts.
        link.m_instrumentType = refusal.type;
        link.m_extended = refusal.extended;
        link.m_breakMode = refusal.breakMode;
        instrument.ClearHeard();
        const size_t asked = prompt.Asked().size();

        // No file is written here, so a row that passes the compatibility checks ends in "File not
        // found." The incompatible files are missing as well, which shows that compatibility is
        // judged before existence.
        const std::string path = dir.Path(refusal.name);
        EXPECT_FALSE(link.UpgradeFirmware(path, 115200));
        ASSERT_EQ(prompt.Asked().size(), asked + 1);
        const std::string expected =
            refusal.text.empty() ? "\rInstrument not in command or firmware upgrade mode." : path + refusal.text;
        EXPECT_EQ(prompt.Asked().back().text, expected);
        const std::string heard = instrument.HeardText();
        EXPECT_TRUE(heard.empty() || heard == "GP") << heard;
        // The next row begins by reading the configuration, so the simulator returns to command
        // mode and GetState brings the link's view into line.
        instrument.SetState(kStateCommand);
        link.GetState();
    }
}

} // namespace
} // namespace devlink
