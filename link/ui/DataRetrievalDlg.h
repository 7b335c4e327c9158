#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace platform {
class Prompt;
}

namespace devlink {

class CQzComm;

// Dialog 151 "Recorder Data Retrieval": the recorder's files and memory use,
// the download of one file and the dump of a raw address range, run through
// the link's own operations.
class CDataRetrievalDlg final : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 151,
        IDC_FILES = 1074,
        IDC_SPLIT_FILE = 1164,
        IDC_MAX_SIZE = 1165,
        IDC_INCLUDE_HEADER = 1166,
        IDC_DUMP = 1169,
        IDC_AMOUNT = 1170,
        IDC_CRC_CHECK = 1308,
        IDC_INCLUDE_FAT = 1348,
        IDC_ALL = 1472,
        IDC_OFFSET = 1321,
        IDC_CAPACITY_BYTES = 1320,
        IDC_CAPACITY_MB = 1317,
        IDC_FREE_BYTES = 1319,
        IDC_FREE_MB = 1315,
        IDC_USED_BYTES = 1318,
        IDC_USED_MB = 1316,
        IDC_RETRIEVE = 1530,
    };
    static constexpr uint64_t kDumpBase = 0x2A00;

    // What the save dialog is asked for.
    struct SaveRequest {
        std::string proposedName;
        std::string defaultExtension; // empty: none
        std::string filter;           // Qt's form
    };
    // A dumped range of the recorder's memory.
    struct Range {
        uint64_t start = 0;
        uint64_t end = 0;
    };

    CDataRetrievalDlg(devlink::CQzComm* link, platform::Prompt* prompt, QWidget* parent = nullptr);

    // Set by the document before the dialog opens, read back after "Done".
    uint32_t m_nNormalBaudRate = 0;
    uint32_t m_nRetrievalBaudRate = 115200;
    bool m_bSplitFile = false;
    bool m_bIncludeHeader = true;
    double m_dMaxSize = 1.38;     // MB
    bool m_bKeepBaudRate = false; // the command line's "am"
    // The status bar's pane 3; the save dialog (empty: cancelled).
    std::function<void(const std::string& text)> m_setStatusText;
    std::function<std::string(const SaveRequest& request)> m_chooseSavePath;

    void OnInitDialog();
    void FillList();
    // "&Retrieve..." and a double click: the dump or the selected file.
    void OnRetrieve();
    void OnSplitFile();
    void OnDump();
    void OnIncludeFat();
    void OnAll();
    void accept() override;

    // [base + offset, base + offset + amount) in kB, capped at the recorder,
    // the start even and the end on a whole kB.
    static Range DumpRange(uint64_t base, double offsetKb, double amountKb, uint64_t recorderSize);
    // The message after a download that wrote `files` files.
    static std::string SavedText(const std::string& path, int files, bool split, uint32_t retries, uint32_t crcErrors);
    // The recorder name as a file name: the characters a file name cannot hold as "_".
    static std::string SafeFileName(const std::string& recorderName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RetrieveFile();
    void DumpMemory();
    // False, with the link's failure, when the instrument refused the rate.
    bool SwitchBaudRate(uint32_t rate);
    bool SwitchBack(bool failed);
    void Tell(const std::string& text);
    void ShowSpace();
    bool ReadKb(QLineEdit* edit, double& value);
    bool ReadMaxSize();
    uint64_t RecorderSize() const;
    bool IsSdRecorder() const;

    devlink::CQzComm* m_link;
    platform::Prompt* m_prompt;
    QTreeWidget* m_files;
    QCheckBox* m_split;
    QLabel* m_maxSizeLabel;
    QLineEdit* m_maxSize;
    QCheckBox* m_header;
    QCheckBox* m_dump;
    QLineEdit* m_amount;
    QCheckBox* m_crc;
    QCheckBox* m_fat;
    QCheckBox* m_all;
    QLineEdit* m_offset;
    QLabel* m_capacityBytes;
    QLabel* m_capacityMb;
    QLabel* m_freeBytes;
    QLabel* m_freeMb;
    QLabel* m_usedBytes;
    QLabel* m_usedMb;
    bool m_initialised = false;
};

} // namespace devlink
