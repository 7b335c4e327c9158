#pragma once

#include <QDialog>

#include <string>

namespace app {

// Dialog 100: the program's name, version and icon, and two links to the
// maker (web page and help-desk address, both settings).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const std::string& programName, const std::string& versionText, const std::string& webPage,
              const std::string& mailAddress, QWidget* parent = nullptr);
};

} // namespace app
