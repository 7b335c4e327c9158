/*
 * Maps a button set and index to the answer they stand for, and plays back queued answers, falling
 * back to that mapping when the queue is empty.
 */
#include "platform/Prompt.h"

namespace platform {

int DefaultAnswer(Buttons buttons, int defaultButton)
{
    // The rows must follow the order of Buttons, whose value is the index.
    static const std::vector<int> answers[] = {
        {IDOK},        {IDOK, IDCANCEL},    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL},
    };
    const auto& set = answers[static_cast<int>(buttons)];
    // An index outside the set means its first button: for YesNo, 1 gives IDNO but 2 gives IDYES.
    const size_t index = defaultButton >= 0 && static_cast<size_t>(defaultButton) < set.size() ? defaultButton : 0;
    return set[index];
}

ScriptedPrompt::ScriptedPrompt(std::vector<int> answers) : m_answers(answers.begin(), answers.end())
{
}

int ScriptedPrompt::Ask(const PromptRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_asked.push_back(request);
    if (m_answers.empty())
        return DefaultAnswer(request.buttons, request.defaultButton);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void ScriptedPrompt::Push(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<PromptRequest> ScriptedPrompt::Asked() const
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}

} // namespace platform
