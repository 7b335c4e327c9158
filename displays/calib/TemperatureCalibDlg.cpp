/*
 * Corrects the head's temperature offset from one reading taken at a temperature the user knows.
 * While a run is on, OnMeasurement plots the readings and keeps the latest. Stop first ends the
 * collection, which freezes that reading and returns the user's block, then reads the known
 * temperature and offers the update. Only if the user agrees is the new offset computed, set in
 * the head block and written to the instrument.
 */
#include "displays/calib/TemperatureCalibDlg.h"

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
#include <cmath>

namespace displays {

using namespace resources;

namespace {

// The chart shows 30 s and moves on by 6 s when a reading passes its end.
constexpr double kWindowSeconds = 30, kStepSeconds = 6;
// Positions in the head block of the two words that CorrectedTemperatureOffset works with; only
// the offset is ever rewritten.
constexpr size_t kOffsetAt = 132;
constexpr size_t kScaleAt = 196;

} // namespace

// One offset count is worth scale / 6553600 degrees, so the error is divided by that and taken off
// the offset. With scale 32768 a count is 0.005 degrees: a reading of 20.5 against a known 20.0 is
// 100 counts too high, and an offset of 150 becomes 50. A zero scale gives no result instead of a
// division by zero.
std::optional<int16_t> CorrectedTemperatureOffset(int16_t offset, uint16_t scale, double reading, double known)
{
    if (scale == 0)
        return std::nullopt;
    const double corrected = std::round(offset - (reading - known) * 100.0 * 65536.0 / scale);
    // The clamp has to come before the cast, because converting a double outside the range of
    // int16_t is undefined. A very large error thus ends at the limit instead of wrapping round.
    return static_cast<int16_t>(std::clamp(corrected, -32768.0, 32767.0));
}

CTemperatureCalibDlg::CTemperatureCalibDlg(const CalibDlgContext& context, QWidget* parent)
    : CReadingCalibDlg(IDD_TEMPERATURE_CALIB, context, kWindowSeconds, kStepSeconds, parent)
{
    auto* note = new QLabel("Note:", this);
    auto* noteText = new QLabel("The temperature sensor is calibrated at the factory.\n"
                                "Recalibration is only required if the temperature is believed to be in error.",
                                this);
    noteText->setWordWrap(true);
    auto* group = new QGroupBox("Calibrate", this);
    group->setObjectName(QString::number(IDC_CALIB_GROUP));
    auto* steps = new QGridLayout(group);
    auto* knownLabel = new QLabel("Known &temperature:", group);
    m_knownEdit = new QLineEdit(group);
    m_knownEdit->setObjectName(QString::number(IDC_CALIB_KNOWN_TEMP));
    m_knownEdit->setFont(BoldFont());
    knownLabel->setBuddy(m_knownEdit);
    auto* unit = new QLabel("deg C", group);
    unit->setObjectName(QString::number(IDC_CALIB_TEMP_UNIT));
    auto* knownRow = new QHBoxLayout;
    knownRow->addWidget(knownLabel);
    knownRow->addWidget(m_knownEdit);
    knownRow->addWidget(unit);
    steps->addWidget(new QLabel("1.", group), 0, 0);
    steps->addLayout(knownRow, 0, 1);
    steps->addWidget(new QLabel("2.", group), 1, 0);
    steps->addWidget(new QLabel("Press Start to begin data collection.", group), 1, 1);
    steps->addWidget(new QLabel("3.", group), 2, 0, Qt::AlignTop);
    auto* third = new QLabel("Press Stop when the temperature readings have stabilized.", group);
    third->setWordWrap(true);
    steps->addWidget(third, 2, 1);
    connect(MakeStartButton(group), &QPushButton::clicked, this, [this] { OnStartStop(); });
    steps->addWidget(StartButton(), 3, 1);
    auto* warning = new QLabel(
        "Please be aware that all data on the recorder will be erased when calibrating the temperature sensor.", group);
    warning->setObjectName(QString::number(IDC_CALIB_NOTE));
    warning->setWordWrap(true);
    steps->addWidget(warning, 4, 0, 1, 2);

    LayOut({note, noteText, group});
}

CalibChartLayout CTemperatureCalibDlg::ChartLayout() const
{
    CalibChartLayout layout = TimeChartLayout("Temperature  0.00 deg C", "Degrees C");
    layout.missingX = false;
    return layout;
}

bool CTemperatureCalibDlg::OnInitDialog()
{
    CReadingCalibDlg::OnInitDialog();
    // Set before ResetTimeAxis, which passes this range to the graph.
    Chart().y = {-10, 40};
    SetHeadCaption("Temperature Calibration");
    ResetTimeAxis();
    Chart().Graph().SetArray(graphprop::kYData, {});
    Chart().Redraw();
    m_knownEdit->setText(QString::number(m_known, 'g', 12));
    return true;
}

// Text that is not a finite number keeps the previous value, and the field is rewritten to show
// what will be used. Unlike the depth of the pressure dialog, the value is not limited to a range.
void CTemperatureCalibDlg::ReadControls()
{
    if (const std::optional<double> typed = platform::FiniteNumber(m_knownEdit->text()))
        m_known = *typed;
    m_knownEdit->setText(QString::number(m_known, 'g', 12));
}

void CTemperatureCalibDlg::OnStartStop()
{
    if (m_running)
        Stop();
    else
        Start();
}

void CTemperatureCalibDlg::Start()
{
    {
        CWaitCursor wait;
        // Each step runs only if the one before it succeeded. On a failure the button still says
        // Start and m_running stays false.
        if (!InterruptToCommandMode() || !LendUserBlock(false) || !StartCollection())
            return;
    }
    m_running = true;
    // Drops the reading of an earlier run, so an update cannot be computed from a stale value.
    m_reading.reset();
    StartButton()->setText("&Stop");
    ResetTimeAxis();
    Chart().Graph().SetArray(graphprop::kYData, {});
    Chart().Redraw();
}

void CTemperatureCalibDlg::Stop()
{
    // Comes first: it clears m_running, so readings that arrive while the questions are open no
    // longer change m_reading, and the user's block is back before the head is written.
    EndCollection();
    // A temperature typed or corrected during the run still counts, as it is read only now.
    ReadControls();
    OfferUpdate();
    StartButton()->setText("&Start");
}

// Works on the last reading of the run, not on an average, which is why the user is told to wait
// until the readings have settled.
void CTemperatureCalibDlg::OfferUpdate()
{
    if (!m_reading) {
        Ask("No temperature reading arrived since Start.\rThe instrument is left as it is.", platform::Buttons::Ok,
            platform::Icon::Warning);
        return;
    }
    if (Ask("Update instrument?", platform::Buttons::YesNo, platform::Icon::Question) != platform::IDYES)
        return;
    instrument::CQzConf& c = m_link.Conf();
    c.SealHeadBlock();
    // The head word is unsigned but the offset is signed, hence the cast: 65526 stands for -10.
    const auto corrected = CorrectedTemperatureOffset(static_cast<int16_t>(c.GetHeadWord(kOffsetAt)),
                                                      c.GetHeadWord(kScaleAt), *m_reading, m_known);
    // Nothing has been changed at this point, neither in the head block nor on the instrument.
    if (!corrected) {
        Ask("The head's temperature scale is 0:\rno offset can be computed.\r\rThe instrument is left as it is.",
            platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    c.SetHeadWord(kOffsetAt, *corrected);
    // The success message depends on the write; a false result shows no message here.
    if (m_link.WriteHeadConfig("", false))
        Ask("Temperature calibration succeeded!", platform::Buttons::Ok, platform::Icon::Information);
}

void CTemperatureCalibDlg::OnRecordArrived(int)
{
    OnMeasurement(CopySensorRecord().m_temperature, m_now());
}

void CTemperatureCalibDlg::OnMeasurement(double temperature, double date)
{
    // Readings outside a run are still plotted and shown in the title, but they are not kept for
    // the update.
    if (m_running)
        m_reading = temperature;
    AddReading(date, temperature);
    ShowTitle(temperature);
}

void CTemperatureCalibDlg::ShowTitle(double temperature)
{
    Chart().Graph().SetText(graphprop::kTitle,
                            QString::asprintf("Temperature  %.2lf deg C", temperature).toStdString());
    Chart().Redraw();
}

// Clear is handled here because this dialog empties only the y data, where the base class calls
// ClearChart; the other commands go on to the base class.
void CTemperatureCalibDlg::OnChartCommand(int command)
{
    if (command != calibmenu::kClear) {
        CReadingCalibDlg::OnChartCommand(command);
        return;
    }
    ResetTimeAxis();
    Chart().Graph().SetArray(graphprop::kYData, {});
    Chart().Redraw();
}

// Closing during a run puts the user's block back but offers no update, so the offset changes only
// by way of Stop.
bool CTemperatureCalibDlg::OnClosing()
{
    EndCollection();
    return true;
}

} // namespace displays
