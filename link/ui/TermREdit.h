#pragma once

#include <QTextEdit>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace devlink {
class CSerialPort;

// The terminal's console: what is typed and sent goes out on the port at
// once; what arrives is shown as text (backspaces applied, control
// characters made visible) or as a hex dump of sixteen bytes a line.
class CTermREdit final : public QTextEdit {
    Q_OBJECT
public:
    static constexpr size_t kSendBufferSize = 132000;
    static constexpr int kHexFieldWidth = 51;
    static constexpr int kBytesPerHexLine = 16;
    static const QColor kReceived;
    static const QColor kSent;

    explicit CTermREdit(QWidget* parent = nullptr);

    void SetLink(CSerialPort* link) { m_link = link; }
    void AppendText(const uint8_t* bytes, size_t count, const QColor& colour);
    // Sends one command line: upper case, or the bytes of its hex digits.
    void SendCommand(const std::string& text);
    // Writes bytes to the port; false when it is closed or the write fails.
    bool SendBytes(const uint8_t* bytes, size_t count);

    bool m_echo = false;
    bool m_binary = false;
    bool m_hexCommands = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AppendAsText(const uint8_t* bytes, size_t count, const QColor& colour);
    void AppendAsHex(const uint8_t* bytes, size_t count, const QColor& colour);
    bool PortOpen() const;

    CSerialPort* m_link = nullptr;
    std::array<uint8_t, kSendBufferSize> m_sendBuffer{};
};

} // namespace devlink
