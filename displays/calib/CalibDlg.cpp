#include "displays/calib/CalibDlg.h"

#include "displays/ScalingDialogs.h"
#include "link/LinkMessages.h"
#include "link/QzComm.h"
#include "platform/qt/QtFont.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/qt/Services.h"
#include "resources/DialogIds.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace displays {

QString Printed(const char* format, double value)
{
    return QString::asprintf(format, value);
}

CWaitCursor::CWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

CCalibDlg::CCalibDlg(int dialogId, const CalibDlgContext& context, QWidget* parent)
    : CResizeDialog(dialogId, parent), m_link(*context.link), m_prompt(*context.prompt), m_colors(context.colors),
      m_fontFace(context.fontFace), m_graphFactory(context.graphFactory), m_frame(new QFrame(this))
{
    m_frame->setObjectName(QString::number(resources::IDC_CALIB_FRAME));
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setMinimumSize(240, 200);
    m_frame->installEventFilter(this);
    m_chooseSaveFile = [this](const std::string& extension, const std::string& filter) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QString::fromStdString(extension));
        dialog.setNameFilter(QString::fromStdString(filter));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
}

CCalibDlg::~CCalibDlg()
{
    ReleaseLink();
}

bool CCalibDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    m_target = std::make_unique<platform::QtMessageTarget>([this](const platform::Message& m) {
        HandleMessage(m);
        return intptr_t{0};
    });
    m_savedTarget = m_link.GetTarget();
    m_link.SetTarget(m_target.get());
    m_linkTaken = true;

    m_chart = std::make_unique<CCalibChart>(m_frame, m_chartInset, ChartLayout(), m_colors, m_fontFace, m_graphFactory);
    m_chart->Graph().onRightClick = [this](int) { OpenChartMenu(); };
    m_chart->Setup();
    m_chart->ClearCells();
    m_chart->Redraw();
    return true;
}

platform::MessageTarget& CCalibDlg::Target()
{
    return *m_target;
}

void CCalibDlg::HandleMessage(const platform::Message& message)
{
    if (message.id == devlink::WM_RECORD_ARRIVED)
        OnRecordArrived(static_cast<int>(message.wParam));
    else if (message.id == devlink::WM_COMM_ERROR)
        OnCommError(static_cast<int>(message.wParam));
}

void CCalibDlg::ReleaseLink()
{
    if (!m_linkTaken)
        return;
    m_linkTaken = false;
    m_link.Stop();
    // once it returns no post to this dialog is under way
    m_link.SetTarget(m_savedTarget);
}

void CCalibDlg::done(int result)
{
    if (!OnClosing())
        return;
    ReleaseLink();
    CResizeDialog::done(result);
}

records::SensorValues CCalibDlg::CopySensorRecord() const
{
    std::lock_guard lock(m_link.RecordLock());
    return m_link.GetSensorData();
}

void CCalibDlg::SetHeadCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption + " - [Head: " + m_link.Conf().GetHeadSerial() + "]"));
}

QFont CCalibDlg::BoldFont()
{
    QFont font = platform::ToQFont(platform::GetMessageFont()).value_or(QApplication::font());
    font.setWeight(QFont::Bold);
    return font;
}

int CCalibDlg::Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon)
{
    return m_prompt.Ask(text, buttons, icon);
}

void CCalibDlg::OpenChartMenu()
{
    RunContextMenu(
        this,
        [](QMenu& menu) {
            FillMenu(menu, {{calibmenu::kClear, "&Clear"}, {calibmenu::kUndoZoom, "Undo &Zoom"}});
            menu.addSeparator();
            FillMenu(menu, {{calibmenu::kScaling, "&Scaling..."},
                            {calibmenu::kCustomization, "C&ustomization..."},
                            {calibmenu::kExport, "E&xport..."}});
        },
        [this](int command) { OnChartCommand(command); });
}

void CCalibDlg::OnChartCommand(int command)
{
    switch (command) {
    case calibmenu::kClear:
        ClearChart();
        break;
    case calibmenu::kUndoZoom:
        m_chart->Graph().UndoZoom();
        break;
    case calibmenu::kScaling:
        ScaleSymmetrically();
        break;
    case calibmenu::kCustomization:
        m_chart->Graph().Customize();
        break;
    case calibmenu::kExport:
        m_chart->Graph().Export();
        break;
    default:
        break;
    }
}

void CCalibDlg::ClearChart()
{
    m_chart->ClearCells();
    m_chart->Redraw();
}

void CCalibDlg::ScaleSymmetrically()
{
    CCalibChart& chart = *m_chart;
    CCalScalingDlg dialog(this);
    dialog.m_value = std::min(std::fabs(chart.x.max), std::fabs(chart.y.max));
    if (!m_runDialog(dialog))
        return;
    const double v = std::fabs(dialog.m_value);
    chart.x = {-v, v};
    chart.y = {-v, v};
    chart.ApplyAxisRanges();
    chart.Graph().Reinitialize();
    chart.Graph().Rebuild();
    chart.ApplyAspectRatio();
    chart.Redraw();
}

bool CCalibDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frame && event->type() == QEvent::Resize && m_chart &&
        m_chart->Layout().kind != CalibChartLayout::Kind::Time) {
        m_chart->ApplyAspectRatio();
        m_chart->Redraw();
    }
    return CResizeDialog::eventFilter(watched, event);
}

} // namespace displays
