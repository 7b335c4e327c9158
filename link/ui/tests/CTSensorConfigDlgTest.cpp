/*
 * Runs the CT sensor dialog against a simulated sensor over an in-memory wire. The fixture swaps
 * the link's line factory and clock before a test clicks Start, so opening the port yields the
 * wire's near end while the simulator answers on the far end. Samples reach the labels through the
 * event loop, so a test has to pump events before it reads them. The last test leaves the real
 * line factory in place to see an open fail.
 */
#include "link/ui/CTSensorConfigDlg.h"

#include "base/Seawater.h"
#include "base/TextFormat.h"
#include "base/testkit/FastClock.h"
#include "link/MemoryLine.h"
#include "platform/Prompt.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"
#include "resources/DialogIds.h"
#include "tools/sim/SimCtSensor.h"
#include "tools/sim/SimLinks.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace devlink {
namespace {

// Controls carry their decimal resource id as object name. The result is null when the id or the
// widget type does not match, and the tests use it unchecked.
template <class T> T* Control(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

class CTSensorDialog : public testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Matches the 9600 baud in the settings the tests open with.
        wire->SetFarBaud(9600);
    }
    std::unique_ptr<CCTSensorConfigDlg> Open(CCTSensorConfigDlg::Settings settings)
    {
        auto dialog =
            std::make_unique<CCTSensorConfigDlg>(settings, std::vector<std::string>{"/dev/ttyS0", "wire"}, &prompt);
        // The factory captures the fixture, so the dialog must not outlive it; as a local of the
        // test body it is destroyed first.
        dialog->Link().SetLineFactory([this] { return wire->MakePortEnd(); });
        dialog->Link().SetClock(&clock);
        return dialog;
    }
    // Lets the window's thread run until `done` or the time is up.
    template <class F> bool PumpUntil(F done, int ms = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked once more, so a condition met in the last round counts even when the time has just
        // run out.
        return done();
    }

    ::testkit::FastClock clock{10};
    // The wire and the sensor stand before `far`, whose initializer uses both; members are built
    // in declaration order.
    std::shared_ptr<CMemoryWire> wire = CMemoryWire::Create();
    sim::CSimCtSensor sensor;
    sim::CSimWire far{sensor, wire};
    platform::ScriptedPrompt prompt;
};

TEST_F(CTSensorDialog, StartsTheSensorShowsItsSamplesAndStopsThePollerOnEscape)
{
    auto dialog = Open({"wire", 9600, CMicroCatComm::kModelSI, 4});
    // A child of a hidden window is never visible, so without this the check on the baud list
    // below would pass for the wrong reason.
    dialog->show();
    EXPECT_EQ(Control<QComboBox>(*dialog, resources::IDC_CT_PORT)->currentText(), "wire");
    EXPECT_EQ(Control<QLabel>(*dialog, resources::IDC_CT_CONDUCTIVITY)->text(), "0.00000");
    EXPECT_FALSE(Control<QComboBox>(*dialog, resources::IDC_CT_BAUD)->isVisible());

    Control<QPushButton>(*dialog, resources::IDC_CT_START)->click();
    auto* conductivity = Control<QLabel>(*dialog, resources::IDC_CT_CONDUCTIVITY);
    ASSERT_TRUE(PumpUntil([&] { return conductivity->text() != "0.00000"; })) << prompt.Asked().size();
    EXPECT_EQ(conductivity->text(), "4.56789");
    EXPECT_EQ(Control<QLabel>(*dialog, resources::IDC_CT_TEMPERATURE)->text(), "21.3456");
    // Salinity is worked out from 45.6789, ten times the 4.56789 on the label: the two use
    // different units.
    EXPECT_EQ(Control<QLabel>(*dialog, resources::IDC_CT_SALINITY)->text().toStdString(),
              base::FormatText("%.4lf", base::Salinity(45.6789, 21.3456, 0.0)));
    EXPECT_FALSE(Control<QPushButton>(*dialog, resources::IDC_CT_START)->isEnabled());
    EXPECT_TRUE(dialog->Link().IsRunning());
    platform::testkit::SaveScreenshot(*dialog, "ct_sensor_config");

    dialog->reject(); // Esc
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->Link().IsRunning());
    EXPECT_FALSE(dialog->Link().IsOpen());
    EXPECT_EQ(dialog->GetSettings().averaging, 4);
}

TEST_F(CTSensorDialog, TheSmModelLowersTheAveragingLimitToTen)
{
    auto dialog = Open({"wire", 9600, CMicroCatComm::kModelSI, 30});
    auto* averaging = Control<QSpinBox>(*dialog, resources::IDC_CT_AVERAGING);
    EXPECT_EQ(averaging->value(), 30);
    EXPECT_EQ(averaging->maximum(), 50);
    // Index 1 is the SM model. Lowering the spin box's maximum to 10 also pulls its value down
    // from 30.
    Control<QComboBox>(*dialog, resources::IDC_CT_SENSOR_MODEL)->setCurrentIndex(1);
    EXPECT_EQ(averaging->maximum(), 10);
    EXPECT_EQ(averaging->value(), 10);
    dialog->accept();
    EXPECT_EQ(dialog->GetSettings().model, CMicroCatComm::kModelSM);
    EXPECT_EQ(dialog->GetSettings().averaging, 10);
}

TEST_F(CTSensorDialog, APortThatDoesNotOpenIsToldAndLeavesTheButtonEnabled)
{
    // Built without Open(), so the link keeps its own line factory and really tries the missing
    // path.
    CCTSensorConfigDlg dialog({"/nonexistent/tty", 9600, CMicroCatComm::kModelSI, 1}, {}, &prompt);
    Control<QPushButton>(dialog, resources::IDC_CT_START)->click();
    ASSERT_EQ(prompt.Asked().size(), 1u);
    EXPECT_EQ(prompt.Asked()[0].text, "Unable to open port.");
    EXPECT_TRUE(Control<QPushButton>(dialog, resources::IDC_CT_START)->isEnabled());
}

} // namespace
} // namespace devlink
