/*
 * Works out how long binary records are, checks them, and finds beam and cell counts from their
 * sizes. IsValidRecord tests the sync byte, gets the length from RecordLength, and compares the
 * checksum only once the record is known to fit in the available bytes. RecordLength uses the
 * header's own length word for most ids and GetRecordSize for a few. BeamsFromRecordSize and
 * CellsFromRecordSize go the other way, from a size back to counts.
 */
#include "instrument/DataStructure.h"

#include <cstring>

namespace instrument {

namespace {

constexpr uint16_t kChecksumSeed = 0xB58C;
constexpr size_t kSmallestRecord = 6;

// Records are counted in 16-bit words, so an odd size gets a pad byte: 41 becomes 42 and 42 stays.
int RoundUpToEven(int n) { return (n + 1) & ~1; }

// Ids that IsValidRecord accepts; 0x90 and unknown ids are not records.
bool IsValidId(uint8_t id)
{
    // 0x0F and 0xAE are accepted here but have no size in GetRecordSize; their length comes from
    // the header word alone.
    switch (id) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
    case 0x08: case 0x09: case 0x0F: case 0x10: case 0x11: case 0x12:
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
    case 0x28: case 0x29: case 0x2A: case 0x2B:
    case 0x30: case 0x31: case 0x35: case 0x36: case 0x39:
    case 0x40: case 0x41: case 0x42: case 0x50: case 0x51:
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x65: case 0x66: case 0x67: case 0x68: case 0x6A:
    case 0x70: case 0x71: case 0x80: case 0x81: case 0xAE: case 0xFD:
        return true;
    default:
        return false;
    }
}

} // namespace

uint16_t CalcChecksum(const uint8_t* words, size_t count)
{
    // Only the low 16 bits count, and a wider sum wraps to the same ones:
    // the plain loop over the words is one the compiler makes parallel.
    uint32_t sum = kChecksumSeed;
    // `count` is in words, not bytes; with none the result is the seed itself.
    for (size_t i = 0; i < count; ++i)
        sum += ReadU16(words + 2 * i);
    return static_cast<uint16_t>(sum);
}

int GetRecordSize(uint8_t id, int b, int c)
{
    // `b` is the number of beams and `c` the number of cells where a formula uses them. Id 0x01
    // with 3 beams takes 3 * 3 + 32 = 41 bytes, rounded up to 42, and an id without a case gives
    // 0.
    int size = 0;
    switch (id) {
    case 0x00: size = 512; break;
    case 0x01: case 0x80: size = 3 * b + 32; break;
    case 0x02: size = 32; break;
    case 0x03: size = 6148; break;
    case 0x04: size = 224; break;
    case 0x05: case 0xFD: size = 48; break;
    case 0x06: size = 36; break;
    case 0x07: size = b * c + 10; break;
    case 0x08: size = 16; break;
    case 0x09: size = 20; break;
    case 0x10: size = 4 * b + 12; break;
    case 0x11: size = 28; break;
    case 0x12: size = 42; break;
    case 0x20: case 0x24: size = 3 * b * c + 120; break;
    case 0x21: case 0x28: size = 3 * b * c + 32; break;
    case 0x22: size = 6 * c + 32; break;
    case 0x23: size = 3 * c + 32; break;
    case 0x25: size = 6 * c + 120; break;
    case 0x26: size = 3 * c + 120; break;
    case 0x29: size = b * c + 120; break;
    case 0x2A: case 0x2B: size = 4 * b * c + 56; break;
    case 0x30: case 0x36: size = 24; break;
    case 0x31: size = 60; break;
    case 0x35: size = 206; break;
    case 0x39: size = 4 * b * c + 40; break;
    case 0x40: size = 3 * b * c + 30; break;
    case 0x41: size = b * c + 34; break;
    case 0x42: size = c + 34; break;
    case 0x50: size = 42; break;
    case 0x51: size = 4 * b * c + 6; break;
    case 0x60: size = 80; break;
    case 0x61: size = 48; break;
    case 0x62: size = 2 * c + 44; break;
    case 0x63: size = 8 * c + 32; break;
    case 0x65: size = 4 * c + 26; break;
    case 0x66: size = 10 * c + 26; break;
    case 0x67: size = 6 * c + 26; break;
    case 0x68: size = 26 * c + 20; break;
    case 0x6A: size = (7 * b + 8) * c + 16; break;
    case 0x70: size = 3 * b + 68; break;
    case 0x71: size = 86; break;
    case 0x81: size = 3 * b + 42; break;
    default: size = 0; break;
    }
    return RoundUpToEven(size);
}

size_t RecordLength(const uint8_t* header, int beams)
{
    const uint8_t id = header[1];
    if (!IsValidId(id))
        return 0;
    // The first four ids take their length from the size table instead of bytes 2 and 3. Among
    // them only 0x10 depends on `beams`: 3 beams give 4 * 3 + 12 = 24 bytes.
    switch (id) {
    case 0x08:
    case 0x09:
    case 0x10:
    case 0x36:
        return static_cast<size_t>(GetRecordSize(id, beams, 1));
    case 0x51: {
        // Byte 2 packs both counts less one, beams in bits 0 and 1 and cells in bits 2 to 4. A
        // value of 0x0E gives 3 beams and 4 cells, so 4 * 3 * 4 + 6 = 54 bytes.
        const int recordBeams = (header[2] & 0x03) + 1;
        const int recordCells = ((header[2] >> 2) & 0x07) + 1;
        return static_cast<size_t>(GetRecordSize(id, recordBeams, recordCells));
    }
    default:
        // The length word counts 16-bit words, so 24 means 48 bytes.
        return static_cast<size_t>(ReadU16(header + 2)) * 2;
    }
}

int IsValidRecord(const uint8_t* record, size_t available, int beams)
{
    if (available < kRecordHeaderSize || record[0] != kSync)
        return 0;
    const size_t length = RecordLength(record, beams);
    // This also stops the 0 of an unknown id, which would wrap around in the unsigned subtractions
    // below.
    if (length <= kSmallestRecord)
        return 0;
    // 0x35 keeps its checksum in the word just behind its counted length.
    const size_t checksumAt = record[1] == 0x35 ? length : length - 2;
    // The length comes from the data itself, so it must be held against `available` before the
    // checksum reads that far.
    if (checksumAt + 2 > available)
        return 0;
    // In an ordinary 48-byte record the first 23 words are summed and compared with the word at
    // byte 46.
    return CalcChecksum(record, length / 2 - 1) == ReadU16(record + checksumAt) ? 1 : 0;
}

int BeamsFromRecordSize(uint8_t id, int s)
{
    // Whole division drops the pad byte: 42 bytes of id 0x01 give 10 / 3 = 3 beams. Ids with a
    // fixed number of beams ignore `s`, and 0 means that the size does not tell.
    switch (id) {
    case 0x01: case 0x80: return (s - 32) / 3;
    case 0x81: return (s - 42) / 3;
    case 0x70: return (s - 68) / 3;
    case 0x10: return (s - 12) / 4;
    case 0x08: case 0x23: case 0x26: return 1;
    case 0x09: case 0x22: case 0x25: case 0x40: return 2;
    case 0x21: case 0x24: case 0x28: case 0x29: case 0x2A: case 0x2B: return 3;
    default: return 0;
    }
}

int CellsFromRecordSize(uint8_t id, int s, int b)
{
    // Header bytes and bytes per cell of the ids with cells.
    int header = 0;
    int perCell = 0;
    // For 0x21 with 212 bytes and 3 beams, (212 - 32) / 9 gives 20 cells. An id not listed counts
    // as a single cell.
    switch (id) {
    case 0x20: case 0x24: case 0x25: case 0x26: header = 120; perCell = 3 * b; break;
    case 0x21: case 0x22: case 0x23: case 0x28: header = 32; perCell = 3 * b; break;
    case 0x29: header = 120; perCell = b; break;
    case 0x2A: case 0x2B: header = 56; perCell = 4 * b; break;
    case 0x40: header = 30; perCell = 3 * b; break;
    case 0x41: header = 34; perCell = b; break;
    case 0x42: header = 34; perCell = 1; break;
    default: return 1;
    }
    // With `b` 0, as BeamsFromRecordSize returns for 0x20, perCell is 0 and the test avoids a
    // division by zero.
    return perCell > 0 ? (s - header) / perCell : 0;
}

} // namespace instrument
