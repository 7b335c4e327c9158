/*
 * Turns the recording's name and size and the sensor data's error and status values into one
 * column of labelled table cells, placed on the grid that the base view supplies.
 */
#include "displays/StatusView.h"

#include "base/Codecs.h"
#include "base/TextFormat.h"
#include "displays/DataSource.h"
#include "records/SensorData.h"

namespace displays {

CStatusView::CStatusView(CDataSource* source, QWidget* parent) : CDataScrollView(source, parent)
{
    UpdateScrollSizes();
}

void CStatusView::UpdateScrollSizes()
{
    SetTableArea(46, 9);
}

std::vector<TableCell> CStatusView::Cells() const
{
    const CDataSource& source = Source();
    const TableGrid g = Grid();
    const int x0 = g.X0();
    const int y1 = g.Y1();
    const int R = g.R();
    // name and size in one read of the link, which the reader updates
    const RecordingState recording = source.Recording();
    const std::string name = source.IsDiskRecording() ? recording.path : source.FileNameText();
    const records::CSensorData& s = source.SensorData();
    // The unit starts 30 widths from x0, clear of a 12 wide box that ends at 16 + 12 = 28; the 28
    // wide name box would reach 44, and its row passes no unit.
    const auto row = [&](int y, const char* label, int box, const std::string& value, const char* unit = "") {
        return TableCell::Box(x0, y, 16 * g.w, box * g.w, label, QString::fromStdString(value), unit, x0 + 30 * g.w);
    };
    // The size is in whole kB, so 2047 bytes show as 1, and the masks keep the low eight bits of
    // the error and status values.
    return {DateTimeCell(), row(y1, "Disk file", 28, name),
            row(y1 + R, "File size", 12,
                base::FormatText("%llu", static_cast<unsigned long long>(recording.length / 1024)), "(kB)"),
            row(y1 + 2 * R + g.Gap(), "Error code", 12, base::ByteToBinaryText(s.m_error & 0xFF)),
            row(y1 + 3 * R + g.Gap(), "Status code", 12, base::ByteToBinaryText(s.m_status & 0xFF))};
}

} // namespace displays
