/*
 * Values set from outside land in a plain state object and raise flags; pushes, from a 100 ms
 * timer, a queued call or directly, turn that state into Qt chart series. A push lets the cutter
 * report which blocks of which subset changed, rewrites the series of those blocks, then restyles
 * if asked and places the marker lines. Titles, axes and colours are applied by Reinitialize,
 * which must run before the first push because it creates the vertical axis that new series attach
 * to. A zoom changes just the axes, and their signals queue a push so the lines are cut again for
 * the range on show.
 */
#include "displays/graph/QtChartsGraph.h"

#include "displays/graph/GraphColor.h"
#include "displays/graph/GraphCustomizeDlg.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <deque>

namespace displays {

namespace {

constexpr int kMostTimeTicks = 5; // the time axis's labels on a wide plot

constexpr double kUnixEpochSerial = 25569.0; // 1970-01-01 as a serial date
constexpr double kMsPerDay = 86400000.0;

// Right clicks ask the owner for its menu instead of zooming out; a rubber
// band zooms and says so.
class ChartView final : public QChartView {
public:
    ChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent)
    {
        setRubberBand(QChartView::RectangleRubberBand);
        setRenderHint(QPainter::Antialiasing, false);
    }
    std::function<void()> zoomed;
    std::function<void()> rightClicked;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The press is swallowed too, so the base class sees neither half of a right click.
        if (event->button() == Qt::RightButton)
            return event->accept();
        QChartView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton) {
            event->accept();
            if (rightClicked)
                rightClicked();
            return;
        }
        // The base class applies the rubber band on release, so it must run before the callback
        // for the owner to find the zoomed ranges. A plain left click without a band reports a
        // zoom as well.
        QChartView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && zoomed)
            zoomed();
    }
};

// The subtitle's bars place its parts; a chart title shows the text alone.
QString Plain(const std::string& text)
{
    // For example "|Pump 1|" becomes "Pump 1"; text made of bars and blanks alone comes out empty,
    // which ApplyLooks takes as no subtitle.
    QString s = QString::fromStdString(text);
    s.remove('|');
    return s.trimmed();
}

} // namespace

// The pointers here own nothing. The view is a child of the widget, and the chart owns its axes
// and the series added to it, so a series must be taken out of the chart before it is deleted.
struct CQtChartsGraph::Chart {
    QChart* chart = nullptr; // owned by the view
    ChartView* view = nullptr;
    QValueAxis* values = nullptr;
    QDateTimeAxis* dates = nullptr;
    QAbstractAxis* x = nullptr; // one of the two
    QValueAxis* y = nullptr;
    QValueAxis* right = nullptr;
    // the lines of each subset and block of points, one per piece of line
    std::vector<std::vector<std::vector<QLineSeries*>>> lines;
    // earlier traces kept by preserving draws, oldest first
    std::deque<std::vector<QLineSeries*>> layers;
    // the marker lines, vertical ones first
    std::vector<QLineSeries*> markers;
    QTimer refresh;
    // Milliseconds that local time is ahead of UTC, 7200000 at UTC+2. It is subtracted when a
    // serial date becomes an axis value and added on the way back.
    double dateOffsetMs = 0; // serial dates are local times
};

// Both horizontal axes are created at once and the date axis stays hidden until ApplyLooks needs
// it. The vertical axes come later, from ApplyLooks.
CQtChartsGraph::CQtChartsGraph(QWidget* parent, int controlId)
    : QWidget(parent), m_controlId(controlId), m_chart(std::make_unique<Chart>())
{
    setObjectName(QString::number(controlId));
    auto* chart = new QChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    m_chart->chart = chart;
    m_chart->values = new QValueAxis();
    m_chart->dates = new QDateTimeAxis();
    m_chart->dates->setFormat("HH:mm:ss");
    m_chart->dates->setVisible(false);
    chart->addAxis(m_chart->values, Qt::AlignBottom);
    chart->addAxis(m_chart->dates, Qt::AlignBottom);
    m_chart->x = m_chart->values;
    m_chart->view = new ChartView(chart, this);
    // The owner's callback is looked up at the time of the click, so it may be set, changed or
    // cleared after construction.
    m_chart->view->zoomed = [this] {
        if (onZoomed)
            onZoomed();
    };
    m_chart->view->rightClicked = [this] {
        if (onRightClick)
            onRightClick(m_controlId);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart->view);
    // While the graph is hidden the dirty flag stays up, so the first tick after it is shown draws
    // all that was set in the meantime.
    connect(&m_chart->refresh, &QTimer::timeout, this, [this] {
        if (m_dirty && isVisible())
            PushData();
    });
    // a zoom, its undo and a new size move the pixel columns the lines are cut to
    connect(chart, &QChart::plotAreaChanged, this, &CQtChartsGraph::SchedulePush);
    // as many time labels as the plot's width shows whole
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
        // With a label of 62 pixels, margin included, a plot of 150 gives 150 / 62 + 1 = 3 ticks
        // and one of 300 gives 5. Two is the floor, so both ends keep a label on a narrow plot.
        const int label = QFontMetrics(m_chart->dates->labelsFont()).horizontalAdvance(QStringLiteral("00:00:00")) + 12;
        const int ticks = std::clamp(static_cast<int>(plot.width()) / std::max(label, 1) + 1, 2, kMostTimeTicks);
        // A new tick count can lay the chart out again and bring this handler back; the comparison
        // ends that round.
        if (m_chart->dates->tickCount() != ticks)
            m_chart->dates->setTickCount(ticks);
    });
    connect(m_chart->values, &QValueAxis::rangeChanged, this, &CQtChartsGraph::SchedulePush);
    connect(m_chart->dates, &QDateTimeAxis::rangeChanged, this, &CQtChartsGraph::SchedulePush);
    m_chart->refresh.start(kRefreshMs);
    // This comes last because it draws, and needs the axes, the view and the layout in place.
    Reinitialize();
}

// Defined here because the unique_ptr needs the complete Chart type to delete it.
CQtChartsGraph::~CQtChartsGraph() = default;

// Gathers a burst of layout and range signals into one push, made when control is back in the
// event loop and not in the middle of the chart's own signal.
void CQtChartsGraph::SchedulePush()
{
    m_dirty = true;
    if (m_pushQueued)
        return;
    m_pushQueued = true;
    // The dirty flag is tested again since a timer tick or a direct push may have done the work by
    // then. With this widget as context the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_pushQueued = false;
        if (m_dirty && isVisible())
            PushData();
    });
}

void CQtChartsGraph::SetCutting(bool on)
{
    m_cut.SetCutting(on);
    m_dirty = true;
}

void CQtChartsGraph::SetInt(int property, int32_t value)
{
    m_state.SetInt(property, value);
    // The flags are or-ed so that an unrelated property cannot clear a request still waiting. A
    // restyle request alone does not cause a push; it is served by the next one.
    m_dirty = m_dirty || property == graphprop::kSubsets || property == graphprop::kPoints;
    m_restyle = m_restyle || property == graphprop::kRightSubsets;
}

void CQtChartsGraph::SetDouble(int property, double value)
{
    // No flag is raised: new scale limits reach the axes when ApplyRanges next runs, from
    // Reinitialize or UndoZoom.
    m_state.SetDouble(property, value);
}

void CQtChartsGraph::SetArray(int property, const std::vector<double>& values)
{
    m_state.SetArray(property, values);
    // Once dates were given the flag stays set for the life of the graph, and appended x values
    // count as dates too. The axis itself is switched in ApplyLooks.
    m_datesOnX = m_datesOnX || property == graphprop::kXDateData || property == graphprop::kAppendX;
    m_dirty = true;
    // New data can move points anywhere, and a new missing-value marker can hide or reveal points
    // in any subset, so these drop all cut blocks. Other arrays, such as the marker lines, need no
    // more than the dirty flag because DrawMarkers runs in each push.
    switch (property) {
    case graphprop::kXData:
    case graphprop::kXDateData:
    case graphprop::kYData:
    case graphprop::kAppendX:
    case graphprop::kAppendY:
    case graphprop::kMissingX:
    case graphprop::kMissingY:
        m_cut.TouchAll();
        break;
    case graphprop::kSubsetColors:
        m_restyle = true;
        break;
    default:
        break;
    }
}

void CQtChartsGraph::SetElement(int property, int index, double value)
{
    m_state.SetElement(property, index, value);
    m_dirty = true;
    // One element touches a single point, passed as both ends of the range in subset 0, so the
    // other blocks need not be cut again.
    if (property == graphprop::kXData || property == graphprop::kXDateData || property == graphprop::kYData)
        m_cut.Touch(0, index, index);
    else if (property == graphprop::kMissingX || property == graphprop::kMissingY)
        m_cut.TouchAll();
    else if (property == graphprop::kSubsetColors)
        m_restyle = true;
}

void CQtChartsGraph::SetElementText(int property, int index, const std::string& text)
{
    m_state.SetElementText(property, index, text);
    // Changes the names at the next restyle. Whether the legend is visible at all is decided in
    // ApplyLooks.
    m_restyle = m_restyle || property == graphprop::kSubsetLabels;
}

void CQtChartsGraph::SetCell(int property, int subset, int point, double value)
{
    m_state.SetCell(property, subset, point, value);
    m_datesOnX = m_datesOnX || property == graphprop::kXDateData;
    m_dirty = true;
    // Marking just this point keeps the cost of a new sample down to the blocks around it.
    m_cut.Touch(subset, point, point);
}

// Brings titles, axes, legend and colours in line with the state. It creates the vertical axes on
// first need, so it has to run before ApplyRanges and PushData, which use them without a check.
void CQtChartsGraph::ApplyLooks()
{
    QChart* chart = m_chart->chart;
    const QString title = Plain(m_state.GetText(graphprop::kTitle));
    const QString subtitle = Plain(m_state.GetText(graphprop::kSubtitle));
    // Chart titles are read as rich text, so a title such as "A<B" must be escaped; the line break
    // is the one tag meant as such.
    chart->setTitle(subtitle.isEmpty() ? title.toHtmlEscaped()
                                       : title.toHtmlEscaped() + "<br>" + subtitle.toHtmlEscaped());

    // the x axis shows dates once the cells hold them; both axes stay in the
    // chart, the one not in use hidden, since a removed axis leaves its labels behind
    QAbstractAxis* wanted = m_datesOnX ? static_cast<QAbstractAxis*>(m_chart->dates) : m_chart->values;
    if (m_chart->x != wanted) {
        // This covers all series in the chart, the marker lines and kept layers included, so none
        // is left on the hidden axis.
        for (QAbstractSeries* series : chart->series()) {
            series->detachAxis(m_chart->x);
            series->attachAxis(wanted);
        }
        m_chart->x->setVisible(false);
        wanted->setVisible(true);
        m_chart->x = wanted;
    }
    if (!m_chart->y) {
        m_chart->y = new QValueAxis();
        chart->addAxis(m_chart->y, Qt::AlignLeft);
    }
    // The right subsets are the last ones: with 4 subsets and the first right one at 3, subset 3
    // needs the axis. When the two numbers are equal there is none.
    const bool wantRight = m_state.FirstRightSubset() < m_state.Subsets();
    if (wantRight && !m_chart->right) {
        m_chart->right = new QValueAxis();
        chart->addAxis(m_chart->right, Qt::AlignRight);
    }
    // Once created the right axis is kept and merely hidden, so pointers to it stay valid.
    if (m_chart->right)
        m_chart->right->setVisible(wantRight);
    m_chart->x->setTitleText(Plain(m_state.GetText(graphprop::kXAxisLabel)));
    m_chart->y->setTitleText(Plain(m_state.GetText(graphprop::kYAxisLabel)));
    if (m_chart->right)
        m_chart->right->setTitleText(Plain(m_state.GetText(graphprop::kRightAxisLabel)));

    // One label is enough to bring up the legend, provided there is more than one subset to tell
    // apart.
    bool labelled = false;
    for (int s = 0; s < m_state.Subsets(); ++s)
        labelled = labelled || !m_state.GetElementText(graphprop::kSubsetLabels, s).empty();
    chart->legend()->setVisible(labelled && m_state.Subsets() > 1);
    // Colours go last so that axes created above receive them too.
    ApplySchemeColours();
}

void CQtChartsGraph::ApplySchemeColours()
{
    // the back and text colours of the document's scheme, once it gave them
    QChart* chart = m_chart->chart;
    // A colour that was never set leaves Qt's own in place; a stored 0 counts as set.
    if (m_state.Has(graphprop::kBackColor)) {
        const QColor back = ColorFromReference(static_cast<uint32_t>(m_state.GetInt(graphprop::kBackColor)));
        chart->setBackgroundBrush(back);
        m_chart->view->setBackgroundBrush(back);
    }
    if (!m_state.Has(graphprop::kTextColor))
        return;
    const QColor text = ColorFromReference(static_cast<uint32_t>(m_state.GetInt(graphprop::kTextColor)));
    chart->setTitleBrush(text);
    chart->legend()->setLabelColor(text);
    // Hidden axes are in this list as well, so the date axis has its colours before it is first
    // shown.
    for (QAbstractAxis* axis : chart->axes()) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
    }
}

// Applies the whole state anew and ends any zoom, since the ranges are set from the state. Setting
// them queues a push through the axes' signals, which finds nothing to do if the flag cleared by
// this direct push is still down.
void CQtChartsGraph::Reinitialize()
{
    ApplyLooks();
    // the ranges first: the lines are cut to the columns of what is shown
    ApplyRanges();
    m_restyle = true;
    PushData();
}

// Looks and ranges are left alone, so a zoom survives this call.
void CQtChartsGraph::Rebuild()
{
    // the lines that changed repaint themselves, and only where they lie
    PushData();
}

// Uses the range on show and not the configured one, so zooming in spreads fewer points over the
// same pixel columns and brings back detail. The range is in the units of the cells, serial dates
// included.
ColumnGrid CQtChartsGraph::Grid() const
{
    const auto [x0, x1] = ShownXRange();
    const QRectF plot = m_chart->chart->plotArea();
    if (plot.width() > 10)
        return {x0, x1, plot.left(), plot.width()};
    // The fallback width is at least 640, so a graph filled before its first layout is not cut
    // down to a few columns.
    return {x0, x1, 0, static_cast<double>(std::max(width(), 640))}; // not laid out yet
}

// The series must join the chart before it can be attached to the chart's axes, and it has a
// legend marker only from then on. It starts on the left axis; Restyle moves it to the right one
// if its subset belongs there.
QLineSeries* CQtChartsGraph::NewLine(bool inLegend)
{
    auto* line = new QLineSeries();
    line->setUseOpenGL(false);
    m_chart->chart->addSeries(line);
    line->attachAxis(m_chart->x);
    line->attachAxis(m_chart->y);
    // only the first line of a subset stands in the legend
    if (!inLegend)
        for (QLegendMarker* marker : m_chart->chart->legend()->markers(line))
            marker->setVisible(false);
    return line;
}

void CQtChartsGraph::DropLines(std::vector<QLineSeries*>& lines)
{
    for (QLineSeries* line : lines) {
        // Removing a series hands it back to the caller, so the delete is needed and cannot come
        // first.
        m_chart->chart->removeSeries(line);
        delete line;
    }
    lines.clear();
}

// Gives each line its subset's axis, name and colour. The request is cleared at the start, and
// PushData calls this after ShowBlock, so lines just created are included.
void CQtChartsGraph::Restyle()
{
    m_restyle = false;
    const auto colours = m_state.GetArray(graphprop::kSubsetColors);
    const int firstRight = m_state.FirstRightSubset();
    for (size_t s = 0; s < m_chart->lines.size(); ++s) {
        // the last subsets go against the right axis while there is one
        QValueAxis* vertical = static_cast<int>(s) >= firstRight && m_chart->right ? m_chart->right : m_chart->y;
        // This is null while no right axis exists, hence the test before detaching.
        QValueAxis* other = vertical == m_chart->y ? m_chart->right : m_chart->y;
        const QString name =
            QString::fromStdString(m_state.GetElementText(graphprop::kSubsetLabels, static_cast<int>(s)));
        for (const auto& block : m_chart->lines[s])
            for (QLineSeries* line : block) {
                // Lines already on the right axis are skipped, which spares the chart needless
                // work on each restyle.
                if (!line->attachedAxes().contains(vertical)) {
                    if (other)
                        line->detachAxis(other);
                    line->attachAxis(vertical);
                }
                line->setName(name);
                // A subset beyond the end of the colour array keeps the colour its line already
                // has.
                if (s < colours.size())
                    line->setColor(ColorFromReference(static_cast<uint32_t>(colours[s])));
            }
    }
}

// Makes the series of one block match its cut pieces, reusing those that exist. PushData must have
// sized the line vectors first, as nothing here checks the indices.
void CQtChartsGraph::ShowBlock(int subset, int block)
{
    const auto& pieces = m_cut.Blocks(subset)[static_cast<size_t>(block)].pieces;
    auto& lines = m_chart->lines[static_cast<size_t>(subset)][static_cast<size_t>(block)];
    // the first block keeps a line, empty or not, for the legend
    const size_t wanted = std::max(pieces.size(), block == 0 ? size_t{1} : size_t{0});
    bool added = false;
    while (lines.size() < wanted) {
        lines.push_back(NewLine(block == 0 && lines.empty()));
        added = true;
    }
    // Surplus lines go from the back, so the one standing in the legend, the first of block 0,
    // stays.
    while (lines.size() > wanted) {
        m_chart->chart->removeSeries(lines.back());
        delete lines.back();
        lines.pop_back();
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line without a piece gets an empty list, which clears it. With dates, 25569.5 is half
        // a day, 43200000 ms; at UTC+2 that less 7200000 is 36000000, which is 10:00 UTC and shows
        // as 12:00 local time.
        QList<QPointF> points;
        if (i < pieces.size()) {
            points.reserve(static_cast<qsizetype>(pieces[i].size()));
            for (const GraphPoint& p : pieces[i])
                points.append(
                    QPointF(m_datesOnX ? (p.x - kUnixEpochSerial) * kMsPerDay - m_chart->dateOffsetMs : p.x, p.y));
        }
        lines[i]->replace(points);
    }
    // New lines have neither name nor the subset's colour yet, so they ask for a restyle.
    m_restyle = m_restyle || added;
}

// Runs whether or not the graph is visible; the callers on a timer check that themselves. Direct
// callers rely on it to bring a hidden graph up to date.
void CQtChartsGraph::PushData()
{
    m_dirty = false;
    const double offset = QDateTime::currentDateTime().offsetFromUtc() * 1000.0;
    // One offset, that of the present moment, serves all points. When it changes, as with daylight
    // saving, each converted x is out of date and all blocks must be redone.
    if (offset != m_chart->dateOffsetMs) {
        m_chart->dateOffsetMs = offset;
        m_cut.TouchAll();
    }
    const auto changed = m_cut.Update(m_state, Grid());
    auto& lines = m_chart->lines;
    // a subset or a block that went away takes its lines along
    const size_t subsets = static_cast<size_t>(m_cut.Subsets());
    // The vectors hold bare pointers, so the series must be dropped before a resize forgets them;
    // otherwise they would stay on the chart.
    for (size_t s = subsets; s < lines.size(); ++s)
        for (auto& block : lines[s])
            DropLines(block);
    lines.resize(subsets);
    for (size_t s = 0; s < subsets; ++s) {
        const size_t blocks = m_cut.Blocks(static_cast<int>(s)).size();
        for (size_t b = blocks; b < lines[s].size(); ++b)
            DropLines(lines[s][b]);
        lines[s].resize(blocks);
    }
    for (const auto& [s, b] : changed)
        ShowBlock(s, b);
    // ShowBlock may have raised the restyle flag, so it is tested only after the loop.
    if (m_restyle || m_cut.WasWhole())
        Restyle();
    DrawMarkers();
}

namespace {

// A manual scale gives its range, the visible range narrows it; an automatic
// scale follows the data, whatever range a manual one left behind.
std::pair<double, double> AxisRange(const CGraphState& state, const graphprop::AxisProperties& axis, int firstSubset,
                                    int endSubset, bool ofX)
{
    if (state.GetInt(axis.scale) == kScaleManual) {
        // The visible range counts only when both of its ends were set; otherwise the full manual
        // range is used.
        if (state.Has(axis.visibleMin) && state.Has(axis.visibleMax))
            return {state.GetDouble(axis.visibleMin), state.GetDouble(axis.visibleMax)};
        return {state.GetDouble(axis.min), state.GetDouble(axis.max)};
    }
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    state.Extent(firstSubset, endSubset, xMin, xMax, yMin, yMax);
    const double lo = ofX ? xMin : yMin;
    const double hi = ofX ? xMax : yMax;
    // A flat line has no extent, so the range is widened upwards: data at 5 throughout gives 5 to
    // 6.
    return {lo, hi > lo ? hi : lo + 1};
}

} // namespace

std::vector<double> CQtChartsGraph::GetArray(int property) const
{
    if (property != graphprop::kPlotRectangle)
        return m_state.GetArray(property);
    // The plot rectangle is the chart's present layout, read afresh on each call in place of
    // anything stored.
    const QRectF plot = m_chart->chart->plotArea();
    return {plot.left(), plot.top(), plot.right(), plot.bottom()};
}

// Follows the state and ignores a zoom, unlike ShownXRange.
std::pair<double, double> CQtChartsGraph::XRange() const
{
    return AxisRange(m_state, graphprop::kXAxis, 0, m_state.Subsets(), true);
}

std::pair<double, double> CQtChartsGraph::YRange() const
{
    // Left and right subsets are measured apart, so large values on one axis do not flatten the
    // lines of the other.
    return AxisRange(m_state, graphprop::kYAxis, 0, m_state.FirstRightSubset(), false);
}

std::pair<double, double> CQtChartsGraph::RightRange() const
{
    return AxisRange(m_state, graphprop::kRightAxis, m_state.FirstRightSubset(), m_state.Subsets(), false);
}

void CQtChartsGraph::ApplyRanges()
{
    const auto [x0, x1] = XRange();
    // The cast yields null for the value axis, which selects the plain numeric range. Dates are
    // rounded to whole milliseconds, the finest step QDateTime holds.
    if (auto* dates = qobject_cast<QDateTimeAxis*>(m_chart->x))
        dates->setRange(
            QDateTime::fromMSecsSinceEpoch(std::llround((x0 - kUnixEpochSerial) * kMsPerDay - m_chart->dateOffsetMs)),
            QDateTime::fromMSecsSinceEpoch(std::llround((x1 - kUnixEpochSerial) * kMsPerDay - m_chart->dateOffsetMs)));
    else
        m_chart->x->setRange(x0, x1);
    const auto [y0, y1] = YRange();
    m_chart->y->setRange(y0, y1);
    // A hidden right axis has no subsets to measure and keeps its old range.
    if (m_chart->right && m_chart->right->isVisible()) {
        const auto [r0, r1] = RightRange();
        m_chart->right->setRange(r0, r1);
    }
}

void CQtChartsGraph::DrawMarkers()
{
    // a marker at the missing value is not drawn
    struct Marker {
        bool vertical;
        double at;
        QColor colour;
    };
    std::vector<Marker> wanted;
    // The colour arrays may be shorter than the marker arrays; markers past their end get the
    // fallback.
    const auto colourOf = [this](int property, size_t i, QColor fallback) {
        const auto colours = m_state.GetArray(property);
        return i < colours.size() ? ColorFromReference(static_cast<uint32_t>(colours[i])) : fallback;
    };
    const auto vertical = m_state.GetArray(graphprop::kMarkerLines);
    for (size_t i = 0; i < vertical.size(); ++i)
        if (vertical[i] != kMissingValue && std::isfinite(vertical[i]))
            wanted.push_back({true, vertical[i], colourOf(graphprop::kMarkerColor, i, Qt::cyan)});
    const auto horizontal = m_state.GetArray(graphprop::kHorizontalMarkers);
    for (size_t i = 0; i < horizontal.size(); ++i)
        if (horizontal[i] != kMissingValue && std::isfinite(horizontal[i]))
            wanted.push_back({false, horizontal[i], colourOf(graphprop::kHorizontalMarkerColors, i, Qt::gray)});

    // The series are a pool matched to the wanted markers by position, so a moved marker reuses
    // its line and only a change in number adds or removes any.
    auto& lines = m_chart->markers;
    while (lines.size() < wanted.size()) {
        auto* line = new QLineSeries();
        m_chart->chart->addSeries(line);
        line->attachAxis(m_chart->x);
        line->attachAxis(m_chart->y);
        for (QLegendMarker* marker : m_chart->chart->legend()->markers(line))
            marker->setVisible(false);
        lines.push_back(line);
    }
    while (lines.size() > wanted.size()) {
        m_chart->chart->removeSeries(lines.back());
        delete lines.back();
        lines.pop_back();
    }
    const auto [x0, x1] = XRange();
    const auto [y0, y1] = YRange();
    for (size_t i = 0; i < wanted.size(); ++i) {
        const Marker& m = wanted[i];
        // The same conversion as in ShowBlock, so a vertical marker lines up with the samples of
        // its time.
        const double x = m_datesOnX ? (m.at - kUnixEpochSerial) * kMsPerDay - m_chart->dateOffsetMs : m.at;
        const QList<QPointF> ends =
            m.vertical ? QList<QPointF>{{x, y0}, {x, y1}} : QList<QPointF>{{x0, m.at}, {x1, m.at}};
        // a line replaced repaints where it was and where it goes
        if (lines[i]->points() != ends)
            lines[i]->replace(ends);
        QPen pen(m.colour);
        pen.setStyle(Qt::DashLine);
        lines[i]->setPen(pen);
    }
}

// Reads back the series themselves. Equal x at both ends means vertical; on a date axis its place
// is then in milliseconds since the epoch, not a serial date.
std::vector<std::pair<bool, double>> CQtChartsGraph::DrawnMarkers() const
{
    std::vector<std::pair<bool, double>> shown;
    for (const QLineSeries* line : m_chart->markers) {
        const auto points = line->points();
        if (points.size() == 2)
            shown.emplace_back(points[0].x() == points[1].x(),
                               points[0].x() == points[1].x() ? points[0].x() : points[0].y());
    }
    return shown;
}

void CQtChartsGraph::UndoZoom()
{
    // The reset must come first, as it restores the ranges from before the zoom. ApplyRanges then
    // replaces them with those of the present state, since the data may have grown meanwhile.
    m_chart->chart->zoomReset();
    ApplyRanges();
}

void CQtChartsGraph::TakeLayer()
{
    // the present lines become a trace of their own, drawn fainter
    std::vector<QLineSeries*> layer;
    for (const auto& subset : m_chart->lines)
        for (const auto& block : subset)
            for (QLineSeries* line : block) {
                // The points are copied because the next push overwrites those of the live line.
                auto* copy = new QLineSeries();
                copy->replace(line->points());
                QColor faint = line->color();
                // An alpha of 110 out of 255 leaves the trace about 43 percent opaque.
                faint.setAlpha(110);
                copy->setColor(faint);
                m_chart->chart->addSeries(copy);
                // The copy takes the axes of its original, so a trace of a right subset keeps its
                // scale.
                for (QAbstractAxis* axis : line->attachedAxes())
                    copy->attachAxis(axis);
                for (QLegendMarker* marker : m_chart->chart->legend()->markers(copy))
                    marker->setVisible(false);
                layer.push_back(copy);
            }
    // One layer holds the lines of all subsets from one draw. With a limit of 8, the ninth layer
    // pushes out the oldest.
    m_chart->layers.push_back(std::move(layer));
    while (m_chart->layers.size() > static_cast<size_t>(kMaxLayers)) {
        for (QLineSeries* line : m_chart->layers.front()) {
            m_chart->chart->removeSeries(line);
            delete line;
        }
        m_chart->layers.pop_front();
    }
}

// The arguments decide only whether anything happens; what is redrawn follows from the changes
// noted since the last push. The layer must be taken before that push, while the lines still show
// the old trace.
void CQtChartsGraph::DrawPoints(int first, int count)
{
    if (first < 0 || count <= 0)
        return;
    TakeLayer();
    PushData();
}

bool CQtChartsGraph::Customize()
{
    CGraphCustomizeDlg dialog(this);
    dialog.Load(m_state);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog writes straight into the state, past the setters and their flags, so the full
    // Reinitialize is needed to show the result. A cancelled dialog leaves the state alone.
    dialog.Store(m_state);
    Reinitialize();
    return true;
}

// Returns true only when something was written or printed; a cancelled dialog and a failed write
// both give false.
bool CQtChartsGraph::Export()
{
    QMessageBox box(QMessageBox::Question, "Export", "Export the chart as:", QMessageBox::Cancel, this);
    QPushButton* picture = box.addButton("&Picture...", QMessageBox::AcceptRole);
    QPushButton* text = box.addButton("&Text...", QMessageBox::AcceptRole);
    QPushButton* print = box.addButton("P&rint...", QMessageBox::AcceptRole);
    box.exec();
    // All three buttons share one role, so the choice is told by the button pointer.
    if (box.clickedButton() == picture) {
        const QString path = QFileDialog::getSaveFileName(this, "Export", {}, "PNG picture (*.png)");
        return !path.isEmpty() && ExportPng(path);
    }
    if (box.clickedButton() == text) {
        const QString path = QFileDialog::getSaveFileName(this, "Export", {}, "CSV text (*.csv)");
        return !path.isEmpty() && ExportCsv(path);
    }
    if (box.clickedButton() == print) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted && Print(printer);
    }
    return false;
}

bool CQtChartsGraph::ExportPng(const QString& path)
{
    // Changes since the last refresh would otherwise be absent from the picture, above all for a
    // hidden graph, which the timer skips.
    PushData();
    return m_chart->view->grab().save(path, "PNG");
}

// Writes the cells and not the cut lines, so the output is independent of zoom and window width.
// Points that are not drawn are left out, which shows as gaps in the zero-based point numbers, and
// dates appear as serial numbers.
bool CQtChartsGraph::ExportCsv(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "Subset;Point;X;Y\r\n";
    // Twelve digits leave a serial date such as 45000.1234567 seven decimals, steps of about 9 ms.
    for (int s = 0; s < m_state.Subsets(); ++s)
        for (int p = 0; p < m_state.Points(); ++p)
            if (m_state.IsDrawn(s, p))
                out << s << ';' << p << ';' << QString::number(m_state.GetCell(graphprop::kXData, s, p), 'g', 12) << ';'
                    << QString::number(m_state.GetCell(graphprop::kYData, s, p), 'g', 9) << "\r\n";
    // Without the flush a failed write could still sit in the buffer and the status would look
    // good.
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFile::NoError;
}

bool CQtChartsGraph::Print(QPrinter& printer)
{
    PushData();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QPixmap picture = m_chart->view->grab();
    const QRect page = painter.viewport();
    // A picture of 800 by 400 on a page of 2400 by 3000 becomes 2400 by 1200, placed at the top
    // left.
    const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(page.topLeft(), size), picture);
    return painter.end();
}

// Kept layers come first and carry subset -1, since they no longer belong to a live subset.
std::vector<CQtChartsGraph::Line> CQtChartsGraph::DrawnLines() const
{
    std::vector<Line> out;
    auto add = [&](int subset, bool layer, QLineSeries* line) {
        const QList<QPointF> points = line->points();
        const bool right = m_chart->right && line->attachedAxes().contains(m_chart->right);
        out.push_back({subset, layer, right, line->color(), {points.begin(), points.end()}});
    };
    for (const auto& layer : m_chart->layers)
        for (QLineSeries* line : layer)
            add(-1, true, line);
    for (size_t s = 0; s < m_chart->lines.size(); ++s) {
        // a line held in several blocks is one line on show
        bool joins = false;
        for (size_t b = 0; b < m_chart->lines[s].size(); ++b) {
            const auto& block = m_chart->lines[s][b];
            for (size_t i = 0; i < block.size(); ++i) {
                // This passes over the empty line that block 0 keeps for the legend.
                if (block[i]->count() == 0)
                    continue;
                if (i == 0 && joins && !out.empty()) {
                    const QList<QPointF> points = block[i]->points();
                    // The earlier block already ends with the first point of this one, so that
                    // point is skipped to avoid a duplicate.
                    out.back().points.insert(out.back().points.end(), points.begin() + 1, points.end());
                } else {
                    add(static_cast<int>(s), false, block[i]);
                }
            }
            const auto& cut = m_cut.Blocks(static_cast<int>(s));
            // Set after the block's lines are read, so it tells the next block whether its first
            // line continues the last one here.
            joins = b < cut.size() && cut[b].joinsNext;
        }
    }
    return out;
}

std::pair<double, double> CQtChartsGraph::ShownXRange() const
{
    if (auto* dates = qobject_cast<QDateTimeAxis*>(m_chart->x)) {
        // The reverse of the conversion in ApplyRanges; the offset must be the same one for the
        // range to come back unchanged.
        auto serial = [this](const QDateTime& t) {
            return (t.toMSecsSinceEpoch() + m_chart->dateOffsetMs) / kMsPerDay + kUnixEpochSerial;
        };
        return {serial(dates->min()), serial(dates->max())};
    }
    const auto* axis = static_cast<QValueAxis*>(m_chart->x);
    return {axis->min(), axis->max()};
}

std::pair<double, double> CQtChartsGraph::ShownYRange() const
{
    return {m_chart->y->min(), m_chart->y->max()};
}

int CQtChartsGraph::LayerCount() const
{
    return static_cast<int>(m_chart->layers.size());
}

QString CQtChartsGraph::Title() const
{
    // This is the rich text as set in ApplyLooks, with escaped characters and the break before a
    // subtitle.
    return m_chart->chart->title();
}

} // namespace displays
