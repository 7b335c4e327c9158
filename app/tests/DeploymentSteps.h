#pragma once

#include "app/online/OnlineDialogs.h"
#include "app/recorder/DeploymentDlg.h"
#include "app/tests/AppFixture.h"
#include "link/RecorderFile.h"
#include "link/ui/DataRetrievalDlg.h"
#include "planning/ui/ConfirmDlg.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimLinks.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace app::testkit {

// Programs whose tests start recorder deployments and retrieve the
// recorder's files through the menu's dialogs.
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

    // Leaves one file on the instrument's recorder, `name` of `bytes` bytes,
    // and nothing else; the bytes it holds.
    static std::vector<uint8_t> RecordOneFile(sim::CSimInstrument& instrument, const char* name, uint32_t bytes)
    {
        devlink::RecorderFileEntry entry;
        std::memcpy(entry.name.data(), name, std::min(std::strlen(name), entry.name.size()));
        entry.attributes = 1;
        entry.flags = 4 << 2;
        entry.start = 0x8000;
        entry.end = entry.start + bytes;
        return instrument.Edit([&](sim::CSimCore& core) {
            core.recorder.memory.assign(core.image.GetRecorderSize(), 0x5A);
            for (size_t i = entry.start; i < entry.end; ++i)
                core.recorder.memory[i] = static_cast<uint8_t>(i * 13);
            core.recorder.entries.fill({});
            core.recorder.entries[0] = entry;
            return core.recorder.Read(entry.start, entry.end);
        });
    }

    // In the retrieval dialog: selects the one file it lists and downloads it
    // into `download` (an empty path where the download asks for no file
    // name). Returns how many files the list held; retrieves only when one.
    static int RetrieveTheOneFile(devlink::CDataRetrievalDlg& dialog, const std::filesystem::path& download)
    {
        auto* list = Control<QTreeWidget>(dialog, devlink::CDataRetrievalDlg::IDC_FILES);
        const int listed = list->topLevelItemCount();
        if (listed != 1)
            return listed;
        list->topLevelItem(0)->setSelected(true);
        if (!download.empty())
            WhenShown<QFileDialog>([download](QFileDialog& chooser) { ChooseFile(chooser, download); });
        dialog.OnRetrieve();
        return listed;
    }

    // Answers the next retrieval dialog with RetrieveTheOneFile and closes it.
    // The count it gives stays -1 when the dialog never shows; shared, as the
    // answer outlives the caller then.
    static std::shared_ptr<int> AnswerRetrieval(const std::filesystem::path& download)
    {
        auto listed = std::make_shared<int>(-1);
        WhenShown<devlink::CDataRetrievalDlg>([listed, download](devlink::CDataRetrievalDlg& dialog) {
            *listed = RetrieveTheOneFile(dialog, download);
            dialog.accept();
        });
        return listed;
    }
};

} // namespace app::testkit
