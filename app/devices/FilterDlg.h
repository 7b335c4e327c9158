#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;

namespace platform {
class Prompt;
}

namespace app {

// Dialog 165 "Filter": the online filter's time constant.
class CFilterDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr double kMax = 65535;

    explicit CFilterDlg(QWidget* parent = nullptr);
    ~CFilterDlg() override;
    void OnInitDialog();
    bool OnOK();
    void SetPrompt(platform::Prompt* prompt) { m_prompt = prompt; }

    double m_dFilterConstant = 0;

public:
    // OK: the dialog closes only when its values pass.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<platform::Prompt> m_ownPrompt;
    platform::Prompt* m_prompt;
    QLineEdit* m_constant;
};

} // namespace app
