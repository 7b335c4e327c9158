/*
 * Exercises two decisions of the link with no port opened. CheckConfiguration() compares a
 * candidate user block with the hardware and head blocks of the link's own configuration; it may
 * correct the candidate in place or refuse it, and takes an accepted one over as the link's user
 * block. CheckImmConfiguration() compares a stored reply text with the settings. A fresh link is
 * built for each case and its state is set directly, so nothing carries over from one case to the
 * next.
 */
#include "link/QzComm.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace devlink {
namespace {

// The link with a known instrument, as the connect would leave it.
class KnownLink : public CQzComm {
public:
    using CQzComm::m_configLoaded;
    using CQzComm::m_instrumentType;
};

// The starting candidate: a user block with a header whose size field counts 16-bit words, 3 beams
// in word 18, XYZ coordinates in word 32 and 20 cells in word 34. A case then changes what it is
// about.
instrument::CQzConf Candidate(int type)
{
    instrument::CQzConf c;
    c.SetInstrumentType(type);
    auto& user = c.User();
    user[0] = instrument::kSync;
    user[1] = instrument::kUserConfigId;
    instrument::WriteU16(&user[2], instrument::kUserConfigSize / 2);
    c.SetUserWord(18, 3);
    c.SetUserWord(32, 1);
    c.SetUserWord(34, 20);
    c.SetUserWord(16, 1000);
    c.SetUserBit(58, 0, true);
    return c;
}

TEST(CheckConfiguration, CorrectionsAndRefusals)
{
    // setup receives the link's own configuration, which plays the instrument, and then the
    // candidate. With box at 0 the message is suppressed, while the correction must still be made.
    struct Case {
        const char* name;
        int type;
        std::function<void(instrument::CQzConf& instrument, instrument::CQzConf& candidate)> setup;
        int plannedKHz;
        int box;
        bool ok;
        const char* message; // empty: none shown
        std::function<bool(const instrument::CQzConf& candidate)> after;
    };
    auto compass = [](instrument::CQzConf& i) { i.SetHeadWord(4, 0x0002); };
    // For the velocimeter 1000 in word 16 is 50 Hz and 2000 is 25 Hz, so the correction doubles
    // the word. The probe variant case sets 2000 itself, which keeps that correction and its
    // message out.
    const Case cases[] = {
        {"head of 200 kHz runs at 190", instrument::kTypeQuorvel,
         [](instrument::CQzConf& i, instrument::CQzConf&) { i.SetHeadWord(6, 200); }, 200, 1, false,
         "The instrument head frequency is 190 kHz\rbut the configuration is specified for\ra 200 kHz "
         "instrument.\r\rPlease check your configuration parameters.",
         nullptr},
        {"ENU without a compass, box on", instrument::kTypeQuorvel,
         [](instrument::CQzConf&, instrument::CQzConf& c) { c.SetUserWord(32, 0); }, 1000, 1, true,
         "No compass installed.\rCannot use ENU coordinates.\r\rCoordinate system set to XYZ.",
         [](const instrument::CQzConf& c) { return c.GetUserWord(32) == 1; }},
        {"ENU without a compass, box off", instrument::kTypeQuorvel,
         [](instrument::CQzConf&, instrument::CQzConf& c) { c.SetUserWord(32, 0); }, 1000, 0, true, "",
         [](const instrument::CQzConf& c) { return c.GetUserWord(32) == 1; }},
        {"high rate with a compass", instrument::kTypeBrantoll,
         [&](instrument::CQzConf& i, instrument::CQzConf& c) {
             compass(i);
             c.SetInstrumentType(instrument::kTypeBrantoll);
             c.SetUserWord(12, 128);
         },
         1000, 1, false, "Compass installed.\rPlease disable high rate mode.", nullptr},
        {"laboratory velocimeter at 50 Hz", instrument::kTypeDorvanel,
         [](instrument::CQzConf&, instrument::CQzConf&) {}, 1000, 1, true,
         "The instrument does not support sampling at 50 Hz.\rThe sampling rate has been set to 25 Hz.",
         [](const instrument::CQzConf& c) { return c.GetUserWord(16) == 2000; }},
        {"its extended variant keeps 50 Hz", instrument::kTypeDorvanel,
         [](instrument::CQzConf& i, instrument::CQzConf&) { instrument::WriteU16(&i.Hardware()[36], 0xABCD); }, 1000, 1,
         true, "", [](const instrument::CQzConf& c) { return c.GetUserWord(16) == 1000; }},
        {"no sampling interval", instrument::kTypeDorvanel,
         [](instrument::CQzConf&, instrument::CQzConf& c) { c.SetUserWord(16, 0); }, 1000, 1, false,
         "Invalid sampling interval (0).\rPlease change your settings.", nullptr},
        {"no temperature sensor", instrument::kTypeDorvanel,
         [](instrument::CQzConf& i, instrument::CQzConf& c) {
             instrument::WriteU16(&i.Hardware()[32], 0);
             c.SetUserBit(58, 0, false);
         },
         1000, 1, false, "No temperature sensor installed.\rPlease set fixed sound speed.", nullptr},
        {"probe variant differs", instrument::kTypeDorvanel,
         [](instrument::CQzConf& i, instrument::CQzConf& c) {
             i.SetHeadWord(198, 150);
             c.SetUserWord(16, 2000);
         },
         1000, 1, false, "The instrument configuration is does not match the probe type.", nullptr},
        {"four beams on old firmware", instrument::kTypeQuorvel,
         [](instrument::CQzConf&, instrument::CQzConf& c) { c.SetUserWord(18, 4); }, 1000, 1, false,
         "Velocity on 4 beams not allowed.\rPlease change your settings.", nullptr},
        {"not a user block", instrument::kTypeQuorvel,
         [](instrument::CQzConf&, instrument::CQzConf& c) { c.User()[1] = 0x05; }, 1000, 1, false, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KnownLink link;
        platform::ScriptedPrompt prompt;
        link.SetPrompt(&prompt);
        link.m_errorBox = c.box;
        // The comparison with the instrument depends on a loaded configuration; the test without
        // one accepts the four beams that are refused here.
        link.m_configLoaded = true;
        link.m_instrumentType = c.type;
        link.Conf().SetHeadWord(6, 1000);
        instrument::WriteU16(&link.Conf().Hardware()[32], 1); // a temperature sensor
        instrument::CQzConf candidate = Candidate(c.type);
        // Comes after the defaults, so that a case can take them back, as the one without a
        // temperature sensor does with hardware word 32.
        c.setup(link.Conf(), candidate);
        const instrument::UserConfigBlock before = link.Conf().User();
        EXPECT_EQ(link.CheckConfiguration(candidate, c.plannedKHz), c.ok);
        const auto asked = prompt.Asked();
        // The text is dereferenced, so a case without a message gives an empty string and not
        // null.
        if (*c.message) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, c.message);
        } else {
            EXPECT_TRUE(asked.empty());
        }
        if (c.after) {
            EXPECT_TRUE(c.after(candidate));
        }
        if (c.ok) {
            // An accepted candidate becomes the link's user block with its corrections; a refused
            // one must leave the link's block untouched.
            EXPECT_EQ(link.Conf().User(), candidate.User());
            EXPECT_EQ(link.GetCells(), 20);
        } else {
            EXPECT_EQ(link.Conf().User(), before);
        }
    }
}

TEST(CheckConfiguration, WithoutAnInstrumentOnlyTheBlockCounts)
{
    KnownLink link;
    link.m_instrumentType = instrument::kTypeRavk;
    instrument::CQzConf candidate = Candidate(instrument::kTypeRavk);
    // Neither the four beams nor the 12345 kHz matter here, since no configuration was loaded to
    // compare them with. The beams and cells still go into the current data.
    candidate.SetUserWord(18, 4);
    EXPECT_TRUE(link.CheckConfiguration(candidate, 12345));
    EXPECT_EQ(link.GetBeams(), 4);
    EXPECT_EQ(link.GetCurrentData().m_nBeams, 4);
    EXPECT_EQ(link.GetCurrentData().m_nCells, 20);
}

TEST(ImmConfiguration, ReplyTexts)
{
    struct Case {
        const char* name;
        const char* text;
        bool lowPower;
        bool ok;
    };
    // The device number has to be 42. With low power wanted, '1' is refused and '0' accepted. The
    // prompt line and the closing tag may be missing, and a prompt that lands inside a name does
    // not spoil the match.
    const Case cases[] = {
        {"matching", "ModemPrompt='IMM>'\r\nDeviceID='42'\r\nEnableFullPwrTX='1'\r\n<Executed/>", false, true},
        {"other device", "ModemPrompt='IMM>'\r\nDeviceID='43'\r\nEnableFullPwrTX='1'\r\n", false, false},
        {"low power wanted, full sent", "DeviceID='42'\r\nEnableFullPwrTX='1'\r\n", true, false},
        {"low power wanted and sent", "DeviceID='42'\r\nEnableFullPwrTX='0'\r\n", true, true},
        {"prompt echoed into the id line", "ModemPrompt='IMM>'\r\nDevIMM>iceID='42'\r\nEnableFullPwrTX='1'\r\n", false,
         true},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQzComm link;
        link.Conf().SetUserWord(382, 42);
        link.Conf().SetUserBit(68, 10, c.lowPower);
        link.m_immReplyText = c.text;
        EXPECT_EQ(link.CheckImmConfiguration(), c.ok);
    }
}

} // namespace
} // namespace devlink
