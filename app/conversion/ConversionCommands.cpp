/*
 * Connects three menu commands to the document and the main frame. Data Conversion runs as a modal
 * dialog, while Open File chooses a playback file and goes on to the record browser, which stays
 * open beside the frame. The two browser commands share one pointer, so they find the same open
 * window. The document and frame are captured by reference and must outlive the registered
 * commands.
 */
#include "app/conversion/ConversionCommands.h"

#include "app/CommandRouter.h"
#include "app/DeployDoc.h"
#include "app/MainFrame.h"
#include "datafiles/ui/DataConversionDlg.h"
#include "datafiles/ui/DataRecordDlg.h"
#include "resources/FileFilters.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace app {

namespace {

constexpr uint32_t kDataConversion = 32776;
constexpr uint32_t kOpenFile = 32863;
constexpr uint32_t kDataRecord = 32864;

void RunDataConversion(CDeployDoc& doc, CMainFrame& frame)
{
    datafiles::CDataConversionDlg dialog(&frame);
    dialog.SetDocument(&doc);
    dialog.SetPlan(&doc.m_plan);
    dialog.SetChecksumControl(true);
    dialog.SetPrompt(doc.GetServices().prompt);
    dialog.exec();
}

// The one record browser; empty while none is open.
using Browser = std::shared_ptr<QPointer<datafiles::CDataRecordDlg>>;

// Declared ahead because the two functions call each other. That ends after one round: OpenFile
// returns on cancel and otherwise stores a path before it calls back.
void OpenDataRecord(CDeployDoc& doc, CMainFrame& frame, const Browser& browser);

void OpenFile(CDeployDoc& doc, CMainFrame& frame, const Browser& browser)
{
    const QString start = QFileInfo(QString::fromStdString(doc.m_settings.m_playbackFile)).path();
    const QString path = QFileDialog::getOpenFileName(&frame, QStringLiteral("Select data file"), start,
                                                      QString::fromLatin1(resources::kDataFileFilter));
    if (path.isEmpty())
        return;
    doc.m_settings.m_playbackFile = path.toStdString();
    OpenDataRecord(doc, frame, browser);
}

void OpenDataRecord(CDeployDoc& doc, CMainFrame& frame, const Browser& browser)
{
    if (doc.m_settings.m_playbackFile.empty()) {
        OpenFile(doc, frame, browser);
        return;
    }
    // A QPointer turns null when its dialog is destroyed, so this test cannot meet a dangling
    // pointer.
    if (*browser) {
        (*browser)->raise();
        (*browser)->activateWindow();
        return;
    }
    auto* dialog = new datafiles::CDataRecordDlg(&frame);
    dialog->m_strPath = doc.m_settings.m_playbackFile;
    dialog->m_pLink = &doc.m_link;
    if (doc.GetServices().prompt)
        dialog->m_pPrompt = doc.GetServices().prompt;
    dialog->m_showRecord = [&doc](const std::string& path, int64_t position) { doc.ShowDataRecord(path, position); };
    // Closing clears both pointers, so the next command creates a new browser. The shared pointer
    // is captured by value and lives as long as the callback.
    dialog->m_closed = [&doc, browser] {
        doc.m_recordBrowser = nullptr;
        *browser = nullptr;
    };
    *browser = dialog;
    doc.m_recordBrowser = dialog;
    frame.SetWaitCursor(true);
    dialog->Create();
    frame.SetWaitCursor(false);
}

} // namespace

void RegisterConversionCommands(CCommandRouter& commands, CDeployDoc& doc, CMainFrame& frame)
{
    // Evaluated at each update, so both browser commands are disabled while data is being
    // collected. Data Conversion is registered without this rule.
    const auto notCollecting = [&doc] { return CommandState{!doc.m_bCollecting, false}; };
    commands.Register(kDataConversion, [&doc, &frame] { RunDataConversion(doc, frame); });
    const Browser browser = std::make_shared<QPointer<datafiles::CDataRecordDlg>>();
    commands.Register(
        kOpenFile, [&doc, &frame, browser] { OpenFile(doc, frame, browser); }, notCollecting);
    commands.Register(
        kDataRecord, [&doc, &frame, browser] { OpenDataRecord(doc, frame, browser); }, notCollecting);
}

} // namespace app
