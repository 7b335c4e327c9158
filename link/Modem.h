#pragma once

#include "link/DevComm.h"

#include <string>

namespace devlink {

// The dial-up modem settings of the instrument link. Nothing dials: the
// document stores them, and the connected switch stays off.
class CModem : public CDevComm {
public:
    // Upper case, every "AT" removed: "ATM0&D2" is kept as "M0&D2".
    void SetInitString(const std::string& text);
    const std::string& GetInitString() const { return m_initString; }

    int32_t m_modemEnabled = 1;
    std::string m_phoneNumber;
    int32_t m_redialCount = 3;
    int32_t m_redialDelaySeconds = 10;
    int32_t m_connectTimeoutSeconds = 60;
    int32_t m_modemIntervalSeconds = 1800;
    std::string m_modemDataFolder;
    int32_t m_recorderAddress = 0;
    // the text export of each downloaded file
    bool m_exportAscii = false;
    std::string m_asciiFolder;
    int32_t m_exportFileTypes = 0;
    bool m_modemConnected = false;

private:
    std::string m_initString = "M0&D2";
};

} // namespace devlink
