/*
 * Builds small recorder files in memory, each paired with the name it is to be written under. A
 * profiler file is bytes appended in order: configuration blocks or a header first where the case
 * has them, then profile and wave records. The other families come ready from the test kit.
 * Velocities, amplitudes and wave values are formulas of beam, cell or byte offset, so one read
 * from the wrong place differs from the one expected.
 */
#include "tools/testkit/ConversionFixtures.h"

#include <algorithm>

namespace tools::testkit {
namespace {

namespace kit = datafiles::testkit;

// Falls with the cell and passes zero, so both signs occur: beam 0 gives 150, 60, -30.
const auto kVelocity = [](int b, int c) { return 150 * (b + 1) - 90 * c; };
const auto kAmplitude = [](int b, int c) { return 60 + 7 * b + c; };

kit::Bytes Profile(uint8_t id, int beams, int cells, int second, const kit::ProfileSensors& s = {})
{
    kit::Clock clock;
    // A count past one minute carries over: 60 becomes minute 1, second 0.
    clock.minute = second / 60;
    clock.second = second % 60;
    if (id != 0x29)
        return kit::ProfileRecord(id, beams, cells, clock, s, kVelocity, kAmplitude);
    // Amplitudes only, from byte 118: the sensors of a 0x21 record in front.
    kit::Bytes sensors = kit::ProfileRecord(0x21, beams, cells, clock, s, kVelocity, kAmplitude);
    kit::Bytes b = kit::Block(id, static_cast<size_t>(instrument::GetRecordSize(id, beams, cells)));
    // Bytes 0 to 3 stay as Block made them for this id instead of taking those of the 0x21 record.
    std::copy(sensors.begin() + 4, sensors.begin() + 30, b.begin() + 4);
    // Beam by beam: with 3 cells, beam 1 cell 2 lands at 118 + 5 = 123.
    for (int bm = 0; bm < beams; ++bm)
        for (int c = 0; c < cells; ++c)
            b[118 + static_cast<size_t>(bm * cells + c)] = static_cast<uint8_t>(kAmplitude(bm, c));
    kit::Seal(b);
    return b;
}

// Configuration blocks, then three records at 0, 20 and 40 seconds. The user block and the records
// both state 3 cells, so the two numbers must change together.
kit::Bytes Profiler(int beams, int coordinates, uint8_t id = 0x21, const std::string& headSerial = "QHQA 1234")
{
    kit::UserSettings user;
    user.beams = beams;
    user.coordinates = coordinates;
    user.cells = 3;
    kit::Bytes file;
    kit::Append(file, kit::HardwareBlock());
    kit::Append(file, kit::HeadBlock(beams, headSerial));
    kit::Append(file, kit::UserBlock(user));
    kit::ProfileSensors s;
    for (int i = 0; i < 3; ++i) {
        s.status = i == 2 ? 0x31 : 0x30; // the last one turned over
        kit::Append(file, Profile(id, beams, 3, 20 * i, s));
    }
    return file;
}

// A wave record of `id` with `n` frequencies; `missing` marks every value missing.
kit::Bytes Wave(uint8_t id, int n, bool missing)
{
    const size_t size = id == 0x60 ? 80 : (id == 0x61 ? 48 : (id == 0x62 ? 44 + 2 * n : 32 + 8 * n));
    kit::Bytes b = kit::Block(id, size);
    kit::PutClock(b, {});
    // Signed coefficients mark a missing one with -32768, the rest with 0xFFFF.
    const int mark = id == 0x63 ? 0x8000 : 0xFFFF;
    // Stops short of the last two bytes of the block, and leaves those before byte 10 as set
    // above.
    for (size_t at = 10; at + 2 < size; at += 2)
        kit::Put16(b, at, missing ? mark : static_cast<int>(at * 37));
    // The fill ran over these bytes too, so they are set after it and stay real in a record of
    // missing values. With n = 5 the words from byte 12 are 5, 40, 90, 10.
    b[10] = 1;
    b[11] = 3;
    if (id >= 0x62) {
        kit::Put16(b, 12, n);
        kit::Put16(b, 14, 40);
        kit::Put16(b, 16, 40 + 10 * n);
        kit::Put16(b, 18, 10);
    }
    kit::Seal(b);
    return b;
}

} // namespace

std::vector<Fixture> ConversionFixtures()
{
    std::vector<Fixture> fixtures;
    for (int beams = 1; beams <= 4; ++beams)
        fixtures.push_back({"profiler-" + std::to_string(beams) + "-beams.qvf", Profiler(beams, 0)});
    fixtures.push_back({"profiler-beam-coordinates.qvf", Profiler(3, 2)});
    // Comma and asterisk are delimiters in an NMEA sentence, so this serial tests how the text is
    // written out.
    fixtures.push_back({"profiler-serial-with-comma.qvf", Profiler(3, 0, 0x21, "Q,R 1*2")});
    fixtures.push_back({"profiler-amplitudes-only.qvf", Profiler(3, 0, 0x29)});
    fixtures.push_back({"profiler-long-range.qtp", Profiler(3, 0, 0x24)});

    kit::Bytes waves = Profiler(3, 0);
    for (const bool missing : {false, true}) {
        kit::Append(waves, Wave(0x60, 0, missing));
        kit::Append(waves, Wave(0x61, 0, missing));
        // The missing round also covers a record without frequencies: n = 0 gives 44 bytes.
        kit::Append(waves, Wave(0x62, missing ? 0 : 5, missing));
        kit::Append(waves, Wave(0x63, missing ? 1 : 5, missing));
    }
    fixtures.push_back({"waves.qvf", waves});

    // No configuration blocks: the reader offers a repaired copy.
    kit::Bytes blockless;
    for (int i = 0; i < 3; ++i)
        kit::Append(blockless, Profile(0x21, 3, 3, 20 * i));
    fixtures.push_back({"blockless.qvf", blockless});

    // The clock goes back at the third record: the run offers a truncated copy.
    kit::Bytes back = kit::ClassicHeader();
    // Only 10 goes back; 60 is later than all before it.
    for (const int second : {20, 40, 10, 60})
        kit::Append(back, Profile(0x21, 3, 2, second));
    fixtures.push_back({"clock-goes-back.qvf", back});

    // The other families, each typed by its extension.
    fixtures.push_back({"single-point.qbd", kit::SinglePointFile()});
    fixtures.push_back({"velocimeter.qsv", kit::VelocimeterFile(false)});
    fixtures.push_back({"velocimeter-inertial-unit.qsv", kit::VelocimeterFile(true)});
    fixtures.push_back({"laboratory-velocimeter.qdn", kit::LaboratoryFile()});
    fixtures.push_back({"wave-burst.qvf", kit::WaveFile()});
    fixtures.push_back({"single-beam.qmo", kit::SingleBeamFile()});
    return fixtures;
}

} // namespace tools::testkit
