#include "tools/sim/SimInstrument.h"

namespace sim {

using namespace instrument::protocol;

namespace {

std::vector<uint8_t> WithAck(std::vector<uint8_t> bytes)
{
    bytes.push_back(kAck);
    bytes.push_back(kAck);
    return bytes;
}

std::vector<uint8_t> TextWithAck(const std::string& text)
{
    return WithAck({text.begin(), text.end()});
}

const std::vector<uint8_t> kNakReply = {kNak, kNak};

bool IsDue(uint32_t time, uint32_t now)
{
    return static_cast<int32_t>(now - time) >= 0;
}

} // namespace

CSimInstrument::CSimInstrument(ProtocolConstants constants) : m_constants(std::move(constants))
{
}

void CSimInstrument::Receive(const uint8_t* bytes, size_t count, uint32_t now)
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < count; ++i) {
        m_heard.push_back({bytes[i], now});
        if (m_stall)
            continue;
        if (m_sleeping) {
            // the bytes that wake it are lost while it starts up
            m_sleeping = false;
            m_waking = true;
            m_wokenAt = now;
            m_out.push_back({now + kWakeupMs, {'W', 'A', 'K', 'E', 'U', 'P'}});
            continue;
        }
        if (m_waking) {
            if (!IsDue(m_wokenAt + kWakeupMs, now))
                continue;
            m_waking = false;
        }
        Parse(bytes[i], now);
    }
}

void CSimInstrument::Parse(uint8_t byte, uint32_t now)
{
    if (!m_partial.empty() && now - m_partialAt > kPartialCommandMs)
        m_partial.clear();
    const std::string& confirm = m_constants.softBreakConfirm;
    if (byte == '@') {
        if (++m_atCount >= 6) {
            m_inBreak = true;
            m_confirmPos = 0;
        }
        m_partial.clear();
        return;
    }
    m_atCount = 0;
    if (m_inBreak) {
        if (m_confirmPos < confirm.size() && byte == static_cast<uint8_t>(confirm[m_confirmPos])) {
            if (++m_confirmPos == confirm.size()) {
                m_inBreak = false;
                AnswerBreak(now);
            }
            return;
        }
        m_inBreak = false;
    }
    if (m_state == kStateMeasuring)
        return; // a measuring instrument hears only breaks
    if (m_partial.empty())
        m_partialAt = now;
    m_partial.push_back(byte);
    if (m_partial.size() == 2) {
        const uint16_t word = static_cast<uint16_t>(m_partial[0] | m_partial[1] << 8);
        m_partial.clear();
        Answer(word, now);
    }
}

void CSimInstrument::Answer(uint16_t word, uint32_t now)
{
    if (const auto it = m_replies.find(word); it != m_replies.end()) {
        Send(it->second, now);
        return;
    }
    switch (word) {
    case kCmdGetState: {
        const auto state = static_cast<uint16_t>(m_state);
        Send(WithAck({static_cast<uint8_t>(state & 0xFF), static_cast<uint8_t>(state >> 8)}), now);
        return;
    }
    case kCmdCommandMode:
        m_state = kStateCommand;
        Send(WithAck({}), now);
        return;
    case kCmdDataRetrievalMode:
        if (m_state == kStateCommand || m_state == kStateConfirmation) {
            m_state = kStateDataRetrieval;
            Send(WithAck({}), now);
        } else {
            Send(kNakReply, now);
        }
        return;
    default:
        Send(kNakReply, now);
        return;
    }
}

void CSimInstrument::AnswerBreak(uint32_t now)
{
    if (m_ignoreBreaks || m_stall)
        return;
    ++m_breaks;
    switch (m_state) {
    case kStateMeasuring:
    case kStateConfirmation:
        m_state = kStateConfirmation;
        Send(TextWithAck("\r\nConfirm:"), now);
        break;
    case kStateBootLoader:
        Send(TextWithAck("\r\nBoot loader mode"), now);
        break;
    case kStateDataRetrieval:
        Send(TextWithAck("\r\nData retrieval mode"), now);
        break;
    default:
        Send(TextWithAck("\r\nCommand mode"), now);
        break;
    }
}

void CSimInstrument::LineBreak(uint32_t now)
{
    std::lock_guard lock(m_mutex);
    if (m_stall)
        return;
    if (m_sleeping) {
        m_sleeping = false;
        m_waking = true;
        m_wokenAt = now;
        m_out.push_back({now + kWakeupMs, {'W', 'A', 'K', 'E', 'U', 'P'}});
        return;
    }
    AnswerBreak(now);
}

void CSimInstrument::Send(std::vector<uint8_t> bytes, uint32_t now)
{
    std::vector<uint8_t> out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes) {
        if (m_drop > 0) {
            --m_drop;
            continue;
        }
        if (m_corrupt > 0) {
            --m_corrupt;
            b ^= 0xFF;
        }
        out.push_back(b);
    }
    m_out.push_back({now + m_delay, std::move(out)});
}

std::vector<uint8_t> CSimInstrument::TakeDue(uint32_t now)
{
    std::lock_guard lock(m_mutex);
    std::vector<uint8_t> due;
    while (!m_out.empty() && IsDue(m_out.front().time, now)) {
        due.insert(due.end(), m_out.front().bytes.begin(), m_out.front().bytes.end());
        m_out.pop_front();
    }
    return due;
}

void CSimInstrument::SetState(int16_t state)
{
    std::lock_guard lock(m_mutex);
    m_state = state;
}

int16_t CSimInstrument::GetState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void CSimInstrument::SetBaud(uint32_t baud)
{
    std::lock_guard lock(m_mutex);
    m_baud = baud;
}

uint32_t CSimInstrument::GetBaud() const
{
    std::lock_guard lock(m_mutex);
    return m_baud;
}

void CSimInstrument::SetSleeping(bool sleeping)
{
    std::lock_guard lock(m_mutex);
    m_sleeping = sleeping;
}

bool CSimInstrument::IsSleeping() const
{
    std::lock_guard lock(m_mutex);
    return m_sleeping;
}

void CSimInstrument::SetClock(const platform::CivilTime& time)
{
    std::lock_guard lock(m_mutex);
    m_clock = time;
}

platform::CivilTime CSimInstrument::GetClock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock;
}

void CSimInstrument::SetConfigBlock(uint8_t id, std::vector<uint8_t> block)
{
    std::lock_guard lock(m_mutex);
    m_blocks[id] = std::move(block);
}

std::vector<uint8_t> CSimInstrument::GetConfigBlock(uint8_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_blocks.find(id);
    return it == m_blocks.end() ? std::vector<uint8_t>{} : it->second;
}

void CSimInstrument::SetReply(uint16_t word, std::vector<uint8_t> reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[word] = std::move(reply);
}

void CSimInstrument::ClearReplies()
{
    std::lock_guard lock(m_mutex);
    m_replies.clear();
}

void CSimInstrument::SetReplyDelay(uint32_t ms)
{
    std::lock_guard lock(m_mutex);
    m_delay = ms;
}

void CSimInstrument::SetStall(bool stall)
{
    std::lock_guard lock(m_mutex);
    m_stall = stall;
}

void CSimInstrument::DropBytes(uint32_t n)
{
    std::lock_guard lock(m_mutex);
    m_drop = n;
}

void CSimInstrument::CorruptBytes(uint32_t n)
{
    std::lock_guard lock(m_mutex);
    m_corrupt = n;
}

void CSimInstrument::IgnoreBreaks(bool ignore)
{
    std::lock_guard lock(m_mutex);
    m_ignoreBreaks = ignore;
}

std::vector<CSimInstrument::Heard> CSimInstrument::GetHeard() const
{
    std::lock_guard lock(m_mutex);
    return m_heard;
}

std::string CSimInstrument::HeardText() const
{
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const auto& h : m_heard)
        text.push_back(static_cast<char>(h.byte));
    return text;
}

int CSimInstrument::Breaks() const
{
    std::lock_guard lock(m_mutex);
    return m_breaks;
}

void CSimInstrument::ClearHeard()
{
    std::lock_guard lock(m_mutex);
    m_heard.clear();
}

} // namespace sim
