#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Message-box buttons, icons and answers; the answers keep their usual numbers
// because callers compare them with the ones stored in settings and logs.
enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Error, Question, Warning, Information };
enum Answer { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct PromptRequest {
    std::string text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    int defaultButton = 0; // 0 = first button, 1 = second, ...
    std::string caption;
    bool topmost = false; // above every other window, so that it is seen at once
};

// Asks the user; the program shows a message box, tests script the answers.
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual int Ask(const PromptRequest& request) = 0;

    int Ask(const std::string& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None, int defaultButton = 0)
    {
        return Ask(PromptRequest{text, buttons, icon, defaultButton, {}, false});
    }
};

// Answers from a script, in order; when the script runs dry it gives the
// default button's answer. Remembers every request.
class ScriptedPrompt final : public Prompt {
public:
    using Prompt::Ask;

    explicit ScriptedPrompt(std::vector<int> answers = {});
    int Ask(const PromptRequest& request) override;

    void Push(int answer);
    std::vector<PromptRequest> Asked() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<PromptRequest> m_asked;
};

// The answer of the given button of a button set.
int DefaultAnswer(Buttons buttons, int defaultButton);

} // namespace platform
