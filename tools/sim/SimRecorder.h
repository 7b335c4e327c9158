#pragma once

#include "link/RecorderFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// The instrument's recorder: its memory from address 0, the file table,
// each file's configuration, and its faults.
struct SimRecorder {
    std::vector<uint8_t> memory;
    std::array<devlink::RecorderFileEntry, devlink::kRecorderFileCount> entries{};
    // "FC" answers by entry; an entry without one gets the instrument's blocks.
    std::map<int, std::vector<uint8_t>> fileConfig;
    bool checkedRead = true;    // answers "DC"
    uint32_t badCrcReplies = 0; // the next n "DC" blocks carry a wrong CRC
    uint32_t silentChecked = 0; // the next n "DC" requests go unanswered
    int formats = 0;

    // The table as "RF" answers it, with its check word made with `guard`.
    std::vector<uint8_t> TableBytes(uint16_t guard) const;
    // Bytes [start, end) of the memory; 0xFF beyond it.
    std::vector<uint8_t> Read(uint64_t start, uint64_t end) const;
};

} // namespace sim
