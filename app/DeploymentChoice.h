#pragma once

#include "platform/Clock.h"

#include <string>

class QLineEdit;

namespace platform {
class Prompt;
}

namespace app {

// What the "Deployment" dialog shows and takes back.
struct DeploymentChoice {
    static constexpr size_t kNameMax = 6;
    static constexpr size_t kCommentMax = 80;

    std::string name;
    std::string comment; // lines end with CR LF
    bool startNow = false;
    double start = 0.0; // OLE date of the pickers
    bool pellvane = false;
    bool acousticModem = false;
    bool serialOutput = false;
    bool pellvaneAvailable = true;
    bool acousticModemAvailable = true;
    bool serialOutputAvailable = true;
};

// The output switches after the rules: at most one of Pellvane and the
// acoustic modem, either of which forces serial output on. `clicked` is the
// switch the user just turned (1576 or 1577), 0 at the start.
struct OutputSwitchState {
    bool serialEnabled = true;
};
OutputSwitchState ApplyOutputRules(DeploymentChoice& choice, int clicked);

// Characters a deployment name may not hold: it names files too.
inline constexpr char kDeploymentNameRefused[] = "/\\:*?\"<>| ";

// Why a deployment name cannot be taken, or empty when it can.
std::string DeploymentNameProblem(const std::string& name);

// The deployment name typed into `edit`, or, with the reason said and the
// focus back in the box, nothing for a name a deployment cannot take.
bool TakeDeploymentName(QLineEdit& edit, platform::Prompt& prompt, std::string& name);

// The first full minute after `now`, as an OLE date.
double NextFullMinute(const platform::CivilTime& now);

} // namespace app
