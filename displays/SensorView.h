#pragma once

#include "displays/DataScrollView.h"

namespace displays {

// The tab "Sensors": the latest sensor values, the analog inputs in their
// units and, with "prod" or "x", the raw pressure-sensor counts.
class CSensorView : public CDataScrollView {
    Q_OBJECT
public:
    explicit CSensorView(CDataSource* source, QWidget* parent = nullptr);

    void UpdateScrollSizes() override;
    std::vector<TableCell> Cells() const override;
    // Analog input 0 or 1 in its unit, "%5.1lf", or "N/A" when it is wired
    // to no sensor kind this table reads.
    QString AnalogText(int input) const;

    bool m_rawValues = false;
};

} // namespace displays
