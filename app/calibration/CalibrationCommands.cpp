/*
 * Routes the calibration commands to the document and supplies the dialogs the document opens in
 * return. A command first enters the document, which connects the instrument and then calls back
 * here for the modal dialog, so a dialog works on a link that is already connected. The zero
 * pressure question is different: it comes before the connection.
 */
#include "app/calibration/CalibrationCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/DocChartSource.h"
#include "app/DocCommands.h"
#include "app/MainFrame.h"
#include "displays/calib/CompassCalibDlg.h"
#include "displays/calib/MagnetometerCalibDlg.h"
#include "displays/calib/PressureCalibDlg.h"
#include "displays/calib/TemperatureCalibDlg.h"
#include "link/ui/ZeroPressureDlg.h"
#include "resources/Commands.h"

namespace app {

namespace {

using Calibration = CDeployDoc::Calibration;
namespace cmd = resources::cmd;

// Most entries share RunCalibration and differ only in the kind passed; zero pressure has its own
// operation on the document.
constexpr DocCommand kCommands[] = {
    {32875, [](CDeployDoc& d) { d.RunCalibration(Calibration::PressureOffset); }},
    {32897, [](CDeployDoc& d) { d.RunCalibration(Calibration::Compass); }},
    {cmd::kMagnetometerCalibration, [](CDeployDoc& d) { d.RunCalibration(Calibration::Magnetometer); }},
    {cmd::kTemperatureCalibration, [](CDeployDoc& d) { d.RunCalibration(Calibration::Temperature); }},
    {cmd::kZeroPressure, [](CDeployDoc& d) { d.OnSetZeroPressure(); }},
};

// The context points to the document's link and to the prompt without owning them, so it must not
// outlive either. RunDialog builds a new one each time, which picks up the current colour scheme.
displays::CalibDlgContext ContextOf(CDeployDoc& doc, platform::Prompt& prompt)
{
    displays::CalibDlgContext context;
    context.link = &doc.m_link;
    context.prompt = &prompt;
    context.colors = ChartColorsOf(doc.GetColorScheme());
    context.fontFace = doc.GetServices().settingsDefaults.messageFont.faceName;
    return context;
}

void RunDialog(CDeployDoc& doc, CMainFrame& frame, platform::Prompt& prompt, Calibration which)
{
    const displays::CalibDlgContext context = ContextOf(doc, prompt);
    const CCmdLineInfo& options = doc.Options();
    // Each dialog lives on the stack and exec() blocks until it closes; the document relies on
    // this, as it disconnects as soon as the call returns. The dialog's result is not passed on.
    switch (which) {
    case Calibration::Compass: {
        displays::CCompassCalibDlg dialog(context, options.m_bMag, options.m_bX, &frame);
        dialog.exec();
        break;
    }
    case Calibration::Magnetometer: {
        displays::CMagnetometerCalibDlg dialog(context, &frame);
        dialog.exec();
        break;
    }
    case Calibration::PressureOffset: {
        displays::CPressureCalibDlg dialog(context, options.m_bProd, &frame);
        dialog.exec();
        break;
    }
    case Calibration::Temperature: {
        displays::CTemperatureCalibDlg dialog(context, &frame);
        dialog.exec();
        break;
    }
    }
}

} // namespace

void RegisterCalibrationCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame, platform::Prompt& prompt)
{
    // The document, frame and prompt are captured by reference and must outlive the stored
    // function.
    doc.m_runCalibrationDialog = [&doc, &frame, &prompt](Calibration which) { RunDialog(doc, frame, prompt, which); };
    doc.m_confirmZeroPressure = [&frame] {
        devlink::CZeroPressureDlg dialog(&frame);
        // Anything but acceptance makes the document stop before it connects.
        return dialog.exec() == QDialog::Accepted;
    };
    RegisterDocCommands(commands, doc, kCommands);
}

} // namespace app
