#pragma once

#include <cstddef>
#include <cstdint>

namespace datafiles {

class RecordReader;

// No record the converter reads is longer, and none has more beams.
constexpr int kLongestRecord = 51200;
constexpr int kMostBeams = 4;

// What the size tests know of a file's layout. Without the user block the
// records themselves teach beams and cells.
struct RecordLayout {
    int beams = 3;
    int cells = 1;
    bool userFound = false;
    int waveRecordSize = 99; // sizes wave records 53, 96-99 and 101-104
};

// The size test of a record head: `size` gets its length in bytes (for ids
// without a usable size word, the expected one); true when the record may be
// read. May update the layout's beams and cells.
bool CheckRecordSize(const uint8_t head[4], int* size, RecordLayout& layout);

// The last word of the `size`-byte record is the checksum of those before it.
bool RecordChecksumMatches(const uint8_t* record, size_t size);

// True for the current-profile ids the converter and the browser walk.
constexpr bool IsProfileRecordId(int id)
{
    return id == 32 || id == 33 || id == 36 || id == 40 || id == 41 || id == 42 || id == 43;
}

// Rewrites `previous` into the profile midway between it and `current` (same
// id and size): clock, sensor words, velocities and amplitudes, checksum.
// Fields that would lie outside the record are left alone.
void MakeMidpointProfile(uint8_t* previous, const uint8_t* current, int beams, int cells);

// From `*position`, the next profile record with a valid checksum (at most
// 1656 bytes long): `*position` gets its start, `*time` its clock as an OLE
// date, `*nextIsWaveHeader` whether a wave burst header follows it. Returns
// the position behind it, or 0 when there is none.
int64_t FindNextProfile(RecordReader& reader, const RecordLayout& layout, int64_t* position, double* time,
                        bool* nextIsWaveHeader);

} // namespace datafiles
