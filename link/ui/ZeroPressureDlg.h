#pragma once

#include <QDialog>

namespace devlink {

// Dialog 231 "Set Zero Pressure": the confirmation before the link's
// zero-pressure calibration, which runs in air.
class CZeroPressureDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CZeroPressureDlg(QWidget* parent = nullptr);
};

} // namespace devlink
