#pragma once

#include "base/SystemTime.h"

#include <cstdint>
#include <string>

namespace instrument {
class CQzConf;
}

namespace planning {
class CConfig;
}

namespace app {

// Everything the deployment summary is made of: the plan, the instrument's
// configuration as read at connect, the document's output switches and what
// the deployment command measured.
struct DeploymentSummaryInputs {
    const planning::CConfig* plan = nullptr;
    const instrument::CQzConf* conf = nullptr;
    base::OleDateTime now{0.0, false};
    // dates in the user's format; null: the locale's
    const base::DateFormatter* dates = nullptr;
    bool pellvane = false;
    bool acousticModem = false;
    bool serialOutput = false;
    int baudRate = 9600;
    double batteryVolts = 0.0;     // below 0.01: not measured
    uint64_t recorderSize = 0;     // bytes: the logger's or the configuration's
    int64_t recorderFreeBytes = 0; // below 0: unknown
    int couplerTestStatus = -1;    // 1, 2 or 3: the tests skipped
    int couplerImpedance = -1;     // -1: the test was ignored
    int firstImpedance = -1;
    std::string immConfiguration; // the link's inductive-modem text
    std::string programName = "Quorvel";
    std::string versionText;
};

// The fixed-layout text shown before a deployment starts and appended to its
// log; lines end with CR LF, labels pad to one column.
std::string MakeDeploymentSummary(const DeploymentSummaryInputs& in);
std::string SummaryHeader(const DeploymentSummaryInputs& in);
std::string SummaryProfileSection(const DeploymentSummaryInputs& in);
std::string SummarySensorSection(const DeploymentSummaryInputs& in);
std::string SummaryInstrumentSection(const DeploymentSummaryInputs& in);
std::string SummaryLoggerSection(const DeploymentSummaryInputs& in);

// The companion deployment's short, tab-aligned summary.
std::string MakeBrimloweSummary(const planning::CConfig& plan, const std::string& dataFolder,
                                const base::OleDateTime& localStart, const base::DateFormatter* dates = nullptr);

// "<short date> HH:MM:SS" of an OLE date; empty when it forms no time.
std::string FormatSummaryTime(const base::OleDateTime& time, const base::DateFormatter* dates);

// Where a deployment's log goes: the document's path with ".log" in place of
// its file name's extension; without a path, the plan's name (made safe as a
// file name) with ".log" in the current folder. Empty with neither.
std::string DeploymentLogPath(const std::string& documentPath, const std::string& planName);

// Appends the summary to the log, two empty lines after what it holds
// already; false when the file cannot be opened or written.
bool AppendDeploymentLog(const std::string& path, const std::string& summary);

} // namespace app
