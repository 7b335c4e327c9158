#include "app/DeployApp.h"

#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/tests/AppFixture.h"
#include "app/tests/DocFixture.h"
#include "displays/calib/CompassCalibDlg.h"
#include "displays/calib/PressureCalibDlg.h"
#include "link/CompassCalib.h"
#include "link/ProtocolConstants.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "resources/Commands.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

namespace cmd = resources::cmd;
namespace fs = std::filesystem;
using app::CDeployApp;
using app::CDeployDoc;
using Calibration = CDeployDoc::Calibration;

// An instrument whose magnetometer turns about a hard-iron centre of
// (1000, -200) counts, 160 records a turn, and whose compass set is the
// identity. The turn starts half a group of eight before 0 degrees, so that
// the calculator's group averages lie symmetric about the centre.
// A turn of the horizontal field about (10, -2) counts on the chart, starting
// `startTurn` of a turn on from the side farthest from zero.
void TurnTheMagnetometer(sim::CSimInstrument& instrument, uint32_t firstDelayMs, uint32_t intervalMs,
                         double startTurn = 0)
{
    instrument.Edit([&](sim::CSimCore& core) {
        core.sensors.stream = true;
        core.measuring.records = 400;
        core.measuring.intervalMs = intervalMs;
        core.measuring.firstDelayMs = firstDelayMs;
        for (int i = 0; i < 160; ++i) {
            const double a = 2 * std::numbers::pi * ((i - 3.5) / 160 + startTurn);
            core.sensors.magnetometer.push_back({static_cast<int16_t>(std::lround(1000 + 2000 * std::cos(a))),
                                                 static_cast<int16_t>(std::lround(-200 + 2000 * std::sin(a))), 0});
        }
        for (size_t i = 0; i < 12; ++i)
            core.image.SetHeadWord(devlink::kCompassCalSetOffset + 2 * i, i % 4 == 0 ? 0x7FFF : 0);
        core.image.SealHeadBlock();
    });
}

// The program's surroundings in a folder of its own, on the simulator's port at 9600 Bd.
CDeployApp::Environment Environment(const fs::path& root, const std::string& port,
                                    std::unique_ptr<platform::Prompt> prompt)
{
    CDeployApp::Environment env = app::testkit::TestEnvironment(root);
    auto profile = std::make_unique<platform::MemoryProfile>();
    profile->WriteString("Settings", "SerialPort", port);
    profile->WriteInt("Settings", "BaudRate", 9600);
    env.profile = std::move(profile);
    env.prompt = std::move(prompt);
    return env;
}

int16_t HeadShort(sim::CSimInstrument& instrument, size_t offset)
{
    return instrument.Edit([&](sim::CSimCore& core) { return static_cast<int16_t>(core.image.GetHeadWord(offset)); });
}

// The whole program in a folder of its own, answered by the prompt the test scripts.
class CalibrationFromTheMenu : public app::testkit::AppTest {};

// The whole program against the simulator: Co&mpass Calibration... from the
// menu, Start, a turn, Stop, Yes.
TEST_F(CalibrationFromTheMenu, TheCompassCalibrationStoresTheNewSetAt38400)
{
    sim::CSimInstrument instrument;
    instrument.SetBaud(9600);
    // records only once the link's wait after the start is over
    TurnTheMagnetometer(instrument, 4500, 20);
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());

    auto prompt = std::make_unique<platform::ScriptedPrompt>(std::vector<int>{platform::IDYES});
    platform::ScriptedPrompt& answers = *prompt;
    CDeployApp program({}, Environment(root, pty.PortName(), std::move(prompt)));
    ASSERT_TRUE(program.InitInstance());
    CDeployDoc& doc = program.Document();

    QAction* entry = program.Frame().Commands().Action(32897);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Co&mpass Calibration...");

    uint32_t rateWhileOpen = 0, instrumentRateWhileOpen = 0;
    size_t samples = 0;
    platform::testkit::WhenModal<displays::CCompassCalibDlg>([&](displays::CCompassCalibDlg& shown) {
        displays::CCompassCalibDlg* dialog = &shown;
        rateWhileOpen = doc.m_link.GetBaudRate();
        instrumentRateWhileOpen = instrument.GetBaud();
        dialog->OnStartStop();
        EXPECT_TRUE(dialog->IsRunning());
        EXPECT_TRUE(PumpUntil([&] { return doc.m_link.GetCompassCalibration().samples >= 170; }, 20000));
        samples = doc.m_link.GetCompassCalibration().samples;
        dialog->OnStartStop();
        dialog->accept();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(32897));

    EXPECT_GE(samples, 170u);
    EXPECT_EQ(rateWhileOpen, 38400u);
    EXPECT_EQ(instrumentRateWhileOpen, 38400u);
    ASSERT_FALSE(answers.Asked().empty());
    EXPECT_EQ(answers.Asked().back().text, "Update instrument?");
    EXPECT_NEAR(HeadShort(instrument, 168), -1000, 2);
    EXPECT_NEAR(HeadShort(instrument, 170), 200, 2);
    // back at "BaudRate" and disconnected
    EXPECT_EQ(instrument.GetBaud(), 9600u);
    EXPECT_EQ(doc.m_link.GetBaudRate(), 9600u);
    EXPECT_FALSE(doc.m_link.IsOpen() && doc.m_link.IsConnected());
    EXPECT_EQ(program.Frame().StatusText(2), "Disconnected");
    program.ExitInstance();
}

// A turn that starts on the side nearest zero: the axes its first sample set
// grow until the whole circle stands inside them.
TEST_F(CalibrationFromTheMenu, TheCompassChartHoldsTheWholeCircle)
{
    sim::CSimInstrument instrument;
    instrument.SetBaud(9600);
    TurnTheMagnetometer(instrument, 4500, 20, 0.5);
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    CDeployApp program({}, Environment(root, pty.PortName(),
                                       std::make_unique<platform::ScriptedPrompt>(std::vector<int>{platform::IDNO})));
    ASSERT_TRUE(program.InitInstance());
    CDeployDoc& doc = program.Document();
    doc.m_link.m_fastRatesFirst = 0;

    std::vector<std::string> outside;
    QTimer poll; // the dialog opens once the link is at 38400
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<displays::CCompassCalibDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialog->OnStartStop();
        EXPECT_TRUE(PumpUntil([&] { return doc.m_link.GetCompassCalibration().samples >= 170; }, 20000));
        displays::CCalibChart& chart = dialog->Chart();
        for (int p = 0; p < dialog->PointIndex(); ++p) {
            const double x = chart.Graph().GetCell(displays::graphprop::kXData, 0, p);
            const double y = chart.Graph().GetCell(displays::graphprop::kYData, 0, p);
            if (x < chart.x.min || x > chart.x.max || y < chart.y.min || y > chart.y.max)
                outside.push_back(std::to_string(x) + ", " + std::to_string(y));
        }
        platform::testkit::SaveScreenshot(*dialog, "compass-whole-circle");
        dialog->OnStartStop();
        dialog->accept();
    });
    poll.start(20);
    ASSERT_TRUE(program.Frame().Commands().Execute(32897));
    EXPECT_FALSE(poll.isActive()) << "the dialog never opened";
    EXPECT_TRUE(outside.empty()) << outside.size() << " points outside, first " << outside.front();
    program.ExitInstance();
}

// The document's side of the calibration entries, with a scripted dialog.
class CalibrationEntries : public app::testkit::DocOnSim {
protected:
    void SetUp() override
    {
        DocOnSim::SetUp();
        MakeDoc();
        doc->m_runCalibrationDialog = [this](Calibration which) {
            ran.push_back(which);
            rateInDialog = doc->m_link.GetBaudRate();
            connectedInDialog = doc->m_link.IsConnected();
        };
    }
    std::vector<Calibration> ran;
    uint32_t rateInDialog = 0;
    bool connectedInDialog = false;
};

TEST_F(CalibrationEntries, OnlyTheCompassAndMagnetometerSwitchTo38400AndOnlyWhereAllowed)
{
    struct Case {
        Calibration which;
        bool baudSearch;
        bool logger;
        uint32_t rate;
    };
    const Case cases[] = {
        {Calibration::Compass, true, false, 38400},
        {Calibration::Compass, false, false, 115200}, // the compass only with the baud search
        {Calibration::Magnetometer, false, false, 38400},
        {Calibration::Magnetometer, false, true, 115200}, // never with the data logger
        {Calibration::PressureOffset, true, false, 115200},
        {Calibration::Temperature, true, false, 115200},
    };
    for (const Case& c : cases) {
        ran.clear();
        doc->m_settings.m_baudSearch = c.baudSearch ? 1 : 0;
        doc->m_link.m_logger = c.logger ? 1 : 0;
        doc->RunCalibration(c.which);
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(rateInDialog, c.rate) << static_cast<int>(c.which);
        EXPECT_TRUE(connectedInDialog);
        EXPECT_EQ(instrument.GetBaud(), 115200u) << static_cast<int>(c.which);
        EXPECT_FALSE(doc->m_link.IsConnected());
    }
}

TEST_F(CalibrationEntries, AnInstrumentWithoutCompassCalibrationIsToldAndLeftAlone)
{
    instrument.Edit([](sim::CSimCore& core) {
        auto& hardware = core.image.Hardware();
        std::memcpy(&hardware[42], "1.05", 4); // older than 1.10
        core.image.SealHardwareBlock();
    });
    doc->RunCalibration(Calibration::Magnetometer);
    EXPECT_TRUE(ran.empty());
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back(),
              "The instrument does not support\rmagnetometer calibration.\r\rContact Velmora for firmware upgrade.");
    EXPECT_FALSE(doc->m_link.IsConnected());
}

TEST_F(CalibrationEntries, ZeroPressureRunsOnlyAfterOkAndTellsAFailure)
{
    bool asked = false;
    doc->m_confirmZeroPressure = [&] {
        asked = true;
        return false;
    };
    instrument.ClearHeard();
    doc->OnSetZeroPressure();
    EXPECT_TRUE(asked);
    EXPECT_EQ(instrument.HeardText(), "");

    // a head without a pressure scale fails at once
    instrument.Edit([](sim::CSimCore& core) {
        core.image.SetHeadWord(122, 0);
        core.image.SealHeadBlock();
    });
    doc->m_confirmZeroPressure = [] { return true; };
    doc->OnSetZeroPressure();
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back().rfind("The pressure sensor calibration failed!\rThe instrument should not be deployed", 0),
              0u)
        << Asked().back();
    EXPECT_FALSE(doc->m_link.IsConnected());
}

} // namespace

namespace {

class PressureFromTheMenu : public app::testkit::AppTest {};

// A step the instrument refuses (here its head write) ends the run in the
// link's words, restores the lent user block, and leaves Start and Done to
// the user.
TEST_F(PressureFromTheMenu, ARefusedOffsetStepEndsTheRunAndSaysWhy)
{
    sim::CSimInstrument instrument;
    instrument.SetBaud(9600);
    instrument.Edit([](sim::CSimCore& core) {
        core.sensors.stream = true;
        core.sensors.pressureError = 0.5;
        core.measuring.records = sim::CSimCore::Measuring::kEndless;
        core.measuring.intervalMs = 200;
        // a head with a pressure sensor's scale, which the simulator's own head lacks
        instrument::WriteU16(&core.image.Head()[122], 4096);
        core.image.SealHeadBlock();
    });
    sim::CSimPty pty(instrument);
    ASSERT_TRUE(pty.Start());
    CDeployApp& program = Start({}, [&](platform::MemoryProfile& p) {
        p.WriteString("Settings", "SerialPort", pty.PortName());
        p.WriteString("Settings", "BaudRate", "9600");
    });
    CDeployDoc& doc = program.Document();

    bool ran = false, ended = false, canStart = false;
    instrument::UserConfigBlock lent{}, after{};
    size_t askedBefore = 0;
    WhenShown<displays::CPressureCalibDlg>([&](displays::CPressureCalibDlg& dialog) {
        lent = doc.m_link.Conf().User();
        askedBefore = prompts.back()->texts.size();
        dialog.OnStartStop();
        ran = dialog.IsRunning();
        // from now on the instrument refuses the head configuration
        instrument.SetReply(devlink::protocol::Word("HC"), {devlink::protocol::kNak, devlink::protocol::kNak});
        ended = PumpUntil([&] { return !dialog.IsRunning(); }, 30000);
        auto* start = Control<QPushButton>(dialog, 1371);
        canStart = start && start->isEnabled() && start->text() == "&Start";
        after = doc.m_link.Conf().User();
        PumpUntil([] { return false; }, 300); // the chart repaints its title
        EXPECT_TRUE(platform::testkit::SaveScreenshot(dialog, "PressureCalibStepRefused"));
        dialog.accept();
    });
    ASSERT_TRUE(program.Frame().Commands().Execute(32875));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ended) << "the dialog still collects";
    EXPECT_TRUE(canStart);
    EXPECT_EQ(after, lent);
    const std::vector<std::string> said(prompts.back()->texts.begin() + static_cast<std::ptrdiff_t>(askedBefore),
                                        prompts.back()->texts.end());
    ASSERT_GE(said.size(), 2u) << testing::PrintToString(said);
    EXPECT_NE(said[0].find("WriteHeadConfig"), std::string::npos) << said[0];
    EXPECT_EQ(said[1].rfind("The pressure sensor calibration failed or is incomplete!", 0), 0u) << said[1];
}

} // namespace
