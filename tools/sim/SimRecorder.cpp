// The recorder commands: erase, file table, file configuration, plain and
// CRC-checked reads.
#include "tools/sim/SimCore.h"

#include "base/Crc16.h"
#include "instrument/DataStructure.h"

#include <algorithm>

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

std::vector<uint8_t> SimRecorder::TableBytes(uint16_t guard) const
{
    std::vector<uint8_t> table(devlink::kFileTableSize);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].ToBytes(&table[i * 16]);
    // The check word is the 16-bit sum of the 255 words before it, with overflow dropped, XORed
    // with the guard. It is written after the entries, into bytes 510 and 511.
    uint16_t sum = 0;
    for (size_t w = 0; w < 255; ++w)
        sum = static_cast<uint16_t>(sum + ReadU16(&table[2 * w]));
    WriteU16(&table[510], static_cast<uint16_t>(sum ^ guard));
    return table;
}

std::vector<uint8_t> SimRecorder::Read(uint64_t start, uint64_t end) const
{
    // Filled with 0xFF first, so what lies beyond the memory reads as erased. With 100 bytes in
    // memory, reading 90 to 120 gives 10 stored bytes and 20 of 0xFF.
    std::vector<uint8_t> bytes(end > start ? end - start : 0, 0xFF);
    if (start < memory.size())
        std::copy(memory.begin() + static_cast<std::ptrdiff_t>(start),
                  memory.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(end, memory.size())), bytes.begin());
    return bytes;
}

void SimRecorder::OpenFile(const std::string& name, std::vector<uint8_t> config)
{
    constexpr int kDataFileKind = 4; // ".QVF"
    uint32_t start = static_cast<uint32_t>(devlink::kRecorderDataStart);
    int index = 0;
    int sameName = 0;
    // Finds the slot behind the highest entry in use and the furthest end of all files. Gaps
    // between entries are not filled, so the highest entry stays the newest, which Newest relies
    // on.
    for (int i = 0; i < devlink::kRecorderFileCount; ++i) {
        const auto& e = entries[static_cast<size_t>(i)];
        if (!e.InUse())
            continue;
        start = std::max(start, e.end);
        index = i + 1;
        if (e.Name() == name.substr(0, 6))
            ++sameName;
    }
    // Cleared before the full check: with no slot left, Append then drops the records instead of
    // adding them to the previous file.
    recording = -1;
    if (index >= devlink::kRecorderFileCount)
        return; // the table is full
    devlink::RecorderFileEntry entry;
    std::copy_n(name.begin(), std::min<size_t>(name.size(), entry.name.size()), entry.name.begin());
    // Numbers the files that share a name, from 1, in the low five bits: the third gets 3, and the
    // 32nd wraps to 0.
    entry.attributes = static_cast<uint8_t>((sameName + 1) & 0x1F);
    entry.flags = kDataFileKind << 2;
    entry.start = start;
    // The file begins empty; Append moves the end as records come in.
    entry.end = start;
    entries[static_cast<size_t>(index)] = entry;
    fileConfig[index] = std::move(config);
    recording = index;
}

int SimRecorder::Newest() const
{
    for (int i = devlink::kRecorderFileCount - 1; i >= 0; --i)
        if (entries[static_cast<size_t>(i)].InUse())
            return i;
    return -1;
}

void SimRecorder::Append(const std::vector<uint8_t>& record, uint64_t capacity)
{
    if (recording < 0)
        return;
    auto& entry = entries[static_cast<size_t>(recording)];
    // A record is stored whole or not at all, so a file never ends in a partial one.
    if (entry.end + record.size() > capacity)
        return; // full: the instrument measures on without recording
    // Memory grows only as far as it is written, and space skipped on the way reads as 0xFF.
    if (memory.size() < entry.end + record.size())
        memory.resize(entry.end + record.size(), 0xFF);
    std::copy(record.begin(), record.end(), memory.begin() + entry.end);
    entry.end += static_cast<uint32_t>(record.size());
}

std::vector<uint8_t> FileConfigOf(const CQzConf& image)
{
    std::vector<uint8_t> blocks(image.Hardware().begin(), image.Hardware().end());
    blocks.insert(blocks.end(), image.Head().begin(), image.Head().end());
    blocks.insert(blocks.end(), image.User().begin(), image.User().end());
    return blocks;
}

namespace {

bool InRecorderState(const CSimCore& core)
{
    // Measuring and waiting for a confirmation both shut the recorder commands out with a NAK.
    return core.state == kStateCommand || core.state == kStateDataRetrieval;
}

} // namespace

void RegisterRecorderCommands(SimCommandTable& table)
{
    table[Word("FO")].payload = 4;
    table[Word("FO")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        // Both guard words must match before anything is erased; one wrong word leaves the
        // recorder untouched.
        if (!InRecorderState(core) || ReadU16(&p[0]) != core.constants.formatGuard[0] ||
            ReadU16(&p[2]) != core.constants.formatGuard[1])
            return core.Nak();
        // Only the table and the configurations are cleared. The memory bytes stay, and new files
        // start again at kRecorderDataStart and overwrite them.
        core.recorder.entries.fill({});
        core.recorder.fileConfig.clear();
        core.recorder.recording = -1;
        ++core.recorder.formats;
        core.Ack();
    };
    table[Word("RF")].answer = [](CSimCore& core, const std::vector<uint8_t>&) {
        if (!InRecorderState(core))
            return core.Nak();
        core.Ack(core.recorder.TableBytes(core.constants.fileTableGuard));
    };
    table[Word("FC")].payload = 2;
    table[Word("FC")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        // Checked against the table's size only: an index in range with no stored configuration is
        // still answered.
        const int index = ReadU16(p.data());
        if (!InRecorderState(core) || index >= devlink::kRecorderFileCount)
            return core.Nak();
        if (const auto it = core.recorder.fileConfig.find(index); it != core.recorder.fileConfig.end())
            return core.Ack(it->second);
        core.Ack(FileConfigOf(core.image));
    };
    table[Word("RD")].payload = 8;
    table[Word("RD")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        if (!InRecorderState(core))
            return core.Nak();
        // This pair goes ahead of the data; core.Ack adds the closing one behind it.
        std::vector<uint8_t> reply = {kAck, kAck};
        const auto data = core.recorder.Read(ReadU32(&p[0]), ReadU32(&p[4]));
        reply.insert(reply.end(), data.begin(), data.end());
        core.Ack(std::move(reply));
    };
    table[Word("DC")].payload = 8;
    table[Word("DC")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) {
        if (!InRecorderState(core) || !core.recorder.checkedRead)
            return core.Nak();
        // Counted after the state check, so a request refused with a NAK does not use up a silent
        // one. A silent request does not use up a bad CRC either.
        if (core.recorder.silentChecked > 0) {
            --core.recorder.silentChecked;
            return;
        }
        std::vector<uint8_t> reply = {kAck, kAck};
        const auto data = core.recorder.Read(ReadU32(&p[0]), ReadU32(&p[4]));
        reply.insert(reply.end(), data.begin(), data.end());
        // The CRC covers the data alone, not the acknowledge pair before it, and follows the data
        // low byte first.
        uint16_t crc = base::Crc16(0, data.data(), data.size());
        if (core.recorder.badCrcReplies > 0) {
            --core.recorder.badCrcReplies;
            // XOR with a nonzero constant changes the value whatever the CRC was, so the reply is
            // sure to be wrong.
            crc ^= 0x5A5A;
        }
        reply.push_back(static_cast<uint8_t>(crc));
        reply.push_back(static_cast<uint8_t>(crc >> 8));
        core.Ack(std::move(reply));
    };
}

} // namespace sim
