#pragma once

#include "displays/DataScrollView.h"

namespace displays {

// The tab "Status": the online recording and the error and status bits.
class CStatusView : public CDataScrollView {
    Q_OBJECT
public:
    explicit CStatusView(CDataSource* source, QWidget* parent = nullptr);

    void UpdateScrollSizes() override;
    std::vector<TableCell> Cells() const override;
};

} // namespace displays
