#pragma once

#include "app/online/OnlineDialogs.h"
#include "app/recorder/DeploymentDlg.h"
#include "app/tests/AppFixture.h"
#include "planning/ui/ConfirmDlg.h"

#include <QLineEdit>

#include <filesystem>
#include <string>

namespace app::testkit {

// Programs whose tests start recorder deployments through the menu's dialogs.
class DeploymentTest : public AppTest {
protected:
    // Answers the dialogs of the next recorder deployment: its name, the
    // deployment file at `dep`, the clock and the confirmation.
    static void AnswerRecorderDeployment(const std::string& name, const std::filesystem::path& dep)
    {
        WhenShown<CDeploymentDlg>([name, dep](CDeploymentDlg& dialog) {
            Control<QLineEdit>(dialog, CDeploymentDlg::IDC_NAME)->setText(QString::fromStdString(name));
            WhenShown<QFileDialog>([dep](QFileDialog& chooser) {
                WhenShown<CSetClockDlg>([](CSetClockDlg& clock) {
                    WhenShown<planning::CConfirmDlg>([](planning::CConfirmDlg& confirm) { confirm.accept(); });
                    clock.accept();
                });
                ChooseFile(chooser, dep);
            });
            dialog.accept();
        });
    }
};

} // namespace app::testkit
