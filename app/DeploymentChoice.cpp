/*
 * Holds the rules behind the deployment dialog: which output switches exclude or force each other,
 * which names are accepted, and when the next full minute begins.
 */
#include "app/DeploymentChoice.h"

#include "base/SystemTime.h"
#include "platform/Prompt.h"

#include <QLineEdit>

namespace app {

namespace {

constexpr int kPellvaneBox = 1576;
constexpr int kAcousticModemBox = 1577;

} // namespace

OutputSwitchState ApplyOutputRules(DeploymentChoice& c, int clicked)
{
    if (clicked == kPellvaneBox && c.pellvane)
        c.acousticModem = false;
    if (clicked == kAcousticModemBox && c.acousticModem)
        c.pellvane = false;
    // Either device locks serial output on. Without them it is switched off but selectable, unless
    // unavailable, when its value stays as it was.
    if (c.pellvane || c.acousticModem) {
        c.serialOutput = true;
        return {false};
    }
    if (c.serialOutputAvailable)
        c.serialOutput = false;
    return {c.serialOutputAvailable};
}

std::string DeploymentNameProblem(const std::string& name)
{
    if (name.empty())
        return "Please enter a deployment name.";
    if (name.find_first_of(kDeploymentNameRefused) != std::string::npos)
        return "Please enter a valid deployment name.";
    return {};
}

double NextFullMinute(const platform::CivilTime& now)
{
    base::CSystemTime t(now);
    base::SYSTEMTIME fields = t.GetSystemTime();
    fields.wMilliseconds = 0;
    base::CSystemTime whole(fields);
    // At 12:34:20 this adds 40 seconds and gives 12:35:00. At exactly 12:34:00 it adds 60, so the
    // result is later than the current minute.
    whole.AddSeconds(60 - now.second);
    return whole.GetDate();
}

bool TakeDeploymentName(QLineEdit& edit, platform::Prompt& prompt, std::string& name)
{
    const std::string typed = edit.text().toStdString();
    if (const std::string problem = DeploymentNameProblem(typed); !problem.empty()) {
        prompt.Ask(problem, platform::Buttons::Ok, platform::Icon::Warning);
        edit.setFocus();
        return false;
    }
    // Written only after the check passes, so a refused name leaves the caller's value alone.
    name = typed;
    return true;
}

} // namespace app
