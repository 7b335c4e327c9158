// The inductive modem's configuration echo and the coupler impedance.
#include "link/QzComm.h"

#include "link/LinkErrorIds.h"
#include <cstring>

namespace devlink {

using namespace protocol;

namespace {

// An empty pattern would be found at the same place forever, as erasing nothing never moves on.
// After each cut the search goes on at the same position.
void RemoveAll(std::string& text, const std::string& what)
{
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

// Continues behind the inserted text, so a replacement that contains the pattern is not replaced
// again. The pattern must not be empty.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

// Ends at the first zero byte, or takes the whole buffer if there is none.
std::string CQzComm::GetReplyText() const
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(m_reply.data(), 0, m_reply.size()));
    const size_t n = end ? static_cast<size_t>(end - m_reply.data()) : m_reply.size();
    return std::string(reinterpret_cast<const char*>(m_reply.data()), n);
}

// Tidies m_immReplyText in place, then looks in it for the device number and power setting of the
// user configuration.
bool CQzComm::CheckImmConfiguration()
{
    std::string& text = m_immReplyText;
    if (text.empty())
        return false;
    const size_t promptAt = text.find("ModemPrompt=");
    const size_t lineStart = promptAt == std::string::npos ? 0 : promptAt;
    const size_t lineEnd = text.find("\r\n", lineStart);
    const std::string promptLine =
        text.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
    std::string prompt;
    // ModemPrompt=' is 13 characters long, so the value starts there: ModemPrompt='S>' gives S>.
    if (promptLine.size() > 13) {
        const size_t quote = promptLine.find('\'', 13);
        prompt = promptLine.substr(13, quote == std::string::npos ? std::string::npos : quote - 13);
    }

    RemoveAll(text, "<Executed/>");
    RemoveAll(text, "<Executed/>");
    // This also empties the quoted value in the ModemPrompt line; the last replacement puts that
    // line back.
    RemoveAll(text, prompt);
    ReplaceAll(text, "\r\n\r\n", "\r\n");
    ReplaceAll(text, "ModemPrompt=''", promptLine);

    const int deviceId = m_conf.GetUserWord(382);
    // The stored bit is inverted: a set bit expects EnableFullPwrTX='0'.
    const int fullPower = m_conf.GetUserBit(68, 10) ? 0 : 1;
    return text.find("DeviceID='" + std::to_string(deviceId) + "'") != std::string::npos &&
           text.find("EnableFullPwrTX='" + std::to_string(fullPower) + "'") != std::string::npos;
}

// 0xFFFF reports a wrong state or a failed command.
uint16_t CQzComm::GetIMMImpedance()
{
    if (!RequireState("GetIMMImpedance", {kStateCommand, kStateDataRetrieval}, linkerror::kNotCommandMode))
        return 0xFFFF;
    const auto command = BuildCommand({Word("CT")});
    uint8_t reply[2] = {};
    if (!ConfigCommand("GetIMMImpedance", command.data(), command.length, reply, sizeof reply, 3000))
        return 0xFFFF;
    return instrument::ReadU16(reply);
}

} // namespace devlink
