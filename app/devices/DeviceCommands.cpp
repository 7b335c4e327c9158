/*
 * Connects the device menu commands to the document and gives the document the Qt dialogs it runs.
 * Registration first stores dialog callbacks in the document, then registers a handler per command
 * id, some with a rule that tells whether the command is enabled. When a command runs, the
 * document's handler calls back into a function here, which copies the values into a dialog,
 * executes it, and copies them back only after OK. The document and frame are captured by
 * reference, so both must still exist whenever a command or callback runs.
 */
#include "app/devices/DeviceCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "app/devices/DeviceChoices.h"
#include "app/devices/FilterDlg.h"
#include "datafiles/ui/CustomConvertDlg.h"
#include "link/ui/KrxRecorderDlg.h"
#include "link/ui/ModemDlg.h"
#include "records/ui/AnalogScalingDlg.h"
#include "records/ui/AuxDevicesDlg.h"
#include "records/ui/ZunProcessingDlg.h"

#include <QFileDialog>

namespace app {

namespace {

constexpr uint32_t kAuxiliaryDevices = 32883;
constexpr uint32_t kAnalogInputs = 32939;
constexpr uint32_t kFilter = 32833;
constexpr uint32_t kZunProcessing = 32885;
constexpr uint32_t kModem = 32848;
// Dialling and hanging up share one handler but have separate ids, because only dialling has an
// update rule.
constexpr uint32_t kDialModem = 32849;
constexpr uint32_t kHangUp = 32850;
constexpr uint32_t kSdMemoryCard = 32968;
constexpr uint32_t kTavrinUpgrade = 32970;

// The values are matched by position, not by name: unitMin and unitMax land in the dialog's
// engineeringMin and engineeringMax. Reordering the fields of either struct can still compile and
// put values in the wrong boxes, so change this together with FromDialog.
CAnalogScalingDlg::Input ToDialog(const AnalogScalingSetting& s)
{
    return {s.conversion,
            QString::fromStdString(s.label),
            QString::fromStdString(s.unit),
            s.sensorMin,
            s.sensorMax,
            s.unitMin,
            s.unitMax,
            s.offset};
}

// Reverses ToDialog, again by position, and turns the Qt strings back into UTF-8 std::string.
AnalogScalingSetting FromDialog(const CAnalogScalingDlg::Input& i)
{
    return {i.conversion, i.label.toStdString(), i.unit.toStdString(), i.sensorMin,
            i.sensorMax,  i.engineeringMin,      i.engineeringMax,     i.offset};
}

// Expects the cell already counted from 1, as OnZunProcessing prepares it, and returns it the same
// way; the conversion and the clamping stay in the document.
bool RunZunDialog(ZunChoice& c, QWidget* parent)
{
    CZunProcessingDlg dialog(parent);
    // A reference into the caller's choice, so the assignments after OK are the result, and a
    // cancelled dialog leaves the choice unchanged.
    records::ZunProcessing& p = c.processing;
    dialog.m_nCells = c.cells;
    dialog.m_nCellNumber = p.cell;
    dialog.m_dNormWaterSpeed = p.normWaterSpeed;
    // The dialog holds this interval unsigned; a negative stored value is shown as 0 rather than
    // wrapping to a huge number.
    dialog.m_nAverageInterval = static_cast<uint32_t>(std::max(p.averageInterval, 0));
    dialog.m_nWarningLevel = p.warningLevel;
    dialog.m_dLoadFactor = p.loadFactor;
    dialog.m_dLoadOffset = p.loadOffset;
    dialog.m_nSpeedSource = p.speedSource;
    dialog.m_bTiltCompensate = p.tiltCompensate != 0;
    dialog.m_bTwoBeams = p.twoBeams != 0;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    p.cell = dialog.m_nCellNumber;
    p.normWaterSpeed = dialog.m_dNormWaterSpeed;
    p.averageInterval = static_cast<int32_t>(dialog.m_nAverageInterval);
    p.warningLevel = dialog.m_nWarningLevel;
    p.loadFactor = dialog.m_dLoadFactor;
    p.loadOffset = dialog.m_dLoadOffset;
    p.speedSource = dialog.m_nSpeedSource;
    p.tiltCompensate = dialog.m_bTiltCompensate ? 1 : 0;
    p.twoBeams = dialog.m_bTwoBeams ? 1 : 0;
    return true;
}

// Which choice of the conversion options holds which box of the export.
struct ExportBox {
    // Pointers to members, so that one loop can copy each box by its table row instead of naming
    // the fields twice.
    bool devlink::ExportBoxes::*box;
    bool datafiles::ConvertChoices::*choice;
};
// Read in both directions, before the dialog opens and after OK. A box without a row here would
// neither be preset from the export nor returned to it.
constexpr ExportBox kExportBoxes[] = {
    {&devlink::ExportBoxes::header, &datafiles::ConvertChoices::m_bHeader},
    {&devlink::ExportBoxes::velocity, &datafiles::ConvertChoices::m_bVelocity},
    {&devlink::ExportBoxes::amplitude, &datafiles::ConvertChoices::m_bAmplitude},
    {&devlink::ExportBoxes::sensors, &datafiles::ConvertChoices::m_bSensors},
    {&devlink::ExportBoxes::diagnostics, &datafiles::ConvertChoices::m_bDiagnostics},
    {&devlink::ExportBoxes::range, &datafiles::ConvertChoices::m_bRange},
    {&devlink::ExportBoxes::wave, &datafiles::ConvertChoices::m_bWave},
    {&devlink::ExportBoxes::qhrm, &datafiles::ConvertChoices::m_bQhrm},
    {&devlink::ExportBoxes::waveSpectrum, &datafiles::ConvertChoices::m_bWaveSpectrum},
    {&devlink::ExportBoxes::profile, &datafiles::ConvertChoices::m_bProfile},
    {&devlink::ExportBoxes::profileCsv, &datafiles::ConvertChoices::m_bProfileCsv},
    {&devlink::ExportBoxes::nmea, &datafiles::ConvertChoices::m_bNmea},
};

// The modem's "&Options...": the conversion options dialog over the export.
bool RunExportOptions(devlink::ExportChoice& e, CDeployDoc& doc, QWidget* parent)
{
    // Runs while the modem dialog is still open and writes only to the export choice it was given.
    // The document's settings change later, in EndModemEdit, once the modem dialog has been
    // accepted too.
    datafiles::CCustomConvertDlg options(parent);
    options.m_nInstrumentType = e.instrumentType;
    options.m_pDocument = &doc;
    for (const ExportBox& b : kExportBoxes)
        options.*b.choice = e.boxes.*b.box;
    options.m_bIncludeVelocityTime = e.velocityTime;
    options.m_bProfileInterpolation = e.interpolation;
    options.m_bAnalogScaling = e.analogScaling;
    options.m_bIgnoreTimeDiscrepancies = e.ignoreTimeDiscrepancies;
    options.m_strDelimiter = e.delimiter;
    if (options.exec() != QDialog::Accepted)
        return false;
    // The same table as above, with the assignment turned round: the dialog's choices go back into
    // the export's boxes.
    for (const ExportBox& b : kExportBoxes)
        e.boxes.*b.box = options.*b.choice;
    e.velocityTime = options.m_bIncludeVelocityTime;
    e.interpolation = options.m_bProfileInterpolation;
    e.analogScaling = options.m_bAnalogScaling;
    e.ignoreTimeDiscrepancies = options.m_bIgnoreTimeDiscrepancies;
    e.delimiter = options.m_strDelimiter;
    return true;
}

bool RunModemDialog(ModemChoice& c, CDeployDoc& doc, QWidget* parent)
{
    devlink::CModemDlg dialog(parent);
    // The editor captures the local parent pointer by value and the document by reference. Its
    // options dialog is a child of the frame passed in, not of the modem dialog.
    dialog.SetOptionsEditor([&doc, parent](devlink::ExportChoice& e) { return RunExportOptions(e, doc, parent); });
    // Eleven plan figures in the order of the members of m_plan, again matched by position. They
    // go into the dialog only and are not read back after OK.
    dialog.m_plan = {c.instrumentType, c.profileInterval, c.averageInterval, c.beams,
                     c.cells,          c.waveBursts,      c.waveInterval,    c.waveSamples,
                     c.headFrequency,  c.waveRateCode,    c.serialBaudRate};
    dialog.m_bAutoDownload = c.autoDownload;
    dialog.m_nInterval = c.interval;
    dialog.m_nRedials = c.redials;
    dialog.m_strNumber = c.number;
    dialog.m_nTimeout = c.timeout;
    dialog.m_strDataFolder = c.dataFolder;
    dialog.m_strConfig = c.config;
    dialog.m_nWait = c.wait;
    dialog.m_bExportAscii = c.exportAscii;
    dialog.m_strExportFolder = c.asciiFolder;
    const ExportOptions& e = c.exportOptions;
    dialog.m_nFileTypes = e.fileTypes;
    // The settings keep these flags as numbers, where anything but 0 counts as set.
    dialog.m_bVelocityTime = e.velocityTime != 0;
    dialog.m_bInterpolation = e.interpolate != 0;
    dialog.m_bAnalogScaling = e.analogInputScaling != 0;
    dialog.m_bIgnoreTimeDiscrepancies = e.ignoreTimeDiscrepancies != 0;
    dialog.m_strDelimiter = e.delimiter;
    dialog.m_nAddress = c.address;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    c.autoDownload = dialog.m_bAutoDownload;
    c.interval = dialog.m_nInterval;
    c.redials = dialog.m_nRedials;
    c.number = dialog.m_strNumber;
    c.timeout = dialog.m_nTimeout;
    c.dataFolder = dialog.m_strDataFolder;
    c.config = dialog.m_strConfig;
    c.wait = dialog.m_nWait;
    c.exportAscii = dialog.m_bExportAscii;
    c.asciiFolder = dialog.m_strExportFolder;
    // Filled by position in the order of ExportOptions. The bools become 1 or 0, so a stored flag
    // of 2 would come back as 1 after OK.
    c.exportOptions = {dialog.m_nFileTypes,
                       dialog.m_bVelocityTime,
                       dialog.m_bInterpolation,
                       dialog.m_bAnalogScaling,
                       dialog.m_bIgnoreTimeDiscrepancies,
                       dialog.m_strDelimiter};
    c.address = dialog.m_nAddress;
    return true;
}

void SetDialogs(CDeployDoc& doc, CMainFrame& frame)
{
    // The list goes in through the constructor and is fetched with Devices() after OK, so the
    // caller's list stays unchanged on Cancel.
    doc.m_runAuxDevicesDialog = [&frame](records::AuxDeviceList& devices) {
        CAuxDevicesDlg dialog(devices, &frame);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        devices = dialog.Devices();
        return true;
    };
    doc.m_runAnalogInputsDialog = [&frame](std::array<AnalogScalingSetting, 2>& inputs) {
        CAnalogScalingDlg dialog(&frame);
        // Both inputs are loaded before the dialog runs and both are read back after OK, so they
        // are accepted or dropped together.
        for (size_t i = 0; i < inputs.size(); ++i)
            dialog.m_inputs[i] = ToDialog(inputs[i]);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        for (size_t i = 0; i < inputs.size(); ++i)
            inputs[i] = FromDialog(dialog.m_inputs[i]);
        return true;
    };
    doc.m_runFilterDialog = [&frame](double& timeConstant) {
        CFilterDlg dialog(&frame);
        dialog.m_dFilterConstant = timeConstant;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        timeConstant = dialog.m_dFilterConstant;
        return true;
    };
    doc.m_runZunDialog = [&frame](ZunChoice& choice) { return RunZunDialog(choice, &frame); };
    doc.m_runModemDialog = [&doc, &frame](ModemChoice& choice) { return RunModemDialog(choice, doc, &frame); };
    // Works on the document's own link, which OnSdMemoryCard has connected before calling this and
    // disconnects afterwards. There is no result to return, so the way the dialog was closed does
    // not matter.
    doc.m_runLoggerFilesDialog = [&doc, &frame] {
        CKrxRecorderDlg dialog(&doc.m_link, doc.GetServices().prompt, &frame);
        dialog.exec();
    };
    // A cancelled file dialog returns a null QString, which becomes an empty std::string;
    // OnTavrinUpgrade takes that as no choice.
    doc.m_chooseTavrinFirmware = [&frame] {
        return QFileDialog::getOpenFileName(&frame, QStringLiteral("Tavrin Firmware Upgrade"), {},
                                            QStringLiteral("Binary Files (*.bin);;All Files (*)"))
            .toStdString();
    };
}

} // namespace

void RegisterDeviceCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame)
{
    SetDialogs(doc, frame);
    // The state is worked out anew at each call from the document's current flag. The second value
    // is the check mark, which these commands do not use.
    const auto notCollecting = [&doc] { return CommandState{!doc.m_bCollecting, false}; };
    commands.Register(
        kAuxiliaryDevices, [&doc] { doc.OnAuxiliaryDevices(); }, notCollecting);
    // This and the next three commands are registered without an update rule, so nothing here ties
    // them to a running collection.
    commands.Register(kAnalogInputs, [&doc] { doc.OnAnalogInputs(); });
    commands.Register(kFilter, [&doc] { doc.OnFilter(); });
    commands.Register(kZunProcessing, [&doc] { doc.OnZunProcessing(); });
    commands.Register(kModem, [&doc] { doc.OnModem(); });
    commands.Register(
        kDialModem, [&doc] { doc.OnDialOrHangUp(); },
        [&doc] {
            // Dialling needs a free line: it is disabled as soon as the link is connected or data
            // is being collected.
            return CommandState{!doc.m_link.IsConnected() && !doc.m_bCollecting, false};
        });
    commands.Register(kHangUp, [&doc] { doc.OnDialOrHangUp(); });
    // This handler and the next open and close the document's link themselves, so both are
    // disabled while it is collecting.
    commands.Register(
        kSdMemoryCard, [&doc] { doc.OnSdMemoryCard(); }, notCollecting);
    commands.Register(
        kTavrinUpgrade, [&doc] { doc.OnTavrinUpgrade(); }, notCollecting);
}

} // namespace app
