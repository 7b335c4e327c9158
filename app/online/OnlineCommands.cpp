/*
 * Joins the online command numbers to operations of the document and gives the document the
 * dialogs those operations ask for. A command runs its lambda on the document; the document in
 * turn opens a dialog through a callable member set here, so it needs no widget code for it. Each
 * dialog hook fills a fresh modal dialog from its arguments, if it has any, and hands values back
 * only after acceptance. The hooks hold the frame by reference, so the frame must outlive their
 * last call.
 */
#include "app/online/OnlineCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/DocCommands.h"
#include "app/MainFrame.h"
#include "app/online/DiskFilesDlg.h"
#include "app/online/OnlineChoices.h"
#include "app/online/OnlineDialogs.h"

#include <QToolBar>

namespace app {

namespace {

constexpr int kSmallIcons = 16, kLargeIcons = 32;

// Online commands and the document operation each runs.
constexpr DocCommand kCommands[] = {
    {32780, [](CDeployDoc& d) { d.StartOnline(CDeployDoc::kModeDataCollection); }},
    {32806, [](CDeployDoc& d) { d.OnStartWithRecorder(); }},
    {32911, [](CDeployDoc& d) { d.StartOnline(CDeployDoc::kModeSensors); }},
    {32904, [](CDeployDoc& d) { d.StartOnline(CDeployDoc::kModeSensors); }},
    {32901, [](CDeployDoc& d) { d.OnStartSingleWaveBurst(); }},
    {32834, [](CDeployDoc& d) { d.OnStartProbeCheck(); }},
    {32838, [](CDeployDoc& d) { d.StartCheckMode(CDeployDoc::kModeRangeCheck); }},
    {32869, [](CDeployDoc& d) { d.StartCheckMode(CDeployDoc::kModeLevelCheck); }},
    {32889, [](CDeployDoc& d) { d.StartCheckMode(CDeployDoc::kModeTest); }},
    {32781, [](CDeployDoc& d) { d.Stop(); }},
    {32782, [](CDeployDoc& d) { d.EditDiskRecordingSettings(); }},
    {32783, [](CDeployDoc& d) { d.StartDiskRecording(); }},
    {32784, [](CDeployDoc& d) { d.StopDiskRecording(); }},
    {32886, [](CDeployDoc& d) { d.OnMark(); }},
    {32800, [](CDeployDoc& d) { d.OnLargeButtons(); }},
    {32808, [](CDeployDoc& d) { d.SetInstrumentClock(false); }},
};

void SetDialogs(CDeployDoc& doc, CMainFrame& frame)
{
    // Every early return comes before the first write to c, so a cancelled dialog leaves the
    // caller's settings as they were.
    doc.m_runDiskRecordingDialog = [&frame](DiskRecordingChoice& c) {
        CDiskFilesDlg dialog(&frame);
        dialog.m_strBaseName = c.diskFile;
        dialog.m_bBinary = c.binaryFormat != 0;
        dialog.m_bAscii = c.asciiFormat != 0;
        dialog.m_bAppendDateTime = c.autoName != 0;
        dialog.m_bMaxFileSize = c.maxSize != 0;
        // The signed setting carries an unsigned count. This cast and the one on the way back keep
        // all 32 bits: -1 is 4294967295 in the dialog and returns as -1.
        dialog.m_nMaxSize = static_cast<uint32_t>(c.maxLength);
        dialog.m_nUnit = c.maxSizeUnit;
        dialog.m_nOnMax = c.onMaxSize;
        dialog.m_bAppend = c.append != 0;
        dialog.m_bIncludeMarker = c.fileMark != 0;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        c.diskFile = dialog.m_strBaseName;
        // A flag comes back as 0 or 1, so a stored 5 that stays on is written as 1.
        c.binaryFormat = dialog.m_bBinary;
        c.asciiFormat = dialog.m_bAscii;
        c.autoName = dialog.m_bAppendDateTime;
        c.maxSize = dialog.m_bMaxFileSize;
        c.maxLength = static_cast<int32_t>(dialog.m_nMaxSize);
        c.maxSizeUnit = dialog.m_nUnit;
        c.onMaxSize = dialog.m_nOnMax;
        c.append = dialog.m_bAppend;
        c.fileMark = dialog.m_bIncludeMarker;
        c.start = dialog.m_bStart;
        return true;
    };
    // Cancel gives nullopt and not an empty string, so the caller can tell "no mark" from a mark's
    // text.
    doc.m_askFileMark = [&frame]() -> std::optional<std::string> {
        CFileMarkDlg dialog(&frame);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.m_strTag;
    };
    // The prompt is looked up at each call, not when the hook is set; the document's services must
    // hold one by then.
    doc.m_runStartWithRecorderDialog = [&frame, &doc](std::string& name, std::string& comment) {
        CStartRecorderDlg dialog(*doc.GetServices().prompt, &frame);
        dialog.m_strName = name;
        dialog.m_strComments = comment;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        name = dialog.m_strName;
        comment = dialog.m_strComments;
        return true;
    };
    // usePcTime is not passed in, so the box starts checked whatever c says. The pickers' value is
    // returned in either case; usePcTime tells whether it counts.
    doc.m_runSetClockDialog = [&frame](ClockChoice& c) {
        CSetClockDlg dialog(&frame);
        dialog.m_date = c.shown;
        dialog.m_bForDeployment = c.forDeployment;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        c.usePcTime = dialog.m_bPcTime;
        c.typed = dialog.m_date;
        return true;
    };
    doc.m_setLargeButtons = [&frame](bool large) {
        const int size = large ? kLargeIcons : kSmallIcons;
        frame.ToolBar()->setIconSize(QSize(size, size));
    };
}

} // namespace

void RegisterOnlineCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame)
{
    // The hooks are set first, so no command can be reached through the router while its dialog is
    // still unset.
    SetDialogs(doc, frame);
    RegisterDocCommands(commands, doc, kCommands);
}

} // namespace app
