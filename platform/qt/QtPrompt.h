#pragma once

#include "platform/Prompt.h"

class QWidget;

namespace platform {

// Shows a message box over the given window.
class QtPrompt final : public Prompt {
public:
    using Prompt::Ask;

    explicit QtPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    int Ask(const PromptRequest& request) override;

private:
    QWidget* m_parent;
};

} // namespace platform
