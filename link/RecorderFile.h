#pragma once

#include "instrument/QzConf.h"

#include <array>
#include <cstdint>
#include <string>

namespace devlink {

// The recorder's data begin here; the bytes below hold the file table.
constexpr uint64_t kRecorderDataStart = 0x7000;
constexpr int kRecorderFileCount = 31;
constexpr size_t kFileTableSize = 512;
// What "FC" returns: the hardware, head and user blocks a file was recorded with.
constexpr size_t kFileConfigSize =
    instrument::kHardwareConfigSize + instrument::kHeadConfigSize + instrument::kUserConfigSize;

// One 16-byte entry of the recorder's file table.
struct RecorderFileEntry {
    std::array<char, 6> name{};
    uint8_t attributes = 0; // bit 7 read-only, bits 0-4 sequence number
    uint8_t flags = 0;      // bit 0 wraps, bit 1 beginning overwritten, bits 2-7 kind
    uint32_t start = 0;
    uint32_t end = 0; // exclusive; 0 for an unused entry

    bool InUse() const { return end != 0; }
    bool ReadOnly() const { return attributes & 0x80; }
    int Sequence() const { return attributes & 0x1F; }
    bool Wraps() const { return flags & 0x01; }
    bool Overwritten() const { return flags & 0x02; }
    int Kind() const { return flags >> 2; }
    // The name up to its first NUL.
    std::string Name() const;

    static RecorderFileEntry FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* bytes) const;
};

// The extension the instrument's file kinds are given.
const char* RecorderKindExtension(int kind);

// What the link keeps of one recorder file.
struct RecorderFileInfo {
    std::string displayName;
    instrument::HardwareConfigBlock hardware{};
    instrument::HeadConfigBlock head{};
    instrument::UserConfigBlock user{};
    std::array<uint8_t, 6> firstRecordClock{};
};

// The path of piece `piece` of a split download: "_<piece>" before the
// extension of the file name (never in a folder name), or at the end.
std::string PiecePath(const std::string& path, int piece);

} // namespace devlink
