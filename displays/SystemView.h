#pragma once

#include "displays/DataScrollView.h"

namespace instrument {
class CQzConf;
}

namespace displays {

// The tab "System": the instrument's identity and that of its memory card
// or data logger.
class CSystemView : public CDataScrollView {
    Q_OBJECT
public:
    explicit CSystemView(CDataSource* source, QWidget* parent = nullptr);

    void UpdateScrollSizes() override;
    std::vector<TableCell> Cells() const override;
    // The link's image once the link has filled it, else the document's.
    const instrument::CQzConf& Conf() const;

private:
    void AddMemoryCard(std::vector<TableCell>& cells) const;
    void AddLogger(std::vector<TableCell>& cells) const;
};

} // namespace displays
