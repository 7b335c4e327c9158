/*
 * Draws a scrollable grid of labelled boxes whose contents are asked from Cells() afresh at each
 * drawing. A paint event makes a context shifted by the scroll position and passes it to OnDraw,
 * which lays down background, labels and units and then lets Refresh write the values. Refresh
 * without a context merely requests such a paint. The character size measured in SetViewFont feeds
 * both Grid() and the table area, so a font change has to go through that method.
 */
#include "displays/DataScrollView.h"

#include "base/TextFormat.h"
#include "displays/DataSource.h"
#include "platform/qt/QtFont.h"
#include "records/SensorData.h"

#include <QContextMenuEvent>
#include <QFontDialog>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

namespace displays {

CDataScrollView::CDataScrollView(CDataSource* source, QWidget* parent) : QAbstractScrollArea(parent), m_source(source)
{
    setFocusPolicy(Qt::StrongFocus);
    const platform::LogFont font = m_source->ViewFont();
    // The derived part does not exist yet, so the virtual UpdateScrollSizes reached from here is
    // the base one, and the area stays 100 by 100 until it is called again on the finished object.
    SetViewFont(&font);
}

bool CDataScrollView::SetViewFont(const platform::LogFont* font)
{
    const std::optional<QFont> made = font ? platform::ToQFont(*font) : std::nullopt;
    if (made) {
        m_font = *made;
        const QFontMetrics metrics(m_font, viewport());
        // A minimum of 1 keeps the grid's steps from collapsing to zero with a degenerate font.
        m_charWidth = std::max(metrics.averageCharWidth(), 1);
        m_lineHeight = std::max(metrics.height(), 1);
    }
    // Runs even when the font was refused; the sizes then follow from the previous character
    // metrics.
    UpdateScrollSizes();
    viewport()->update();
    return made.has_value();
}

void CDataScrollView::UpdateScrollSizes()
{
    SetScrollSizes({100, 100});
}

void CDataScrollView::SetScrollSizes(QSize area)
{
    m_scrollArea = area;
    UpdateScrollBars();
}

void CDataScrollView::UpdateScrollBars()
{
    const QSize page = viewport()->size();
    // The range is the part that does not fit: an area 900 wide in a viewport of 640 scrolls from
    // 0 to 260. A viewport larger than the area gives 0 to 0, which also pulls the position back
    // to 0.
    horizontalScrollBar()->setRange(0, std::max(m_scrollArea.width() - page.width(), 0));
    verticalScrollBar()->setRange(0, std::max(m_scrollArea.height() - page.height(), 0));
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setPageStep(page.height());
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
}

QPoint CDataScrollView::ScreenOrigin() const
{
    return {-horizontalScrollBar()->value(), -verticalScrollBar()->value()};
}

void CDataScrollView::PrepareDC(CExtDC& dc) const
{
    const DataViewColors colors = m_source->ViewColors();
    dc.Painter().setFont(m_font);
    dc.labelTextColor = colors.labelText;
    dc.labelBackColor = colors.background;
    dc.valueTextColor = colors.valueText;
    dc.valueBackColor = colors.valueBox;
    dc.frameLightColor = colors.frame;
    dc.frameDarkColor = colors.frame;
    dc.labelAlign = BoxGeometry::kLeft;
    dc.valueAlign = BoxGeometry::kRight;
    dc.valueHeight = m_lineHeight;
}

TableCell CDataScrollView::DateTimeCell() const
{
    const TableGrid g = Grid();
    const base::SYSTEMTIME& t = m_source->SensorData().m_time;
    // Milliseconds are cut to hundredths, not rounded: 987 becomes 98, so the field cannot
    // overflow to 100.
    const std::string text = base::FormatText("%4.4d/%2.2d/%2.2d   %2.2d:%2.2d:%2.2d.%2.2d", t.wYear, t.wMonth, t.wDay,
                                              t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 10);
    return TableCell::Box(g.X0(), g.Y0(), 16 * g.w, 28 * g.w, QStringLiteral("Date & Time"),
                          QString::fromStdString(text));
}

void CDataScrollView::OnDraw(CExtDC& dc)
{
    PrepareDC(dc);
    dc.FillBackground(dc.Painter().viewport(), m_source->ViewColors().background);
    for (const TableCell& cell : Cells()) {
        if (cell.heading) {
            dc.TextOut(cell.x + 3, cell.y, cell.label);
            continue;
        }
        // The widths are state of the context and differ between cells, so they must be set before
        // each box is drawn.
        dc.labelWidth = cell.labelWidth;
        dc.valueWidth = cell.valueWidth;
        dc.DrawLabelBox(cell.x, cell.y, cell.label);
        if (!cell.unit.isEmpty())
            dc.TextOut(cell.unitX, cell.y, cell.unit);
    }
    // The context must be passed on: with null, Refresh would only schedule another paint and
    // leave the boxes without values.
    Refresh(&dc);
}

void CDataScrollView::Refresh(CExtDC* dc)
{
    if (!dc) {
        ++m_refreshes;
        viewport()->update();
        return;
    }
    PrepareDC(*dc);
    for (const TableCell& cell : Cells()) {
        // A value width of zero marks a cell that has a label but no value to write.
        if (cell.heading || cell.valueWidth == 0)
            continue;
        dc->labelWidth = cell.labelWidth;
        dc->valueWidth = cell.valueWidth;
        dc->DrawValue(cell.x, cell.y, cell.value);
    }
}

void CDataScrollView::OnFormat()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_font, this, QStringLiteral("Font"));
    if (!ok)
        return;
    const platform::LogFont font = platform::ToLogFont(chosen);
    m_source->SetViewFont(font);
    SetViewFont(&font);
}

void CDataScrollView::paintEvent(QPaintEvent* event)
{
    (void)event;
    QPainter painter(viewport());
    CExtDC dc(painter, ScreenOrigin());
    OnDraw(dc);
}

void CDataScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport size as well as the area, so each resize works them
    // out again.
    UpdateScrollBars();
}

void CDataScrollView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // a font changed in another view is taken here
    const platform::LogFont font = m_source->ViewFont();
    SetViewFont(&font);
}

void CDataScrollView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Format..."), this, &CDataScrollView::OnFormat);
    menu.exec(event->globalPos());
}

} // namespace displays
