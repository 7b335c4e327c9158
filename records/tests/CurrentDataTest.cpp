/*
 * Tests how current records are decoded, averaged, copied, configured and written as text. The
 * decode tests build a record byte by byte, set the beam and cell counts the decoder checks it
 * against, and then compare the fields. Tests of counters and averages feed several records to one
 * object, because the result depends on what came before. The text tests skip decoding and fill
 * the fields directly from a shared two-cell profile, so the expected lines follow from a few
 * known numbers.
 */
#include "records/CurrentData.h"
#include "instrument/QzConf.h"

#include "records/tests/RecordFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace records;

namespace {

// A null time leaves m_time to the record's own clock, while a given time takes its place. The
// whole vector counts as available, so a truncated buffer has to be tested by calling the member
// directly.
bool Decode(CCurrentData& d, const std::vector<uint8_t>& r, const base::SYSTEMTIME* t = nullptr)
{
    return d.Decode(t, r.data(), r.size());
}

// A profile of `cells` cells whose velocity of beam b, cell c is
// (b + 1) * 100 + c counts and amplitude 40 + 10 * b + c.
RecordFixture Profile(uint8_t id, int beams, int cells, size_t header, size_t at)
{
    // The size comes from the same beam and cell counts that the test gives the decoder, so the
    // record passes the length check unless a test sets them apart on purpose.
    RecordFixture f(id, static_cast<size_t>(instrument::GetRecordSize(id, beams, cells)));
    f.Clock();
    (void)header;
    const size_t bc = static_cast<size_t>(beams) * cells;
    for (int b = 0; b < beams; ++b)
        for (int c = 0; c < cells; ++c) {
            // Values are stored beam by beam, not cell by cell: with two cells, beam 1 cell 0 has
            // k = 2. The amplitude bytes start after the whole velocity block, so three beams of
            // two cells put them 12 bytes behind it.
            const size_t k = static_cast<size_t>(b) * cells + c;
            f.S16(at + 2 * k, static_cast<int16_t>((b + 1) * 100 + c));
            f.U8(at + 2 * bc + k, static_cast<uint8_t>(40 + 10 * b + c));
        }
    return f;
}

} // namespace

TEST(CCurrentData, DecodesEachRecordIdIntoItsFields)
{
    // The setup function runs after the beam and cell counts are set, so it can prepare state that
    // the record must change or must leave alone.
    struct Case {
        const char* name;
        int beams, cells;
        std::function<void(CCurrentData&)> setup;
        std::vector<uint8_t> record;
        std::function<void(const CCurrentData&)> check;
    };
    const auto none = [](CCurrentData&) {};
    const Case cases[] = {
        {"0x01 three beams", 3, 1, none,
         RecordFixture(0x01, 42)
             .Clock()
             .U16(10, 0x1234)
             .U8(24, 1)
             .U16(26, 2000)
             .S16(30, 1000)
             .S16(32, -2000)
             .S16(34, 300)
             .U8(36, 100)
             .U8(37, 50)
             .U8(38, 20)
             .Build(),
         [](const CCurrentData& d) {
             EXPECT_EQ(d.m_time.wYear, 2005);
             EXPECT_EQ(d.m_time.wMonth, 7);
             EXPECT_EQ(d.m_time.wDay, 24);
             EXPECT_EQ(d.m_time.wHour, 13);
             EXPECT_EQ(d.m_cellsDecoded, 1);
             // Velocities are signed counts of 0.001 m/s, so 1000 reads as 1.0 and -2000 as -2.0.
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 1.0);
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[1], -2.0);
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[2], 0.3);
             EXPECT_EQ(d.m_cells[0].amplitude[2], 20);
             // With no noise level set, the amplitude of 100 counts is scaled by 0.43 dB per
             // count.
             EXPECT_DOUBLE_EQ(d.m_cells[0].amplitudeDb[0], 43.0);
             EXPECT_EQ(d.m_cells[0].meanAmplitude, 56); // 170 / 3
             EXPECT_EQ(d.m_status, 0x1234);
             // The pressure is split into a high byte at 24 and a low word at 26: (1 * 65536 +
             // 2000) / 1000 = 67.536.
             EXPECT_DOUBLE_EQ(d.m_pressure, 67.536);
         }},
        {"0x01 one beam", 1, 1, none, RecordFixture(0x01, 36).Clock().S16(30, -5).U8(32, 77).Build(),
         [](const CCurrentData& d) {
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], -0.005);
             // The amplitudes follow directly behind the velocities, so their offset moves with
             // the beam count: byte 32 for one beam, 34 for two and 36 for three.
             EXPECT_EQ(d.m_cells[0].amplitude[0], 77);
         }},
        {"0x70 and 0x80 share the layout of 0x01", 2, 1, none,
         RecordFixture(0x70, 40).Clock().S16(30, 7).S16(32, 8).U8(34, 5).U8(35, 6).Build(),
         [](const CCurrentData& d) {
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[1], 0.008);
             EXPECT_EQ(d.m_cells[0].amplitude[1], 6);
         }},
        {"0x80", 3, 1, none, RecordFixture(0x80, 42).Clock().S16(34, -1).U8(38, 4).Build(),
         [](const CCurrentData& d) {
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[2], -0.001);
             EXPECT_EQ(d.m_cells[0].amplitude[2], 4);
         }},
        {"0x12 noise resets the counters", 3, 1,
         [](CCurrentData& d) {
             d.m_counter = 99;
             d.m_counterLowByte = 9;
         },
         RecordFixture(0x12, 42).U8(12, 0).U8(15, 8).Build(),
         [](const CCurrentData& d) {
             // A noise level of 0 is kept here, whereas a 0x50 record raises it to 1.
             EXPECT_EQ(d.m_noise[0], 0);
             EXPECT_EQ(d.m_noise[3], 8);
             EXPECT_EQ(d.m_counter, 0);
             EXPECT_EQ(d.m_counterLowByte, 0);
         }},
        {"0x21", 3, 2,
         [](CCurrentData& d) {
             d.m_noise = {10, 10, 10, 10};
         },
         Profile(0x21, 3, 2, 32, 30).U8(24, 0).U16(26, 1234).Build(),
         [](const CCurrentData& d) {
             EXPECT_DOUBLE_EQ(d.m_pressure, 1.234);
             EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[0], 0.101);
             // The noise level of the beam, set before decoding, is subtracted before the counts
             // are scaled.
             EXPECT_DOUBLE_EQ(d.m_cells[0].amplitudeDb[0], (40 - 10) * 0.43);
             EXPECT_EQ(d.m_cells[1].meanAmplitude, 51); // (41 + 51 + 61) / 3
         }},
        {"0x24 carries no extended values", 3, 2, [](CCurrentData& d) { d.m_secondGeneration = 1; },
         Profile(0x24, 3, 2, 120, 118).S16(38, 1500).Build(),
         [](const CCurrentData& d) {
             // The word at byte 38 is filled and the second-generation flag is set, yet this id
             // leaves the extended values at 0. The same word in a 0x20 record gives 1.5.
             EXPECT_DOUBLE_EQ(d.m_extVelocities[0], 0.0);
             EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[1], 0.201);
         }},
        {"0x81 two beams", 2, 1, none,
         RecordFixture(0x81, 48).Clock().U16(32, 4711).S16(40, 10).S16(42, 20).U8(44, 9).U8(45, 8).Build(),
         [](const CCurrentData& d) {
             EXPECT_EQ(d.m_counter, 4711);
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[1], 0.02);
             EXPECT_EQ(d.m_cells[0].amplitude[1], 8);
         }},
        {"0x50 noise at least 1", 3, 1, [](CCurrentData& d) { d.m_counter = 99; },
         RecordFixture(0x50, 42).U8(12, 0).U8(13, 1).U8(14, 7).U8(15, 9).Build(),
         [](const CCurrentData& d) {
             // Byte 12 holds 0 and is raised to 1, while the 1 in byte 13 and the 9 in byte 15
             // pass unchanged.
             EXPECT_EQ(d.m_noise[0], 1);
             EXPECT_EQ(d.m_noise[1], 1);
             EXPECT_EQ(d.m_noise[3], 9);
             EXPECT_EQ(d.m_counter, 0);
         }},
        {"0x41 noise", 3, 1, none, RecordFixture(0x41, 38).U8(14, 3).U8(17, 6).Build(),
         [](const CCurrentData& d) {
             // The four noise bytes begin at 14 in this record, not at 12 as in 0x12 and 0x50.
             EXPECT_EQ(d.m_noise[0], 3);
             EXPECT_EQ(d.m_noise[3], 6);
         }},
        {"0x20 second generation", 3, 2, [](CCurrentData& d) { d.m_secondGeneration = 1; },
         Profile(0x20, 3, 2, 120, 118).S16(38, 1500).S16(30, -250).U8(46, 5).U8(50, 6).S16(51, -7).Build(),
         [](const CCurrentData& d) {
             EXPECT_EQ(d.m_cellsDecoded, 2);
             EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[2], 0.301);
             EXPECT_EQ(d.m_cells[1].amplitude[2], 61);
             EXPECT_DOUBLE_EQ(d.m_extVelocities[0], 1.5);
             // The two extended groups have different scales: 1500 counts at 0.001 give 1.5, but
             // -250 counts at 0.01 give -2.5.
             EXPECT_DOUBLE_EQ(d.m_extValues[0], -2.5);
             EXPECT_EQ(d.m_extBytes[0], 5);
             EXPECT_EQ(d.m_extByte50, 6);
             EXPECT_EQ(d.m_extWord51, -7);
         }},
        {"0x28 distance", 3, 2, none, Profile(0x28, 3, 2, 32, 30).U8(24, 12).U16(26, 3456).Build(),
         [](const CCurrentData& d) {
             // Bytes 24 and 26, which carry the pressure in other records, hold the distance
             // quality and the distance here, so the pressure must stay at 0.
             EXPECT_DOUBLE_EQ(d.m_pressure, 0.0);
             EXPECT_DOUBLE_EQ(d.GetDistance(), 3.456);
             EXPECT_EQ(d.GetDistanceQuality(), 12);
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[1], 0.2);
         }},
        {"0x29 amplitudes only", 3, 2, none,
         RecordFixture(0x29, 126)
             .Clock()
             .U16(30, 11)
             .U16(36, 44)
             .U16(38, 1500)
             .U16(40, 2500)
             .U8(118, 1)
             .U8(123, 6)
             .Build(),
         [](const CCurrentData& d) {
             // These words are in tenths, so 11 reads as 1.1.
             EXPECT_DOUBLE_EQ(d.m_beamValues[0], 1.1);
             EXPECT_DOUBLE_EQ(d.m_beamValues[3], 4.4);
             // The two words land in reverse order: the one at byte 38 goes to index 1 and the one
             // at byte 40 to index 0.
             EXPECT_DOUBLE_EQ(d.m_extraValues[1], 1.5);
             EXPECT_DOUBLE_EQ(d.m_extraValues[0], 2.5);
             EXPECT_EQ(d.m_cells[0].amplitude[0], 1);
             // Three beams of two cells take the six bytes 118 to 123, so the last byte belongs to
             // beam 2, cell 1.
             EXPECT_EQ(d.m_cells[1].amplitude[2], 6);
         }},
        {"0x2A header slot for three beams", 4, 2,
         [](CCurrentData& d) {
             d.m_secondGeneration = 1;
             // A value the record does not contain is placed in the fourth beam of the header
             // slot, so that an overwrite would show.
             d.m_cells[CurrentDataValues::kHeaderSlot].velocity[3] = 7.0;
         },
         RecordFixture(0x2A, 88)
             .Clock()
             .U8(25, 0x02)
             .U8(34, 5)
             .U8(35, 2)
             .S16(36, 100)
             .S16(40, 300)
             .U8(42, 1)
             .U8(45, 2)
             .S16(48, 250)
             .S16(50, 1200)
             .S16(54, 5000)
             .U8(54 + 16, 33)
             .U8(54 + 24, 66)
             .Build(),
         [](const CCurrentData& d) {
             const CellSlot& h = d.m_cells[CurrentDataValues::kHeaderSlot];
             EXPECT_DOUBLE_EQ(h.velocity[0], 0.01); // 0.1 mm/s resolution
             EXPECT_DOUBLE_EQ(h.velocity[2], 0.03);
             EXPECT_DOUBLE_EQ(h.velocity[3], 7.0); // byte 34 is capped at three beams
             EXPECT_EQ(h.amplitude[0], 1);
             EXPECT_EQ(h.correlation[0], 2);
             EXPECT_DOUBLE_EQ(d.m_cellSize, 0.25);
             EXPECT_DOUBLE_EQ(d.m_cellDistanceOffset, 1.2);
             // The cells start at byte 54. Four beams of two cells need 16 bytes of velocities,
             // then 8 of amplitudes, then 8 of correlations, which puts the amplitudes at 70 and
             // the correlations at 78.
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.5);
             EXPECT_EQ(d.m_cells[0].amplitude[0], 33);
             EXPECT_EQ(d.m_cells[0].correlation[0], 66);
         }},
        {"0x40", 2, 2, none, Profile(0x40, 2, 2, 30, 28).U16(10, 0xBEEF).Build(),
         [](const CCurrentData& d) {
             EXPECT_EQ(d.m_status, 0xBEEF);
             EXPECT_DOUBLE_EQ(d.m_cells[1].velocity[1], 0.201);
         }},
        {"0x42", 3, 1, none,
         RecordFixture(0x42, 36).U16(4, 500).U16(10, 12345).S16(12, -100).S16(14, 77).U16(18, 900).U16(20, 5).Build(),
         [](const CCurrentData& d) {
             EXPECT_DOUBLE_EQ(d.m_pressure, 12.345);
             EXPECT_DOUBLE_EQ(d.m_extraValues[2], -0.1);
             EXPECT_EQ(d.GetDistanceQuality(), 77);
             EXPECT_DOUBLE_EQ(d.m_extraValues[4], 0.9);
             // The word at byte 20 is taken unscaled, unlike the neighbouring one at byte 18,
             // where 900 becomes 0.9.
             EXPECT_DOUBLE_EQ(d.m_extraValues[5], 5.0);
             EXPECT_DOUBLE_EQ(d.m_extraValues[1], 0.5);
         }},
        {"0x42 skipped on type 3", 3, 1,
         [](CCurrentData& d) {
             d.m_instrumentType = 3;
             d.m_pressure = 4.0;
         },
         RecordFixture(0x42, 36).U16(10, 12345).Build(),
         [](const CCurrentData& d) {
             // The record is accepted and marks new data, but on this instrument type its pressure
             // of 12.345 must not replace the value already held.
             EXPECT_DOUBLE_EQ(d.m_pressure, 4.0);
             EXPECT_EQ(d.m_newData, 1);
         }},
        {"0x51 cells from byte 2", 2, 1,
         [](CCurrentData& d) {
             d.m_noise = {10, 10, 10, 10};
         },
         // Two beams (bits 0-1 = 1) and two cells (bits 2-4 = 1), counter 7.
         RecordFixture(0x51, 22).DataInSizeField().U8(2, 0x05).U8(3, 7).S16(4, 250).U8(12, 100).U8(16, 80).Build(),
         [](const CCurrentData& d) {
             // The record's own cell count wins over the single cell configured.
             EXPECT_EQ(d.m_cellsDecoded, 2);
             EXPECT_EQ(d.m_counter, 7);
             EXPECT_EQ(d.m_status, 0x05);
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.25);
             EXPECT_EQ(d.m_cells[0].amplitude[0], 100);
             // 20 is what 20 * log10(100 / 10) gives, a ratio to the noise level. The linear rule
             // of 0.43 dB per count would give 38.7 instead.
             EXPECT_NEAR(d.m_cells[0].amplitudeDb[0], 20.0, 1e-12);
             EXPECT_EQ(d.m_cells[0].correlation[0], 80);
         }},
        {"0x6A quality and mode", 1, 2, none,
         // velocity 14, quality 18, skipped 22..39, flags 40, modes 42.
         RecordFixture(0x6A, 46).U8(13, 2).S16(14, 123).U16(18, 0xFFFF).U16(20, 250).U8(40, 0x80).U8(43, 1).Build(),
         [](const CCurrentData& d) {
             EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.123);
             // A quality word of 0xFFFF becomes -9.0, the value that also marks masked cells in
             // the text output. Other words are hundredths, so 250 gives 2.5.
             EXPECT_DOUBLE_EQ(d.m_cells[0].amplitudeDb[0], -9.0);
             EXPECT_DOUBLE_EQ(d.m_cells[1].amplitudeDb[0], 2.5);
             EXPECT_EQ(d.m_cellFlags[0], 0x80);
             // Masking follows the mode bytes, not the flags: cell 0 has flag 0x80 and mode 0 and
             // stays visible, while cell 1 has mode 1 and is masked.
             EXPECT_FALSE(d.IsCellMasked(0));
             EXPECT_TRUE(d.IsCellMasked(1));
         }},
        {"0x07 echo peak", 1, 1, [](CCurrentData& d) { d.m_echoPeak = 5.0f; },
         // Too few samples for a peak: the combined peak is -1.
         RecordFixture(0x07, 110).U16(4, 100).Build(),
         [](const CCurrentData& d) { EXPECT_FLOAT_EQ(d.m_echoPeak, -1.0f); }},
        {"an id without a rule", 3, 1, [](CCurrentData& d) { d.m_pressure = 3.0; },
         RecordFixture(0x06, 36).U8(24, 9).Build(),
         [](const CCurrentData& d) {
             // An unknown id passes as long as the record itself is intact. It changes no pressure
             // but still marks new data.
             EXPECT_DOUBLE_EQ(d.m_pressure, 3.0);
             EXPECT_EQ(d.m_newData, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case keeps the noise levels, counters and flags of one record from
        // leaking into the next.
        CCurrentData d;
        d.m_nBeams = c.beams;
        d.m_nCells = c.cells;
        c.setup(d);
        // A failed decode ends the test here, since the checks would otherwise judge untouched
        // fields.
        ASSERT_TRUE(Decode(d, c.record));
        c.check(d);
    }
}

TEST(CCurrentData, RefusesRecordsThatDoNotFitAndKeepsItsValues)
{
    struct Case {
        const char* name;
        int beams, cells;
        std::vector<uint8_t> record;
    };
    // The record checks cover counts that disagree with the configuration as well as counts that
    // do not fit the storage. 0x2B splits its cell count over two bytes, so 44 in byte 35 and 1 in
    // byte 52 make 44 + 256 = 300. In 0x51 a byte 2 of zero means one beam and one cell, fewer
    // than the four beams configured.
    const Case cases[] = {
        {"0x20 of 10 cells while 20 are expected", 3, 20, Profile(0x20, 3, 10, 120, 118).Build()},
        {"0x2A cells differ", 3, 3, RecordFixture(0x2A, 80).U8(35, 2).Build()},
        // Cells beyond the 128 slots are refused even when expected.
        {"0x2A of 200 cells", 1, 200, RecordFixture(0x2A, 856).U8(35, 200).Build()},
        {"0x2B of 300 cells", 1, 300, RecordFixture(0x2B, 1256).U8(35, 44).U8(52, 1).Build()},
        {"0x6A cells differ", 1, 3, RecordFixture(0x6A, 46).U8(13, 2).Build()},
        {"0x01 shorter than its layout", 3, 1, RecordFixture(0x01, 20).Build()},
        {"0x2A shorter than its cells", 3, 20, RecordFixture(0x2A, 80).U8(35, 20).Build()},
        {"0x51 with more beams configured than recorded", 4, 1,
         RecordFixture(0x51, 10).DataInSizeField().U8(2, 0x00).Build()},
        {"0x07 whose samples run past the record", 3, 1, RecordFixture(0x07, 20).U16(4, 200).Build()},
        {"bad checksum", 3, 1, testkit::RecordBuilder(0x01).TotalSize(42).BadChecksum().Build()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCurrentData d;
        d.m_nBeams = c.beams;
        d.m_nCells = c.cells;
        // Both fields start from values that a refused record must treat differently: the decoded
        // cell count goes back to the configured one, while the pressure stays as it was.
        d.m_cellsDecoded = 1;
        d.m_pressure = 1.5;
        EXPECT_FALSE(Decode(d, c.record));
        EXPECT_EQ(d.m_cellsDecoded, c.cells);
        EXPECT_DOUBLE_EQ(d.m_pressure, 1.5);
        EXPECT_EQ(d.m_newData, 0);
    }
    CCurrentData d;
    const auto r = RecordFixture(0x01, 42).Build();
    EXPECT_FALSE(d.Decode(nullptr, r.data(), r.size() - 1)); // truncated in the buffer
    // This record is intact and complete, so the beam count of 0 is what makes the decoder refuse
    // it.
    d.m_nBeams = 0;
    EXPECT_FALSE(Decode(d, r));
}

TEST(CCurrentData, VelocimeterCounterCountsItsWraps)
{
    // One object takes the four records in turn, because the full counter depends on the previous
    // low byte. The step from 255 to 0 counts as a wrap and adds 256, giving 256 and then 257.
    CCurrentData d;
    d.m_analogInput1Kind = 2;
    d.m_analogInput2Kind = 2;
    const base::SYSTEMTIME t{2024, 3, 0, 1, 12, 0, 0, 0};
    for (auto [low, expected] : {std::pair{254, 254}, {255, 255}, {0, 256}, {1, 257}}) {
        const auto r = RecordFixture(0x10, 24)
                           .DataInSizeField()
                           .U8(2, 0x34)
                           .U8(3, static_cast<uint8_t>(low))
                           .U8(4, 2)
                           .U8(5, 0x12)
                           .U16(6, 3)
                           .U16(8, 999)
                           .S16(10, 40)
                           .U8(16, 50)
                           .U8(19, 60)
                           .Build();
        ASSERT_TRUE(Decode(d, r, &t));
        EXPECT_EQ(d.m_counter, expected);
    }
    EXPECT_EQ(d.m_time.wYear, 2024);
    // The high byte 2 and the low word 3 give (2 * 65536 + 3) / 1000 = 131.075.
    EXPECT_DOUBLE_EQ(d.m_pressure, 131.075);
    EXPECT_EQ(d.m_analogValue1, 999);
    // The second analog value is put together from two separate bytes: 0x12 at byte 5 is the high
    // half and 0x34 at byte 2 the low half.
    EXPECT_EQ(d.m_analogValue2, 0x1234);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 0.04);
    // Three velocities fill bytes 10 to 15, so the amplitudes begin at 16 and the correlations at
    // 19.
    EXPECT_EQ(d.m_cells[0].amplitude[0], 50);
    EXPECT_EQ(d.m_cells[0].correlation[0], 60);
}

TEST(CCurrentData, EnsembleCounterCountsBurstsWithoutAveraging)
{
    CCurrentData d;
    d.m_nBeams = 1;
    d.m_nCells = 1;
    // The ensemble numbers run 1, 2, 1. The very first 1 opens burst 0 without being counted, and
    // the return to 1 starts burst 1.
    for (auto [n, bursts] : {std::pair{1u, 0}, {2u, 0}, {1u, 1}}) {
        const auto r = RecordFixture(0x2B, 60).U32(30, n).U8(35, 1).S16(54, 10).U8(56, 20).U8(57, 30).Build();
        ASSERT_TRUE(Decode(d, r));
        EXPECT_EQ(d.m_counter, static_cast<int>(n));
        // For this record the low-byte field carries the number of bursts, not part of the
        // ensemble counter.
        EXPECT_EQ(d.m_counterLowByte, bursts);
        EXPECT_EQ(d.m_burstNumber, bursts);
        EXPECT_EQ(d.m_sampleNumber, static_cast<int>(n));
    }
    EXPECT_DOUBLE_EQ(d.m_cells[0].amplitudeDb[0], 10.0); // 0.5 dB steps
    EXPECT_EQ(d.m_cells[0].correlation[0], 30);
}

TEST(CCurrentData, AveragesEnsemblesAndClosesOnTheNextFirstRecord)
{
    CCurrentData d;
    d.m_nBeams = 1;
    d.m_nCells = 1;
    // With averaging on, records add up until one numbered 1 arrives again, so a complete average
    // is known only when the next one begins.
    d.m_averaging = 1;
    const auto record = [](uint32_t n, int16_t v, uint8_t amp, uint8_t cor, uint16_t pressure) {
        return RecordFixture(0x2B, 60)
            .Clock()
            .U16(26, pressure)
            .U32(30, n)
            .U8(35, 1)
            .S16(54, v)
            .U8(56, amp)
            .U8(57, cor)
            .Build();
    };
    ASSERT_TRUE(Decode(d, record(1, 100, 10, 50, 1000)));
    ASSERT_TRUE(Decode(d, record(2, 200, 11, 51, 2000)));
    ASSERT_TRUE(Decode(d, record(3, 600, 11, 52, 3000)));
    EXPECT_EQ(d.m_averageCount, 3);

    const auto next = record(1, 1000, 90, 90, 9000);
    // This decode closes the average and puts the means in the fields. The record's own values,
    // 1000 counts and amplitude 90, must not enter them, and the running count drops to 0.
    ASSERT_TRUE(Decode(d, next));
    EXPECT_EQ(d.m_averageCount, 0);
    EXPECT_EQ(d.m_largestAverageCount, 3);
    // (100 + 200 + 600) / 3 = 300 counts, which is 0.3 m/s.
    EXPECT_NEAR(d.m_cells[0].velocity[0], 0.3, 1e-12);
    EXPECT_NEAR(d.m_cells[0].amplitudeDb[0], 16.0 / 3 * 1.0, 1e-12); // (5 + 5.5 + 5.5) / 3
    EXPECT_EQ(d.m_cells[0].amplitude[0], 11);                        // 32 / 3 rounded
    EXPECT_EQ(d.m_cells[0].correlation[0], 51);
    // The pressure is averaged as well: (1 + 2 + 3) / 3 = 2.
    EXPECT_DOUBLE_EQ(d.m_pressure, 2.0);

    // The caller decodes the closing record again: it opens the next average.
    ASSERT_TRUE(Decode(d, next));
    EXPECT_EQ(d.m_averageCount, 1);
    EXPECT_DOUBLE_EQ(d.m_cells[0].velocity[0], 1.0);

    // Without that second decode, the next average still starts from empty sums.
    CCurrentData e;
    e.m_nBeams = 1;
    e.m_nCells = 1;
    e.m_averaging = 1;
    ASSERT_TRUE(Decode(e, record(1, 100, 10, 50, 1000)));
    ASSERT_TRUE(Decode(e, record(1, 100, 10, 50, 1000)));
    ASSERT_TRUE(Decode(e, record(2, 700, 10, 50, 1000)));
    // The second record numbered 1 closed the first average, so the third is alone in the new one.
    // Leftover sums would pull the velocity from 0.7 to (0.1 + 0.7) / 2 = 0.4.
    EXPECT_EQ(e.m_averageCount, 1);
    EXPECT_DOUBLE_EQ(e.m_cells[0].velocity[0], 0.7);
}

TEST(CCurrentData, CopyCarriesValuesButNotTheRecordBase)
{
    CCurrentData a;
    a.m_name = "link";
    a.m_nCells = 7;
    a.m_cells[5].velocity[2] = 1.25;
    a.m_newData = 1;
    CCurrentData b;
    b.m_name = "document";
    // The name belongs to the record base and identifies the target, so a copy must leave it alone
    // while the measured values and the new-data mark move across.
    b.Copy(a);
    EXPECT_EQ(b.m_name, "document");
    EXPECT_EQ(b.m_nCells, 7);
    EXPECT_DOUBLE_EQ(b.m_cells[5].velocity[2], 1.25);
    EXPECT_EQ(b.m_newData, 1);
    // Init has to undo the copied state: the beam count returns to 3 and the cell slots to zero.
    b.Init();
    EXPECT_EQ(b.m_nBeams, 3);
    EXPECT_DOUBLE_EQ(b.m_velocityScale, 0.001);
    EXPECT_DOUBLE_EQ(b.m_cells[5].velocity[2], 0.0);
}

namespace {

// Two cells, three beams, ENU: cell 0 points east at 1 m/s, cell 1 south-west.
void TwoCells(CCurrentData& d)
{
    d.m_nBeams = 3;
    d.m_cellsDecoded = 2;
    d.m_cellDistanceOffset = 0.3;
    d.m_cellSize = 0.5;
    // The third member of a SYSTEMTIME is the day of the week, so the day of the month is the
    // fourth value, 24.
    d.m_time = base::SYSTEMTIME{2005, 7, 0, 24, 13, 30, 15, 0};
    d.m_cells[0].velocity = {1.0, 0.0, 0.25, 0};
    d.m_cells[1].velocity = {-0.5, -0.5, -0.125, 0};
    d.m_cells[0].amplitude = {100, 101, 102, 0};
    d.m_cells[1].amplitude = {90, 91, 92, 0};
    d.m_cells[0].correlation = {70, 71, 72, 0};
    d.m_cells[1].correlation = {60, 61, 62, 0};
}

} // namespace

TEST(CCurrentDataText, WritesTheBeamAndProfileLines)
{
    CCurrentData d;
    TwoCells(d);
    // A second argument of -1 leaves out the two leading number columns. Otherwise it counts from
    // zero and is printed plus one, so 4 shows as 5, while the third argument is printed as given.
    EXPECT_EQ(d.FormatVelocityLine(0, -1, 0), "   1.000   -0.500\n");
    EXPECT_EQ(d.FormatVelocityLine(2, 4, 9), "    5     9    0.250   -0.125\n");
    EXPECT_EQ(d.FormatAmplitudeLine(1, -1, 0), " 101.0   91.0\n");
    EXPECT_EQ(d.FormatCorrelationLine(2, 0, 1), "    1     1   72.0   62.0\n");
    // The finer scale brings a fourth decimal, but only on lines that carry the leading numbers.
    d.m_velocityScale = 0.0001;
    EXPECT_EQ(d.FormatVelocityLine(0, 0, 1), "    1     1   1.0000  -0.5000\n");
    EXPECT_EQ(d.FormatVelocityLine(0, -1, 1), "   1.000   -0.500\n");
    // The distance of a cell is the offset plus its one-based number times the cell size: 0.3 + 1
    // * 0.5 = 0.80, then 1.30. Cell 1 has a speed of sqrt(0.25 + 0.25) = 0.707 towards 225
    // degrees.
    EXPECT_EQ(d.FormatProfileLine(-1, 0), "  1   0.80   1.000   0.000   0.250 100.0 101.0 102.0   1.000   90.00\n"
                                          "  2   1.30  -0.500  -0.500  -0.125  90.0  91.0  92.0   0.707  225.00\n");
    d.m_highResolution = 1;
    d.m_zCell = 1;
    // Numbering from zero drops the offset, so the distances become 0.00 and 0.50. This form of
    // the line also gains the correlation columns and six trailing columns.
    EXPECT_EQ(d.FormatProfileLine(0, 1),
              "  0   0.00  1.0000  0.0000  0.2500 100.0 101.0 102.0  70.0  71.0  72.0  1.0000"
              "   90.00 0 0 0 0 0 0\n"
              "  1   0.50 -0.5000 -0.5000 -0.1250  90.0  91.0  92.0  60.0  61.0  62.0  0.7071"
              "  225.00 0 0 0 0 0 0\n");
}

TEST(CCurrentDataText, MasksCellsWhoseModeIsOne)
{
    CCurrentData d;
    TwoCells(d);
    d.m_cellModes[1] = 1;
    EXPECT_EQ(d.FormatVelocityLine(0, -1, 0), "   1.000   -9.000\n");
    EXPECT_EQ(d.FormatAmplitudeLine(0, -1, 0), " 100.0   -9.0\n");
    // A masked cell keeps its columns filled with -9, so later cells stay in their places. In a
    // profile line it also keeps its number and distance.
    EXPECT_EQ(d.FormatSpeedDirectionLine(";"), "  1.000;  90.00; -9.000;  -9.00\n");
    EXPECT_EQ(SplitLines(d.FormatProfileLine(-1, 0))[1],
              "  2   1.30  -9.000  -9.000  -9.000  -9.0  -9.0  -9.0  -9.000   -9.00\n");
    // Cell 0 is never masked when cells count from zero.
    d.m_cellModes[0] = 1;
    d.m_zCell = 1;
    EXPECT_FALSE(d.IsCellMasked(0));
    d.m_zCell = 0;
    EXPECT_TRUE(d.IsCellMasked(0));
}

TEST(CCurrentDataText, SpeedAndDirectionFollowTheCoordinateSystem)
{
    struct Case {
        int system;
        double east, north, speed, direction;
    };
    // The direction is a bearing clockwise from north, atan2(east, north), with negative angles
    // moved up by 360: east -1 gives -90 and so 270. XYZ velocities are treated like ENU ones.
    // Beam velocities have no horizontal components to combine, so both results are 0.
    const Case cases[] = {
        {0, 1.0, 0.0, 1.0, 90.0},
        {0, -1.0, 0.0, 1.0, 270.0},
        {0, 0.0, 0.0, 0.0, 0.0},
        {1, 0.0, -2.0, 2.0, 180.0},
        {0, 3.0, 4.0, 5.0, std::atan2(3.0, 4.0) * 180 / M_PI},
        {2, 3.0, 4.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        CCurrentData d;
        d.m_coordinateSystem = c.system;
        d.m_cells[0].velocity = {c.east, c.north, 0, 0};
        // Neither variable has a value before the call, so SpeedDirection has to write both even
        // when it cannot compute a direction.
        double speed, direction;
        d.SpeedDirection(0, speed, direction);
        EXPECT_NEAR(speed, c.speed, 1e-12) << c.east << " " << c.north;
        EXPECT_NEAR(direction, c.direction, 1e-12) << c.east << " " << c.north;
    }
}

TEST(CCurrentDataText, WritesTheCsvColumnsAndTheirHeader)
{
    CCurrentData d;
    TwoCells(d);
    EXPECT_EQ(d.FormatCsvHeader(";"), "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2;"
                                      "Speed#1(0.80m);Dir#1(0.80m);Speed#2(1.30m);Dir#2(1.30m)\n");
    EXPECT_EQ(d.FormatCsvLine(","), d.FormatCsvHeader(","));
    // Counting from zero changes the distances in the header but not the numbers, which still
    // begin at 1. High resolution adds the third decimal to the distances.
    d.m_zCell = 1;
    d.m_highResolution = 1;
    EXPECT_EQ(d.FormatCsvHeader(","), "DateTime,Battery,Heading,Pitch,Roll,Pressure,Temperature,AnalogIn1,AnalogIn2,"
                                      "Speed#1(0.000m),Dir#1(0.000m),Speed#2(0.500m),Dir#2(0.500m)\n");
    EXPECT_EQ(d.FormatSpeedDirectionLine(";"), "  1.000;  90.00;  0.707; 225.00\n");

    // Without cells the fixed columns remain and no separator trails behind them. The velocity
    // line still shows its leading numbers, whereas the profile text, with one line per cell, is
    // empty.
    d.m_cellsDecoded = 0;
    EXPECT_EQ(d.FormatCsvHeader(";"), "DateTime;Battery;Heading;Pitch;Roll;Pressure;Temperature;AnalogIn1;AnalogIn2\n");
    EXPECT_EQ(d.FormatSpeedDirectionLine(";"), "\n");
    EXPECT_EQ(d.FormatVelocityLine(0, 0, 3), "    1     3 \n");
    EXPECT_EQ(d.FormatProfileLine(0, 3), "");
}

TEST(CCurrentDataText, NumbersCellsFromZeroWithoutTheOffset)
{
    CCurrentData d;
    TwoCells(d);
    // The third cell has no velocity set, yet it gets its line, because the decoded count alone
    // decides how many lines there are.
    d.m_cellsDecoded = 3;
    d.m_zCell = 1;
    const auto lines = SplitLines(d.FormatProfileLine(-1, 0));
    ASSERT_EQ(lines.size(), 3u);
    // Ten characters cover just the cell number and the distance, so the check does not depend on
    // the velocities.
    EXPECT_EQ(lines[0].substr(0, 10), "  0   0.00");
    EXPECT_EQ(lines[1].substr(0, 10), "  1   0.50");
    EXPECT_EQ(lines[2].substr(0, 10), "  2   1.00");
}

TEST(CCurrentDataText, WritesOneCurrentSentencePerCellByTheBeams)
{
    // The sentences contain a date in the locale's short form, so the locale is pinned to make the
    // expected text the same on each machine.
    PinnedLocale locale;
    CCurrentData d;
    TwoCells(d);
    d.m_cells[0].velocity[3] = 0.5;
    d.m_cells[0].amplitude[3] = 103;
    struct Case {
        int beams;
        const char* firstBody;
    };
    // Two and three beams share one set of fields, with the third velocity left empty for two. One
    // beam leaves speed and direction empty. Four beams insert the fourth velocity before the
    // speed, which shifts the fields behind it by one.
    const Case cases[] = {
        {1, "$PVLMC,24.07.2005 13:30:15,1,1.00,,,,,C,100,,,,,"},
        {2, "$PVLMC,24.07.2005 13:30:15,1,1.00,0.00,,1.00,90.0,C,100,101,,,,"},
        {3, "$PVLMC,24.07.2005 13:30:15,1,1.00,0.00,0.25,1.00,90.0,C,100,101,102,,,"},
        {4, "$PVLMC,24.07.2005 13:30:15,1,1.00,0.00,0.25,0.50,1.00,90.0,C,100,101,102,103,,,,"},
    };
    for (const auto& c : cases) {
        d.m_nBeams = c.beams;
        const auto sentences = SplitLines(d.FormatNmeaCells());
        ASSERT_EQ(sentences.size(), 2u) << c.beams;
        // The comparison stops before the asterisk because the checksum behind it is verified
        // separately.
        EXPECT_EQ(sentences[0].substr(0, sentences[0].find('*')), c.firstBody);
        for (const auto& s : sentences)
            EXPECT_TRUE(NmeaChecksumHolds(s)) << s;
    }
    d.m_nBeams = 3;
    // Beam coordinates give the first cell a speed and direction of 0 while its velocities are
    // still written. The masked second cell has -9 in these fields instead.
    d.m_coordinateSystem = 2;
    d.m_cellModes[1] = 1;
    const auto sentences = SplitLines(d.FormatNmeaCells());
    EXPECT_EQ(sentences[0].substr(0, sentences[0].find('*')),
              "$PVLMC,24.07.2005 13:30:15,1,1.00,0.00,0.25,0.00,0.0,C,100,101,102,,,");
    EXPECT_EQ(sentences[1].substr(0, sentences[1].find('*')),
              "$PVLMC,24.07.2005 13:30:15,2,-9.00,-9.00,-9.00,-9.00,-9.0,C,-9,-9,-9,,,");
    // A beam count without a sentence layout gives no text at all, not a sentence with missing
    // fields.
    d.m_nBeams = 5;
    EXPECT_EQ(d.FormatNmeaCells(), "");
}

TEST(CCurrentData, TakesItsConfigurationFromTheImage)
{
    struct Case {
        int32_t type;
        uint16_t beams, options;
        int expectedBeams;
    };
    // Four configured beams are reduced to three on types 0 and 2 unless option bit 0x0100 is set,
    // while types 3 and 6 keep four. Two beams pass unchanged. Bit 0x8000 does not affect the beam
    // count; it turns on numbering from zero.
    const Case cases[] = {
        {2, 4, 0, 3}, {2, 4, 0x0100, 4}, {3, 4, 0, 4}, {6, 4, 0, 4}, {0, 4, 0, 3}, {2, 2, 0x8000, 2},
    };
    for (const auto& c : cases) {
        instrument::CQzConf conf;
        conf.SetInstrumentType(c.type);
        conf.SetUserWord(18, c.beams);
        conf.SetUserWord(68, c.options);
        conf.SetUserWord(34, 25);
        conf.SetUserWord(32, 2);
        conf.SetUserWord(16, 60);
        conf.SetUserWord(58, 0x0010);
        conf.SetHeadWord(30, -4096);
        CCurrentData d;
        d.Configure(conf);
        EXPECT_EQ(d.m_nBeams, c.expectedBeams) << c.type << " " << c.options;
        EXPECT_EQ(d.m_zCell, (c.options & 0x8000) ? 1 : 0);
        EXPECT_EQ(d.m_nCells, 25);
        EXPECT_EQ(d.m_coordinateSystem, 2);
        EXPECT_EQ(d.m_userWord16, 60);
        // Bit 0x0010 in user word 58 selects the finer scale of 0.0001 in place of the default
        // 0.001.
        EXPECT_DOUBLE_EQ(d.m_velocityScale, 0.0001);
        // The matrix entries are signed, so a negative head word must come through with its sign.
        EXPECT_EQ(d.m_headMatrix[0], -4096);
        EXPECT_EQ(d.m_instrumentType, c.type);
    }
}
