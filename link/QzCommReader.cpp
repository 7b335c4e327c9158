/*
 * Takes the bytes the serial port delivers, cuts them into records and hands these to the
 * decoders. The thread loop reads a chunk, ProcessReceived writes it to disk and appends it to the
 * frame buffer, FrameRecords finds whole records there, and DispatchRecord checks and decodes them
 * under the record lock. What must outlive one read sits in the reader state: the count of
 * unframed bytes, the progress of a wave burst, the time of the last announcement and the
 * port-lost flag. Framing also leans on decoding, because the cell count that sizes one kind of
 * record comes from data decoded earlier.
 */
#include "link/QzComm.h"

#include "instrument/ConfigTypes.h"
#include "link/LinkMessages.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace devlink {

namespace {

constexpr uint32_t kAnnounceIntervalMs = 100;
constexpr size_t kSmallestRecord = 6; // header and checksum
constexpr size_t kBurstCountAt = 10;

// Samples with these ids are decoded even when their checksum fails, with the valid flag off.
// Other ids are dropped on a mismatch.
bool IsWaveSample(uint8_t id)
{
    return id == 0x30 || id == 0x36 || id == 0x39;
}

} // namespace

// A sync byte can also turn up inside measured data. An id outside this list makes FrameLength
// return 0, and FrameRecords then moves on by one byte, so a new record type must be listed here
// before it can reach DispatchRecord.
bool CQzComm::IsRecordStart(uint8_t id)
{
    switch (id) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x30:
    case 0x31:
    case 0x36:
    case 0x39:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x50:
    case 0x51:
    case 0x6A:
    case 0x70:
    case 0x71:
    case 0x80:
    case 0x81:
        return true;
    default:
        return false;
    }
}

// Gives the record length in bytes, or 0 for an unknown id. The size field at offset 2 counts
// 16-bit words, so a field of 21 means 42 bytes. The caller must have a whole header in the
// buffer.
size_t CQzComm::FrameLength(const uint8_t* header) const
{
    const uint8_t id = header[1];
    if (!IsRecordStart(id))
        return 0;
    switch (id) {
    // These lengths follow from the beam count and not from the size field, so a wrong m_beams
    // makes the framing lose them.
    case 0x08:
    case 0x09:
    case 0x10:
        return static_cast<size_t>(instrument::GetRecordSize(id, m_beams, 1));
    case 0x36: // the dispatch checks it by this size, so the framing takes the same
        return static_cast<size_t>(instrument::GetRecordSize(id, 0, 0));
    case 0x51:
        // m_cells is refreshed at the end of DispatchRecord, so records decoded earlier decide how
        // long this one is taken to be.
        return static_cast<size_t>(instrument::GetRecordSize(id, m_beams, m_cells));
    default:
        return static_cast<size_t>(instrument::ReadU16(header + 2)) * 2;
    }
}

void CQzComm::ResetReaderState()
{
    m_readerState = ReaderState{};
}

int CQzComm::AcquisitionThread()
{
    ResetReaderState();
    PurgeInput();
    const uint32_t capacity = static_cast<uint32_t>(GetBufferSize());
    while (ParkWhilePaused()) {
        uint32_t got = 0;
        const bool read = Read(m_readBuffer.data(), capacity, static_cast<uint32_t>(GetReaderTimeout()), &got);
        NotePortState(read);
        // An empty or failed read still goes on to the framing, with a count of zero, when at
        // least a header is waiting in the frame buffer.
        if ((!read || got == 0) && m_readerState.pending < instrument::kRecordHeaderSize)
            continue;
        // The stop may have come while Read was waiting. Bytes from that last read are then
        // dropped before they are recorded or framed.
        if (!IsRunning())
            break;
        // One stamp is taken per read, so records framed from the same chunk share it.
        const base::SYSTEMTIME stamp = ToSystemTime(GetTimeStamp());
        ProcessReceived(m_readBuffer.data(), read ? got : 0, &stamp);
    }
    DisableCommEvent();
    return 1;
}

// Read failures are otherwise only retried, so a device that is gone
// (unplugged adapter) would look like a quiet instrument: tell the window once.
void CQzComm::NotePortState(bool readSucceeded)
{
    ReaderState& s = m_readerState;
    if (readSucceeded) {
        // A good read arms the notice again, so a second loss of the port is reported too.
        s.portLost = false;
        return;
    }
    if (s.portLost || GetLastError() != platform::kErrorDeviceNotConnected)
        return;
    s.portLost = true;
    PostToTarget(WM_COMM_ERROR, 1, kCommErrorPortLost);
    PostToTarget(WM_LOG_TEXT, 1, 0, "Serial port lost: " + GetPortName());
}

void CQzComm::ProcessReceived(const uint8_t* bytes, size_t count, const base::SYSTEMTIME* timeStamp)
{
    if (count > 0) {
        WriteReceived(bytes, count);
        // What arrived is on the disk before it is framed: a program that
        // dies loses nothing of the recording that its reader has seen.
        if (!FlushDiskFile())
            RecordingFailed(GetDiskFilePath());
        EchoToTerminal(bytes, static_cast<int>(count), kEchoReceived);
    }
    // A large read goes in as far as the buffer takes it and is framed piece
    // by piece, so that a long record waiting for its end loses nothing.
    ReaderState& s = m_readerState;
    const size_t capacity = static_cast<size_t>(GetBufferSize());
    do {
        // FrameRecords refuses lengths of the buffer size or more, so a waiting record needs at
        // most capacity - 1 bytes, which is what may be filled. With a capacity of 4096 and 4000
        // bytes pending, 95 more are taken.
        const size_t room = capacity > s.pending + 1 ? capacity - s.pending - 1 : 0;
        if (room == 0 && count > 0) {
            // The waiting bytes are given up, but count is untouched: continue goes to the loop
            // test, and the new bytes are taken on the next round.
            s.pending = 0;
            PostToTarget(WM_COMM_ERROR, 1, kCommErrorOverflow);
            continue;
        }
        const size_t take = std::min(count, room);
        if (take > 0)
            std::memcpy(m_frameBuffer.data() + s.pending, bytes, take);
        s.pending += take;
        bytes += take;
        count -= take;
        if (s.pending >= instrument::kRecordHeaderSize)
            FrameRecords(timeStamp);
    } while (count > 0);
}

void CQzComm::FrameRecords(const base::SYSTEMTIME* timeStamp)
{
    ReaderState& s = m_readerState;
    uint8_t* buffer = m_frameBuffer.data();
    size_t at = 0;
    while (s.pending - at >= instrument::kRecordHeaderSize) {
        const auto* sync = static_cast<const uint8_t*>(std::memchr(buffer + at, instrument::kSync, s.pending - at));
        if (!sync) {
            // Without a sync byte nothing here can begin a record, so the whole buffer is dropped.
            at = s.pending;
            break;
        }
        at = static_cast<size_t>(sync - buffer);
        if (s.pending - at < instrument::kRecordHeaderSize)
            break;
        const uint8_t* record = buffer + at;
        const uint8_t id = record[1];
        const size_t length = FrameLength(record);
        // a size field that cannot frame a record must not hold up the stream
        if (length < kSmallestRecord || length > instrument::kMaxRecordSize ||
            length >= static_cast<size_t>(GetBufferSize())) {
            // Just the sync byte is skipped and not the claimed length, since a true record may
            // begin right behind a false sync. A length of 0 from FrameLength ends up here as
            // well.
            ++at;
            continue;
        }
        // The record is still arriving. It stays at the front of the buffer until later reads
        // complete it.
        if (s.pending - at < length)
            break;
        // A refused record is searched again from its second byte. A wave sample with a bad
        // checksum takes this way too, after its decoding, so it is neither counted in the burst
        // nor announced.
        if (!DispatchRecord(timeStamp, record, length)) {
            ++at;
            continue;
        }
        WriteOnlineText(id);
        // This must come before Announce, which reads the burstEnd flag set here.
        TrackBurst(record, length);
        Announce(id);
        at += length;
    }
    // the rest moves to the front, in place
    std::memmove(buffer, buffer + at, s.pending - at);
    s.pending -= at;
}

void CQzComm::TrackBurst(const uint8_t* record, size_t length)
{
    ReaderState& s = m_readerState;
    switch (record[1]) {
    case instrument::kIdWaveHeader:
        s.burstIndex = 0;
        s.burstEnd = false;
        // a header too short for its count announces a burst of no known length
        s.burstCount = length >= kBurstCountAt + 2 ? instrument::ReadU16(record + kBurstCountAt) : 0;
        break;
    case instrument::kIdWaveSample:
        ++s.burstIndex;
        // With a count of 3 the third sample ends the burst. A count of 0 means an unknown length,
        // and such a burst gets no end mark.
        if (s.burstCount > 0 && s.burstIndex >= s.burstCount) {
            s.burstEnd = true;
            s.burstIndex = s.burstCount = 0;
        }
        break;
    case 0x20:
        // A 0x20 record after at least one sample closes a burst that has not reached its count,
        // so its end is still announced.
        if (s.burstIndex > 0 && s.burstCount > 0) {
            s.burstEnd = true;
            s.burstIndex = s.burstCount = 0;
        }
        break;
    default:
        break;
    }
}

void CQzComm::PostToTarget(uint32_t message, uintptr_t wParam, intptr_t lParam, std::string text)
{
    CSerialPort::PostToTarget({message, wParam, lParam, std::move(text)});
}

void CQzComm::Announce(uint8_t id)
{
    ReaderState& s = m_readerState;
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    auto post = [&](uint8_t what) {
        // The main device sends its own pointer, an auxiliary one its index in the upper half:
        // index 2 gives 0x20000.
        if (m_auxDeviceIndex == -1)
            PostToTarget(WM_RECORD_ARRIVED, what, self);
        else
            PostToTarget(WM_AUX_RECORD, what, static_cast<intptr_t>(m_auxDeviceIndex) << 16);
    };
    const int type = GetInstrumentType();
    if (type == instrument::kTypeStavik || type == instrument::kTypeDorvanel) {
        post(id);
        std::this_thread::yield();
        if (m_postDelay > 0)
            GetClock().Sleep(static_cast<uint32_t>(m_postDelay));
        return;
    }
    const uint32_t now = GetClock().TickCount();
    // The unsigned difference survives the wrap of the tick counter: 20 - 0xFFFFFFF0 is 36.
    // Records inside the interval are decoded but not announced, while the end of a burst is
    // posted at once and takes the place of the id.
    if (!s.burstEnd && now - s.lastPost < kAnnounceIntervalMs)
        return;
    post(s.burstEnd ? static_cast<uint8_t>(kWaveBurstEnd) : id);
    s.lastPost = now;
    s.burstEnd = false;
}

bool CQzComm::DispatchRecord(const base::SYSTEMTIME* timeStamp, const uint8_t* record, size_t length)
{
    std::lock_guard lock(RecordLock());
    const uint8_t id = record[1];
    if (length > instrument::kMaxRecordSize || length < kSmallestRecord)
        return false;

    bool result = true;
    bool valid = true;
    // The last word holds the checksum of the words before it: 42 bytes give 20 summed words and
    // the checksum at offset 40. A probe check record with zero there is accepted unchecked.
    const bool skipChecksum =
        id == instrument::kIdBulk || (id == instrument::kIdProbeCheck && instrument::ReadU16(record + length - 2) == 0);
    if (!skipChecksum && instrument::CalcChecksum(record, length / 2 - 1) != instrument::ReadU16(record + length - 2)) {
        PostToTarget(WM_COMM_ERROR, 1, kCommErrorChecksum);
        if (!IsWaveSample(id))
            return false;
        valid = false;
        result = false;
    }

    const int type = GetInstrumentType();
    switch (id) {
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
        m_currentData.Decode(timeStamp, record, length);
        m_sensorData.Decode(timeStamp, record, length);
        break;
    case 0x10:
    case 0x12:
    case 0x51:
        m_currentData.Decode(timeStamp, record, length);
        break;
    case 0x41:
        m_lastEcho.KeepWhole(record, length);
        m_currentData.Decode(timeStamp, record, length);
        break;
    case 0x42:
        m_lastRange.KeepWhole(record, length);
        m_currentData.Decode(timeStamp, record, length);
        m_sensorData.Decode(timeStamp, record, length);
        break;
    case 0x50:
        m_lastVelocityHeader.KeepHead(record, length);
        m_haveVelocityHeader = true;
        m_currentData.Decode(timeStamp, record, length);
        m_sensorData.Decode(timeStamp, record, length);
        break;
    case instrument::kIdSensor:
        m_lastSensorBytes.KeepHead(record, length);
        m_haveSensorBytes = true;
        m_sensorData.Decode(timeStamp, record, length);
        if (type != instrument::kTypeDorvanel)
            CompassStep();
        break;
    case 0x11:
        m_sensorData.Decode(timeStamp, record, length);
        break;
    case instrument::kIdProbeCheck:
        if ((type == instrument::kTypeStavik || type == instrument::kTypeDorvanel) &&
            m_conf.GetStartCommand() != instrument::kStartProbeCheck)
            m_currentData.Decode(timeStamp, record, length);
        else
            m_lastProbeCheck.KeepWhole(record, length);
        break;
    case instrument::kIdBulk:
        if (timeStamp)
            m_bulkTimeStamp = *timeStamp;
        m_lastBulk.KeepWhole(record, length);
        break;
    case instrument::kIdWaveHeader:
        m_waveData.Decode(timeStamp, record, length, true);
        break;
    case instrument::kIdWaveSample:
    case instrument::kIdWaveSample24:
    case instrument::kIdWaveCellSample:
        m_waveData.Decode(timeStamp, record, length, valid);
        break;
    case instrument::kIdInertial:
        m_insData.Decode(timeStamp, record, length);
        break;
    default:
        break;
    }

    // At least 1, even before any cell count is known, because FrameLength multiplies out record
    // sizes with it.
    m_cells = std::max(1, m_currentData.CellCount());
    m_lastRecord.KeepWhole(record, length);
    return result;
}

void CQzComm::CompassStep()
{
    auto& mag = m_sensorData.m_magnetometer;
    const bool down = m_sensorData.m_orientation != 0;
    if (m_compassAttitude) {
        m_conf.SealHeadBlock();
        int16_t head[9];
        for (size_t i = 0; i < 9; ++i)
            head[i] = static_cast<int16_t>(m_conf.GetHeadWord(30 + 2 * i));
        m_coordTrans.SetHeadTransform(instrument::kCoordXYZ, instrument::kCoordENU, head, down);
        m_compassCalib.m_zFlipped = down;
        m_coordTrans.SetAttitude(90, m_sensorData.m_pitch, m_sensorData.m_roll);
        const double in[3] = {double(mag[0]), double(mag[1]), double(mag[2])};
        double out[3] = {in[0], in[1], in[2]};
        m_coordTrans.Transform(in, out);
        for (size_t i = 0; i < 3; ++i)
            mag[i] = RoundToInt16(out[i]);
    } else {
        // Facing down turns the signs of the second and third axis. The clamp comes first because
        // -(-32768) does not fit in an int16_t.
        if (down) {
            mag[1] = static_cast<int16_t>(-std::clamp<int>(mag[1], -32767, 32767));
            mag[2] = static_cast<int16_t>(-std::clamp<int>(mag[2], -32767, 32767));
        }
        m_compassCalib.m_zFlipped = down;
    }
    m_compassCalib.AddSample(mag[0], mag[1], mag[2]);
}

} // namespace devlink
