#pragma once

#include "link/RecorderFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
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
    // The entry a deployment records into; -1 while none runs.
    int recording = -1;

    // Opens the next entry, at the end of the newest, for a deployment of
    // `name` recorded under `config` (hardware, head and user blocks).
    void OpenFile(const std::string& name, std::vector<uint8_t> config);
    // The highest entry in use; -1 for none.
    int Newest() const;
    // Adds a record to the file being recorded, while the recorder has room.
    void Append(const std::vector<uint8_t>& record, uint64_t capacity);

    // The table as "RF" answers it, with its check word made with `guard`.
    std::vector<uint8_t> TableBytes(uint16_t guard) const;
    // Bytes [start, end) of the memory; 0xFF beyond it.
    std::vector<uint8_t> Read(uint64_t start, uint64_t end) const;
};

} // namespace sim
