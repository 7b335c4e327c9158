/*
 * Runs the program against a simulated instrument to check that guard values from the settings are
 * the ones the link uses. The fixture gives the instrument its own guards before opening the
 * pseudo-terminal; a test then seeds a profile, starts the program and reads the texts its prompt
 * gathered. One test connects, retrieves and erases with matching and then with built-in values,
 * the other starts with malformed values and inspects the message and the constants in use. Both
 * clear apps after each round, so that the next start is a new program.
 */
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/tests/DeploymentSteps.h"
#include "link/ProtocolConstants.h"
#include "link/RecorderFile.h"
#include "resources/Commands.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using app::CDeployApp;
using sim::CSimCore;

constexpr uint32_t kEraseRecorder = 32777;
constexpr uint32_t kRecorderDataRetrieval = 32775;

// An instrument whose guard values all differ from the built-in ones.
const std::pair<const char*, const char*> kOtherGuards[] = {
    {"SoftBreakConfirm", "Q7R2PX"}, {"KeepBaudGuard1", "1234"},  {"KeepBaudGuard2", "ABCD"},
    {"FormatGuard1", "0F0F"},       {"FormatGuard2", "f00d"},    {"FileTableGuard", "7E57"},
    {"BootLowerGuard1", "0001"},    {"BootLowerGuard2", "FFFE"}, {"BootUpperGuard1", "2468"},
    {"BootUpperGuard2", "1357"}};

// The instrument lives through all rounds of a test, so what one round records or erases is what
// the next one finds.
class GuardValuesApp : public app::testkit::DeploymentTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        instrument.SetBaud(115200);
        for (const auto& [key, value] : kOtherGuards) {
            std::string expected;
            // The simulator takes key and value as one text, such as "KeepBaudGuard1=1234"; on
            // refusal, expected is printed with the failure.
            ASSERT_TRUE(instrument.TakeGuardOption(std::string(key) + "=" + value, expected)) << expected;
        }
        ASSERT_TRUE(pty.Start());
    }
    CDeployApp& StartOnSim(bool instrumentsValues)
    {
        CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
            p.WriteString("Settings", "SerialPort", pty.PortName());
            p.WriteString("Settings", "BaudRate", "115200");
            p.WriteString("Settings", "HighBaudRate", "115200");
            // Without this the keys stay absent from the profile and the program falls back on its
            // built-in values, which this instrument does not accept.
            if (instrumentsValues)
                for (const auto& [key, value] : kOtherGuards)
                    p.WriteString("Settings", key, value);
        });
        // the search would try the fast rates first on a machine with a USB-serial adapter
        return program;
    }
    bool Retrieve(CDeployApp& program, const std::filesystem::path& download)
    {
        // The answers must be in place before Execute, which brings up the dialog they are for.
        // The count is read only after Execute returns.
        const auto listed = AnswerRetrieval(download);
        EXPECT_TRUE(program.Frame().Commands().Execute(kRecorderDataRetrieval));
        return *listed == 1;
    }

    // Declared before pty, which is built on it: members are destroyed in reverse order, so the
    // terminal goes first.
    sim::CSimInstrument instrument;
    sim::CSimPty pty{instrument};
};

// The settings' guard values reach the link: with the instrument's values a
// soft break, a retrieval and an erase work; with the built-in ones the
// instrument ignores the break, the file table fails its check and the erase
// is refused.
TEST_F(GuardValuesApp, TheSettingsValuesAreTheOnesTheLinkSends)
{
    // The matching round comes first and ends with a successful erase, so the second one records
    // into an empty recorder and has a file that the refused erase must leave in place.
    for (const bool matching : {true, false}) {
        SCOPED_TRACE(matching ? "the instrument's values" : "the built-in values");
        const std::vector<uint8_t> recorded = RecordOneFile(instrument, "GRD", 0x400);
        CDeployApp& program = StartOnSim(matching);
        app::testkit::WatchingPrompt& prompt = *prompts.back();
        EXPECT_TRUE(prompt.texts.empty()) << testing::PrintToString(prompt.texts);

        ASSERT_TRUE(program.Frame().Commands().Execute(resources::cmd::kConnect));
        // Expected in both rounds: a wrong break confirmation does not stop the connection, so the
        // difference shows only in whether another text follows.
        ASSERT_TRUE(prompt.Said("Connected!\r")) << testing::PrintToString(prompt.texts);
        // the break's answer follows only when the instrument took the break
        EXPECT_EQ(prompt.texts.back() != "Connected!\r", matching) << prompt.texts.back();

        const std::filesystem::path download = root / (matching ? "matching.qvf" : "builtin.qvf");
        EXPECT_EQ(Retrieve(program, download), matching);
        if (matching) {
            EXPECT_TRUE(prompt.Said("Data saved in file:\r" + download.string()))
                << testing::PrintToString(prompt.texts);
            std::ifstream file(download, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(file), {}};
            // The download is a configuration block followed by the recorded bytes. The size is
            // asserted first because substr throws when its start lies past the end.
            ASSERT_EQ(bytes.size(), devlink::kFileConfigSize + recorded.size());
            EXPECT_EQ(bytes.substr(devlink::kFileConfigSize), std::string(recorded.begin(), recorded.end()));
        } else {
            EXPECT_TRUE(prompt.Said("Error reading recorder FAT!")) << testing::PrintToString(prompt.texts);
            EXPECT_FALSE(std::filesystem::exists(download));
        }

        // Execute returns true even when the instrument refuses, so the outcome is taken from the
        // texts and from the simulator's own file entries.
        ASSERT_TRUE(program.Frame().Commands().Execute(kEraseRecorder));
        EXPECT_EQ(prompt.Said("Recorder erased."), matching) << testing::PrintToString(prompt.texts);
        EXPECT_EQ(prompt.Said("Unable to erase recorder!"), !matching) << testing::PrintToString(prompt.texts);
        const bool erased = instrument.Edit([](CSimCore& core) {
            return std::all_of(core.recorder.entries.begin(), core.recorder.entries.end(),
                               [](const devlink::RecorderFileEntry& e) { return e.end == 0; });
        });
        EXPECT_EQ(erased, matching);
        apps.clear();
    }
}

// A malformed value is refused at start, by key and expected form, and the
// built-in value serves in its place.
TEST_F(GuardValuesApp, AMalformedValueIsRefusedByNameAtStart)
{
    struct Case {
        const char* key;
        const char* value;
        const char* form;
    };
    // TOOLONG has seven characters; "AB CD!" has six, but the blank is not accepted as printable.
    // 12345 has a digit too many, and the G in 12G4 is not hexadecimal.
    const Case cases[] = {
        {"SoftBreakConfirm", "TOOLONG", "six printable characters"},
        {"SoftBreakConfirm", "AB CD!", "six printable characters"},
        {"FormatGuard1", "12345", "four hexadecimal digits"},
        {"FileTableGuard", "12G4", "four hexadecimal digits"},
        {"BootUpperGuard2", "", "four hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
            p.WriteString("Settings", "SerialPort", pty.PortName());
            p.WriteString("Settings", "KeepBaudGuard1", "1234"); // well formed: taken
            p.WriteString("Settings", c.key, c.value);
        });
        const app::testkit::WatchingPrompt& prompt = *prompts.back();
        // Exactly one message is expected, and this is asserted before the first element is used.
        ASSERT_EQ(prompt.texts.size(), 1u) << testing::PrintToString(prompt.texts);
        const std::string& text = prompt.texts[0];
        EXPECT_NE(text.find(std::string(c.key) + " = \"" + c.value + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(c.form), std::string::npos) << text;
        EXPECT_EQ(text.find("KeepBaudGuard1"), std::string::npos) << text;
        // Refers into the running document, so it must be read before apps is cleared.
        const devlink::protocol::ProtocolConstants& used = program.Document().m_link.GetProtocolConstants();
        const devlink::protocol::ProtocolConstants builtIn;
        // The text "1234" is read as hexadecimal, giving 4660 and not 1234. It also shows that one
        // malformed value does not discard a good one.
        EXPECT_EQ(used.keepBaudGuard[0], 0x1234);
        EXPECT_EQ(used.softBreakConfirm, builtIn.softBreakConfirm);
        EXPECT_EQ(used.formatGuard[0], builtIn.formatGuard[0]);
        EXPECT_EQ(used.fileTableGuard, builtIn.fileTableGuard);
        EXPECT_EQ(used.bootUpperGuard[1], builtIn.bootUpperGuard[1]);
        apps.clear();
    }
}

} // namespace
