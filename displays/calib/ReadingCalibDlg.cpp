/*
 * Carries the collection and the time chart for dialogs that plot live sensor readings. A run goes
 * through LendUserBlock and then StartCollection, after which the derived class sets m_running and
 * calls ResetTimeAxis; AddReading then takes the readings one by one. EndCollection undoes the
 * loan, guarded by m_userBlockLent, and is called on a failed start and from the destructor too.
 * Times are serial dates counted in days, so window and step are converted from seconds. A small
 * dialog for entering the y range sits at the end.
 */
#include "displays/calib/ReadingCalibDlg.h"

#include "instrument/ConfigTypes.h"
#include "link/QzComm.h"
#include "platform/qt/DialogKit.h"
#include "resources/DialogIds.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <ctime>

namespace displays {

using namespace resources;

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kVisibleYMin = -50.0, kVisibleYMax = 100.0;
constexpr uint16_t kHeadVariant = 0x6767;

// The local wall-clock time in days. tm_mon counts from 0, hence the + 1, while tm_year goes in as
// it is, in years since 1900.
double LocalSerialDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return SerialDate(t.tm_mon + 1, t.tm_mday, t.tm_year, t.tm_hour, t.tm_min, t.tm_sec);
}

} // namespace

// Seconds become fractions of a day to match the chart's x values: a window of 60 s is 60 / 86400,
// about 0.00069.
CReadingCalibDlg::CReadingCalibDlg(int dialogId, const CalibDlgContext& context, double windowSeconds,
                                   double stepSeconds, QWidget* parent)
    : CCalibDlg(dialogId, context, parent), m_now(LocalSerialDateNow), m_window(windowSeconds / kSecondsPerDay),
      m_step(stepSeconds / kSecondsPerDay)
{
}

// Last resort for a dialog destroyed during a run; after a normal close the loan is already over
// and this does nothing to the link.
CReadingCalibDlg::~CReadingCalibDlg()
{
    EndCollection();
}

QPushButton* CReadingCalibDlg::MakeStartButton(QWidget* parent)
{
    m_start = new QPushButton("&Start", parent);
    m_start->setObjectName(QString::number(IDC_CALIB_START));
    m_start->setFont(BoldFont());
    // Keeps Enter from pressing Start; keyPressEvent only moves the focus there.
    m_start->setAutoDefault(false);
    return m_start;
}

// The grid becomes the dialog's own layout, so this is called once, at the end of the derived
// constructor when the widgets exist.
void CReadingCalibDlg::LayOut(std::initializer_list<QWidget*> left)
{
    auto* column = new QVBoxLayout;
    for (QWidget* widget : left)
        column->addWidget(widget);
    column->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addLayout(column, 0, 0);
    grid->addWidget(ChartFrame(), 0, 1);
    grid->addWidget(DoneButton(), 1, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 240);
    resize(800, 480);
}

CalibChartLayout CReadingCalibDlg::TimeChartLayout(const std::string& title, const std::string& yLabel)
{
    CalibChartLayout layout;
    layout.kind = CalibChartLayout::Kind::Time;
    layout.title = title;
    layout.xLabel = "Time";
    layout.yLabel = yLabel;
    layout.points = kPoints;
    return layout;
}

bool CReadingCalibDlg::LendUserBlock(bool clearWordForHeadVariant)
{
    instrument::CQzConf& c = m_link.Conf();
    // Must come before the first change, since this copy is what EndCollection restores.
    m_link.SaveUserBlock();
    if (c.GetUserWord(32) == 0 && !c.HasCompass())
        c.SetUserWord(32, 1);
    const int type = m_link.GetInstrumentType();
    if (type > instrument::kTypeDorvanel) {
        // Word 32 may have been changed above, so the image is put back before refusing. The loan
        // flag stays false, and EndCollection will leave the instrument alone.
        c.User() = m_link.GetSavedUserBlock();
        return false;
    }
    if (type == instrument::kTypeStavik || type == instrument::kTypeDorvanel) {
        c.SetUserWord(16, type == instrument::kTypeStavik ? 256 : 25000);
        c.SetUserWord(452, 0);
    } else {
        c.SetUserWord(38, 1);
        c.SetUserWord(16, 1);
        c.SetUserBit(58, 1, false);
        c.SetUserBit(58, 7, false);
        c.SetUserBit(20, 0, false);
        c.SetUserBit(20, 1, true);
        c.SetUserBit(68, 14, false);
        c.SetUserSystemDefaults();
        // Only the pressure dialog asks for this; the temperature dialog passes false and keeps
        // word 452.
        if (clearWordForHeadVariant && c.GetHardwareWord(30) == kHeadVariant)
            c.SetUserWord(452, 0);
    }
    c.SetUserBit(58, 5, true);
    // From here on EndCollection has something to undo, even if the block never reaches the
    // instrument.
    m_userBlockLent = true;
    return true;
}

bool CReadingCalibDlg::StartCollection()
{
    // Collection starts only after the block was written. A failure of either goes through
    // EndCollection, so the caller needs no cleanup of its own.
    if (m_link.WriteConfig() && m_link.StartDataCollection())
        return true;
    EndCollection();
    return false;
}

void CReadingCalibDlg::EndCollection()
{
    m_running = false;
    if (!m_userBlockLent)
        return;
    // Cleared before the link is used, so a second call returns early and the block is restored
    // once per loan. The link is stopped first, then the block goes back.
    m_userBlockLent = false;
    m_link.Stop();
    // reports its own failure
    m_link.RestoreUserBlock();
}

// Callers set chart.y beforehand, since it is passed on as it stands. Setting m_pointIndex to 0
// makes the next reading overwrite from the first cell, so callers also empty the chart.
void CReadingCalibDlg::ResetTimeAxis()
{
    CCalibChart& chart = Chart();
    CGraph& g = chart.Graph();
    const double now = m_now();
    chart.x = {now, now + m_window};
    m_visibleMax = chart.x.max;
    ShowAxisRange(g, graphprop::kXAxis, chart.x.min, chart.x.max);
    SetAxisRange(g, graphprop::kYAxis, chart.y.min, chart.y.max);
    g.SetDouble(graphprop::kVisibleYMin, kVisibleYMin);
    g.SetDouble(graphprop::kVisibleYMax, kVisibleYMax);
    g.SetInt(3283, 0);
    m_pointIndex = 0;
}

void CReadingCalibDlg::AddReading(double date, double value)
{
    CGraph& g = Chart().Graph();
    // Happens at index 1999: 250 missing points are appended, the index drops to 1749, and the
    // next 250 readings fill the gap before it happens again.
    if (m_pointIndex >= kPoints - 1) {
        // the dropped points make room at the end, not drawn until written
        g.SetArray(graphprop::kAppendY, std::vector<double>(kShift, kMissingValue));
        g.SetArray(graphprop::kAppendX, std::vector<double>(kShift, kMissingValue));
        m_pointIndex -= kShift;
    }
    g.SetCell(graphprop::kXDateData, 0, m_pointIndex, date);
    g.SetCell(graphprop::kYData, 0, m_pointIndex, static_cast<float>(value));
    ++m_pointIndex;
    // The view moves by one step per reading at most, and its width stays m_window. With 60 s and
    // 12 s, a reading at 61 s moves the view from 0..60 to 12..72.
    if (date > m_visibleMax) {
        m_visibleMax += m_step;
        g.SetDouble(graphprop::kVisibleXMax, m_visibleMax);
        g.SetDouble(graphprop::kVisibleXMin, m_visibleMax - m_window);
        g.SetDouble(graphprop::kXMin, g.GetCell(graphprop::kXDateData, 0, 1));
        g.SetDouble(graphprop::kXMax, m_visibleMax);
        g.SetInt(3283, 0);
    }
}

void CReadingCalibDlg::OnChartCommand(int command)
{
    if (command == calibmenu::kClear) {
        ResetTimeAxis();
        ClearChart();
        return;
    }
    if (command != calibmenu::kScaling) {
        CCalibDlg::OnChartCommand(command);
        return;
    }
    CCalibChart& chart = Chart();
    CTempScalingDlg dialog(this);
    dialog.m_min = chart.y.min;
    dialog.m_max = chart.y.max;
    // A cancelled dialog leaves the range untouched, as the new limits are taken only below.
    if (!m_runDialog(dialog))
        return;
    chart.y = {dialog.m_min, dialog.m_max};
    SetAxisRange(chart.Graph(), graphprop::kYAxis, chart.y.min, chart.y.max);
    chart.Redraw();
}

void CReadingCalibDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter is consumed here so that QDialog does not press its default button and close the
    // window from a field. With the focus on the OK button it keeps its usual effect.
    if (enter && focusWidget() && focusWidget()->objectName() != QString::number(IDC_OK)) {
        ReadControls();
        if (m_start)
            m_start->setFocus();
        return;
    }
    CCalibDlg::keyPressEvent(event);
}

// ---- CTempScalingDlg

CTempScalingDlg::CTempScalingDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_TEMP_SCALING));
    setWindowTitle("Scaling");
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QFormLayout;
    m_maxEdit = platform::Named(new QLineEdit, IDC_TEMP_SCALING_MAX);
    m_minEdit = platform::Named(new QLineEdit, IDC_TEMP_SCALING_MIN);
    rows->addRow("Ma&x:", m_maxEdit);
    rows->addRow("&Min:", m_minEdit);
    layout->addLayout(rows);
    auto* buttons = platform::OkCancelButtons(this);
    // The plain accept would close the dialog before the fields are checked; the replacement
    // closes it only when OnOK agrees.
    disconnect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (OnOK())
            accept();
    });
    layout->addWidget(buttons);
}

void CTempScalingDlg::LoadControls()
{
    m_maxEdit->setText(QString::number(m_max, 'g', 12));
    m_minEdit->setText(QString::number(m_min, 'g', 12));
}

// Both fields must hold finite numbers before either member changes. Otherwise the dialog stays
// open with the wrong field selected, the maximum first when both are wrong.
bool CTempScalingDlg::OnOK()
{
    const std::optional<double> max = platform::FiniteNumber(m_maxEdit->text());
    const std::optional<double> min = platform::FiniteNumber(m_minEdit->text());
    if (!max || !min) {
        QLineEdit* wrong = max ? m_minEdit : m_maxEdit;
        wrong->setFocus();
        wrong->selectAll();
        return false;
    }
    m_max = *max;
    m_min = *min;
    return true;
}

// Fills the fields from m_min and m_max, which the caller therefore sets before running the
// dialog.
int CTempScalingDlg::exec()
{
    LoadControls();
    return QDialog::exec();
}

} // namespace displays
