/*
 * Builds auxiliary device records and keeps them in a small list. A record is a byte array whose
 * numbers go through ReadU32 and WriteU32 at byte offsets, with the port name held as characters.
 * The list fills its slots from the front, and m_count marks where the used part ends.
 */
#include "instrument/AuxDevice.h"

#include "instrument/DataStructure.h"

#include <algorithm>
#include <cstring>

namespace instrument {

AuxDeviceRecord AuxDeviceRecord::MakeDefault(int32_t type)
{
    AuxDeviceRecord r;
    r.SetType(type);
    r.SetTimeout(1);
    r.SetLatencyTimer(8);
    r.SetCommPort("COM1");
    r.SetBaudRate(9600);
    r.SetDataBits(8);
    r.SetParity(0);
    r.SetStopBits(0);
    r.SetFlowCtrl(2);
    r.SetRtsControl(0);
    return r;
}

int32_t AuxDeviceRecord::GetI32(size_t at) const
{
    return static_cast<int32_t>(ReadU32(&m_bytes[at]));
}

void AuxDeviceRecord::SetI32(size_t at, int32_t v)
{
    WriteU32(&m_bytes[at], static_cast<uint32_t>(v));
}

std::string AuxDeviceRecord::GetCommPort() const
{
    const char* p = reinterpret_cast<const char*>(&m_bytes[kCommPort]);
    return std::string(p, strnlen(p, kPortNameSize));
}

void AuxDeviceRecord::SetCommPort(const std::string& port)
{
    std::fill_n(&m_bytes[kCommPort], kPortNameSize, 0);
    // Stopping one byte short of the cleared field keeps a closing zero; a longer name is cut.
    std::memcpy(&m_bytes[kCommPort], port.data(), std::min(port.size(), kPortNameSize - 1));
}

const char* AuxDeviceTypeName(int type)
{
    static const char* const names[kAuxDeviceTypeCount] = {"Brantoll", "LoadCell", "NMEA out", "", ""};
    return type >= 0 && type < kAuxDeviceTypeCount ? names[type] : "";
}

int AuxDeviceList::FindType(int32_t type) const
{
    for (int i = 0; i < m_count && i < kMaxDevices; ++i)
        if (m_devices[i].GetType() == type)
            return i;
    return -1;
}

int AuxDeviceList::Add(int32_t type)
{
    // A type is added once only, so a duplicate gives -1 just as a full list does.
    if (FindType(type) >= 0 || m_count >= kMaxDevices)
        return -1;
    m_devices[m_count] = AuxDeviceRecord::MakeDefault(type);
    return m_count++;
}

void AuxDeviceList::RemoveAt(int index)
{
    if (index < 0 || index >= m_count)
        return;
    // Later records move down one place, so their indexes drop by one; the freed slot keeps its
    // old bytes beyond m_count.
    std::copy(m_devices.begin() + index + 1, m_devices.begin() + m_count, m_devices.begin() + index);
    --m_count;
}

} // namespace instrument
