/*
 * Keeps a coloured log in a text widget and offers its commands in a context menu. Each appended
 * entry passes through the same steps: old lines are trimmed, backspaces are applied, control
 * characters are translated, and the result goes in at the end with the caret left behind it. The
 * menu is built once in the constructor, and its log-file and font items call handlers held by the
 * view.
 */
#include "app/DeployView.h"

#include "platform/qt/DialogKit.h"
#include "platform/qt/QtFont.h"
#include "resources/DialogIds.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

namespace app {

namespace {

constexpr int kCopy = 32851, kClear = 32853, kClearLogFile = 32852, kCancel = 32855, kFormat = 32856;

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColourOf(uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

} // namespace

CDeployView::CDeployView(QWidget* parent) : QTextEdit(parent), m_menu(new QMenu(this))
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    m_menu->setObjectName(platform::Id(resources::IDR_LOG_MENU));
    const auto add = [this](int id, const char* text, std::function<void()> action) {
        QAction* a = m_menu->addAction(QString::fromUtf8(text));
        a->setObjectName(platform::Id(id));
        connect(a, &QAction::triggered, this, [action] {
            if (action)
                action();
        });
    };
    add(kCopy, "C&opy", [this] { OnCopy(); });
    add(kClear, "&Clear", [this] { OnClear(); });
    // The handler is tested when the item is chosen, not here, so the owner may set it after
    // construction.
    add(kClearLogFile, "Clear &Log file", [this] {
        if (m_onClearLogFile)
            m_onClearLogFile();
    });
    m_menu->addSeparator();
    add(kFormat, "&Format...", [this] {
        if (m_onFormat)
            m_onFormat();
    });
    m_menu->addSeparator();
    add(kCancel, "C&ancel", {});
}

QString CDeployView::ShownText(const std::string& text)
{
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()) + 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // CR makes the break and LF is dropped, so "A\r\nB" shows one break. A lone LF vanishes
        // and joins its neighbours.
        if (byte == '\n')
            continue;
        if (byte == '\r')
            shown += QChar(u'\n'); // one paragraph break per line break
        else if (byte == 0x06)
            shown += QChar(0x00B6);
        else if (byte == 0x15)
            shown += QChar(0x00A7);
        else if (byte < 0x20 && byte != '\t' && byte != '\v' && byte != '\f')
            shown += QChar(u'.');
        else
            shown += QChar(byte); // the link's texts are bytes of one code page
    }
    return shown;
}

// The last line stays because the next entry may continue it. If the document is one long line,
// nothing lies before it and nothing is removed.
void CDeployView::TrimToLimit()
{
    if (document()->characterCount() < m_textLimit)
        return;
    // everything before the line that holds the caret (the last line)
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void CDeployView::AppendText(const std::string& text, uint32_t colour)
{
    QTextCharFormat format;
    format.setForeground(ColourOf(colour));
    TrimToLimit();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);

    // backspaces take back the character before them; leading ones take
    // back what the view already shows
    std::string kept;
    size_t leading = 0;
    // For "\bx\by" the first backspace finds nothing kept and counts as leading, x is taken back
    // by the second, and y remains.
    for (const char c : text) {
        if (c != '\b')
            kept += c;
        else if (!kept.empty())
            kept.pop_back();
        else
            ++leading;
    }
    if (leading > 0) {
        // The count includes the final paragraph separator, which is not shown text. An empty view
        // therefore gives 0, and the selection cannot run past the start.
        const int shown = document()->characterCount() - 1;
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor,
                            static_cast<int>(std::min<size_t>(leading, static_cast<size_t>(shown))));
    }
    // Inserting replaces the selection, which is how the characters taken back disappear.
    cursor.insertText(ShownText(kept), format);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CDeployView::SetColours(uint32_t background, uint32_t logText, uint32_t plainText)
{
    m_logText = logText;
    m_plainText = plainText;
    QPalette p = palette();
    p.setColor(QPalette::Base, ColourOf(background));
    // Entries carry their own colour format, so those already shown keep it.
    p.setColor(QPalette::Text, ColourOf(logText));
    p.setColor(QPalette::HighlightedText, ColourOf(plainText));
    setPalette(p);
}

uint32_t CDeployView::Background() const
{
    // Reverses ColourOf, with the top byte left zero.
    const QColor c = palette().color(QPalette::Base);
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

void CDeployView::SetViewFont(const platform::LogFont& font)
{
    // a setting without a face name keeps the font the view has
    if (const std::optional<QFont> made = platform::ToQFont(font))
        setFont(*made);
    viewport()->update();
}

void CDeployView::OnCopy()
{
    copy();
}

void CDeployView::OnClear()
{
    selectAll();
    clear();
}

void CDeployView::contextMenuEvent(QContextMenuEvent* event)
{
    m_menu->exec(event->globalPos());
}

} // namespace app
