#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The progress window that long link operations create, step and poll for a
// cancel request while they run on the window's thread.
class Progress {
public:
    virtual ~Progress() = default;

    virtual bool Create() = 0;
    virtual void Destroy() = 0;
    virtual bool Exists() const = 0;

    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetStatus(const std::string& status) = 0;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual void SetPos(int position) = 0;
    virtual void StepIt() = 0;
    virtual int GetPos() const = 0;
    // Shows the percentage of a position the caller moved the bar to.
    virtual void UpdatePercent(int position) = 0;
    // Lets pending window work run, then returns and clears the cancel request.
    virtual bool CheckCancel() = 0;
    // Relabels the Cancel button, for operations that end with a result the
    // user acknowledges.
    virtual void SetCancelText(const std::string& text) = 0;
};

// The percentage text of a position: whole percent, shown modulo 100 except
// for exactly 100.
std::string PercentText(int position, int lower, int upper);

// A progress window without a window: records what was shown, and requests a
// cancel on the checks a test names.
class ScriptedProgress final : public Progress {
public:
    bool Create() override;
    void Destroy() override { m_exists = false; }
    bool Exists() const override { return m_exists; }

    void SetTitle(const std::string& title) override { m_title = title; }
    void SetStatus(const std::string& status) override { m_statuses.push_back(status); }
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override { m_step = step; }
    void SetPos(int position) override { m_pos = position; }
    void StepIt() override;
    int GetPos() const override { return m_pos; }
    void UpdatePercent(int position) override { m_percent = PercentText(position, m_lower, m_upper); }
    bool CheckCancel() override;
    void SetCancelText(const std::string& text) override { m_cancelText = text; }

    // The cancel check number n (1-based) reports a cancel request.
    void CancelAtCheck(int n) { m_cancelChecks.push_back(n); }
    // Called at every cancel check, for tests that act while an operation waits.
    std::function<void()> onCheck;

    const std::string& Title() const { return m_title; }
    const std::vector<std::string>& Statuses() const { return m_statuses; }
    const std::string& Percent() const { return m_percent; }
    const std::string& CancelText() const { return m_cancelText; }
    int Checks() const { return m_checks; }
    int Created() const { return m_created; }

private:
    bool m_exists = false;
    int m_created = 0;
    std::string m_title;
    std::vector<std::string> m_statuses;
    std::string m_percent = " 0 %";
    std::string m_cancelText = "Cancel";
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    int m_pos = 0;
    int m_checks = 0;
    std::vector<int> m_cancelChecks;
};

} // namespace platform
