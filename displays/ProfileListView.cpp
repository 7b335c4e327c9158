/*
 * Fills a list with one row per cell of the latest profile and makes each text only when the list
 * asks for it. OnUpdate takes a positive hint as the new row count, rebuilding columns and rows
 * inside a model reset, while kDataOnly merely announces changed texts. The model then calls back
 * into CellText, which reads the current record and the plan at that moment. SetupColumns and
 * CellText share one column order, so a column added in one must be added in the other.
 */
#include "displays/ProfileListView.h"

#include "base/TextFormat.h"
#include "displays/DataSource.h"
#include "instrument/BeamGeometry.h"
#include "planning/Config.h"
#include "records/CurrentData.h"

#include <QHeaderView>

#include <algorithm>
#include <cmath>

namespace displays {

namespace {

// The label lists below name four beams, so a larger plan value is cut to this.
constexpr int kMaxBeams = 4;
constexpr double kDegreesPerRadian = 57.29577951308232;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Angle in degrees from the b axis towards the a axis, from 0 up to 360. With a = 1, b = 0 the
// result is 90; with a = -1, b = 0 atan2 gives -90, which becomes 270.
double Direction(double a, double b)
{
    // Catches signed zeros too: atan2(0.0, -0.0) would give 180 for a cell without speed.
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double degrees = std::atan2(a, b) * kDegreesPerRadian;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

} // namespace

int CProfileListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell of the table, and cells have no children.
    return parent.isValid() ? 0 : m_view.RowCount();
}

int CProfileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_view.Columns().size());
}

QVariant CProfileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return m_view.CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_view.Columns()[static_cast<size_t>(index.column())].alignment | Qt::AlignVCenter);
    return {};
}

QVariant CProfileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const CProfileListView::Column& column = m_view.Columns()[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.label;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    return {};
}

void CProfileListModel::TextsChanged()
{
    // An empty table has no corner cells to name, as index(-1, -1) is invalid.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

CProfileListView::CProfileListView(CDataSource* source, QWidget* parent) : CDataListView(source, parent), m_model(*this)
{
    // Set in the body because the list may ask for counts at once, and m_columns and m_rows are
    // declared after m_model.
    setModel(&m_model);
    Timer().start(kTimerPeriodMs);
}

void CProfileListView::SetLayoutSwitches(int first, int second)
{
    m_layoutSwitch1 = first;
    m_layoutSwitch2 = second;
}

void CProfileListView::SetupColumns()
{
    const planning::CConfig& plan = Source().Plan();
    const int beams = std::clamp<int>(plan.Get(planning::kBeams), 0, kMaxBeams);
    const int coordinates = plan.Get(planning::kCoordinates);
    // An unchanged layout is left alone, so column widths the user dragged survive the next
    // update. m_coordinates starts at -1, so even a plan with coordinates 0 and no beams is built
    // the first time.
    if (beams == m_beams && coordinates == m_coordinates)
        return;
    m_beams = beams;
    m_coordinates = coordinates;
    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment right = Qt::AlignRight;
    std::vector<Column> columns{{"Cell", left, 40}, {"Dist", left, 50}};
    const auto add = [&](std::initializer_list<const char*> labels, Qt::Alignment alignment, int width) {
        for (const char* label : labels)
            columns.push_back({label, alignment, width});
    };
    // Adds labels only up to the beam count: with 2 beams "VelE" and "VelN" are taken and the rest
    // dropped.
    const auto firstBeams = [&](std::initializer_list<const char*> labels, Qt::Alignment alignment, int width) {
        int taken = 0;
        for (const char* label : labels)
            if (taken++ < beams)
                columns.push_back({label, alignment, width});
    };
    if (coordinates == 0) {
        add({"VelEN", "DirEN"}, right, 90);
        firstBeams({"VelE", "VelN", "VelU", "Vel4"}, right, 90);
    } else if (coordinates == 1) {
        add({"VelXY", "DirXY"}, right, 90);
        firstBeams({"VelX", "VelY", "VelZ1", "Vel4"}, right, 90);
    } else {
        firstBeams({"Vel1", "Vel2", "Vel3", "Vel4"}, right, 90);
    }
    firstBeams({"Amp1", "Amp2", "Amp3", "Amp4"}, left, 50);
    // The columns change inside the reset so that the list never mixes the old column count with
    // new contents. Widths follow afterwards, when the header has the new sections.
    m_model.Rebuild([&] { m_columns = std::move(columns); });
    for (size_t c = 0; c < m_columns.size(); ++c)
        setColumnWidth(static_cast<int>(c), m_columns[c].width);
}

void CProfileListView::OnUpdate(int hint)
{
    if (hint > 0) {
        SetupColumns();
        m_model.Rebuild([&] { m_rows = hint; });
    } else if (hint == kDataOnly) {
        m_model.TextsChanged();
    }
    CDataListView::OnUpdate(hint);
}

QString CProfileListView::CellText(int row, int column) const
{
    const records::CCurrentData& record = Source().CurrentData();
    // the plan may ask for more cells than the record holds
    if (row < 0 || column < 0 || row >= std::min(record.m_cellsDecoded, records::kMaxCells))
        return {};
    const planning::CConfig& plan = Source().Plan();
    const bool zCell = plan.AreCellsNumberedFromZero();
    if (column == 0)
        return Text(base::FormatText("%3.2d", zCell ? row : row + 1));
    // With a step of 1.0 and an offset of 0.5, numbering from one gives 1.5 for row 0 and 2.5 for
    // row 1. Numbering from zero gives 0.0 for row 0 and 1.5 for row 1, so cell number 1 has the
    // same distance either way.
    if (column == 1) {
        const double step = instrument::BeamToVertical(plan.Get(planning::kCellSize));
        const double offset = instrument::BeamToVertical(plan.Get(planning::kBlanking) * 0.01);
        const double distance = zCell ? (row == 0 ? 0.0 : row * step + offset) : (row + 1) * step + offset;
        return Text(base::FormatText("%5.1f", distance));
    }
    const records::CellSlot& cell = record.m_cells[static_cast<size_t>(row)];
    // The beam count the columns were built with, not the plan's present one, so that texts match
    // the headers shown.
    const int n = m_beams;
    int c = column;
    // These two systems have speed and direction in columns 2 and 3. Taking 2 off later columns
    // lets the code below serve all systems: with 3 beams column 4 becomes 2, velocity[0], and
    // column 7 becomes 5, amplitude[0].
    if (m_coordinates == 0 || m_coordinates == 1) {
        const double a = cell.velocity[0];
        const double b = cell.velocity[1];
        if (c == 2)
            return Text(base::FormatText("%7.3f", std::sqrt(a * a + b * b)));
        if (c == 3)
            return Text(base::FormatText("%6.1f", Direction(a, b)));
        c -= 2;
    }
    if (c >= 2 && c < n + 2)
        return Text(base::FormatText("%7.3f", cell.velocity[static_cast<size_t>(c - 2)]));
    if (c >= n + 2 && c < 2 * n + 2)
        return Text(base::FormatText("%4d", cell.amplitude[static_cast<size_t>(c - n - 2)]));
    return {};
}

} // namespace displays
