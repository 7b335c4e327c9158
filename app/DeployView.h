#pragma once

#include "platform/LogFont.h"

#include <QTextEdit>

#include <cstdint>
#include <functional>
#include <string>

class QMenu;

namespace app {

// The log pane at the upper right: read-only rich text, one colour per
// entry, trimmed from the front when it reaches its text limit.
class CDeployView : public QTextEdit {
    Q_OBJECT
public:
    // Ours to choose: a day of one-second lines stays well below it.
    static constexpr int kTextLimit = 1 << 20; // characters

    explicit CDeployView(QWidget* parent = nullptr);

    // Appends an entry in the colour (0x00BBGGRR): backspaces take back what
    // stands before them, line breaks become one each, other control
    // characters show as a sign.
    void AppendText(const std::string& text, uint32_t colour);
    // The view's font from the setting, with the scheme's colours.
    void SetViewFont(const platform::LogFont& font);
    void SetColours(uint32_t background, uint32_t logText, uint32_t plainText);
    void SetTextLimit(int characters) { m_textLimit = characters; }
    // The colours new entries and the background take (0x00BBGGRR).
    uint32_t Background() const;
    uint32_t LogTextColour() const { return m_logText; }
    uint32_t PlainTextColour() const { return m_plainText; }

    // The context menu 192; the log-file and font commands go to the owner.
    QMenu* ContextMenu() const { return m_menu; }
    void OnCopy();
    void OnClear();
    std::function<void()> m_onClearLogFile;
    std::function<void()> m_onFormat;

    // What an entry's text becomes before it is inserted (step 5 and 6).
    static QString ShownText(const std::string& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void TrimToLimit();

    QMenu* m_menu;
    int m_textLimit = kTextLimit;
    uint32_t m_logText = 0;
    uint32_t m_plainText = 0;
};

} // namespace app
