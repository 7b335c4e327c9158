/*
 * Edits the x and y axis ranges held in a graph's state. The constructor builds one row per axis,
 * Load fills the rows from the state and Store writes them back; in between the widgets alone hold
 * the values, so nothing reaches the state until Store is called. The part of an axis in view
 * takes precedence over its full range on loading, and a manual axis is stored with the two equal.
 */
#include "displays/graph/GraphCustomizeDlg.h"

#include "displays/graph/Graph.h"
#include "displays/graph/GraphState.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

#include <limits>

namespace displays {

CGraphCustomizeDlg::CGraphCustomizeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Customization");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("&Minimum"), 0, 2);
    grid->addWidget(new QLabel("Ma&ximum"), 0, 3);
    m_x = AddAxis("X axis", 1);
    m_y = AddAxis("Y axis", 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 4);
}

CGraphCustomizeDlg::Axis CGraphCustomizeDlg::AddAxis(const QString& name, int row)
{
    // The cast relies on the constructor having installed the grid on the dialog before the first
    // call.
    auto* grid = static_cast<QGridLayout*>(layout());
    Axis axis;
    axis.automatic = new QCheckBox("&Automatic");
    axis.min = new QDoubleSpinBox;
    axis.max = new QDoubleSpinBox;
    for (QDoubleSpinBox* box : {axis.min, axis.max}) {
        box->setDecimals(4);
        // Without this the spin box would clamp values to its default 0 to 99.99.
        box->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        connect(axis.automatic, &QCheckBox::toggled, box, &QWidget::setDisabled);
    }
    grid->addWidget(new QLabel(name), row, 0);
    grid->addWidget(axis.automatic, row, 1);
    grid->addWidget(axis.min, row, 2);
    grid->addWidget(axis.max, row, 3);
    return axis;
}

void CGraphCustomizeDlg::Load(const CGraphState& state)
{
    for (const auto& [axis, p] : {std::pair{m_x, graphprop::kXAxis}, std::pair{m_y, graphprop::kYAxis}}) {
        const bool visible = state.Has(p.visibleMin) && state.Has(p.visibleMax);
        // An axis with both visible ends set loads as manual whatever its scale: with 2 to 5 in
        // view of 0 to 10, the boxes show 2 and 5.
        axis.automatic->setChecked(state.GetInt(p.scale) != kScaleManual && !visible);
        axis.min->setValue(state.GetDouble(visible ? p.visibleMin : p.min));
        axis.max->setValue(state.GetDouble(visible ? p.visibleMax : p.max));
    }
}

void CGraphCustomizeDlg::Store(CGraphState& state) const
{
    for (const auto& [axis, p] : {std::pair{m_x, graphprop::kXAxis}, std::pair{m_y, graphprop::kYAxis}}) {
        const bool manual = !axis.automatic->isChecked();
        state.SetInt(p.scale, manual ? kScaleManual : kScaleAutomatic);
        if (!manual) {
            // Left in place, the visible ends would make the next Load show the axis as manual
            // again.
            state.Forget(p.visibleMin);
            state.Forget(p.visibleMax);
            continue;
        }
        for (int property : {p.min, p.visibleMin})
            state.SetDouble(property, axis.min->value());
        for (int property : {p.max, p.visibleMax})
            state.SetDouble(property, axis.max->value());
    }
}

} // namespace displays
