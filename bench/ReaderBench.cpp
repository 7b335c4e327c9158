#include "instrument/ConfigTypes.h"
#include "link/QzComm.h"
#include "instrument/testkit/RecordBuilder.h"
#include "platform/MessageTarget.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A recorded stream of a current profiler with three beams and 20 cells:
// profiles, sensor records, wave headers and samples, with a little noise.
std::vector<uint8_t> MixedStream(size_t records, size_t& count)
{
    const std::vector<std::vector<uint8_t>> kinds = {
        testkit::RecordBuilder(0x20).TotalSize(3 * 3 * 20 + 120).Build(),
        testkit::RecordBuilder(0x02).TotalSize(32).Build(),
        testkit::RecordBuilder(0x30).TotalSize(24).Build(),
        testkit::RecordBuilder(0x31).TotalSize(60).Build(),
        testkit::RecordBuilder(0x30).TotalSize(24).Build(),
    };
    std::vector<uint8_t> stream;
    for (count = 0; count < records; ++count) {
        const auto& r = kinds[count % kinds.size()];
        stream.insert(stream.end(), r.begin(), r.end());
        if (count % 50 == 0)
            stream.insert(stream.end(), {'>', '\r', '\n'});
    }
    return stream;
}

// A target that drops the announcements: the window's side is not measured.
class NullTarget final : public platform::MessageTarget {
public:
    void Post(platform::Message) override {}
    bool Send(platform::Message, uint32_t, intptr_t*) override { return true; }
};

// The link as a profiler with 20 cells, as its configuration check leaves it.
class ProfilerLink final : public devlink::CQzComm {
public:
    ProfilerLink()
    {
        m_instrumentType = instrument::kTypeQuorvel;
        m_conf.SetInstrumentType(instrument::kTypeQuorvel);
        m_currentData.m_nCells = 20;
        SetBeamsAndCells(3, 20);
    }
};

// Frames, checks and dispatches the stream as the reader thread does, in
// reads of 512 bytes; records per second in the "items" rate.
void BM_FrameCheckDispatch(benchmark::State& state)
{
    size_t records = 0;
    const auto stream = MixedStream(20000, records);
    NullTarget target;
    auto link = std::make_unique<ProfilerLink>();
    link->SetTarget(&target);
    constexpr size_t kRead = 512;
    for (auto _ : state) {
        link->ResetReaderState();
        for (size_t at = 0; at < stream.size(); at += kRead)
            link->ProcessReceived(stream.data() + at, std::min(kRead, stream.size() - at), nullptr);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameCheckDispatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
