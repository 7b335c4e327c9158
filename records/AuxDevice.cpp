/*
 * Reads and writes the fields of an auxiliary device's byte record and keeps the list of such
 * devices. Fields are reached by fixed offsets into the bytes, so the record can be stored and
 * compared as a block. The list treats only the first Count() records as present, and its methods
 * go through Count() rather than the raw stored number.
 */
#include "records/AuxDevice.h"

#include "instrument/DataStructure.h"

#include <algorithm>
#include <cstring>

namespace records {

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
    return static_cast<int32_t>(instrument::ReadU32(&m_bytes[at]));
}

void AuxDeviceRecord::SetI32(size_t at, int32_t v)
{
    instrument::WriteU32(&m_bytes[at], static_cast<uint32_t>(v));
}

std::string AuxDeviceRecord::GetCommPort() const
{
    const char* p = reinterpret_cast<const char*>(&m_bytes[kCommPort]);
    // The length is bounded by the field, so stored bytes without a terminator are not read past
    // their end.
    return std::string(p, strnlen(p, kPortNameSize));
}

void AuxDeviceRecord::SetCommPort(const std::string& port)
{
    // Clearing the whole field leaves a terminator after at most 19 characters and no remains of a
    // longer name, which would make equal ports compare as different.
    std::fill_n(&m_bytes[kCommPort], kPortNameSize, 0);
    std::memcpy(&m_bytes[kCommPort], port.data(), std::min(port.size(), kPortNameSize - 1));
}

const char* AuxDeviceTypeName(int type)
{
    static const char* const names[kAuxDeviceTypeCount] = {"Brantoll", "LoadCell", "NMEA out", "", ""};
    return type >= 0 && type < kAuxDeviceTypeCount ? names[type] : "";
}

int AuxDeviceList::Count() const
{
    return std::clamp<int>(m_count, 0, kMaxDevices);
}

int AuxDeviceList::FindType(int32_t type) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_devices[i].GetType() == type)
            return i;
    return -1;
}

int AuxDeviceList::Add(int32_t type)
{
    const int count = Count();
    // FindType sees only the devices present, so a type that was removed can be added again.
    if (FindType(type) >= 0 || count >= kMaxDevices)
        return -1;
    m_devices[count] = AuxDeviceRecord::MakeDefault(type);
    m_count = count + 1;
    return count;
}

void AuxDeviceList::RemoveAt(int index)
{
    const int count = Count();
    if (index < 0 || index >= count)
        return;
    // With four devices, removing index 1 copies 2 and 3 to 1 and 2. Slot 3 keeps its old bytes
    // until Add overwrites the whole record.
    std::copy(m_devices.begin() + index + 1, m_devices.begin() + count, m_devices.begin() + index);
    m_count = count - 1;
}

} // namespace records
