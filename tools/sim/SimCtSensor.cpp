/*
 * Plays a serial sensor that is fed bytes and later hands back its replies. Arriving bytes gather
 * into a command until a carriage return, and the answer goes into a queue where each text carries
 * the time from which it may leave. Sleep and sampling decide what happens to a byte before it can
 * reach the command buffer. The private methods rely on their public caller holding the mutex,
 * which is not recursive.
 */
#include "tools/sim/SimCtSensor.h"

#include <algorithm>

namespace sim {

namespace {

// The commands that start the sampling of either model.
bool StartsSampling(const std::string& command)
{
    return command == "QS" || command == "START";
}

} // namespace

void CSimCtSensor::Say(const std::string& text, uint32_t now)
{
    m_out.push_back({now + kReplyMs, text});
}

void CSimCtSensor::Receive(const uint8_t* bytes, size_t count, uint32_t now)
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (m_sleeping) {
            if (m_model == Model::SI)
                m_sleeping = false; // the waking character is lost
            continue;
        }
        // While sampling, a blank is answered at once and never reaches the buffer, so it cannot
        // spoil a STOP that follows.
        if (m_sampling && c == ' ') {
            Say(m_lines[m_nextLine], now);
            // With two lines the index runs 0, 1, 1 and so on. It is not reset by STOP or a new
            // start.
            m_nextLine = std::min(m_nextLine + 1, m_lines.size() - 1);
            continue;
        }
        if (c != '\r') {
            m_partial.push_back(c);
            continue;
        }
        Answer(m_partial, now);
        m_partial.clear();
    }
}

void CSimCtSensor::Answer(const std::string& command, uint32_t now)
{
    if (command.empty()) {
        Say("\r\nS>", now);
        return;
    }
    m_commands.push_back(command);
    // Checked after the recording but ahead of any state change: a refused STOP is listed, yet
    // sampling goes on.
    if (m_refused.count(command)) {
        Say("\r\nError: " + command + "\r\nS>", now);
        return;
    }
    if (command == "STOP")
        m_sampling = false;
    if (StartsSampling(command)) {
        m_sampling = true;
        Say("\r\n", now);
        return;
    }
    Say("\r\nS>", now);
}

void CSimCtSensor::LineBreak(uint32_t)
{
    std::lock_guard lock(m_mutex);
    ++m_breaks;
    m_sleeping = false;
    m_sampling = false;
    m_partial.clear();
}

std::vector<uint8_t> CSimCtSensor::TakeDue(uint32_t now)
{
    std::lock_guard lock(m_mutex);
    std::vector<uint8_t> due;
    // The signed difference survives the wrap of the 32-bit clock: due at 0xFFFFFFF0 and now 0x10
    // gives 32, so the text leaves.
    while (!m_out.empty() && static_cast<int32_t>(now - m_out.front().time) >= 0) {
        due.insert(due.end(), m_out.front().text.begin(), m_out.front().text.end());
        m_out.pop_front();
    }
    return due;
}

bool CSimCtSensor::HasOutput() const
{
    std::lock_guard lock(m_mutex);
    return !m_out.empty();
}

bool CSimCtSensor::BaudChangedSince(uint32_t& seen, uint32_t& baud) const
{
    baud = 9600; // the sensor keeps its rate
    // A caller that comes with a nonzero `seen` is told the rate once; zeroing it makes the next
    // call return false.
    const bool first = seen != 0;
    seen = 0;
    return first;
}

void CSimCtSensor::SetModel(Model model)
{
    std::lock_guard lock(m_mutex);
    m_model = model;
}

void CSimCtSensor::SetSleeping(bool sleeping)
{
    std::lock_guard lock(m_mutex);
    m_sleeping = sleeping;
}

void CSimCtSensor::Refuse(const std::string& command)
{
    std::lock_guard lock(m_mutex);
    m_refused.insert(command);
}

void CSimCtSensor::SetDataLines(std::vector<std::string> lines)
{
    std::lock_guard lock(m_mutex);
    // Receive indexes m_lines and takes size() - 1, so the list must never become empty.
    if (lines.empty())
        return;
    m_lines = std::move(lines);
    m_nextLine = 0;
}

std::vector<std::string> CSimCtSensor::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool CSimCtSensor::IsSampling() const
{
    std::lock_guard lock(m_mutex);
    return m_sampling;
}

int CSimCtSensor::Breaks() const
{
    std::lock_guard lock(m_mutex);
    return m_breaks;
}

} // namespace sim
