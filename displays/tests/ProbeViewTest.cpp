/*
 * Feeds hand-built probe and range records through a fake document into the view and reads back
 * the plotted cells, markers and point counts. The record builders write a head with a size in
 * 16-bit words, followed by samples computed from sines, so expected cells can be worked out from
 * a sample's index. A test fills the source first, then makes a view of one type, then calls
 * UpdateData with the matching record kind. The view reads the source at each update, so a test
 * can change the record or the plan between calls.
 */
#include "displays/ProbeView.h"

#include "displays/graph/Graph.h"
#include "displays/testkit/FakeChartSource.h"
#include "platform/qt/testkit/Screenshot.h"
#include "platform/qt/testkit/TestApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace displays {
namespace {

using testkit::CFakeChartSource;

// The copy sizes the document keeps of the two records.
constexpr size_t kProbeCopy = 6148;
// 34 of these bytes are not samples, which leaves room for 2048 one-byte samples.
constexpr size_t kRangeCopy = 2082;

// Stores the low byte first. Negative values keep their two's complement bits, so -25 becomes E7
// FF.
void PutWord(std::vector<uint8_t>& r, size_t at, int value)
{
    r[at] = static_cast<uint8_t>(value);
    r[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A probe-check record (id 3) claiming `words`, its samples a sine and cosine ring.
std::vector<uint8_t> ProbeRecord(int words, size_t copy = kProbeCopy)
{
    // The head takes four bytes even when a shorter copy is asked for; the caller then narrows the
    // view of the data with a span.
    std::vector<uint8_t> r(std::max<size_t>(copy, 4), 0);
    r[0] = 0xA5;
    r[1] = 0x03;
    PutWord(r, 2, words);
    // Each sample is six bytes after the 4-byte head: an index byte, an unused byte, then the sine
    // and cosine words. The condition admits whole samples only, so a 604-byte copy gets (604 - 4)
    // / 6 = 100.
    for (size_t k = 0; 4 + 6 * k + 6 <= r.size(); ++k) {
        // The index wraps at 256, so sample 1023 carries 255.
        r[4 + 6 * k] = static_cast<uint8_t>(k);
        PutWord(r, 4 + 6 * k + 2, static_cast<int>(20000 * std::sin(k / 10.0)));
        PutWord(r, 4 + 6 * k + 4, static_cast<int>(20000 * std::cos(k / 10.0)));
    }
    return r;
}

// A range record (0x42) claiming `words`, with pressure and ranges in mm.
std::vector<uint8_t> RangeRecord(int words, int pressureMm = 10000, size_t copy = kRangeCopy)
{
    // The copy must be at least 22 bytes long, since the head fields below are written without a
    // check.
    std::vector<uint8_t> r(copy, 0);
    r[0] = 0xA5;
    r[1] = 0x42;
    PutWord(r, 2, words);
    PutWord(r, 4, 500);
    PutWord(r, 6, 15);
    PutWord(r, 8, -25);
    PutWord(r, 10, pressureMm);
    PutWord(r, 12, 9000);
    PutWord(r, 14, 200);
    PutWord(r, 18, 9500);
    PutWord(r, 20, 150);
    // Samples start at byte 32 and stay between 20 and 180, so none is clipped by the byte type.
    for (size_t i = 32; i < copy; ++i)
        r[i] = static_cast<uint8_t>(100 + 80 * std::sin(static_cast<double>(i) / 40.0));
    return r;
}

class ProbeViewTest : public ::testing::Test {
protected:
    // Qt needs its application object before any widget exists, and the fixture is built before
    // the test body makes a view.
    ProbeViewTest() { TestApp(); }
    std::unique_ptr<CProbeView> Make(int type)
    {
        auto view = std::make_unique<CProbeView>(&source);
        view->SetType(type);
        return view;
    }
    // Views keep a pointer to this source. They are locals of the test body, so they are gone
    // before the fixture destroys it.
    CFakeChartSource source;
};

TEST_F(ProbeViewTest, SampleCountsStayWithinTheCopiedBytes)
{
    struct Case {
        const char* what;
        bool range;
        int words;
        size_t copy;
        int samples;
    };
    // The size word counts 16-bit words and the smaller of it and the copy decides. Probe: 3074 *
    // 2 = 6148 bytes, less 4, over 6 gives 1024. Range: 100 * 2 - 34 = 166, while 1046 words claim
    // 2092 bytes and are cut to 2082 - 34 = 2048.
    const Case cases[] = {
        {"3074 words give 1024 samples", false, 3074, kProbeCopy, 1024},
        {"a size word past the copy is cut to the copy", false, 0xFFFF, kProbeCopy, 1024},
        {"a size word of 1 gives none", false, 1, kProbeCopy, 0},
        {"a short copy holds fewer", false, 3074, 604, 100},
        {"a copy without a head holds none", false, 3074, 3, 0},
        {"1046 range words: the 2048 samples the copy holds", true, 1046, kRangeCopy, 2048},
        {"range words below 17 give none", true, 16, kRangeCopy, 0},
        {"17 range words give none", true, 17, kRangeCopy, 0},
        {"a size word past the copy is cut", true, 0xFFFF, kRangeCopy, 2048},
        {"100 range words give 166", true, 100, kRangeCopy, 166},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // RangeRecord gets at least 32 bytes so that its head fits; the span below still shows the
        // function only the bytes of the case.
        const auto r = c.range ? RangeRecord(c.words, 0, std::max<size_t>(c.copy, 32)) : ProbeRecord(c.words, c.copy);
        const std::span<const uint8_t> copy(r.data(), c.copy);
        EXPECT_EQ(c.range ? CProbeView::RangeSamples(copy) : CProbeView::ProbeSamples(copy), c.samples);
    }
}

TEST_F(ProbeViewTest, TheAmplitudeViewPlotsEverySampleOfTheRecord)
{
    source.probeRecord = ProbeRecord(3074);
    auto view = Make(CProbeView::kAmplitude);
    view->UpdateData(CProbeView::kProbeRecord);
    EXPECT_EQ(view->m_points, 1024);
    EXPECT_EQ(view->Graph()->GetInt(graphprop::kPoints), 1024);
    // Points are numbered from 0, so 1024 of them end at 1023.
    EXPECT_DOUBLE_EQ(view->Graph()->GetDouble(graphprop::kXMax), 1023);
    EXPECT_EQ(view->Graph()->GetCell(graphprop::kYData, 2, 1023), 1023 % 256);
    // Subset 1 holds the cosine word, which is 20000 * cos(0) at the first sample.
    EXPECT_EQ(view->Graph()->GetCell(graphprop::kYData, 1, 0), 20000);
}

TEST_F(ProbeViewTest, NothingIsPlottedUnlessCollectingOrPlayingBackOrWithoutSync)
{
    source.probeRecord = ProbeRecord(3074);
    auto view = Make(CProbeView::kAmplitude);
    source.collecting = false;
    view->UpdateData(CProbeView::kProbeRecord);
    // 80 is the point count of a view that has plotted no record yet, so an unchanged 80 shows
    // that the update was refused.
    EXPECT_EQ(view->m_points, 80);
    source.collecting = true;
    // With collecting on again, only the missing 0xA5 in the first byte can stop this update.
    source.probeRecord[0] = 0;
    view->UpdateData(CProbeView::kProbeRecord);
    EXPECT_EQ(view->m_points, 80);
}

TEST_F(ProbeViewTest, TheScatterGrowsToItsBoundThenReplacesTheOldest)
{
    source.probeRecord = ProbeRecord(3074);
    auto view = Make(CProbeView::kSineCosine);
    view->UpdateData(CProbeView::kProbeRecord);
    EXPECT_EQ(view->m_points, 1024);
    // With the first update this makes 26 records, or 26624 points, so the bound has to lie at or
    // below that for the count to stop there.
    for (int i = 0; i < 25; ++i)
        view->UpdateData(CProbeView::kProbeRecord);
    EXPECT_EQ(view->m_points, CProbeView::kMaxScatterPoints);
    EXPECT_EQ(view->Graph()->GetInt(graphprop::kPoints), CProbeView::kMaxScatterPoints);
    view->OnCommand(chartcmd::kClear);
    view->UpdateData(CProbeView::kProbeRecord);
    EXPECT_EQ(view->m_points, 1024) << "after Clear the scatter starts again";
}

TEST_F(ProbeViewTest, TheRangeProfileMarksPressureRangesAndThreshold)
{
    source.rangeRecord = RangeRecord(1046);
    source.plan.Set(planning::kDistThreshold, 0);
    auto view = Make(CProbeView::kRangeProfile);
    view->UpdateData(CProbeView::kRangeRecord);
    const auto markers = view->Graph()->GetArray(graphprop::kHorizontalMarkers);
    ASSERT_GE(markers.size(), 5u);
    // Millimetres become metres with the sign turned: a pressure of 10000 gives -10.0 and the
    // range of 9000 gives -9.0.
    EXPECT_DOUBLE_EQ(markers[0], -10.0);
    EXPECT_DOUBLE_EQ(markers[1], -10.4);
    EXPECT_DOUBLE_EQ(markers[2], 0.8);
    EXPECT_DOUBLE_EQ(markers[3], -9.0);
    EXPECT_EQ(view->Graph()->GetArray(graphprop::kMarkerLines).at(0), kMissingValue) << "no threshold, no line";
    EXPECT_EQ(view->m_points, 2048);
    // The depth axis reaches down 0.0239 for each sample, here to about -48.95.
    EXPECT_NEAR(view->m_y.min, -2048 * 0.0239, 1e-9);
    // The filter needs three samples before the one it computes, so 0 to 2 stay blank and 3 is the
    // first drawn. The far end is blank too, from sample 2036 at the latest.
    EXPECT_EQ(view->Graph()->GetCell(graphprop::kXData, 1, 2), kMissingValue);
    EXPECT_NE(view->Graph()->GetCell(graphprop::kXData, 1, 3), kMissingValue);
    EXPECT_EQ(view->Graph()->GetCell(graphprop::kXData, 1, 2036), kMissingValue);
}

TEST_F(ProbeViewTest, TheSameSampleCountKeepsTheUsersRange)
{
    source.rangeRecord = RangeRecord(1046);
    auto view = Make(CProbeView::kRangeProfile);
    view->UpdateData(CProbeView::kRangeRecord);
    // Stands in for a range the user chose. The second record again has 2048 samples, so the view
    // must not compute the axis anew; another count would be a reason to do so.
    view->m_y.min = -3;
    view->ApplyScales();
    view->UpdateData(CProbeView::kRangeRecord);
    EXPECT_DOUBLE_EQ(view->Graph()->GetDouble(graphprop::kYMin), -3);
}

TEST_F(ProbeViewTest, TheQualityFilterWeighsTwelveSamples)
{
    source.rangeRecord = RangeRecord(100);
    // The twelve weights are consecutive 16-bit words in the plan, hence the step of two bytes.
    for (size_t t = 0; t < 12; ++t)
        source.plan.Set(planning::Field<int16_t>{planning::kFilter.offset + 2 * t}, int16_t{64});
    auto view = Make(CProbeView::kRangeProfile);
    view->UpdateData(CProbeView::kRangeRecord);
    int sum = 0;
    // Sample 10 is weighed with samples 7 to 18, three before it and eight after. Twelve weights
    // of 64 over 256 make three times the mean; with samples between 166 and 175 that is above
    // 500, so the clamp gives 255.
    for (size_t i = 10 - 3; i < 10 + 9; ++i)
        sum += 64 * source.rangeRecord[32 + i];
    EXPECT_EQ(view->Graph()->GetCell(graphprop::kXData, 1, 10), std::clamp(sum / 256, 0, 255));
}

TEST_F(ProbeViewTest, Screenshots)
{
    source.probeRecord = ProbeRecord(3074);
    source.rangeRecord = RangeRecord(1046, 3000);
    struct Shot {
        int type;
        int kind;
        const char* name;
    };
    for (const Shot& s : {Shot{CProbeView::kSineCosine, CProbeView::kProbeRecord, "probe_sine_cosine"},
                          Shot{CProbeView::kAmplitude, CProbeView::kProbeRecord, "probe_amplitude"},
                          Shot{CProbeView::kRangeProfile, CProbeView::kRangeRecord, "probe_range_profile"}}) {
        auto view = Make(s.type);
        view->resize(640, 400);
        view->UpdateData(s.kind);
        EXPECT_TRUE(platform::testkit::SaveScreenshot(*view, s.name));
    }
}

} // namespace
} // namespace displays
