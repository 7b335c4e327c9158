// Small files of each instrument family and the lines they must convert to,
// each value worked out by hand from the record's fields (the arithmetic
// beside it), compared byte for byte. They pin what a line says, not what
// the program once wrote.
#include "ConvertingTest.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

namespace kit = datafiles::testkit;
using namespace datafiles;

// The text of a file of these lines, each ended CR LF as the text files end them.
std::string Text(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

using WorkedOutputsTest = datafiles::testing::ConvertingTest;

// --- wave ---------------------------------------------------------------------

// A current profiler (1000 kHz, 25 degree head) in beam coordinates, so that
// the samples' velocities are written as recorded: one burst header, two
// samples, the instrument's parameters, bands, spectrum and coefficients.
kit::Bytes WaveFile()
{
    kit::UserSettings user;
    user.coordinates = 2;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock());
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::UserBlock(user));
    const kit::Clock clock; // 18 December 2026 10:00:00
    kit::Append(bytes, kit::FamilyRecord(0x31, 60,
                                         {{10, 2},
                                          {12, 437},
                                          {14, 123},
                                          {16, 15000},
                                          {18, 900},
                                          {20, -15},
                                          {22, 25},
                                          {24, 1000},
                                          {26, 2000},
                                          {28, 1234},
                                          {30, 5355},
                                          {32, 40, 1},
                                          {33, 41, 1},
                                          {34, 42, 1},
                                          {35, 43, 1},
                                          {46, 100},
                                          {54, 150}},
                                         {}, &clock));
    kit::Append(bytes, kit::FamilyRecord(0x30, 24,
                                         {{4, 10000},
                                          {6, 2000},
                                          {8, 33},
                                          {10, 100},
                                          {12, -200},
                                          {14, 300},
                                          {16, -400},
                                          {18, 60, 1},
                                          {19, 61, 1},
                                          {20, 62, 1},
                                          {21, 63, 1}}));
    kit::Append(bytes, kit::FamilyRecord(0x30, 24, {{4, 10500}, {10, -1}, {16, 1}}));
    kit::Append(
        bytes,
        kit::FamilyRecord(
            0x60, 80,
            {{10, 1, 1}, {12, 1500},  {14, 1600}, {16, 1700},  {18, 2500},          {20, 850},           {22, 1000},
             {24, 900},  {26, 18000}, {28, 3000}, {30, 17550}, {32, 32768},         {34, 12345, 4},      {38, 3},
             {40, 4},    {42, 250},   {44, 4500}, {46, 0, 4},  {50, 0xFFFFFFFF, 4}, {54, 0xFFFFFFFF, 4}, {60, 1100},
             {62, 1200}, {64, 1300},  {66, 900},  {68, 55}},
            {}, &clock));
    kit::Append(bytes, kit::FamilyRecord(0x61, 48,
                                         {{10, 1, 1},
                                          {12, 50},
                                          {14, 100},
                                          {16, 1400},
                                          {18, 800},
                                          {20, 950},
                                          {22, 9000},
                                          {24, 9100},
                                          {26, 2500},
                                          {28, 7, 4}},
                                         {}, &clock));
    // Three frequencies from 0.050 Hz in steps of 0.030 Hz, the band ending at 0.120 Hz.
    kit::Append(bytes,
                kit::FamilyRecord(
                    0x62, 2 * 3 + 44,
                    {{10, 1, 1}, {12, 3}, {14, 50}, {16, 120}, {18, 30}, {38, 65535, 4}, {42, 10000}, {44, 0xFFFF}}, {},
                    &clock));
    kit::Append(bytes, kit::FamilyRecord(
                           0x63, 8 * 3 + 32,
                           {{10, 1, 1}, {12, 3}, {14, 50}, {16, 120}, {18, 30}, {30, 16384}, {32, -32768}, {34, 32767}},
                           {}, &clock));
    return bytes;
}

TEST_F(WorkedOutputsTest, WaveBurstHeaderSamplesAndTheInstrumentsResults)
{
    Convert("w.qvf", WaveFile(), kExportWave | kExportQhrm);
    // 12 18 2026 10 00 00, burst 1, 2 samples;
    // cell position 437 x 0.02288818359375 x cos 25 = 10.00214 x 0.90631 = 9.065 -> "  9.07";
    // battery 123 x 0.1 = 12.3; sound speed 1500.0; heading 90.0, pitch -1.5, roll 2.5;
    // pressures 1000 and 2000 x 0.001 (no flag bits): 1.000, 2.000; temperature 1234 x 0.01 = 12.34;
    // cell size of 5355 counts: 5355 / 256 x 750 / (1e6 x 4 / 255) = 1.00014 -> 1.00;
    // noise 40 41 42 43; window start 437 x 0.02288818359375 = 10.00; window size 100 x 0.02390625 = 2.39;
    // window offset 150 x 0.01 = 1.50.
    EXPECT_EQ(Output(".whd"), Text({"12 18 2026 10 00 00     1     2   9.07  12.3 1500.0  90.0  -1.5   2.5   1.000   "
                                    "2.000  12.34   1.00    40    41    42    43  10.00   2.39   1.50"}));
    // Burst 1, samples 1 and 2; pressure and spare value offset by the window's 1.50 m:
    // 10000 x 0.001 + 1.5 = 11.500, 2000 x 0.001 + 1.5 = 3.500; analog input 33;
    // velocities 100, -200, 300, -400 x 0.001; amplitudes 60-63.
    // Second: 10500 x 0.001 + 1.5 = 12.000, 0 + 1.5 = 1.500; velocities -0.001, 0, 0, 0.001.
    EXPECT_EQ(Output(".wad"),
              Text({"    1     1  11.500   3.500    33    0.100   -0.200    0.300   -0.400    60    61    62    63",
                    "    1     2  12.000   1.500     0   -0.001    0.000    0.000    0.001     0     0     0     0"}));
    // Spectrum type 1; Hm0 1.50, H3 1.60, H10 1.70, Hmax 2.50, Hmean 0.90 m; Tm02 8.50, Tp 10.00,
    // Tz 9.00, T3 11.00, T10 12.00, Tmax 13.00 s; peak direction 180.00, spread 30.00, mean
    // direction 175.50; unidirectivity 32768 / 65535 = 0.500008 -> 0.50; mean pressure 12.345;
    // surface-track distance missing -9.000; ice distance 0 without the ice flag; detects 3 and 4;
    // 55 zero crossings; current 0.25 m/s towards 45.0; error code 0.
    EXPECT_EQ(Output(".wap"), Text({"12 18 2026 10 00 00  1  1.50  1.60  1.70  2.50  0.90  8.50 10.00  9.00 11.00 "
                                    "12.00 13.00 180.00 30.00 175.50  0.50  12.345  -9.000   0.000    3    4   55  "
                                    "0.25  45.0    0"}));
    // Band 0.050 - 0.100 Hz; Hm0 1.40; Tm02 8.00, Tp 9.50; peak direction 90.00; the spread
    // (offset 26) 25.00 before the mean direction (offset 24) 91.00; error code 7.
    EXPECT_EQ(Output(".wbd"), Text({"12 18 2026 10 00 00  1 0.050 0.100  1.40  8.00  9.50  90.00 25.00  91.00   7"}));
    // Frequencies 0.050 and 0.050 + 0.030, then the record's last, 0.120;
    // energies 65535 x 0.0001 x 10000 / 65535 = 1.0000000, missing, 0.
    EXPECT_EQ(Output(".was"), Text({"  0.050   0.080   0.120", "1.0000000 -9.0000000 0.0000000"}));
    // A1: 16384 / 32767 = 0.500015 -> 0.5000, missing, 32767 / 32767; B1, A2, B2 all 0.
    EXPECT_EQ(Output(".wcf"), Text({"  0.050   0.080   0.120", " 0.5000 -9.0000  1.0000", " 0.0000  0.0000  0.0000",
                                    " 0.0000  0.0000  0.0000", " 0.0000  0.0000  0.0000"}));
    // No measurement counted before the header; 2026/12/18.10:00, 2 samples; then the
    // samples' pressures without the offset, 10000 and 10500 x 0.001.
    EXPECT_EQ(Output(".lev"), "     0    2026/12/18.10:00 Ravk pressure data     0002\r\n  10.00  10.50");
}

// A wave burst of one profile sample (id 57) of three beams and two cells, in beam
// coordinates, of the profiler whose blanking is 113 cm and cell 1.00 m along the beam
// (T1 count 50, T2 count 76, cell-size word 5355 at 1000 kHz).
TEST_F(WorkedOutputsTest, WaveProfileSampleBlock)
{
    kit::UserSettings user;
    user.coordinates = 2;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock());
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{4, 50}, {6, 76}, {36, 5355}}));
    const kit::Clock clock;
    kit::Append(bytes, kit::FamilyRecord(0x31, 60, {{10, 1}}, {}, &clock));
    kit::Bytes sample =
        kit::FamilyRecord(0x39, 64, {{8, 300}, {16, 40}, {18, -5}, {30, 500}, {32, 9000}, {34, -150}, {36, 250}},
                          {{4, 1.5f}, {12, 2.25f}, {20, 0.125f}});
    const uint8_t time[6] = {0x00, 0x00, 0x18, 0x10, 0x26, 0x12}; // minute, second, day, hour, year, month
    std::memcpy(&sample[24], time, 6);
    const int velocities[] = {100, -100, 200, -200, 300, -300}; // beam-major
    for (size_t i = 0; i < 6; ++i) {
        kit::Put16(sample, 38 + 2 * i, velocities[i]);
        sample[50 + i] = static_cast<uint8_t>(20 * (i / 2 + 1) + i % 2);
        sample[56 + i] = static_cast<uint8_t>(90 + i);
    }
    kit::Seal(sample);
    kit::Append(bytes, sample);
    Convert("w.qvf", bytes, kExportWave);
    const std::string wad = Output(".wad");
    // The record's time to the millisecond, burst 1, sample 1; F 0.125, A 1.5, B 300, C 2.25,
    // D 40; heading 9000, pitch -150, roll 250 x 0.01; E -5; 3 beams, 2 cells.
    // Cells at 1 x 0.91 + 1.00 and 2 x 0.91 + 1.00 (cos 25: blanking 1.13 x 0.90631 -> 1.02, to
    // 0.05: 1.00; cell 0.91); each beam's velocity x 0.001, amplitude x 0.5 and correlation;
    // speed and direction 0 in beam coordinates.
    EXPECT_EQ(
        wad,
        Text({"12 18 2026 10 00 00.500     1     1   0.125   1.500   300   2.250    40  90.0  -1.5   2.5    -5 3   2",
              "  1   1.910   0.100   0.200   0.300  10.0  20.0  30.0  90.0  92.0  94.0   0.000    0.00",
              "  2   2.820  -0.100  -0.200  -0.300  10.5  20.5  30.5  91.0  93.0  95.0   0.000    0.00"}));
}

// A second-generation profiler (hardware serial "ZT4Q" with 'P' fifth) gets the run's own
// burst header line: the time to the millisecond (0), burst 1, 4 samples, battery 123 x 0.1,
// sound speed 15000 x 0.1, heading 9000, pitch -150, roll 250 and temperature 1234 x 0.01.
TEST_F(WorkedOutputsTest, SecondGenerationBurstHeaderLine)
{
    kit::UserSettings user;
    user.coordinates = 2;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("ZT4QP001"));
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::UserBlock(user));
    const kit::Clock clock;
    kit::Append(bytes, kit::FamilyRecord(
                           0x31, 60, {{10, 4}, {14, 123}, {16, 15000}, {18, 9000}, {20, -150}, {22, 250}, {28, 1234}},
                           {}, &clock));
    Convert("z.qvf", bytes, kExportWave);
    EXPECT_EQ(Output(".whd"), Text({"12 18 2026 10 00 00.000     1     4  12.3 1500.0  90.0  -1.5   2.5  12.34"}));
}

// --- velocimeters ---------------------------------------------------------------

// A velocimeter burst of two samples without the inertial unit: its header,
// a sensor record and the samples; no probe check, so the header's boundary
// columns stay 0.
// With the inertial unit (user word 58 bit 6) of message kind `imu` (the low byte of word
// 24; 0xC3, with its orientation matrix, makes the east-north-up output), each sample is
// followed by the unit's record.
kit::Bytes VelocimeterFile(int imu = 0)
{
    kit::UserSettings user;
    user.modeWord = imu ? 0x40 : 0;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QSV 1234"));
    kit::Append(bytes, kit::HeadBlock(3, "QSVA 12"));
    kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{24, imu ? 0x2A00 | imu : 0}}));
    const kit::Clock clock;
    kit::Append(bytes,
                kit::FamilyRecord(
                    18, 42, {{10, 2}, {12, 40, 1}, {13, 41, 1}, {14, 42, 1}, {16, 90, 1}, {17, 91, 1}, {18, 92, 1}}, {},
                    &clock));
    kit::Append(bytes, kit::VelocimeterSensorRecord(clock));
    for (int n = 0; n < 2; ++n) {
        kit::Append(bytes, kit::VelocimeterRecord(n, 100 * n, -20, 5));
        if (imu)
            kit::Append(bytes, kit::ImuRecord(imu, n, 62500u * static_cast<uint32_t>(n)));
    }
    return bytes;
}

TEST_F(WorkedOutputsTest, VelocimeterSensorVelocityAndBurstHeaderLines)
{
    Convert("v.qsv", VelocimeterFile(), kExportVelocity | kExportSensors);
    // Error byte 2 and status byte 1 as bits; battery 121 x 0.1 = 12.1; sound speed 14950 x 0.1;
    // heading 1800, pitch -20, roll 35 x 0.1; temperature 1550 x 0.01; analog input 512; checksum good.
    EXPECT_EQ(Output(".sen"), Text({"12 18 2026 10 00 00 00000010 00000001  12.1 1495.0 180.0  -2.0   3.5  15.50   "
                                    "512  0"}));
    // Burst 1, samples 0 + 1 and 1 + 1; velocities 0, -20, 5 (then 100) x 0.001; amplitudes 90 100 110;
    // signal to noise against the header's 40 41 42: (90 - 40) x 0.43 = 21.5, 59 x 0.43 = 25.37,
    // 68 x 0.43 = 29.24; correlations 95 96 97; pressure (1 x 65536 + 2345) x 0.001 = 67.881;
    // analog inputs 300 and 1 x 256 + 7 = 263; checksum good.
    EXPECT_EQ(Output(".dat"),
              Text({"    1     1   0.0000  -0.0200   0.0050    90   100   110   21.5   25.4   29.2    95    96    97  "
                    "67.881   300   263  0",
                    "    1     2   0.1000  -0.0200   0.0050    90   100   110   21.5   25.4   29.2    95    96    97  "
                    "67.881   300   263  0"}));
    // The header's time, burst 1, 2 records, noise 40 41 42, correlations 90 91 92, a blank, then
    // the start and end checks' three peaks and two distances: no check, all 0.
    EXPECT_EQ(Output(".qsh"), Text({"12 18 2026 10 00 00     1     2    40    41    42    90    91    92      0.0     "
                                    "0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0     0.0"}));
}

// The unit's columns continue each velocity line: its counter n + 1; its timer n x 62500 /
// 62500 s (hardware word 18 bit 0x4000 clear); delta angles 0.1, 0.2, 0.3 (single precision)
// x 57.29578 deg: 5.7296, 11.4592, 17.1887; delta velocities 0.4, 0.5, 0.6 x 9.80665 m/s:
// 3.92266, 4.903325 (just below the tie as a double: 4.90332), 5.88399; field 0.7, 0.8, 0.9.
TEST_F(WorkedOutputsTest, VelocimeterLinesGoOnWithTheInertialUnitsColumns)
{
    Convert("v.qsv", VelocimeterFile(0xD3), kExportVelocity);
    EXPECT_EQ(Output(".dat"),
              Text({"    1     1   0.0000  -0.0200   0.0050    90   100   110   21.5   25.4   29.2    95    96    97  "
                    "67.881   300   263  0     1      0.000   5.7296  11.4592  17.1887   3.92266   4.90332   5.88399   "
                    "0.7000   0.8000   0.9000",
                    "    1     2   0.1000  -0.0200   0.0050    90   100   110   21.5   25.4   29.2    95    96    97  "
                    "67.881   300   263  0     2      1.000   5.7296  11.4592  17.1887   3.92266   4.90332   5.88399   "
                    "0.7000   0.8000   0.9000"}));
    EXPECT_FALSE(Exists("_ENU.dat"));
}

// An identity orientation matrix S turns the instrument frame by R = A x S x B =
// [[0, 0, 1], [1, 0, 0], [0, 1, 0]]: heading 90 - atan2(0, 0) = 90, pitch asin(1) = 90,
// roll atan2(0, 0) = 0, and east, north, up = transpose(R) x (x, y, z) = (y, z, x).
TEST_F(WorkedOutputsTest, VelocimeterEastNorthUpFromTheInertialUnitsMatrix)
{
    Convert("v.qsv", VelocimeterFile(0xC3), kExportVelocity | kExportSensors);
    // Heading, pitch and roll come from the unit: the sensor line leaves them out.
    EXPECT_EQ(Output(".sen"), Text({"12 18 2026 10 00 00 00000010 00000001  12.1 1495.0  15.50   512  0"}));
    // The velocity line, the unit's columns (the matrix after the delta velocities) and the attitude.
    EXPECT_EQ(
        Output(".dat"),
        Text({"    1     1   0.0000  -0.0200   0.0050    90   100   110   21.5   25.4   29.2    95    96    97  "
              "67.881   300   263  0     1      0.000   5.7296  11.4592  17.1887   3.92266   4.90332   5.88399   "
              "1.0000   0.0000   0.0000   0.0000   1.0000   0.0000   0.0000   0.0000   1.0000  90.0  90.0   0.0",
              "    1     2   0.1000  -0.0200   0.0050    90   100   110   21.5   25.4   29.2    95    96    97  "
              "67.881   300   263  0     2      1.000   5.7296  11.4592  17.1887   3.92266   4.90332   5.88399   "
              "1.0000   0.0000   0.0000   0.0000   1.0000   0.0000   0.0000   0.0000   1.0000  90.0  90.0   0.0"}));
    // The same with (x, y, z) = (0 or 0.100, -0.020, 0.005) turned into (-0.020, 0.005, x).
    EXPECT_EQ(
        Output("_ENU.dat"),
        Text({"    1     1  -0.0200   0.0050   0.0000    90   100   110   21.5   25.4   29.2    95    96    97  "
              "67.881   300   263  0     1      0.000   5.7296  11.4592  17.1887   3.92266   4.90332   5.88399   "
              "1.0000   0.0000   0.0000   0.0000   1.0000   0.0000   0.0000   0.0000   1.0000  90.0  90.0   0.0",
              "    1     2  -0.0200   0.0050   0.1000    90   100   110   21.5   25.4   29.2    95    96    97  "
              "67.881   300   263  0     2      1.000   5.7296  11.4592  17.1887   3.92266   4.90332   5.88399   "
              "1.0000   0.0000   0.0000   0.0000   1.0000   0.0000   0.0000   0.0000   1.0000  90.0  90.0   0.0"}));
}

// A laboratory velocimeter recording at 50 Hz (user word 16: 50000 / 1000), first lag 70
// (word 448), its header record and two four-beam samples.
kit::Bytes LaboratoryFile()
{
    kit::UserSettings user;
    user.beams = 4;
    user.cells = 1;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QDN 1234"));
    kit::Append(bytes, kit::HeadBlock(4, "QDNA 1234"));
    kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{10, 300}, {12, 1}, {16, 1000}, {448, 70}}));
    kit::Append(bytes, kit::FamilyRecord(80, 42,
                                         {{4, 500},
                                          {6, 100},
                                          {8, 30},
                                          {10, 60},
                                          {12, 30, 1},
                                          {13, 31, 1},
                                          {14, 1, 1},
                                          {15, 0, 1},
                                          {16, 10, 1},
                                          {17, 11, 1},
                                          {18, 12, 1},
                                          {19, 13, 1},
                                          {20, 1550},
                                          {22, 14900}}));
    kit::Append(bytes, kit::FamilyRecord(81, 22,
                                         {{2, 5, 1},
                                          {3, 0, 1},
                                          {4, 100},
                                          {6, -200},
                                          {8, 300},
                                          {10, 0},
                                          {12, 60, 1},
                                          {13, 62, 1},
                                          {14, 10, 1},
                                          {15, 4, 1},
                                          {16, 90, 1},
                                          {17, 91, 1},
                                          {18, 92, 1},
                                          {19, 93, 1}}));
    kit::Append(
        bytes, kit::FamilyRecord(
                   81, 22, {{2, 0, 1}, {3, 1, 1}, {4, -1}, {10, 1}, {12, 15, 1}, {13, 31, 1}, {14, 1, 1}, {15, 2, 1}}));
    return bytes;
}

void PutFloatAt(std::string& b, size_t offset, float value)
{
    std::memcpy(&b[offset], &value, 4);
}

TEST_F(WorkedOutputsTest, LaboratoryLinesAndTheirBinarySampleFile)
{
    Convert("l.qdn", LaboratoryFile(), kExportVelocity | kExportAdv, true);
    // Times 0 and 1 / 50 Hz; samples 0 + 1 and 1 + 1; status 5 as bits; velocities x 0.001;
    // signal to noise 20 log10 (amplitude / noise), a noise below 2 counting as 1:
    // 60 / 30 and 62 / 31: 6.02; 10 / 1: 20.0; 4 / 1: 12.04; 15 / 30: -6.02; 31 / 31: 0; 2 / 1: 6.02.
    EXPECT_EQ(Output(".dat"),
              Text({"    0.000        1 00000101   0.1000  -0.2000   0.3000   0.0000    60    62    10     4    6.0    "
                    "6.0   20.0   12.0    90    91    92    93",
                    "    0.020        2 00000000  -0.0010   0.0000   0.0000   0.0010    15    31     1     2   -6.0    "
                    "0.0    0.0    6.0     0     0     0     0"}));

    std::string expected(300 + 254 + 2 * 20, '\0');
    // Block 1: "QDN " and the firmware text of hardware bytes 42-45. No record the time scan
    // knows: the first record time is OLE date 0, 30 December 1899 00:00:00.
    std::memcpy(&expected[0], "QDN 3360", 8);
    expected[8] = static_cast<char>(1899 & 0xFF);
    expected[9] = static_cast<char>(1899 >> 8);
    expected[10] = 30; // day
    expected[11] = 12; // month
    std::memset(&expected[17], 3, 7);
    PutFloatAt(expected, 26, 15.5f);   // header temperature 1550 x 0.01
    PutFloatAt(expected, 30, 0.0f);    // plan salinity, user word 74 x 0.1
    PutFloatAt(expected, 34, 1490.0f); // header sound speed 14900 x 0.1
    PutFloatAt(expected, 38, 50.0f);   // 50000 / 1000
    expected[42] = 3;                  // 5 - range index 2 of a first lag of 70 (41-70)
    // Block 2 at 300: the head serial's last four characters; beams 4 (head word 220); the
    // sampling volume's index (head word 198) 0 x 1.25; a matrix of zeros; the sound speed.
    std::memcpy(&expected[300 + 10], "1234", 4);
    expected[300 + 18] = 4;
    PutFloatAt(expected, 300 + 160, 1490.0f);
    // Samples at 554: velocities of beams 1-3 x 0.001, their amplitudes and correlations.
    const struct {
        float v[3];
        uint8_t a[3], c[3];
    } samples[] = {{{0.1f, -0.2f, 0.3f}, {60, 62, 10}, {90, 91, 92}}, {{-0.001f, 0, 0}, {15, 31, 1}, {0, 0, 0}}};
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = 554 + 20 * i;
        for (size_t b = 0; b < 3; ++b) {
            PutFloatAt(expected, at + 4 * b, samples[i].v[b]);
            expected[at + 12 + b] = static_cast<char>(samples[i].a[b]);
            expected[at + 15 + b] = static_cast<char>(samples[i].c[b]);
        }
    }
    EXPECT_EQ(Output(".adv"), expected);
}

// --- single-point -------------------------------------------------------------

// A single-point current meter (type 0 serial, a head whose serial does not make it a
// used-sound-speed head) in earth coordinates: three velocity samples, a diagnostics
// sample and three burst samples over two bursts, a second apart.
kit::Bytes SinglePointFile()
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QBD 1234"));
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::UserBlock());
    kit::Clock clock;
    const int samples[][4] = {{300, 400, -50, 0}, {0, 0, 7, 0x0105}, {-100, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        clock.second = i;
        kit::Append(bytes, kit::PointRecord(1, clock, samples[i][0], samples[i][1], samples[i][2], samples[i][3]));
    }
    clock.second = 3;
    kit::Append(bytes, kit::PointRecord(128, clock, 1, 2, 3));
    const int bursts[][2] = {{0, 200}, {1, 0}, {0, 0}}; // sample number, velocity 1
    for (int i = 0; i < 3; ++i) {
        clock.second = 4 + i;
        kit::Append(bytes, kit::FamilyRecord(129, 52,
                                             {{12, 100},
                                              {14, 123},
                                              {16, 777},
                                              {18, 900},
                                              {20, -15},
                                              {22, 25},
                                              {24, 1, 1},
                                              {25, 0x81, 1},
                                              {26, 2345},
                                              {28, 1234},
                                              {30, 14900},
                                              {32, bursts[i][0]},
                                              {34, 11},
                                              {36, -12},
                                              {38, 13},
                                              {40, bursts[i][1]},
                                              {42, i == 0 ? -200 : -300},
                                              {44, i == 0 ? 10 : 0},
                                              {46, 50, 1},
                                              {47, 51, 1},
                                              {48, 52, 1}},
                                             {}, &clock));
    }
    return bytes;
}

TEST_F(WorkedOutputsTest, SinglePointVelocityBurstAndDiagnosticsLines)
{
    Convert("p.qbd", SinglePointFile(), kExportVelocity | kExportDiagnostics);
    // Every point sample: status 0x81; amplitudes 60 70 80; battery 12.3; sound speed 15000 x 0.1;
    // heading 90.0, pitch -1.5, roll 2.5; pressure (1 x 65536 + 2345) x 0.001 = 67.881;
    // temperature 12.34; analog input 1 100, analog input 2 not assigned: 0.
    // Speed and direction of east 0.300, north 0.400: 0.500 towards atan2(0.3, 0.4) = 36.87;
    // both 0: 0.000, 0.00; east -0.100: 0.100 towards -90 + 360 = 270.00. Error bits of 0x0105: 5.
    EXPECT_EQ(Output(".dat"),
              Text({"12 18 2026 10 00 00 00000000 10000001    0.300    0.400   -0.050    60    70    80  12.3 1500.0  "
                    "90.0  -1.5   2.5  67.881  12.34   100     0    0.500    36.87",
                    "12 18 2026 10 00 01 00000101 10000001    0.000    0.000    0.007    60    70    80  12.3 1500.0  "
                    "90.0  -1.5   2.5  67.881  12.34   100     0    0.000     0.00",
                    "12 18 2026 10 00 02 00000000 10000001   -0.100    0.000    0.000    60    70    80  12.3 1500.0  "
                    "90.0  -1.5   2.5  67.881  12.34   100     0    0.100   270.00",
                    // Bursts: counters after the time (burst + 1 at sample number 0, sample number + 1);
                    // sound speed word 30, 14900 x 0.1; analog input 2 word 16, 777; speed of 0.2, -0.2:
                    // 0.28284 -> 0.283 towards 135.00; magnetometer 11 -12 13 after the direction.
                    "12 18 2026 10 00 04     1     1 00000000 10000001    0.200   -0.200    0.010    50    51    52  "
                    "12.3 1490.0  90.0  -1.5   2.5  67.881  12.34   100   777    0.283   135.00    11   -12    13",
                    "12 18 2026 10 00 05     1     2 00000000 10000001    0.000   -0.300    0.000    50    51    52  "
                    "12.3 1490.0  90.0  -1.5   2.5  67.881  12.34   100   777    0.300   180.00    11   -12    13",
                    "12 18 2026 10 00 06     2     1 00000000 10000001    0.000   -0.300    0.000    50    51    52  "
                    "12.3 1490.0  90.0  -1.5   2.5  67.881  12.34   100   777    0.300   180.00    11   -12    13"}));
    // Velocities 1, 2, 3 x 0.001: speed 0.002236 -> 0.002 towards atan2(0.001, 0.002) = 26.57.
    EXPECT_EQ(Output(".dia"),
              Text({"12 18 2026 10 00 03 00000000 10000001    0.001    0.002    0.003    60    70    80  "
                    "12.3 1500.0  90.0  -1.5   2.5  67.881  12.34   100     0    0.002    26.57"}));
}

// A head whose serial has 'L' third on a type 0 instrument writes the sound speed it used:
// the plan's fixed one (user word 58 bit 0; word 60: 16384 x 1500 / 16384 = 1500), with
// factor 1, and the depth of the pressure at latitude 0 by the UNESCO 1983 formula:
// (((-1.82e-15 p + 2.279e-10) p - 2.2512e-5) p + 9.72659) p / (9.780318 + 1.092e-6 p)
// = 660.1470 / 9.780392 = 67.497 m for p = 67.881 dbar.
TEST_F(WorkedOutputsTest, SinglePointLineOfAHeadThatWritesItsSoundSpeed)
{
    kit::UserSettings user;
    user.modeWord = 1;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QBD 1234"));
    kit::Append(bytes, kit::HeadBlock(3, "QHL 1234"));
    kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{60, 16384}}));
    kit::Append(bytes, kit::PointRecord(1, {}, 300, 400, -50));
    Convert("p.qbd", bytes, kExportVelocity);
    EXPECT_EQ(Output(".dat"),
              Text({"12 18 2026 10 00 00 00000000 10000001    0.300    0.400   -0.050    60    70    80  "
                    "12.3 1500.0 1500.0  90.0  -1.5   2.5  67.881  67.497  12.34   100     0    0.500    "
                    "36.87"}));
}

// With the plan's conductivity flag (user word 58 bit 9) a velocity record takes the
// conductivity form; its error word 0x0600 leaves bit 8 (conductivity valid) clear, so the
// conductivity is 0 and the salinity PSS-78 of a ratio of 0 at 15 degrees: a0 = 0.0080, the
// temperature term (T - 15) x ... = 0. The status column: error word bits 10, 9, 8 (110) and
// the status byte 0x81. A head that writes its sound speed adds the fixed 1500 (word 60) and
// the depth, 67.497 m as above, and keeps two decimals of the temperature, 1500 x 0.01.
TEST_F(WorkedOutputsTest, SinglePointConductivityLinesWithoutAValidConductivity)
{
    struct Case {
        const char* head;
        const char* line;
    };
    const Case cases[] = {
        {"QHQA 1234", "12 18 2026 10 00 00 00000000 11010000001    0.300    0.400   -0.050    60    70    80  12.3 "
                      "1500.0  90.0  -1.5   2.5  67.881  15.000   100   0.0000    0.008    0.500    36.87"},
        {"QHL 1234",
         "12 18 2026 10 00 00 00000000 11010000001    0.300    0.400   -0.050    60    70    80  12.3 "
         "1500.0 1500.0  90.0  -1.5   2.5  67.881  67.497  15.00   100   0.0000    0.008    0.500    36.87"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        kit::UserSettings user;
        user.modeWord = 0x201;
        kit::Bytes bytes;
        kit::Append(bytes, kit::HardwareBlock("QBD 1234"));
        kit::Append(bytes, kit::HeadBlock(3, c.head));
        kit::Append(bytes, kit::WithWords(kit::UserBlock(user), {{60, 16384}}));
        kit::Append(bytes, kit::PointRecord(1, {}, 300, 400, -50, 0x0600, 1500));
        Convert("c.qbd", bytes, kExportVelocity);
        EXPECT_EQ(Output(".dat"), Text({c.line}));
    }
}

// --- range and stage ----------------------------------------------------------

// A Mirlo of two beams and three cells (head serial "QMOA": 3 cells): a velocity record,
// a range record of both beams and a stage record of six cells (40 bytes: 40 - 34).
kit::Bytes MirloFile()
{
    kit::UserSettings user;
    user.beams = 2;
    user.cells = 3;
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QMO 1234"));
    kit::Append(bytes, kit::HeadBlock(2, "QMOA 1234"));
    kit::Append(bytes, kit::UserBlock(user));
    kit::Clock clock;
    kit::Bytes velocity = kit::FamilyRecord(
        64, 48, {{10, 0x0103}, {12, 1234}, {14, 120}, {16, 14800}, {19, 0x81, 1}, {20, 100}, {22, 200}}, {}, &clock);
    const int velocities[] = {100, 200, 300, -100, -200, -300}; // beam-major
    for (size_t i = 0; i < 6; ++i) {
        kit::Put16(velocity, 28 + 2 * i, velocities[i]);
        velocity[40 + i] = static_cast<uint8_t>((i < 3 ? 10 : 17) + i);
    }
    kit::Seal(velocity);
    kit::Append(bytes, velocity);
    clock.second = 1;
    kit::Bytes range =
        kit::FamilyRecord(65, 40, {{10, 2}, {12, 1500}, {14, 5, 1}, {15, 6, 1}, {16, 7, 1}, {17, 8, 1}}, {}, &clock);
    for (size_t i = 0; i < 6; ++i)
        range[32 + i] = static_cast<uint8_t>((i < 3 ? 30 : 37) + i);
    kit::Seal(range);
    kit::Append(bytes, range);
    kit::Bytes stage = kit::FamilyRecord(66, 40,
                                         {{4, 100},
                                          {6, -15},
                                          {8, 25},
                                          {10, 12345},
                                          {12, 2000},
                                          {14, 77},
                                          {16, 14900},
                                          {18, -50},
                                          {20, 66},
                                          {22, 1},
                                          {24, 2},
                                          {26, 3},
                                          {28, 4},
                                          {30, -5}});
    for (size_t i = 0; i < 6; ++i)
        stage[32 + i] = static_cast<uint8_t>(50 + i);
    kit::Seal(stage);
    kit::Append(bytes, stage);
    return bytes;
}

TEST_F(WorkedOutputsTest, MirloVelocityRangeAndStageLines)
{
    Convert("m.qmo", MirloFile(), kExportVelocity | kExportRange | kExportSensors);
    // Error byte 3, status 0x81; battery 12.0; sound speed 1480.0; temperature 12.34; analog
    // inputs 100 200 and a separator; then per cell the beams' velocities x 0.001 and amplitudes.
    EXPECT_EQ(Output(".dat"), Text({"12 18 2026 10 00 00 00000011 10000001  12.0 1480.0  12.34   100   200     0.100   "
                                    "-0.100    10    20    0.200   -0.200    11    21    0.300   -0.300    12    22"}));
    // Blanking 1500 mm, noise 5 6 7 8; cells (40 - 34) / 2 = 3 of each beam.
    EXPECT_EQ(Output(".ra1"), Text({"12 18 2026 10 00 01   1.500     5     6     7     8    30    31    32"}));
    EXPECT_EQ(Output(".ra2"), Text({"12 18 2026 10 00 01   1.500     5     6     7     8    40    41    42"}));
    // Blanking 0.100 m; pitch -1.5, roll 2.5; pressure 12.345; stage 2.000 m, quality 77; stage
    // from the pressure -0.050 m, quality 66; sound speed 1490.0; spares 1 2 3 4 -5; six cells.
    EXPECT_EQ(Output(".stg"), Text({"  0.100  -1.5   2.5  12.345   2.000    77  -0.050    66 1490.0     1     2     "
                                    "3     4    -5    50    51    52    53    54    55"}));
}

// The sensor file of sensor records of both sizes and of a short stage record: a Mirlo
// velocity record times the short stage line, whose record has no clock.
TEST_F(WorkedOutputsTest, SensorLinesOfBothSensorRecordsAndTheShortStageRecord)
{
    kit::Bytes bytes = MirloFile();
    bytes.resize(bytes.size() - 40 - 40); // the velocity record alone
    kit::Append(
        bytes,
        kit::FamilyRecord(
            2, 32,
            {{4, 125}, {6, -30}, {8, 45}, {10, -100}, {12, 2, 1}, {14, 1000}, {16, 1525}, {18, 1}, {20, -2}, {22, 3}}));
    kit::Append(bytes, kit::FamilyRecord(66, 34,
                                         {{4, 1500},
                                          {6, -15},
                                          {8, 25},
                                          {10, 12345},
                                          {12, -2000},
                                          {14, 77},
                                          {16, 14900},
                                          {18, 2500},
                                          {20, 66},
                                          {28, -3},
                                          {30, 4}}));
    kit::Append(bytes, kit::FamilyRecord(2, 16, {{4, -1234}, {6, 150}, {8, 12345}, {10, -7}}));
    Convert("m.qmo", bytes, kExportVelocity | kExportSensors);
    EXPECT_EQ(
        Output(".sen"),
        Text({// 32 bytes: 125, -30, 45, -100 x 0.1; byte 12, 2; pressure (2 x 65536 + 1000) x 0.001 =
              // 132.072; temperature 1525 x 0.01; 1, -2, 3.
              " 12.5  -3.0   4.5 -10.0     2 132.072  15.25     1    -2     3",
              // 17 words: the velocity record's time; 1500 x 0.001; -15, 25 x 0.1; 12345 x 0.001;
              // -2000 x 0.001; 77; 2500 x 0.001; 66; 14900 x 0.1; -3, 4; three zeros.
              "12 18 2026 10 00 00   1.500  -1.5   2.5  12.345  -2.000    77   2.500    66 1490.0    -3     4     "
              "0     0     0",
              // 16 bytes: -1234 x 0.01; 150 x 0.1; 12345 x 0.0001; -7.
              "-12.34  15.0    1.2345    -7"}));
}

// A wave profiler's stage record carries its surface track: after a burst header whose
// window lies 1.50 m off (word 54) and one sample, the stage line takes the burst and
// sample counters and raises pressure and both distances by the offset.
TEST_F(WorkedOutputsTest, WaveProfilerStageLineInItsBurst)
{
    kit::Bytes bytes;
    kit::Append(bytes, kit::HardwareBlock("QRW 1234"));
    kit::Append(bytes, kit::HeadBlock());
    kit::Append(bytes, kit::UserBlock());
    const kit::Clock clock;
    kit::Append(bytes, kit::FamilyRecord(0x31, 60, {{10, 1}, {54, 150}}, {}, &clock));
    kit::Append(bytes, kit::FamilyRecord(0x30, 24, {{4, 10000}}));
    kit::Bytes stage = kit::FamilyRecord(66, 40,
                                         {{6, 30, 1},
                                          {7, 31, 1},
                                          {8, 32, 1},
                                          {10, 12345},
                                          {12, 2000},
                                          {14, 77},
                                          {18, 2500},
                                          {22, 100},
                                          {24, -200},
                                          {26, 300}});
    for (size_t i = 0; i < 6; ++i)
        stage[32 + i] = static_cast<uint8_t>(50 + i);
    kit::Seal(stage);
    kit::Append(bytes, stage);
    Convert("s.qrw", bytes, kExportWave | kExportSensors);
    // Burst 1, sample 1; 12345 x 0.001 + 1.5 = 13.845; 2000 and 2500 x 0.001 + 1.5 = 3.500, 4.000;
    // quality 77, then 0; velocities 100, -200, 300 x 0.001; amplitudes 30 31 32; six cells.
    EXPECT_EQ(Output(".stg"),
              Text({"    1     1  13.845   3.500   4.000    77     0    0.100   -0.200    0.300    30    "
                    "31    32    50    51    52    53    54    55"}));
}

} // namespace
