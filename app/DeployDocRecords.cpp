/*
 * Takes records from the link into the document's own copies and tells the views what to redraw.
 * OnDataArrived picks the copies and view updates by record id, and the Copy methods each hold the
 * link's record lock just while copying. Views are updated after the lock is released. Every
 * arrival ends with a check of the recording limits, and a communication error that stopped
 * recording ends the document's recording too.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "link/LinkMessages.h"

#include <algorithm>
#include <mutex>

namespace app {

namespace {

// Bytes the record at `record` claims (its size word in 16-bit words),
// kept to what both buffers hold.
size_t RawLength(const uint8_t* record, size_t available, size_t capacity)
{
    // The size word has its low byte first and counts words: bytes 0x15 0x00 claim 21 words, so 42
    // bytes.
    const size_t claimed = static_cast<size_t>(record[2] | record[3] << 8) * 2;
    return std::min({claimed, available, capacity});
}

} // namespace

// Copies the link's last record as far as it claims, never past either buffer. Bytes of `buffer`
// beyond that length keep what an earlier record left there.
template <size_t N> void CDeployDoc::CopyRawRecord(std::array<uint8_t, N>& buffer)
{
    std::lock_guard lock(m_link.RecordLock());
    const auto& last = m_link.m_lastRecord;
    std::copy_n(last.begin(), RawLength(last.data(), last.size(), N), buffer.begin());
}

void CDeployDoc::CopyCurrentRecord()
{
    std::lock_guard lock(m_link.RecordLock());
    m_currentData.Copy(m_link.GetCurrentData());
}

void CDeployDoc::CopySensorRecord()
{
    std::lock_guard lock(m_link.RecordLock());
    m_sensorData.CopyFrom(m_link.GetSensorData());
}

void CDeployDoc::CopyWaveRecord()
{
    std::lock_guard lock(m_link.RecordLock());
    m_waveData.CopyFrom(m_link.GetWaveData());
}

// Copies field by field, so a field added to CINSData must be added here or it will not reach
// m_insData.
void CDeployDoc::CopyInertialRecord()
{
    std::lock_guard lock(m_link.RecordLock());
    const records::CINSData& from = m_link.GetINSData();
    records::CINSData& to = m_insData;
    to.m_time = from.m_time;
    to.m_recordClock = from.m_recordClock;
    to.m_counter = from.m_counter;
    to.m_imuTimer = from.m_imuTimer;
    to.m_acceleration = from.m_acceleration;
    to.m_angularRate = from.m_angularRate;
    to.m_magnetometer = from.m_magnetometer;
    to.m_orientation = from.m_orientation;
    to.m_deltaAngle = from.m_deltaAngle;
    to.m_deltaVelocity = from.m_deltaVelocity;
    to.m_magnetometer2 = from.m_magnetometer2;
    to.m_rotatedVelocity = from.m_rotatedVelocity;
    to.m_heading = from.m_heading;
    to.m_pitch = from.m_pitch;
    to.m_roll = from.m_roll;
    to.m_newData = from.m_newData;
}

void CDeployDoc::OnDataArrived(int recordId)
{
    // A default host stands in when none is attached, so the calls below need no null test.
    CDocumentHost none;
    CDocumentHost& host = m_host ? *m_host : none;
    const bool probePane = host.IsProbePaneShown();
    // Only the low byte selects the case: 0x0141 is handled as 0x41.
    switch (recordId & 0xFF) {
    case 0x01:
    case 0x20:
    case 0x21:
    case 0x24:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x40:
    case 0x70:
    case 0x81:
        CopyCurrentRecord();
        CopySensorRecord();
        host.UpdateActiveView();
        host.UpdateProfileViews();
        host.UpdateSensorViews();
        break;
    case 0x02:
    case 0x11:
        CopySensorRecord();
        // While the probe pane is shown the sensor data are still copied, but these views are not
        // redrawn.
        if (!probePane) {
            host.UpdateSensorViews();
            host.UpdateActiveView();
        }
        break;
    case 0x03:
        CopyCurrentRecord();
        CopySensorRecord();
        CopyRawRecord(m_rawBulk);
        host.UpdateProbeViews();
        break;
    case 0x07:
        // Outside check mode this record is ignored, so m_rawProbeCheck keeps its last contents.
        if (m_bCheckMode)
            CopyRawRecord(m_rawProbeCheck);
        break;
    case 0x10:
        CopyCurrentRecord();
        // The current data are copied either way; the plan option only holds back the redraw.
        if (m_plan.Get(planning::kVelOption1254) == 0)
            host.UpdateProfileViews();
        break;
    case 0x30:
    case 0x36:
    case 0x39:
        CopyWaveRecord();
        host.UpdateWaveViews();
        host.UpdateActiveView();
        break;
    case 0x41:
        CopyRawRecord(m_rawEcho);
        break;
    case 0x42:
        // Check mode comes first: it keeps the raw bytes without a redraw, whatever the plan says.
        // Otherwise the plan decides between raw bytes with a redraw and a copy of the current
        // data.
        if (m_bCheckMode) {
            CopyRawRecord(m_rawRange);
        } else if (m_plan.Get(planning::kDistSerialOut) != 0) {
            CopyRawRecord(m_rawRange);
            host.UpdateProfileViews();
        } else {
            CopyCurrentRecord();
        }
        break;
    case 0x50: {
        {
            // The inner block frees the lock before CopySensorRecord takes it again.
            std::lock_guard lock(m_link.RecordLock());
            // The last record may no longer be the one announced, so its id byte is tested under
            // the lock before its bytes are taken as a velocity header.
            if (m_link.m_lastRecord[1] == 0x50)
                std::copy_n(m_link.m_lastRecord.begin(), m_rawVelocityHeader.size(), m_rawVelocityHeader.begin());
        }
        CopySensorRecord();
        host.UpdateActiveView();
        host.UpdateSensorViews();
        break;
    }
    case 0x51:
        CopyCurrentRecord();
        host.UpdateProfileViews();
        break;
    case 0x71:
        CopyInertialRecord();
        host.UpdateProfileViews();
        break;
    default:
        break;
    }
    // Runs for unknown record ids as well.
    CheckRecordingLimits();
}

void CDeployDoc::OnAuxDataArrived(int deviceIndex, int kind)
{
    // no auxiliary device runs a link of its own, so nothing arrives to copy
    (void)deviceIndex;
    (void)kind;
}

std::string CDeployDoc::CommErrorText(int code)
{
    switch (code) {
    case devlink::kCommErrorChecksum:
        return "Checksum error";
    case devlink::kCommErrorOverflow:
        return "Data buffer overflow";
    case devlink::kCommErrorRecording:
        return "Disk recording stopped";
    case devlink::kCommErrorPortLost:
        return "Serial port lost";
    default:
        return "Unknown error";
    }
}

void CDeployDoc::OnCommError(int code)
{
    // Other codes need no action from the document here.
    if (code == static_cast<int>(devlink::kCommErrorRecording)) {
        DiskRecordingEnded();
    }
}

} // namespace app
