#pragma once

#include <cstdint>
#include <string>

namespace app {

// What dialog 151 shows of the download settings and gives back after "Done".
struct RetrievalChoice {
    bool splitFile = false;
    bool includeHeader = true;
    double maxFileSize = 1.38; // MB
};

// What a recorder deployment keeps between its steps, for its summary, its
// failure message and the next SDI-12 start; the document owns it.
class CRecorderDeployment {
public:
    static constexpr uint16_t kFullFileTable = 31;

    // No coupler test ran (a new document, or the tests start again).
    void ResetCouplerTest()
    {
        m_couplerTestStatus = -1;
        m_couplerImpedance = -1;
    }
    // What follows "Deployment failed!": why the last recorder check says
    // the start failed, or empty when it knows no cause.
    std::string FailureCause() const;

    std::string m_deploymentLogPath; // absolute, taken when the log was written
    char m_sdi12Address = '0';
    bool m_sdi12Rs485 = false;
    // What the last recorder check found: free bytes (-1 unknown) and files.
    int64_t m_recorderFreeSpace = 0;
    uint16_t m_recorderFiles = 0;
    // -1 none, 1 test 1 skipped, 2 test 2 skipped, 3 both skipped
    int m_couplerTestStatus = -1;
    int m_couplerImpedance = -1; // -1 when not valid
    int m_firstImpedance = -1;
};

} // namespace app
