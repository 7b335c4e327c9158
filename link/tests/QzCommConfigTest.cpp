/*
 * Exercises the link's reading, checking and writing of an instrument's configuration against a
 * simulated instrument on a wire. The fixture first brings the link to command mode; a test then
 * changes the simulator's core through Edit, runs one link command and compares the link's copy,
 * Conf(), with the simulator's image. Refusals are judged by the error id and, where it matters,
 * by what the instrument heard. A changed block has to be sealed again before it is read, unless
 * the bad checksum is the point of the test.
 */
#include "link/LinkErrorIds.h"
#include "link/QzComm.h"
#include "base/testkit/TempDir.h"
#include "link/tests/LinkFixture.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace devlink {
namespace {

using namespace protocol;
using sim::CSimCore;
using testkit::LinkOnWire;

class Configuring : public LinkOnWire {
protected:
    void SetUp() override
    {
        LinkOnWire::SetUp();
        link.SetPrompt(&prompt);
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on
        // command mode without checking it.
        ASSERT_EQ(link.GetState(), kStateCommand);
    }
    instrument::CQzConf SimImage()
    {
        // The lambda returns by value, so the caller gets a snapshot; a later write to the
        // simulator does not show in it.
        return instrument.Edit([](CSimCore& core) { return core.image; });
    }
    std::vector<uint8_t> LastWrite()
    {
        return instrument.Edit([](CSimCore& core) { return core.lastWrite; });
    }

    platform::ScriptedPrompt prompt;
};

TEST_F(Configuring, ReadAllConfigTakesTheBlocksAndTheType)
{
    ASSERT_TRUE(link.ReadAllConfig()) << link.GetLastErrorText();
    EXPECT_EQ(link.Conf().Hardware(), SimImage().Hardware());
    EXPECT_EQ(link.Conf().User(), SimImage().User());
    EXPECT_EQ(link.GetInstrumentType(), instrument::kTypeQuorvel);
    EXPECT_TRUE(link.IsConfigLoaded());
}

TEST_F(Configuring, ReadAllConfigHandsTheHeadsCompassSetToTheCalculator)
{
    instrument.Edit([](CSimCore& core) {
        // Nine matrix words take the first 18 bytes of the set, so byte 18 is where the first
        // offset begins, and it comes out as set[9]: -250 / -100 = 2.5. The matrix word is divided
        // by 32767, not 32768, which the tolerance of 1e-9 tells apart from exactly 0.5.
        auto& head = core.image.Head();
        instrument::WriteU16(&head[kCompassCalSetOffset], 16384);                            // matrix 0.5
        instrument::WriteU16(&head[kCompassCalSetOffset + 18], static_cast<uint16_t>(-250)); // x offset
        // Sealing comes after both writes, because the checksum must cover the new values.
        core.image.SealHeadBlock();
    });
    ASSERT_TRUE(link.ReadAllConfig()) << link.GetLastErrorText();
    const auto& set = link.m_compassCalib.GetWorkingSet();
    EXPECT_NEAR(set[0], 16384.0 / 32767.0, 1e-9);
    EXPECT_NEAR(set[9], 2.5, 1e-9) << "offsets are kept as value / -100";
}

TEST_F(Configuring, AUserBlockWithABadChecksumKeepsTheNewHardwareAndHead)
{
    instrument.Edit([](CSimCore& core) {
        // The user block is left unsealed while the head is sealed again, so the checksum error
        // can come from the user block alone.
        core.image.User()[100] ^= 0x01; // breaks the sealed checksum
        std::memcpy(&core.image.Head()[10], "HQB 2002", 8);
        core.image.SealHeadBlock();
    });
    // Copied before the read, since the failed read must leave this block as it was while the
    // hardware and head blocks are replaced.
    const instrument::UserConfigBlock before = link.Conf().User();
    EXPECT_FALSE(link.ReadAllConfig());
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kChecksum);
    EXPECT_EQ(link.GetLastErrorText(), "Command failed! (ReadAllConfig)\rChecksum error. ");
    EXPECT_EQ(link.Conf().Hardware(), SimImage().Hardware());
    EXPECT_EQ(link.Conf().GetHeadSerial(), "HQB 2002");
    EXPECT_EQ(link.Conf().User(), before);
    ASSERT_EQ(prompt.Asked().size(), 1u);
}

TEST_F(Configuring, WriteConfigIsReadBack)
{
    ASSERT_TRUE(link.ReadAllConfig());
    link.Conf().SetUserWord(34, 17);
    ASSERT_TRUE(link.WriteConfig()) << link.GetLastErrorText();
    EXPECT_EQ(SimImage().GetUserWord(34), 17);

    // an instrument that keeps something else
    const instrument::CQzConf image = SimImage();
    // The canned reply to the read-back is built from the image taken while word 34 was still 17.
    // It therefore differs from what is written next in that word as well as in the flipped byte.
    // The flipped block is not sealed again, yet the error expected is the difference and not the
    // checksum.
    std::vector<uint8_t> other(image.User().begin(), image.User().end());
    other[40] ^= 0x20;
    other.insert(other.end(), {kAck, kAck});
    instrument.SetReply(Word("GC"), other);
    link.Conf().SetUserWord(34, 18);
    EXPECT_FALSE(link.WriteConfig());
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kReadBackDiffers);
}

TEST_F(Configuring, TypeRulesBeforeTheWrite)
{
    // serials that make a single-beam profiler, then a velocimeter
    auto become = [this](const char* hardware, const char* head) {
        instrument.Edit([&](CSimCore& core) {
            std::memcpy(&core.image.Hardware()[4], hardware, 8);
            std::memcpy(&core.image.Head()[10], head, 8);
            core.image.SealHardwareBlock();
            core.image.SealHeadBlock();
        });
        // A failed ASSERT in a lambda leaves just the lambda. The type check after each call is
        // what stops the test itself.
        ASSERT_TRUE(link.ReadAllConfig()) << link.GetLastErrorText();
    };
    become("QBD 0001", "S1A 0001");
    ASSERT_EQ(link.GetInstrumentType(), instrument::kTypeMirlo);
    link.Conf().SetUserWord(494, 1);
    ASSERT_TRUE(link.WriteConfig()) << link.GetLastErrorText();
    // The twelve words checked run from byte 486 to byte 509 of the block as sent. Index 4 falls
    // on 486 + 8 = 494, the number set to 1 above, and must go out as -246: the write puts its own
    // values there.
    const std::vector<uint8_t> sent = LastWrite();
    const int16_t expected[] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(static_cast<int16_t>(instrument::ReadU16(&sent[486 + 2 * i])), expected[i]) << i;

    // a zero divisor of the velocimeter's rate word is refused, not sent
    become("QSV 0001", "S1A 0001");
    ASSERT_EQ(link.GetInstrumentType(), instrument::kTypeStavik);
    link.Conf().SetUserWord(18, 0);
    // Cleared after the reads in become, so the search for "CC" covers the refused write and
    // nothing before it.
    instrument.ClearHeard();
    EXPECT_FALSE(link.WriteConfig());
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kInvalidConfiguration);
    EXPECT_EQ(instrument.HeardText().find("CC"), std::string::npos);
}

TEST_F(Configuring, HeadFiles)
{
    ASSERT_TRUE(link.ReadAllConfig());
    ::testkit::TempDir dir;
    instrument::CQzConf source = SimImage();
    source.MakeDefaultHeadConfig("HQC 3003", 1000, 3);
    // Length is what the file is cut to, and operation is the part of the error text that tells
    // which check refused it. 224 bytes is the head block, 320 adds 96 for the extended head, and
    // 222 lacks the two checksum bytes.
    struct Case {
        const char* name;
        size_t length;
        bool extended;
        bool zeroChecksum;
        bool ok;
        const char* operation;
    };
    const Case cases[] = {
        {"block", 224, false, false, true, nullptr},
        {"block with the extended head", 320, true, false, true, nullptr},
        {"without its checksum", 224, false, true, true, nullptr},
        {"one byte too many", 225, false, false, false, "(WriteHeadConfig:1)"},
        {"short by its checksum", 222, false, false, false, "(WriteHeadConfig:3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instrument::CQzConf head = source;
        // Bit 0x0400 is set for the case whose file carries the extended head; the write must then
        // be 320 bytes long instead of 224.
        head.SetHeadWord(4, c.extended ? 0x0400 | 0x0003 : 0x0003);
        head.SealHeadBlock();
        head.ExtHead()[0] = instrument::kSync;
        head.ExtHead()[1] = instrument::kExtHeadConfigId;
        instrument::WriteU16(&head.ExtHead()[2], instrument::kExtHeadConfigSize / 2);
        head.SealExtHeadBlock();
        // Zeroed after sealing, which would otherwise put the checksum back.
        if (c.zeroChecksum)
            instrument::WriteU16(&head.Head()[222], 0);
        std::vector<uint8_t> file(head.Head().begin(), head.Head().end());
        file.insert(file.end(), head.ExtHead().begin(), head.ExtHead().end());
        // Both blocks are always joined and then cut, so the 225-byte file ends with the first
        // byte of the extended head.
        file.resize(c.length);
        const std::string path = dir.Write("head.hdr", std::string(file.begin(), file.end()));
        // Switched on before each write so that the check afterwards shows the setting survives,
        // also for the file without a checksum and for the refused ones.
        link.Conf().SetChecksumChecking(1);
        EXPECT_EQ(link.WriteHeadConfig(path, false), c.ok) << link.GetLastErrorText();
        EXPECT_EQ(link.Conf().GetChecksumChecking(), 1);
        if (c.ok) {
            EXPECT_EQ(SimImage().GetHeadSerial(), "HQC 3003");
            EXPECT_EQ(LastWrite().size(), c.extended ? 320u : 224u);
        } else {
            EXPECT_EQ(link.GetLastErrorId(), linkerror::kBadFile);
            EXPECT_NE(link.GetLastErrorText().find(c.operation), std::string::npos);
        }
    }
}

TEST_F(Configuring, GainTableOnlyForTheLaboratoryVelocimeter)
{
    ASSERT_TRUE(link.ReadAllConfig());
    instrument.ClearHeard();
    // The simulator is of another type by default, so the call is refused before a byte is sent
    // and the named file need not exist.
    EXPECT_FALSE(link.WriteGainTable("anything.gain"));
    EXPECT_EQ(instrument.HeardText(), "");
}

TEST_F(Configuring, SmallQueries)
{
    instrument.Edit([](CSimCore& core) {
        core.confErr = 7;
        core.pressOffset = -12;
    });
    EXPECT_EQ(link.GetConfErr(), 7);
    EXPECT_EQ(link.GetPressOffset(), -12);
    ASSERT_TRUE(link.ReadProdConfig());
    // With true the block read is compared with the one the link holds. That fails until a read
    // with false has stored it, hence the order of these three calls.
    EXPECT_FALSE(link.ReadHeadConfig(true)); // nothing read yet to compare with
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kReadBackDiffers);
    ASSERT_TRUE(link.ReadHeadConfig(false));
    ASSERT_TRUE(link.ReadHeadConfig(true));
    instrument.SetState(kStateMeasuring);
    // The link has to ask for the state again to learn that the simulator is now measuring; the
    // refusal that follows depends on it.
    link.GetState();
    EXPECT_FALSE(link.ReadProdConfig());
    EXPECT_EQ(link.GetLastErrorId(), linkerror::kNotCommandOrUpgrade);
}

} // namespace
} // namespace devlink
