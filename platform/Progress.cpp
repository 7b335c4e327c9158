/*
 * Turns positions into percentage text and simulates a progress bar in plain counters, answering
 * cancel checks from a list of check numbers.
 */
#include "platform/Progress.h"

#include <algorithm>

namespace platform {

std::string PercentText(int position, int lower, int upper)
{
    if (upper == lower)
        return "0%";
    const int percent = (position - lower) * 100 / (upper - lower);
    // With the range 0 to 100, position 150 gives "50%" and 200 gives "0%".
    return std::to_string(percent == 100 ? percent : percent % 100) + "%";
}

bool ScriptedProgress::Create()
{
    m_exists = true;
    ++m_created;
    return true;
}

void ScriptedProgress::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

void ScriptedProgress::StepIt()
{
    m_pos += m_step;
    if (m_pos > m_upper)
        m_pos = m_lower + (m_pos - m_upper);
}

bool ScriptedProgress::CheckCancel()
{
    ++m_checks;
    if (onCheck)
        onCheck();
    // Searched after onCheck ran, so a number added there for the current check still counts.
    return std::find(m_cancelChecks.begin(), m_cancelChecks.end(), m_checks) != m_cancelChecks.end();
}

} // namespace platform
