/*
 * Groups four views of one document under tabs, forwards refreshes and fonts to them, and prints
 * the deployment summary. The tabs belong to two families, one list and three tables, which
 * refresh through different calls, so the current widget is cast to find the right one.
 * UpdateActiveView touches just the visible tab, while UpdateAllViews reaches all four. Every
 * print mode that goes ahead ends in PrintTo.
 */
#include "displays/DataTabbedView.h"

#include "displays/DataSource.h"
#include "displays/ProfileListView.h"
#include "displays/SensorView.h"
#include "displays/StatusView.h"
#include "displays/SummaryPrint.h"
#include "displays/SystemView.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabBar>

namespace displays {

CDataTabbedView::CDataTabbedView(CDataSource* source, QWidget* parent)
    : QTabWidget(parent), m_source(source), m_profileList(new CProfileListView(source, this)),
      m_sensor(new CSensorView(source, this)), m_status(new CStatusView(source, this)),
      m_system(new CSystemView(source, this))
{
    addTab(m_profileList, QStringLiteral("Current"));
    addTab(m_sensor, QStringLiteral("Sensors"));
    addTab(m_status, QStringLiteral("Status"));
    addTab(m_system, QStringLiteral("System"));
    setTabPosition(QTabWidget::North);
    setTabBarAutoHide(true);
    // Users can reorder the tabs, so an index does not identify a view; the methods below use
    // currentWidget() or the stored pointers.
    setMovable(true);
    setDocumentMode(true);
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    UpdateActiveView();
    setCurrentIndex(0);
    // a tab brought forward takes the document's font, as its view would on getting the focus
    connect(this, &QTabWidget::currentChanged, this, [this] {
        const platform::LogFont font = m_source->ViewFont();
        SetViewFont(&font);
    });
}

void CDataTabbedView::UpdateActiveView()
{
    QWidget* active = currentWidget();
    // With no current widget both casts give null and nothing is refreshed.
    if (auto* list = qobject_cast<CDataListView*>(active))
        list->OnUpdate(CDataListView::kDataOnly);
    else if (auto* table = qobject_cast<CDataScrollView*>(active))
        table->Refresh(nullptr);
}

void CDataTabbedView::SetViewFont(const platform::LogFont* font)
{
    QWidget* active = currentWidget();
    if (auto* list = qobject_cast<CDataListView*>(active))
        list->SetViewFont(font);
    else if (auto* table = qobject_cast<CDataScrollView*>(active))
        table->SetViewFont(font);
}

void CDataTabbedView::UpdateAllViews(int hint)
{
    m_profileList->OnUpdate(hint);
    // The casts give the three pointers one common type, without which the braced list could not
    // be deduced. Tables need no hint because they ask for their cells again at each paint.
    for (CDataScrollView* table : {static_cast<CDataScrollView*>(m_sensor), static_cast<CDataScrollView*>(m_status),
                                   static_cast<CDataScrollView*>(m_system)})
        table->Refresh(nullptr);
}

int CDataTabbedView::PrintTo(QPrinter& printer)
{
    return PrintSummary(printer, m_source->DeploymentSummary());
}

void CDataTabbedView::Print(PrintMode mode)
{
    QPrinter printer(QPrinter::HighResolution);
    switch (mode) {
    case PrintMode::kDirect:
        PrintTo(printer);
        break;
    case PrintMode::kDialog: {
        QPrintDialog dialog(&printer, this);
        // Cancelling the dialog prints nothing; accepting it leaves the user's settings in the
        // printer that PrintTo then uses.
        if (dialog.exec() == QDialog::Accepted)
            PrintTo(printer);
        break;
    }
    case PrintMode::kPreview: {
        QPrintPreviewDialog preview(&printer, this);
        // The preview asks for its pages through this signal, possibly several times as its
        // settings change, and each request fetches the summary anew.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
        preview.exec();
        break;
    }
    }
}

} // namespace displays
