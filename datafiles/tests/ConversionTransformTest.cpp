// The run's coordinate transforms: velocimeter velocities east-north-up with
// the inertial unit, wave samples turned with their burst header's attitude,
// and the wave record's settings.
#include "datafiles/QzFile.h"

#include "base/testkit/TempDir.h"
#include "datafiles/testkit/DataFileBuilder.h"
#include "instrument/BeamGeometry.h"
#include "instrument/testkit/RecordBuilder.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

namespace kit = datafiles::testkit;
using datafiles::CQzFile;
using datafiles::RecordLine;
using instrument::ReadU16;
using ::testkit::ReadText;
using ::testkit::TempDir;
using ::testkit::WriteBytes;

// The records hold signed words, and the cast brings back the sign that ReadU16 leaves out: 65336
// becomes -200.
int S16(const uint8_t* r, size_t offset)
{
    return static_cast<int16_t>(ReadU16(r + offset));
}

// Lines that show what the run hands to the velocimeter, IMU and wave writers.
struct ShowingWriters final : datafiles::ConversionWriters {
    // The inertial unit's counter at the start of every velocimeter burst.
    std::vector<int> burstStarts;
    // The value is taken during the call, so it shows whether the run had already set the counter
    // back. A burst that follows one counted inertial record would otherwise push 1.
    void StartVelocimeterBurst(CQzFile& f) override { burstStarts.push_back(f.m_nImuCounter); }
    std::string FormatLine(CQzFile& f, RecordLine kind, const datafiles::LineArgs& a) override
    {
        char b[160];
        // These two kinds open the text of an inertial record, so each record counts once.
        // ImuAttitude continues the text begun by ImuColumns and must not count again.
        if (kind == RecordLine::ImuRaw || kind == RecordLine::ImuColumns)
            f.m_nImuCounter += 1; // as the unit's writer counts its samples
        switch (kind) {
        // The line ends here only when a.xyz is set. Otherwise it stays "open" and the inertial
        // text completes it, as in "vel 0: 100 -200 300 open raw". The three words are read from
        // a.record, so turned values show up in _ENU.dat only if the run passes a record that
        // holds them.
        case RecordLine::VelocimeterVelocity:
            std::snprintf(b, sizeof b, "vel %d: %d %d %d%s%s", a.sample, S16(a.record, 10), S16(a.record, 12),
                          S16(a.record, 14), a.valid ? "" : " bad", a.xyz ? " end\n" : " open ");
            return b;
        case RecordLine::ImuRaw:
            return "raw\n";
        case RecordLine::ImuColumns:
            return "imu ";
        case RecordLine::ImuAttitude:
            std::snprintf(b, sizeof b, "att %.1f %.1f %.1f\n", a.heading, a.pitch, a.roll);
            return b;
        // The run passes scaled values here, not record words: a stored 100 arrives as 0.1 and
        // prints as 0.100.
        case RecordLine::WaveSampleCounted:
            std::snprintf(b, sizeof b, "%.3f %.3f %.3f %.3f\n", a.velocities[0], a.velocities[1], a.velocities[2],
                          a.velocities[3]);
            return b;
        // Other kinds of line give empty text, which keeps them out of the strings the tests
        // compare.
        default:
            return {};
        }
    }
};

class ConversionTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file.SetPrompt(&m_prompt);
        m_file.SetWriters(&m_writers);
    }
    // BeamAngle is shared by the whole process, so it is put back here; a value left by one run
    // would otherwise carry into the next test.
    void TearDown() override { instrument::BeamAngle = instrument::kDefaultBeamAngle; }
    // False means that either opening or converting failed. Tests call this repeatedly on the same
    // m_file, so a case also depends on the run starting its counts and settings afresh.
    bool OpenAndConvert(const std::string& name, const kit::Bytes& bytes, datafiles::ExportFileTypes bits)
    {
        std::string path = m_dir.Path(name);
        WriteBytes(path, bytes);
        if (!m_file.Open(path, true, false))
            return false;
        // Only the stem matters to the tests: Output and Exists look for "out" with the extension
        // of each file the run writes.
        std::string out = m_dir.Path("out.txt");
        base::OleDateTime from{0, false};
        base::OleDateTime to{0, false};
        return m_file.Convert(out, &from, &to, bits, false, true, false, false, false, false, false, ";", nullptr);
    }
    std::string Output(const char* ext) { return ReadText(m_dir.Path(std::string("out") + ext)); }
    bool Exists(const char* ext) { return std::filesystem::exists(m_dir.Path(std::string("out") + ext)); }

    TempDir m_dir;
    platform::ScriptedPrompt m_prompt;
    ShowingWriters m_writers;
    // Declared last and so destroyed first, while the prompt and writers it was given pointers to
    // still exist.
    CQzFile m_file;
};

// Floats of an inertial record of kind 0xC3 whose orientation matrix turns
// the instrument's frame by 90 degrees about the vertical: east := -Y,
// north := X, heading 0.
kit::Bytes ImuRecord()
{
    kit::Bytes r = ::testkit::RecordBuilder(113).TotalSize(86).Build();
    r[4] = 1;
    r[5] = 0xC3;
    // Multiplying (100, -200, 300) by this matrix alone gives (-300, 200, -100), not the expected
    // (200, 100, 300). The run must also change between the unit's axes and the instrument's, so
    // the rows can't be read as east, north and up.
    const float orientation[9] = {0, 0, -1, 0, -1, 0, -1, 0, 0};
    std::memcpy(&r[30], orientation, sizeof orientation);
    kit::Seal(r);
    return r;
}

// Settings blocks come first, then a system record, one velocity record and one inertial record.
// The inertial record stays last because a test removes it by cutting 86 bytes off the end. In the
// head matrix 4096 stands for 1, so beams (100, -200, 300) become X, Y, Z (100, -400, -300).
kit::Bytes VelocimeterFile(bool imuOn, int imuType, int coordinates)
{
    kit::UserSettings user;
    user.beams = 3;
    user.cells = 1;
    user.coordinates = coordinates;
    user.modeWord = imuOn ? 0x40 : 0;
    kit::Bytes bytes = kit::HardwareBlock("QSV 1234");
    // A head whose beams 1 and 3 are X and -Z and whose beam 2 is twice Y.
    kit::Append(bytes, kit::WithWords(kit::HeadBlock(3, "VHQA 1234"), {{30, 4096}, {38, 8192}, {46, -4096}}));
    kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{24, imuType}}));
    kit::Bytes system = ::testkit::RecordBuilder(17).TotalSize(28).Build();
    kit::PutClock(system, {});
    kit::Seal(system);
    kit::Append(bytes, system);
    kit::Bytes velocity = ::testkit::RecordBuilder(16).TotalSize(24).Build();
    // Offsets 10, 12 and 14 are the ones FormatLine reads back.
    kit::Put16(velocity, 10, 100);
    kit::Put16(velocity, 12, -200);
    kit::Put16(velocity, 14, 300);
    kit::Seal(velocity);
    kit::Append(bytes, velocity);
    kit::Append(bytes, ImuRecord());
    return bytes;
}

TEST_F(ConversionTransformTest, VelocimeterVelocitiesEastNorthUpWithTheInertialUnit)
{
    struct Case {
        bool imuOn;
        // The matrix kind alone is not enough: the first case has 0xC3 with the unit switched off
        // and expects a raw line and no turned file.
        int imuType; // user byte 24: 0xC3 is the orientation-matrix kind
        int coordinates;
        // Holds the velocities as recorded, even when a turned file is written beside it. For beam
        // input, (100, -400, -300) after the head matrix gives east 400, north 100 and up -300 in
        // the other file.
        const char* dat;
        const char* enu; // null: no _ENU.dat
    };
    const Case cases[] = {
        {false, 0xC3, 1, "vel 0: 100 -200 300 end\r\nraw\r\n", nullptr},
        {true, 0xCC, 1, "vel 0: 100 -200 300 open raw\r\n", nullptr},
        {true, 0xC3, 1, "vel 0: 100 -200 300 open imu att 0.0 0.0 0.0\r\n",
         "vel 0: 200 100 300 open imu att 0.0 0.0 0.0\r\n"},
        // Beam velocities reach the instrument's axes through the head matrix first.
        {true, 0xC3, 2, "vel 0: 100 -200 300 open imu att 0.0 0.0 0.0\r\n",
         "vel 0: 400 100 -300 open imu att 0.0 0.0 0.0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imuOn << " " << c.imuType << " " << c.coordinates);
        ASSERT_TRUE(
            OpenAndConvert("v.qsv", VelocimeterFile(c.imuOn, c.imuType, c.coordinates), datafiles::kExportVelocity));
        EXPECT_EQ(m_file.m_bEnuOutput, c.enu != nullptr);
        EXPECT_EQ(Output(".dat"), c.dat);
        EXPECT_EQ(Exists("_ENU.dat"), c.enu != nullptr);
        if (c.enu) {
            EXPECT_EQ(Output("_ENU.dat"), c.enu);
        }
        // Each case writes to the same names, so a turned file left behind would make Exists true
        // for a later case that expects none. Removing a file that isn't there is not an error.
        std::filesystem::remove(m_dir.Path("out_ENU.dat"));
    }
}

TEST_F(ConversionTransformTest, CutInertialRecordTakesItsVelocityLineButKeepsTheLastGroup)
{
    kit::Bytes bytes = VelocimeterFile(true, 0xC3, 1);
    kit::Bytes velocity = ::testkit::RecordBuilder(16).TotalSize(24).Build();
    velocity[3] = 1;
    kit::Seal(velocity);
    kit::Append(bytes, velocity);
    kit::Bytes cut = ImuRecord();
    // The matrix starts at byte 30, so 40 bytes end inside its third float. The record can't
    // complete the second velocity line, and no "vel 1" may remain in either file.
    cut.resize(40);
    kit::Append(bytes, cut);
    ASSERT_TRUE(OpenAndConvert("v.qsv", bytes, datafiles::kExportVelocity));
    EXPECT_EQ(Output(".dat"), "vel 0: 100 -200 300 open imu att 0.0 0.0 0.0\r\n");
    EXPECT_EQ(Output("_ENU.dat"), "vel 0: 200 100 300 open imu att 0.0 0.0 0.0\r\n");
}

TEST_F(ConversionTransformTest, FailedVelocitySamplesStandInOneAfterAnother)
{
    kit::Bytes bytes = VelocimeterFile(false, 0, 1);
    bytes.resize(bytes.size() - 86); // no inertial record
    // Both failed records repeat the values of the last good one and are marked bad, while the
    // sample number still advances to 1 and 2.
    for (int i = 0; i < 2; ++i)
        kit::Append(bytes, ::testkit::RecordBuilder(16).TotalSize(24).BadChecksum().Build());
    ASSERT_TRUE(OpenAndConvert("v.qsv", bytes, datafiles::kExportVelocity));
    EXPECT_EQ(Output(".dat"), "vel 0: 100 -200 300 end\r\nvel 1: 100 -200 300 bad end\r\n"
                              "vel 2: 100 -200 300 bad end\r\n");
    EXPECT_EQ(m_file.m_nChecksumErrors, 2);
}

TEST_F(ConversionTransformTest, EveryVelocimeterBurstRestartsTheInertialUnitCounter)
{
    kit::Bytes bytes = VelocimeterFile(true, 0xCC, 1);
    kit::Bytes header = ::testkit::RecordBuilder(18).TotalSize(42).Build();
    kit::PutClock(header, {});
    kit::Seal(header);
    // The first header must land on a record boundary ahead of the velocity record. This fixed
    // offset has to follow any change in the size of the blocks before it.
    bytes.insert(bytes.begin() + 784, header.begin(), header.end());
    kit::Append(bytes, header);
    ASSERT_TRUE(OpenAndConvert("v.qsv", bytes, datafiles::kExportVelocity));
    // The raw inertial line between the two headers raises the counter to 1, so the second 0
    // proves the restart. No inertial record follows the last header, which leaves the counter at
    // 0.
    EXPECT_EQ(m_writers.burstStarts, (std::vector<int>{0, 0}));
    EXPECT_EQ(m_file.m_nImuCounter, 0);
}

// A current profiler's wave file: head matrix, optional profile record that
// sets the orientation bit, a burst header with its attitude and one sample.
kit::Bytes WaveFile(int coordinates, int headingTenths, bool lookingDown)
{
    kit::UserSettings user;
    user.cells = 2;
    user.coordinates = coordinates;
    kit::Bytes bytes = kit::HardwareBlock();
    kit::Append(bytes, kit::WithWords(kit::HeadBlock(3), {{30, 4096}, {38, 2048}, {46, -4096}}));
    kit::Append(bytes, kit::UserBlock(user));
    // The profile record goes ahead of the burst so that the orientation is known when the sample
    // is turned. Its 3 beams and 2 cells match the settings.
    if (lookingDown) {
        kit::ProfileSensors s;
        s.status = 0x81;
        kit::Append(bytes, kit::ProfileRecord(
                               0x21, 3, 2, {}, s, [](int, int) { return 0; }, [](int, int) { return 0; }));
    }
    kit::Bytes header = ::testkit::RecordBuilder(49).TotalSize(60).Build();
    kit::PutClock(header, {2026, 12, 18, 10, 0, 10});
    kit::Put16(header, 10, 1);
    kit::Put16(header, 18, headingTenths);
    // The other two attitude words are zero, so heading alone decides the turn.
    kit::Put16(header, 20, 0);
    kit::Put16(header, 22, 0);
    kit::Seal(header);
    kit::Append(bytes, header);
    kit::Bytes sample = ::testkit::RecordBuilder(48).TotalSize(24).Build();
    for (const auto& [offset, value] : {std::pair{10, 100}, {12, -200}, {14, 300}, {16, 400}})
        kit::Put16(sample, static_cast<size_t>(offset), value);
    kit::Seal(sample);
    kit::Append(bytes, sample);
    return bytes;
}

TEST_F(ConversionTransformTest, WaveSamplesTurnWithTheirBurstHeader)
{
    struct Case {
        // Here 2 keeps the beams, 1 gives the instrument's axes and 0 gives east-north-up. The
        // fourth value passes unchanged in each case.
        int coordinates;
        // At 900 the instrument's X points east, so X, Y, Z (0.1, -0.1, -0.3) come out as they
        // are. With coordinates 1 the heading has no effect, as the 450 case shows.
        int heading; // 0.1 degree
        bool lookingDown;
        const char* wad;
    };
    const Case cases[] = {
        {2, 0, false, "0.100 -0.200 0.300 0.400\r\n"},
        // The head matrix alone: beam 2 at half, beam 3 turned over.
        {1, 450, false, "0.100 -0.100 -0.300 0.400\r\n"},
        // Heading 0 turns the instrument's X to north: east := -Y.
        {0, 0, false, "0.100 0.100 -0.300 0.400\r\n"},
        {0, 900, false, "0.100 -0.100 -0.300 0.400\r\n"},
        // Looking down turns Y and Z of the head over.
        {0, 0, true, "-0.100 0.100 0.300 0.400\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coordinates << " " << c.heading << " " << c.lookingDown);
        ASSERT_TRUE(OpenAndConvert("w.qvf", WaveFile(c.coordinates, c.heading, c.lookingDown), datafiles::kExportWave));
        EXPECT_EQ(Output(".wad"), c.wad);
    }
}

TEST_F(ConversionTransformTest, FailedWaveTransformEndsTheRunWithItsText)
{
    // 7 is none of the coordinate codes 0, 1 and 2, so the transform fails at the first sample and
    // no line is written.
    EXPECT_FALSE(OpenAndConvert("w.qvf", WaveFile(7, 0, false), datafiles::kExportWave));
    // Stops the test on an empty list, where calling back() would be undefined.
    ASSERT_FALSE(m_prompt.Asked().empty());
    EXPECT_EQ(m_prompt.Asked().back().text, "Unknown coordinate system");
    EXPECT_EQ(Output(".wad"), "");
}

TEST_F(ConversionTransformTest, OnBoardWaveRecordsSizedByTheBurstSamples)
{
    struct Case {
        int announced; // samples of a burst header before the record; 0 none
        uint8_t id;
        // The record's size follows this count, and a gap is expected when the run works out
        // another. Without a burst header the run uses user word 446, here 40. A header's count
        // takes its place, up to 1024: 1500 fits a record for 1024, while 300 does not fit one for
        // 40.
        int sizedFor;
        bool gap;
    };
    const Case cases[] = {
        {0, 101, 40, false}, {0, 104, 40, false}, {0, 102, 99, true}, {1500, 103, 1024, false}, {300, 101, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.announced << " " << int(c.id));
        kit::UserSettings user;
        kit::Bytes bytes = kit::HardwareBlock();
        kit::Append(bytes, kit::HeadBlock(3));
        kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{446, 40}}));
        if (c.announced) {
            kit::Bytes header = ::testkit::RecordBuilder(49).TotalSize(60).Build();
            kit::PutClock(header, {});
            kit::Put16(header, 10, c.announced);
            kit::Seal(header);
            kit::Append(bytes, header);
        }
        const int size = instrument::GetRecordSize(c.id, 0, c.sizedFor);
        kit::Append(bytes, ::testkit::RecordBuilder(c.id).TotalSize(static_cast<size_t>(size)).Build());
        ASSERT_TRUE(OpenAndConvert("r.qvf", bytes, datafiles::kExportWave));
        // A case with a gap comes before one without, so the gap count must restart with each run.
        EXPECT_EQ(m_file.m_nDataGaps > 0, c.gap);
    }
}

TEST_F(ConversionTransformTest, WaveRecordTakesTheFileSettingsBeforeARun)
{
    struct Case {
        const char* serial;
        int spare; // hardware word 30: 0x4321 marks a second-generation instrument
        const char* name;
        int waveMode;
        // The user block asks for 1 in each case, but only the second-generation instrument keeps
        // it. For the QRW serial the wave mode decides between 0 and 2.
        int coordinates;
    };
    const Case cases[] = {
        {"QZN 1234", 0, "a.qvf", 0x10, 2},
        {"QRW 1234", 0, "a.qrw", 0x10, 0},
        {"QRW 1234", 0, "a.qrw", 0x01, 2},
        {"QZN 1234", 0x4321, "a.qvf", 0x10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::UserSettings user;
        user.coordinates = 1;
        kit::Bytes bytes = kit::HardwareBlock(c.serial, c.spare);
        // Matrix words start at byte 30, two bytes each, so byte 60 is entry (60 - 30) / 2 = 15.
        kit::Append(bytes, kit::WithWords(kit::HeadBlock(3), {{30, 4096}, {60, -7}}));
        kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{436, c.waveMode}, {66, 6}, {440, 44}}));
        ASSERT_TRUE(OpenAndConvert(c.name, bytes, datafiles::kExportWave));
        const records::CWaveData& w = m_file.m_waveData;
        EXPECT_EQ(w.m_coordinateSystem, c.coordinates);
        EXPECT_EQ(w.m_secondGeneration, c.spare != 0);
        EXPECT_EQ(w.m_userWord66, 6);
        EXPECT_EQ(w.m_userWord440, 44);
        EXPECT_EQ(w.m_headMatrix[0], 4096);
        EXPECT_EQ(w.m_headMatrix[15], -7);
        // Compared with the plan rather than with fixed numbers, so these lines check the copying
        // and not how the plan was worked out.
        EXPECT_EQ(w.m_planBlanking, m_file.plan[planning::kBlanking]);
        EXPECT_EQ(w.m_planCellSize, m_file.plan[planning::kCellSize]);
        EXPECT_EQ(w.m_planWaveCellSize, m_file.plan[planning::kWaveT1Dist]);
        // The scour record is cleared and takes the plan's layout.
        EXPECT_EQ(m_file.m_scourData.m_cells, m_file.plan[planning::kCells]);
        EXPECT_EQ(m_file.m_scourData.m_beams, m_file.plan[planning::kBeams]);
    }
}

} // namespace
