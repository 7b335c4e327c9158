/*
 * Runs the whole program against a simulated instrument on a pseudo-terminal and drives it by menu
 * command numbers. The dialogs open inside Execute, so each test sets up their answers before it
 * gives the command. The simulator's state and recorder are edited directly between commands.
 * Results are read from the prompt's texts, the files written under `root` and the document.
 */
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/online/OnlineDialogs.h"
#include "app/recorder/DeploymentDlg.h"
#include "app/tests/DeploymentSteps.h"
#include "link/ui/DataRetrievalDlg.h"
#include "planning/ui/ConfirmDlg.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include "platform/qt/testkit/Screenshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using app::CDeployApp;
using sim::CSimCore;

// Binary mode keeps CR LF and recorder bytes as they are, so that sizes and contents compare
// exactly. A file that cannot be opened reads as empty.
std::string FileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The program on the simulated instrument: a recorder deployment from its
// dialogs to the log, its stop, and the download of the recorder's file.
class RecorderApp : public app::testkit::DeploymentTest {
protected:
    void SetUp() override
    {
        DeploymentTest::SetUp();
        // Must be the rate that StartOnSim writes into the profile, or the two ends would not
        // understand each other.
        instrument.SetBaud(115200);
        // Started here because StartOnSim puts the terminal's port name into the program's
        // settings.
        ASSERT_TRUE(pty.Start());
    }
    CDeployApp& StartOnSim()
    {
        CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
            p.WriteString("Settings", "SerialPort", pty.PortName());
            p.WriteString("Settings", "BaudRate", "115200");
            p.WriteString("Settings", "HighBaudRate", "115200");
        });
        return program;
    }

    sim::CSimInstrument instrument;
    // Declared after the instrument it is built on, so that it is destroyed first.
    sim::CSimPty pty{instrument};
};

TEST_F(RecorderApp, DeployStopAndDownloadFromTheMenus)
{
    CDeployApp& program = StartOnSim();
    app::CDeployDoc& doc = program.Document();
    doc.m_plan.SetDefaults(2e6, 3, planning::kTypeProfiler, 0);
    // These two values follow SetDefaults, which would otherwise replace them with its own.
    doc.m_plan[planning::kProfileInterval] = uint16_t{600};
    doc.m_plan[planning::kMemory] = 0.5;
    const std::filesystem::path dep = root / "e2e.dep";

    // The answers come first because Execute runs the dialogs and returns when the command is
    // over.
    AnswerRecorderDeployment("E2E", dep);
    ASSERT_TRUE(program.Frame().Commands().Execute(32774));
    app::testkit::WatchingPrompt& prompt = *prompts.back();
    ASSERT_TRUE(prompt.Said("Successful deployment!")) << testing::PrintToString(prompt.texts);
    const std::string log = FileText(root / "e2e.log");
    EXPECT_NE(log.find("Deployment   : E2E\r\n"), std::string::npos) << log;
    // The first deployment to this path, so the log holds this one summary and nothing before it.
    EXPECT_EQ(log, doc.m_deploymentSummary);
    EXPECT_FALSE(doc.m_link.IsOpen());

    // Set by hand, so that the stop meets a measuring instrument without waiting for the planned
    // start.
    instrument.SetState(devlink::protocol::kStateMeasuring);
    ASSERT_TRUE(program.Frame().Commands().Execute(32804));
    EXPECT_TRUE(prompt.Said("Deployment stopped!")) << testing::PrintToString(prompt.texts);

    instrument.Edit([](CSimCore& core) { core.state = devlink::protocol::kStateCommand; });
    const std::vector<uint8_t> recorded = RecordOneFile(instrument, "E2E", 0x800);
    const std::filesystem::path download = root / "e2e.qvf";
    const auto listed = AnswerRetrieval(download);
    ASSERT_TRUE(program.Frame().Commands().Execute(32775));
    EXPECT_EQ(*listed, 1);
    EXPECT_TRUE(prompt.Said("Data saved in file:\r" + download.string())) << testing::PrintToString(prompt.texts);
    const std::string file = FileText(download);
    // The saved file is a configuration block followed by the recorder's bytes. The size is
    // asserted because substr throws when the text is shorter than its start position.
    ASSERT_EQ(file.size(), devlink::kFileConfigSize + recorded.size()) << testing::PrintToString(prompt.texts);
    EXPECT_EQ(file.substr(devlink::kFileConfigSize), std::string(recorded.begin(), recorded.end()));
    EXPECT_FALSE(doc.m_link.IsOpen());
}

TEST_F(RecorderApp, TheMaxSizeTakesOnlyAFiniteSizeInItsRange)
{
    CDeployApp& program = StartOnSim();
    app::CDeployDoc& doc = program.Document();
    std::vector<std::string> refused;
    bool stayedOpen = true, selected = true;
    // The callback runs while the dialog is open within Execute, so it gathers the outcomes in
    // variables that are checked once the command has returned.
    WhenShown<devlink::CDataRetrievalDlg>([&](devlink::CDataRetrievalDlg& dialog) {
        Control<QCheckBox>(dialog, devlink::CDataRetrievalDlg::IDC_SPLIT_FILE)->click();
        auto* maxSize = Control<QLineEdit>(dialog, devlink::CDataRetrievalDlg::IDC_MAX_SIZE);
        auto* done = Control<QPushButton>(dialog, 1);
        // Each text reads as a number but lies outside the range. "nan" compares false with both
        // bounds, so a check for too small or too large alone would let it through; 2000000 is
        // above 1048576, and 0 and -2 are below 0.001.
        for (const char* text : {"nan", "inf", "1e300", "0", "-2", "2000000"}) {
            maxSize->setText(text);
            // The count before the click tells a new refusal from an old one: without exactly one
            // more prompt an empty string is stored, and the final comparison fails.
            const size_t asked = prompts.back()->texts.size();
            done->click();
            stayedOpen = stayedOpen && dialog.isVisible();
            selected = selected && maxSize->selectedText() == maxSize->text();
            refused.push_back(prompts.back()->texts.size() == asked + 1 ? prompts.back()->texts.back() : "");
        }
        platform::testkit::SaveScreenshot(dialog, "retrieval-dialog");
        // A valid size after the six refused ones lets Done close the dialog, so that Execute can
        // return.
        maxSize->setText("2.5");
        done->click();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(32775));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(selected);
    EXPECT_EQ(refused, std::vector<std::string>(6, "Please enter a number between 0.001 and 1048576."));
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(doc.m_settings.m_maxFileSize, 2.5);
}

// A file whose start passed its end is downloaded whole when its entry
// says it wrapped or was partly overwritten, on either flag; a data
// logger's files never wrap, and such an entry is told to be empty.
TEST_F(RecorderApp, TheRetrievalSizeRuleTakesEitherWrapFlagAndLeavesOutTheLogger)
{
    struct Case {
        const char* name;
        uint8_t flags;
        bool logger;
        bool downloads;
    };
    const Case cases[] = {
        {"OVER", 0x02, false, true}, // only the overwritten flag
        {"WRAP", 0x01, false, true},
        {"PLAIN", 0x00, false, false},
        {"LOGGER", 0x01, true, false},
    };
    CDeployApp& program = StartOnSim();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t capacity = 0;
        devlink::RecorderFileEntry entry;
        std::memcpy(entry.name.data(), c.name, std::strlen(c.name));
        // The two wrap flags are the lowest bits and a 4 stands above them: for OVER, 4 << 2 |
        // 0x02 is 0x12.
        entry.flags = static_cast<uint8_t>(4 << 2 | c.flags);
        instrument.Edit([&](CSimCore& core) {
            if (c.logger) { // the data logger's switch, on firmware that has it
                // Nothing takes this switch back, so the logger has to be the last case. The block
                // is sealed again once its bytes are changed.
                core.image.Hardware()[18] |= 1 << 4;
                std::memcpy(&core.image.Hardware()[42], "3.40", 4);
                core.image.SealHardwareBlock();
            }
            // Asked after the hardware change, since the size is taken from the same image.
            capacity = core.image.GetRecorderSize();
            core.recorder.memory.assign(capacity, 0x5A);
            entry.start = capacity - 0x800; // 2 KB before the end and 2 KB after the data's start
            entry.end = devlink::kRecorderDataStart + 0x800;
            // Removes the entry of the case before, so that one file is listed.
            core.recorder.entries.fill({});
            core.recorder.entries[0] = entry;
        });
        const std::filesystem::path download = root / (std::string(c.name) + ".qvf");
        const size_t asked = prompts.back()->texts.size();
        // an empty file asks for no name to save it under
        const auto listed = AnswerRetrieval(c.downloads ? download : std::filesystem::path());
        ASSERT_TRUE(program.Frame().Commands().Execute(32775));
        EXPECT_EQ(*listed, 1);
        // Only the texts of this case, as the program and its prompt live through all the cases.
        const std::vector<std::string> said(prompts.back()->texts.begin() + static_cast<std::ptrdiff_t>(asked),
                                            prompts.back()->texts.end());
        if (c.downloads) {
            EXPECT_TRUE(prompts.back()->Said("Data saved in file:\r" + download.string()))
                << testing::PrintToString(said);
            // The file has 0x800 bytes up to the end of the memory and 0x800 from the start of the
            // data, 0x1000 in all, after the configuration block.
            EXPECT_EQ(FileText(download).size(), devlink::kFileConfigSize + 0x1000);
        } else {
            EXPECT_EQ(said, std::vector<std::string>{"File is empty!"});
        }
    }
}

} // namespace
