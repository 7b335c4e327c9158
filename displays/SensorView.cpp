/*
 * Lays out the latest sensor values as a two-column table of labelled boxes. Cells reads the
 * sensor record, the current record and the plan anew on each call and returns the finished cells,
 * taking the two analog inputs from AnalogText. UpdateScrollSizes decides whether the raw count
 * rows take part, through m_rawValues.
 */
#include "displays/SensorView.h"

#include "base/TextFormat.h"
#include "displays/DataSource.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"
#include "records/AnalogInput.h"
#include "records/CurrentData.h"
#include "records/SensorData.h"
#include "records/WaveData.h"

namespace displays {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CSensorView::CSensorView(CDataSource* source, QWidget* parent) : CDataScrollView(source, parent)
{
    // During construction a virtual call reaches this class's own version, so the raw-value switch
    // is set before the first use of Cells.
    UpdateScrollSizes();
}

void CSensorView::UpdateScrollSizes()
{
    SetTableArea(46, 13);
    // Only ever switches the rows on; a later call without the options does not hide them again.
    if (Source().ProdOption() || Source().XOption())
        m_rawValues = true;
}

// Input must be 0 or 1, as it indexes the two kinds directly.
QString CSensorView::AnalogText(int input) const
{
    const CDataSource& source = Source();
    // While data arrives or is replayed the wiring comes from the link's configuration, otherwise
    // from the document's.
    const bool live = source.IsCollecting() || source.IsPlayingBack();
    int kinds[2] = {0, 0};
    (live ? source.LinkConf() : source.DocConf()).GetAnalogInputs(kinds[0], kinds[1]);
    const records::CSensorData& sensor = source.SensorData();
    double count = 0.0;
    // Kinds 1 and 3 take their count from the sensor record, kind 2 from one sample of the wave
    // burst. Other kinds, including the initial 0, show "N/A".
    switch (kinds[input]) {
    case 1:
    case 3:
        count = input == 0 ? sensor.m_analogInput1 : sensor.m_analogInput2;
        break;
    case 2: {
        // the burst holds only so many samples; past them there is nothing to show
        const int index = source.WaveSampleIndex();
        if (index < 0 || index >= records::CWaveData::kMaxSamples)
            return QStringLiteral("N/A");
        count = source.WaveData().m_samples[static_cast<size_t>(index)].analogInput;
        break;
    }
    default:
        return QStringLiteral("N/A");
    }
    // Both sources give a raw count, and one conversion turns it into the unit, using the measured
    // temperature and the planned salinity.
    const double value =
        source.AnalogInput(input).Convert(count, sensor.m_temperature, source.Plan().Get(planning::kSalinity));
    return Text(base::FormatText("%5.1lf", value));
}

std::vector<TableCell> CSensorView::Cells() const
{
    const CDataSource& source = Source();
    const records::CSensorData& s = source.SensorData();
    const records::CCurrentData& current = source.CurrentData();
    const TableGrid g = Grid();
    const int x0 = g.X0();
    const int right = x0 + 50 * g.w;
    const int y1 = g.Y1();
    const int R = g.R();
    const int gap = g.Gap();
    const auto left = [&](int y, const char* label, const char* unit, const std::string& value) {
        return TableCell::Box(x0, y, 16 * g.w, 10 * g.w, label, Text(value), unit, x0 + 28 * g.w);
    };
    // The unit stands at 78 widths from x0, which is 28 from this column's start at 50, so both
    // columns have the same inner spacing.
    const auto rightCell = [&](int y, const QString& label, const QString& unit, const QString& value) {
        return TableCell::Box(right, y, 16 * g.w, 10 * g.w, label, value, unit, x0 + 78 * g.w);
    };
    // With start command 0 pressure is taken from the sensor record; otherwise it comes from the
    // current record.
    const bool sensorsOnly = source.LinkConf().GetStartCommand() == 0;
    const double pressure = sensorsOnly ? s.m_pressure : current.m_pressure;

    std::vector<TableCell> cells{DateTimeCell()};
    cells.push_back(left(y1, "Temperature", "(deg C)", base::FormatText("%8.2lf", s.m_temperature)));
    cells.push_back(left(y1 + R, "Sound speed", "(m/s)", base::FormatText("%8.1lf", s.m_soundSpeed)));
    cells.push_back(left(y1 + 2 * R, "Pressure", "(dBar)", base::FormatText("%8.3lf", pressure)));
    // Without distance measurement this row stays blank. Battery keeps its fixed place in row 4,
    // so the layout does not jump between plans.
    if (source.Plan().IsDistanceMeasurement())
        cells.push_back(left(y1 + 3 * R + gap, "Distance", "(m)", base::FormatText("%8.3lf", current.GetDistance())));
    cells.push_back(left(y1 + 4 * R + gap, "Battery", "(V)", base::FormatText("%8.1lf", s.m_battery)));
    if (m_rawValues) {
        cells.push_back(left(y1 + 5 * R + 2 * gap, "Press raw", "(counts)", base::FormatText("%d", s.m_rawPressure)));
        cells.push_back(
            left(y1 + 6 * R + 2 * gap, "Press temp", "(deg C)", base::FormatText("%8.2lf", s.m_pressureTemperature)));
    }
    cells.push_back(rightCell(y1, "Pitch", "(deg)", Text(base::FormatText("%5.1lf", s.m_pitch))));
    cells.push_back(rightCell(y1 + R, "Roll", "(deg)", Text(base::FormatText("%5.1lf", s.m_roll))));
    cells.push_back(rightCell(y1 + 2 * R, "Heading", "(deg)", Text(base::FormatText("%5.1lf", s.m_heading))));
    for (int input = 0; input < 2; ++input) {
        const AnalogDisplay analog = source.AnalogScaling(input);
        // Inputs 0 and 1 fall in rows 3 and 4, level with Distance and Battery on the left.
        cells.push_back(rightCell(y1 + (3 + input) * R + gap, Text(analog.label), "(" + Text(analog.unit) + ")",
                                  AnalogText(input)));
    }
    // These two rows sit level with the raw pressure rows on the left and must appear under the
    // same condition.
    if (m_rawValues) {
        cells.push_back(
            rightCell(y1 + 5 * R + 2 * gap, "Bridge out", "(counts)", Text(base::FormatText("%d", s.m_bridgeOutput))));
        cells.push_back(rightCell(y1 + 6 * R + 2 * gap, "Bridge ref", "(counts)",
                                  Text(base::FormatText("%d", s.m_bridgeReference))));
    }
    return cells;
}

} // namespace displays
