// The start commands of the measuring modes and the data they stream.
#include "tools/sim/SimCore.h"

#include "instrument/DataStructure.h"

#include <algorithm>

namespace sim {

using namespace instrument;
using namespace devlink::protocol;

namespace {

// The records of the k-th measurement.
std::vector<std::vector<uint8_t>> Measurement(const CSimCore& core, uint32_t k)
{
    // The start command's word is kept in the first two bytes of lastStart, so it can still be
    // told here which command began the stream.
    if (core.sensors.stream) {
        auto records = SensorStream(core, k);
        // sensors only: no profiles
        if (core.measuring.lastStart.size() >= 2 && ReadU16(core.measuring.lastStart.data()) == Word("SS"))
            records.resize(1);
        return records;
    }
    const auto& pattern = core.measuring.pattern;
    // A set pattern repeats: with three records, measurement 4 sends pattern[1].
    return {pattern.empty() ? WholeProfile(core, k) : pattern[k % pattern.size()]};
}

bool RecordsToRecorder(uint16_t word)
{
    return word == Word("SD") || word == Word("SR") || word == Word("SA");
}

// Acknowledges and starts measuring; the measurements follow as they fall due.
void Start(CSimCore& core, uint16_t word, const std::vector<uint8_t>& payload)
{
    // Refused outside command mode before anything is changed, so a running measurement keeps its
    // settings.
    if (core.state != kStateCommand)
        return core.Nak();
    auto& m = core.measuring;
    m.lastStart = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    m.lastStart.insert(m.lastStart.end(), payload.begin(), payload.end());
    core.Ack();
    core.state = kStateMeasuring;
    m.startClock = core.clock;
    // With no file in use yet, "SA" falls through to the next branch and opens a new one.
    if (word == Word("SA") && core.recorder.Newest() >= 0)
        core.recorder.recording = core.recorder.Newest(); // goes on in the newest file
    else if (RecordsToRecorder(word))
        core.recorder.OpenFile(core.image.GetDeploymentName(), FileConfigOf(core.image));
    m.streaming = true;
    m.held = false;
    m.sent = 0;
    // The first measurement comes one interval after the start, not at once: started at 1000 with
    // no first delay and a 1000 ms interval, it falls due at 2000. The first delay is not
    // compressed.
    m.nextAt = core.now + m.firstDelayMs + MeasuringIntervalMs(core);
}

} // namespace

double MeasuringIntervalMs(const CSimCore& core)
{
    constexpr uint32_t kUserProfileInterval = 38; // seconds
    constexpr uint32_t kUnsetIntervalMs = 1000;
    const auto& m = core.measuring;
    uint32_t ms = m.intervalMs;
    if (ms == CSimCore::Measuring::kPlanInterval) {
        const uint32_t seconds = core.image.GetUserWord(kUserProfileInterval);
        ms = seconds ? seconds * 1000 : kUnsetIntervalMs;
    }
    // Compression shortens the wait: 300 s at 300 gives 1000 ms, and 1 s at 60 gives 16.67 ms,
    // with the fraction kept. The lower bound keeps a zero or negative factor from dividing by
    // zero or turning time back.
    return ms / std::max(m.compression, 1e-6);
}

void StreamMeasurements(CSimCore& core, uint32_t now)
{
    auto& m = core.measuring;
    if (!m.streaming)
        return;
    // Leaving the measuring state only pauses the stream; its count and settings stay for a later
    // continuation.
    if (core.state != kStateMeasuring) {
        m.held = true;
        return;
    }
    // The next measurement is put a full interval after the return, so those missed in the pause
    // are not sent in a burst.
    if (m.held) {
        m.held = false;
        m.nextAt = now + MeasuringIntervalMs(core);
    }
    const uint32_t answering = core.now;
    // A late call catches up on each measurement that fell due. core.now is moved to the due time
    // for each, so its records are made and sent as of that moment, and is put back afterwards.
    while (m.sent < m.records && m.nextAt <= now) {
        core.now = static_cast<uint32_t>(m.nextAt);
        for (auto& record : Measurement(core, m.sent)) {
            // Recorded first, because Send takes the record by move and may leave it empty.
            core.recorder.Append(record, core.image.GetRecorderSize());
            core.Send(std::move(record));
        }
        ++m.sent;
        m.nextAt += MeasuringIntervalMs(core);
    }
    core.now = answering;
    if (m.sent >= m.records)
        m.streaming = false;
}

void RegisterMeasuringCommands(SimCommandTable& table)
{
    for (const char* name : {"SS", "ST", "SR", "SD", "SA", "DD", "AA", "CS", "AD"}) {
        // The first letter is the low byte, the form in which the Word comparisons in Start expect
        // it.
        const uint16_t word = static_cast<uint16_t>(name[0] | name[1] << 8);
        table[word].answer = [word](CSimCore& core, const std::vector<uint8_t>& p) { Start(core, word, p); };
    }
    // SDI-12: the address and the RS-485 switch follow
    table[Word("DI")].payload = 4;
    table[Word("DI")].answer = [](CSimCore& core, const std::vector<uint8_t>& p) { Start(core, Word("DI"), p); };
}

} // namespace sim
