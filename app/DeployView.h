#pragma once

#include <QTextEdit>

#include <cstdint>
#include <string>

namespace app {

// The log pane at the upper right. The communication log fills it through
// AddText; until the log has its own view, the lines only show here.
class CDeployView : public QTextEdit {
    Q_OBJECT
public:
    explicit CDeployView(QWidget* parent = nullptr);

    // Appends a line in the colour (0x00BBGGRR).
    void AddText(const std::string& text, uint32_t colour);
};

} // namespace app
