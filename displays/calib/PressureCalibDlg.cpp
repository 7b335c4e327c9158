/*
 * Runs a pressure offset calibration against a depth the user types in. Start lends the instrument
 * a user block for quick readings through the base class. Records then pass from OnRecordArrived
 * to OnMeasurement, which plots them and hands every second one to OffsetStep. Progress is kept in
 * the link's offset calibration state, which ShowTexts turns into title, subtitle and button text.
 * EndCollection closes a run and must be reached on every way out, because it puts the user's own
 * block back.
 */
#include "displays/calib/PressureCalibDlg.h"

#include "instrument/ConfigTypes.h"
#include "link/QzComm.h"
#include "platform/qt/DialogKit.h"
#include "records/SensorData.h"
#include "resources/DialogIds.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace displays {

using namespace resources;

namespace {

// The chart shows 60 s and moves on by 12 s at a time, so after a move about 48 s of readings stay
// in view.
constexpr double kWindowSeconds = 60, kStepSeconds = 12;
constexpr int kVelocimeterRecord = 16; // the velocimeter's readings come in its profiles
constexpr const char* kNoPressure = "              Pressure: -.--- dbar||";

QString PressureSubtitle(double pressure)
{
    return QString::asprintf("              Pressure: %.3lf dbar||", pressure);
}

} // namespace

CPressureCalibDlg::CPressureCalibDlg(const CalibDlgContext& context, bool showCoefficients, QWidget* parent)
    : CReadingCalibDlg(IDD_PRESSURE_CALIB, context, kWindowSeconds, kStepSeconds, parent),
      m_showCoefficients(showCoefficients)
{
    auto* note = new QLabel("The pressure sensor offset is set at the factory. Resetting the offset is only required "
                            "if the pressure is believed to be in error. Please be aware that the pressure sensor "
                            "does not output negative values and that all data on the recorder will be erased.",
                            this);
    note->setWordWrap(true);
    auto* group = new QGroupBox("Set offset", this);
    group->setObjectName(QString::number(IDC_CALIB_GROUP));
    auto* steps = new QGridLayout(group);
    auto* place = new QLabel("&Place the instrument in water and enter the depth of the pressure sensor. "
                             "If in air enter zero.",
                             group);
    place->setWordWrap(true);
    m_depthEdit = new QLineEdit(group);
    m_depthEdit->setObjectName(QString::number(IDC_CALIB_DEPTH));
    m_depthEdit->setFont(BoldFont());
    place->setBuddy(m_depthEdit);
    // Fires on Enter as well as on loss of focus, so OnDepthEdited has to tolerate repeated calls
    // with the same text.
    connect(m_depthEdit, &QLineEdit::editingFinished, this, [this] { OnDepthEdited(); });
    auto* meters = new QLabel("meters", group);
    meters->setObjectName(QString::number(IDC_CALIB_METERS));
    auto* depthRow = new QHBoxLayout;
    depthRow->addWidget(m_depthEdit);
    depthRow->addWidget(meters);
    depthRow->addStretch();
    steps->addWidget(new QLabel("1.", group), 0, 0, Qt::AlignTop);
    steps->addWidget(place, 0, 1);
    steps->addLayout(depthRow, 1, 1);
    steps->addWidget(new QLabel("2.", group), 2, 0);
    steps->addWidget(new QLabel("Press Start to begin data collection.", group), 2, 1);
    steps->addWidget(new QLabel("3.", group), 3, 0, Qt::AlignTop);
    auto* third = new QLabel("Press Stop when the graph title indicates success (Offset OK).", group);
    third->setWordWrap(true);
    steps->addWidget(third, 3, 1);
    connect(MakeStartButton(group), &QPushButton::clicked, this, [this] { OnStartStop(); });
    steps->addWidget(StartButton(), 4, 1);

    LayOut({note, group});
}

CalibChartLayout CPressureCalibDlg::ChartLayout() const
{
    CalibChartLayout layout = TimeChartLayout("Ready...", "dbar");
    layout.subtitle = kNoPressure;
    layout.pointSize = 9;
    return layout;
}

bool CPressureCalibDlg::OnInitDialog()
{
    CReadingCalibDlg::OnInitDialog();
    // Has to precede ResetTimeAxis, which hands chart.y to the graph.
    Chart().y = {-10, 40};
    SetHeadCaption("Set Pressure Offset");
    ResetTimeAxis();
    ClearChart();
    m_depth = 0.0;
    m_depthEdit->setText(QString::number(m_depth, 'g', 12));
    ShowTexts();
    return true;
}

CPressureCalibDlg::~CPressureCalibDlg()
{
    // the focus leaving the depth as the window closes must not reach a dialog half torn down
    m_depthEdit->disconnect(this);
}

// Text that is not a finite number leaves m_depth as it was, and a number is clamped: -5 becomes 0
// and 40000 becomes 30000. The field is then rewritten from m_depth, so it shows the value a run
// will use.
void CPressureCalibDlg::OnDepthEdited()
{
    if (const std::optional<double> typed = platform::FiniteNumber(m_depthEdit->text()))
        m_depth = std::clamp(*typed, 0.0, kMaxDepth);
    m_depthEdit->setText(QString::number(m_depth, 'g', 12));
}

void CPressureCalibDlg::OnStartStop()
{
    if (m_running)
        Stop();
    else
        Start();
}

void CPressureCalibDlg::Start()
{
    // The button's shortcut can start a run while the depth field still has the focus, so the
    // field is read here too.
    OnDepthEdited();
    if (!InterruptToCommandMode())
        return;
    // Clears the result of an earlier run; otherwise its finished state would show "Offset OK!" at
    // once and let a cancel pass without the question.
    m_link.ResetOffsetCalibration();
    // A refused instrument type or a failed start returns with m_running still false;
    // StartCollection has then put the user's block back itself.
    if (!LendUserBlock(true) || !StartCollection())
        return;
    m_running = true;
    m_ran = true;
    CCalibChart& chart = Chart();
    // Narrows the axis to 1 dbar either side of the target, taking a metre as a dbar: a depth of
    // 10 gives 9 to 11. OnMeasurement widens it when readings fall outside.
    chart.y = {m_depth - 1, m_depth + 1};
    ResetTimeAxis();
    ShowTexts();
    ClearChart();
}

// True means the caller may go on. The question comes up only while a run is unfinished; once the
// link reports it finished there is nothing to lose by stopping.
bool CPressureCalibDlg::AskCancelRunning()
{
    if (!m_running || m_link.GetOffsetCalibration().finished)
        return true;
    // Readings can still arrive while the box is open. The flag lets OnMeasurement plot them but
    // holds back offset steps until the user has answered.
    m_messageBoxOpen = true;
    const int answer = Ask("Calibration running!\r\rAre you sure you want to cancel?", platform::Buttons::YesNo,
                           platform::Icon::Question);
    m_messageBoxOpen = false;
    return answer == platform::IDYES;
}

bool CPressureCalibDlg::Stop()
{
    if (!AskCancelRunning())
        return false;
    EndCollection();
    ShowTexts();
    return true;
}

void CPressureCalibDlg::OnRecordArrived(int recordId)
{
    double pressure = 0.0;
    if (m_link.GetInstrumentType() == instrument::kTypeStavik) {
        // This type delivers its pressure in record 16 only, so its other records are ignored; for
        // the other types any record leads to a reading.
        if (recordId != kVelocimeterRecord)
            return;
        // The lock covers just the copy of the pressure and is released at the end of this block,
        // before OnMeasurement draws or talks to the link.
        std::lock_guard lock(m_link.RecordLock());
        pressure = m_link.GetCurrentData().m_pressure;
    } else {
        pressure = CopySensorRecord().m_pressure;
    }
    OnMeasurement(pressure, m_now());
}

void CPressureCalibDlg::OnMeasurement(double pressure, double date)
{
    m_pressure = pressure;
    CCalibChart& chart = Chart();
    // Compared as float because AddReading stores the plotted value as float.
    const auto reading = static_cast<float>(pressure);
    // The axis only grows, with 1 dbar to spare: with 9 to 11 shown, a reading of 11.4 moves the
    // top to 12.4.
    if (reading > chart.y.max)
        chart.y.max = pressure + 1;
    if (reading < chart.y.min)
        chart.y.min = pressure - 1;
    SetAxisRange(chart.Graph(), graphprop::kYAxis, chart.y.min, chart.y.max);
    AddReading(date, pressure);
    ShowTexts();
    // an offset step on every second reading, never under an open question
    if (m_running && m_pointIndex % 2 == 0 && !m_messageBoxOpen)
        OffsetStep(pressure);
}

void CPressureCalibDlg::OffsetStep(double pressure)
{
    // the dialog says what went wrong itself, once
    const int32_t errorBox = m_link.m_errorBox;
    // With the link's own error box switched off, a failure is reported only below. The previous
    // setting goes back right after the call, whatever its result.
    m_link.m_errorBox = 0;
    const bool stepped = m_link.CalibratePressureOffset(pressure, m_depth);
    m_link.m_errorBox = errorBox;
    // a step that stopped the collection and could not take it up again ends
    // the run: the user may start again or close
    if (stepped || m_link.IsRunning())
        return;
    // Taken before EndCollection, which uses the link again. An empty text falls back to a general
    // message.
    std::string reason = m_link.TakeLastErrorText();
    EndCollection();
    ShowTexts();
    m_messageBoxOpen = true;
    Ask(reason.empty() ? std::string("Calibration failed!") : reason, platform::Buttons::Ok, platform::Icon::Error);
    m_messageBoxOpen = false;
}

// Bit 10 of head word 4 selects the form. When set, A0 to A2 are shown as stored and A3 is the
// link's lastOs. Otherwise A1 is the product of two words, a zero second word counting as 1: 200
// and 3 give 600, 200 and 0 give 200.
std::string CPressureCalibDlg::Coefficients()
{
    instrument::CQzConf& c = m_link.Conf();
    c.SealHeadBlock();
    const unsigned a0 = c.GetHeadWord(124), a1 = c.GetHeadWord(122), a2 = c.GetHeadWord(120);
    if (c.GetHeadWord(4) >> 10 & 1)
        return QString::asprintf("A0=%u A1=%u A2=%u A3=%d        ", a0, a1, a2, m_link.GetOffsetCalibration().lastOs)
            .toStdString();
    return QString::asprintf("A0=%u  A1=%u        ", a0, a2 == 0 ? a1 : a1 * a2).toStdString();
}

void CPressureCalibDlg::ShowTexts()
{
    const auto& state = m_link.GetOffsetCalibration();
    std::string title;
    QString subtitle;
    // The depth is the target of the offset steps, so it must not change during a run.
    m_depthEdit->setReadOnly(m_running);
    if (m_running) {
        // Failed is tested first, so a run that is both finished and failed does not read as a
        // success.
        title = state.failed ? "Calibration failed!" : state.finished ? "Offset OK!" : "Collecting data...";
        StartButton()->setText(state.finished ? "&Stop" : "&Cancel");
        subtitle = PressureSubtitle(m_pressure);
    } else {
        StartButton()->setText("&Start");
        // A dialog that has not run yet, or whose last run finished, shows "Ready..." without a
        // pressure; a run ended early shows "Cancelled..." with the last reading.
        const bool ready = state.finished || !m_ran;
        title = ready ? "Ready..." : "Cancelled...";
        subtitle = ready ? QString(kNoPressure) : PressureSubtitle(m_pressure);
    }
    std::string text = subtitle.toStdString();
    if (m_showCoefficients)
        text += Coefficients();
    CGraph& g = Chart().Graph();
    g.SetText(graphprop::kTitle, title);
    g.SetText(graphprop::kSubtitle, text);
    Chart().Redraw();
}

// Judges by the link's state and not by m_ran, so closing without a run warns as well unless the
// link holds a good result.
void CPressureCalibDlg::WarnIfUncalibrated()
{
    const auto& state = m_link.GetOffsetCalibration();
    if (state.finished && !state.failed)
        return;
    const int type = m_link.GetInstrumentType();
    std::string text = "The pressure sensor calibration failed or is incomplete!";
    if ((type == instrument::kTypeQuorvel || type == instrument::kTypeRavk) && m_link.Conf().GetUserWord(436) != 0)
        text += "\r\rPlease be aware that the pressure sensor\ris critical to getting good wave data.";
    text += "\rThe instrument should not be deployed\rbefore the pressure sensor has been tested.";
    m_messageBoxOpen = true;
    Ask(text, platform::Buttons::Ok, platform::Icon::Warning);
    m_messageBoxOpen = false;
}

bool CPressureCalibDlg::OnClosing()
{
    // Refusing the cancel keeps both the window and the run. Otherwise the collection goes on
    // behind the warning, where the open-box flag holds back offset steps, and ends last.
    if (!AskCancelRunning())
        return false;
    ShowTexts();
    WarnIfUncalibrated();
    EndCollection();
    return true;
}

} // namespace displays
