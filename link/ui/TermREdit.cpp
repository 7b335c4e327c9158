/*
 * Converts between the bytes of a serial port and the text of a console. Typed keys and command
 * lines go out through SendBytes and, with echo on, come back through AppendText, which received
 * data uses as well. AppendText picks the text or hex form by m_binary, and both forms write at
 * the end of the document, wherever the user's cursor stands. The hex form keeps no counter and
 * reads its state from the last line.
 */
#include "link/ui/TermREdit.h"

#include "link/SerialPort.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace devlink {

const QColor CTermREdit::kReceived = QColor(0, 128, 0);
const QColor CTermREdit::kSent = QColor(0, 0, 255);

namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr char kHexDigits[] = "0123456789aAbBcCdDeEfF";

// What a received byte shows as in text display.
QChar Shown(uint8_t byte)
{
    if (byte == kAck)
        return QChar(0xB6);
    if (byte == kNak)
        return QChar(0xA7);
    if (byte < 0x20 && !std::isspace(byte))
        return '.';
    return QChar(byte); // the upper half as Latin-1
}

QTextCharFormat Coloured(const QColor& colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

} // namespace

CTermREdit::CTermREdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
}

bool CTermREdit::PortOpen() const
{
    return m_link && m_link->IsOpen();
}

bool CTermREdit::SendBytes(const uint8_t* bytes, size_t count)
{
    if (!PortOpen())
        return false;
    uint32_t written = 0;
    return m_link->Write(bytes, static_cast<uint32_t>(count), &written) && written == count;
}

// Backspace and Delete are swallowed: they neither go out nor edit the console. Keys without a
// character, such as the arrows, and characters above 0xFF get the normal editor handling. With
// the port closed a typed character is shown even when echo is off.
void CTermREdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return;
    const QString text = event->text();
    if (text.isEmpty() || text[0].unicode() > 0xFF) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const uint8_t byte = static_cast<uint8_t>(text[0].toLatin1());
    const bool open = PortOpen();
    if (open)
        SendBytes(&byte, 1);
    if (m_echo || !open)
        AppendText(&byte, 1, kSent);
}

void CTermREdit::SendCommand(const std::string& text)
{
    if (!PortOpen())
        return;
    size_t count = 0;
    if (m_hexCommands) {
        std::string digits;
        // strchr also finds the terminating zero of the digit string, so a zero character must be
        // excluded separately.
        for (char c : text)
            if (std::strchr(kHexDigits, c) && c != '\0')
                digits.push_back(c);
        // Separators are already gone, so "1a 2" becomes the digits "1a2" and the bytes 0x1A and
        // 0x02; an odd last digit makes a byte of its own. Input beyond the buffer size is
        // dropped.
        for (size_t i = 0; i < digits.size() && count < kSendBufferSize; i += 2)
            m_sendBuffer[count++] = static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16));
    } else {
        for (char c : text) {
            if (count == kSendBufferSize)
                break;
            // The cast matters because toupper is undefined for negative char values.
            m_sendBuffer[count++] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    if (count == 0)
        return;
    SendBytes(m_sendBuffer.data(), count);
    if (m_echo)
        AppendText(m_sendBuffer.data(), count, kSent);
}

void CTermREdit::AppendText(const uint8_t* bytes, size_t count, const QColor& colour)
{
    if (m_binary)
        AppendAsHex(bytes, count, colour);
    else
        AppendAsText(bytes, count, colour);
}

void CTermREdit::AppendAsText(const uint8_t* bytes, size_t count, const QColor& colour)
{
    QString shown;
    int eraseBefore = 0; // backspaces ahead of any new character
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b == kBackspace) {
            // A backspace first removes characters of this batch; once none are left, it counts
            // against text already in the document. Thus 08 08 'x' replaces the last two
            // characters with "x".
            if (shown.isEmpty())
                ++eraseBefore;
            else
                shown.chop(1);
        } else if (b == '\n') {
            // The carriage return alone makes the line break, so CR LF gives one new line and not
            // two.
            continue;
        } else if (b == '\r') {
            shown += '\n';
        } else {
            shown += Shown(b);
        }
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Selects the characters to erase, at most back to the document's start; insertText then
    // replaces the selection.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, std::min(eraseBefore, cursor.position()));
    cursor.insertText(shown, Coloured(colour));
    setTextCursor(cursor);
}

void CTermREdit::AppendAsHex(const uint8_t* bytes, size_t count, const QColor& colour)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    QString line = cursor.selectedText();
    // A line is the 51-column hex field plus one character for each byte, so its length gives the
    // byte count: 60 characters mean 9 bytes, and the next is the tenth.
    int onLine = line.size() >= kHexFieldWidth ? line.size() - kHexFieldWidth : 0;
    if (line.size() < kHexFieldWidth)
        line = QString(kHexFieldWidth, ' ');
    QString text;
    for (size_t i = 0; i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %2.2x", bytes[i]);
        // Each byte takes three columns, with one extra blank after the eighth: byte 7 starts at
        // column 21, byte 8 at 25.
        const int at = 3 * onLine + (onLine >= 8 ? 1 : 0);
        line.replace(at, 3, QString::fromLatin1(hex));
        // Control bytes become dots, so a received line end cannot split the line and upset the
        // count.
        line += bytes[i] < 0x20 ? QChar('.') : QChar(bytes[i]);
        if (++onLine == kBytesPerHexLine) {
            text += line + '\n';
            line = QString(kHexFieldWidth, ' ');
            onLine = 0;
        }
    }
    // The selected last line is replaced by its completed form, followed by further lines if the
    // bytes ran over.
    cursor.insertText(text + line, Coloured(colour));
    setTextCursor(cursor);
}

} // namespace devlink
