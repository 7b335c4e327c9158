#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;

namespace displays {

class CGraphState;

// The graph's own customisation dialog: the x and y axis ranges, each
// manual or automatic. The caller reads the scales back after OK.
class CGraphCustomizeDlg final : public QDialog {
public:
    explicit CGraphCustomizeDlg(QWidget* parent = nullptr);

    void Load(const CGraphState& state);
    void Store(CGraphState& state) const;

private:
    struct Axis {
        QCheckBox* automatic = nullptr;
        QDoubleSpinBox* min = nullptr;
        QDoubleSpinBox* max = nullptr;
    };
    Axis AddAxis(const QString& name, int row);

    Axis m_x, m_y;
};

} // namespace displays
