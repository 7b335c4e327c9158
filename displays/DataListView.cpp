/*
 * Shows a list in the document's colours and font and repaints it as data changes. The list asks
 * the source for both rather than being told: the constructor reads them, and gaining focus reads
 * the font again, which is how a change made in another view arrives. Timer ticks and focus both
 * end in the virtual OnUpdate, so a derived list can add its own work to these refreshes.
 */
#include "displays/DataListView.h"

#include "displays/DataSource.h"
#include "displays/ExtDC.h"
#include "planning/Config.h"
#include "platform/qt/QtFont.h"

#include <QContextMenuEvent>
#include <QFontDialog>
#include <QHeaderView>
#include <QMenu>

namespace displays {

CDataListView::CDataListView(CDataSource* source, QWidget* parent) : QTreeView(parent), m_source(source)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->setStretchLastSection(false);
    ApplyColors();
    const platform::LogFont font = m_source->ViewFont();
    SetViewFont(&font);
    // This only connects the tick; nothing fires until someone starts the timer through Timer().
    connect(&m_timer, &QTimer::timeout, this, &CDataListView::OnTimer);
}

void CDataListView::ApplyColors()
{
    const DataViewColors colors = m_source->ViewColors();
    QPalette p = palette();
    p.setColor(QPalette::Base, FromColorRef(colors.background));
    p.setColor(QPalette::AlternateBase, FromColorRef(colors.background));
    p.setColor(QPalette::Text, FromColorRef(colors.valueText));
    setPalette(p);
}

bool CDataListView::SetViewFont(const platform::LogFont* font)
{
    const std::optional<QFont> made = font ? platform::ToQFont(*font) : std::nullopt;
    if (!made)
        return false;
    setFont(*made);
    header()->setFont(*made);
    viewport()->update();
    return true;
}

void CDataListView::OnUpdate(int hint)
{
    // any update but a data-only one may follow a change of colour scheme
    if (hint != kDataOnly)
        ApplyColors();
    ++m_updates;
    viewport()->update();
}

void CDataListView::AutoSizeColumns()
{
    if (!model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column)
        resizeColumnToContents(column);
}

void CDataListView::OnFormat()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font(), this, QStringLiteral("Font"));
    if (!ok)
        return;
    // The choice is converted to a LogFont first and applied from that, so this list shows the
    // same font the other views will read from the source.
    const platform::LogFont description = platform::ToLogFont(chosen);
    m_source->SetViewFont(description);
    SetViewFont(&description);
    AutoSizeColumns();
}

void CDataListView::OnTimer()
{
    if (m_source->IsCollecting())
        OnUpdate(kDataOnly);
}

void CDataListView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    const platform::LogFont font = m_source->ViewFont();
    SetViewFont(&font);
    // The plan's cell count serves as the hint, so the colours are read again here too, unlike on
    // a timer tick.
    OnUpdate(m_source->Plan().Get(planning::kCells));
}

void CDataListView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Format..."), this, &CDataListView::OnFormat);
    menu.exec(event->globalPos());
}

} // namespace displays
