/*
 * Measures how fast a buffer of back-to-back records can be walked and validated. The stream is
 * built once, outside the timed loop; each pass then steps from record to record by the length
 * read from the header and counts the valid ones.
 */
#include "instrument/DataStructure.h"
#include "instrument/testkit/RecordBuilder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A stream of mixed records as a reader sees it: profiles, sensors, wave samples.
std::vector<uint8_t> MixedRecords(size_t approxBytes)
{
    const std::vector<std::vector<uint8_t>> kinds = {
        testkit::RecordBuilder(0x20).TotalSize(3 * 3 * 20 + 120).Build(),
        testkit::RecordBuilder(0x02).TotalSize(32).Build(),
        testkit::RecordBuilder(0x30).TotalSize(24).Build(),
        testkit::RecordBuilder(0x2A).TotalSize(4 * 3 * 40 + 56).Build(),
    };
    std::vector<uint8_t> stream;
    // Whole records only, so the stream may overshoot: one round is 300 + 32 + 24 + 536 = 892
    // bytes.
    for (size_t i = 0; stream.size() < approxBytes; ++i)
        stream.insert(stream.end(), kinds[i % kinds.size()].begin(), kinds[i % kinds.size()].end());
    return stream;
}

void BM_FrameAndCheck(benchmark::State& state)
{
    const auto stream = MixedRecords(4 << 20);
    for (auto _ : state) {
        size_t valid = 0;
        for (size_t at = 0; at + instrument::kRecordHeaderSize <= stream.size();) {
            const size_t length = instrument::RecordLength(&stream[at]);
            valid += instrument::IsValidRecord(&stream[at], stream.size() - at);
            // A zero length moves on by one byte; otherwise the loop would never end.
            at += length ? length : 1;
        }
        benchmark::DoNotOptimize(valid);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameAndCheck);

} // namespace

BENCHMARK_MAIN();
