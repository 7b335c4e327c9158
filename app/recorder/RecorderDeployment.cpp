/*
 * Turns the last recorder check into the tail of the failure message; free space is tested first,
 * so it wins when both limits are met.
 */
#include "app/recorder/RecorderDeployment.h"

namespace app {

std::string CRecorderDeployment::FailureCause() const
{
    if (m_recorderFreeSpace <= 0)
        return "\r\rThe recorder is full or near its capacity.\rPlease erase the recorder and restart the deployment.";
    if (m_recorderFiles >= kFullFileTable)
        return "\r\rThe recorder FAT is full.\rPlease erase the recorder and restart the deployment.";
    return {};
}

} // namespace app
