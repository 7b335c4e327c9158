#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;

namespace app {

// "Playback": the file to replay and the interval between two records.
class CPlaybackDlg final : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 316, IDC_PLAYBACK_FILE = 1616, IDC_PLAYBACK_RATE = 1617, IDC_BROWSE = 1196 };
    static constexpr int kMinRate = 1;
    static constexpr int kMaxRate = 3600000;

    explicit CPlaybackDlg(QWidget* parent = nullptr);

    void SetValues(const std::string& file, int rate);
    std::string File() const;
    // The rate typed; false with the range message when it is no whole
    // number from 1 to 3600000.
    bool ReadRate(int& rate, std::string& message) const;

    // OK: the rate's range check, then accept; a refusal is shown and keeps
    // the dialog open.
    void OnOK();
    // "...": the open-file dialog; its path goes into the file field.
    void OnBrowse();

    // How a refusal is shown and a file is chosen; tests replace both.
    std::function<void(const std::string& message)> m_showMessage;
    std::function<std::string(const std::string& title, const std::string& filter)> m_chooseFile;

private:
    QLineEdit* m_file;
    QLineEdit* m_rate;
};

} // namespace app
