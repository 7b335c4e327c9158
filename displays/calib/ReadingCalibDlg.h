#pragma once

#include "displays/calib/CalibDlg.h"

#include <functional>
#include <initializer_list>
#include <string>

class QLineEdit;
class QPushButton;

namespace displays {

// The part the pressure-offset and temperature dialogs share: a data
// collection with the user block set for quick sensor readings, a time
// chart of the readings, and the user's own user block put back, in the
// link's image and on the instrument, whichever way a run ends.
class CReadingCalibDlg : public CCalibDlg {
    Q_OBJECT
public:
    static constexpr int kPoints = 2000;
    // The oldest points that drop out when the chart is full.
    static constexpr int kShift = 250;

    CReadingCalibDlg(int dialogId, const CalibDlgContext& context, double windowSeconds, double stepSeconds,
                     QWidget* parent);
    ~CReadingCalibDlg() override;

    bool IsRunning() const { return m_running; }
    int PointIndex() const { return m_pointIndex; }
    // The local time now as a serial date; tests pin it.
    std::function<double()> m_now;

    void OnChartCommand(int command) override;

protected:
    // The user block for quick readings of the instrument's type, kept first
    // so that it goes back; false, with nothing sent, for types above 6.
    bool LendUserBlock(bool clearWordForHeadVariant);
    // Collection with the lent block; false, the block put back, on a failure.
    bool StartCollection();
    // Stops the collection and puts the user's block back when one was lent.
    void EndCollection();
    // x from now over the window, both axes manual, the ring from point 0.
    void ResetTimeAxis();
    // One reading at the ring's next point at `date`; the oldest points drop
    // out when it is full, and the shown time moves on past its end.
    void AddReading(double date, double value);
    // Enter in a field reads it and moves on to the Start button.
    void keyPressEvent(QKeyEvent* event) override;
    virtual void ReadControls() {}
    QPushButton* StartButton() const { return m_start; }
    // The widgets on the left, the chart beside them, Done below it.
    void LayOut(std::initializer_list<QWidget*> left);
    // A time chart of one subset with its title and y label.
    static CalibChartLayout TimeChartLayout(const std::string& title, const std::string& yLabel);
    QPushButton* MakeStartButton(QWidget* parent);

    bool m_running = false;
    bool m_messageBoxOpen = false;

private:
    double m_window; // days
    double m_step;
    double m_visibleMax = 0.0;
    bool m_userBlockLent = false;
    QPushButton* m_start = nullptr;
};

// Dialog 244 "Scaling": the y range of the pressure and temperature charts,
// taken as entered.
class CTempScalingDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CTempScalingDlg(QWidget* parent = nullptr);
    void LoadControls();
    bool OnOK();
    int exec() override;

    double m_max = 0.0;
    double m_min = 0.0;

private:
    QLineEdit* m_maxEdit;
    QLineEdit* m_minEdit;
};

} // namespace displays
