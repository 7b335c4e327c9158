#pragma once

#include <cstddef>
#include <cstdint>

// Framing of every binary record the instrument sends and its files store:
// sync 0xA5, record id, size in 16-bit words, payload, checksum word.
namespace instrument {

constexpr uint8_t kSync = 0xA5;
constexpr size_t kRecordHeaderSize = 4;
constexpr size_t kMaxRecordSize = 8192;

// Record ids with a role of their own elsewhere in the program.
enum RecordId : uint8_t {
    kIdUserConfig = 0x00,
    kIdVelocity = 0x01,
    kIdSensor = 0x02,
    kIdBulk = 0x03,
    kIdHeadConfig = 0x04,
    kIdHardwareConfig = 0x05,
    kIdProbeCheck = 0x07,
    kIdFileMark = 0x0F,
    kIdVelocimeterVelocity = 0x10,
    kIdVelocimeterSystem = 0x11,
    kIdVelocimeterHeader = 0x12,
    kIdWaveSample = 0x30,
    kIdWaveHeader = 0x31,
    kIdWaveSample24 = 0x36,
    kIdWaveCellSample = 0x39,
    kIdLabVelocity = 0x51,
    kIdInertial = 0x71,
    kIdExtHeadConfig = 0x90,
    kIdAltHardwareConfig = 0xFD,
};

// The checksum of the records, configuration blocks and deployment files:
// 0xB58C plus the sum of `count` little-endian words, modulo 65536.
uint16_t CalcChecksum(const uint8_t* words, size_t count);

// Expected length in bytes of a record by id, beams and cells (rounded up to
// even); 0 for ids without a rule.
int GetRecordSize(uint8_t id, int beams, int cells);

// Length in bytes that frames the record starting at `header` (at least 4
// bytes): the one rule both the reader and the validity test use. Ids 0x08,
// 0x09, 0x10 and 0x36 have a fixed size whatever their size field says, 0x51
// packs beams and cells into byte 2, every other id counts words in bytes 2-3.
// `beams` sizes 0x10. 0 for an id that is not a valid record.
size_t RecordLength(const uint8_t* header, int beams = 3);

// 1 when the record has a valid id, a length above 6 bytes that fits in
// `available`, and a matching checksum; else 0.
int IsValidRecord(const uint8_t* record, size_t available, int beams = 3);

// Beams and cells implied by a record's length.
int BeamsFromRecordSize(uint8_t id, int size);
int CellsFromRecordSize(uint8_t id, int size, int beams);

// Little-endian field access inside byte images.
inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void WriteU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t ReadU32(const uint8_t* p) { return ReadU16(p) | (static_cast<uint32_t>(ReadU16(p + 2)) << 16); }
inline void WriteU32(uint8_t* p, uint32_t v)
{
    WriteU16(p, static_cast<uint16_t>(v));
    WriteU16(p + 2, static_cast<uint16_t>(v >> 16));
}

} // namespace instrument
