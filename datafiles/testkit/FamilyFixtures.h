#pragma once

#include "datafiles/testkit/DataFileBuilder.h"

// Small recorder files of each instrument family beside the current
// profilers, for the conversion tests and the fixture tool.
namespace datafiles::testkit {

// Three single-point samples and a diagnostics record (.qbd).
inline Bytes SinglePointFile()
{
    Bytes bytes = ClassicHeader();
    Clock clock;
    for (int s = 0; s < 3; ++s) {
        clock.second = s;
        Append(bytes, PointRecord(1, clock, 100 * s, -50));
    }
    clock.second = 3;
    Append(bytes, PointRecord(128, clock, 1, 2));
    return bytes;
}

// A velocimeter burst of three samples between two probe checks, with or
// without the inertial unit's records (.qsv).
inline Bytes VelocimeterFile(bool withImu)
{
    UserSettings user;
    user.modeWord = withImu ? 0x40 : 0;
    Bytes bytes;
    Append(bytes, HardwareBlock("QSV 1234"));
    Append(bytes, HeadBlock(3, "QSVA 12"));
    Append(bytes, WithWords(UserBlock(user), {{24, 0xC3}}));
    Clock clock;
    Append(bytes, FamilyRecord(18, 42, {{10, 3}, {12, 40, 1}, {13, 41, 1}, {14, 42, 1}}, {}, &clock));
    Append(bytes, VelocimeterSensorRecord(clock));
    constexpr int kPerBeam = 60;
    Bytes check = Block(7, 3 * kPerBeam + 10);
    Put16(check, 4, kPerBeam);
    for (size_t i = 0; i < 3 * kPerBeam; ++i)
        check[8 + i] = static_cast<uint8_t>(i % kPerBeam == 30 ? 200 : 20);
    Seal(check);
    Append(bytes, check);
    for (int n = 0; n < 3; ++n) {
        Append(bytes, VelocimeterRecord(n, 100 * n, -20, 5));
        if (withImu)
            Append(bytes, ImuRecord(0xC3, n, 62500u * static_cast<uint32_t>(n)));
    }
    Append(bytes, check);
    return bytes;
}

// The laboratory velocimeter's header record twice around four samples,
// with the header's noise amplitudes and the samples' amplitudes of the
// four beams (.qdn).
inline Bytes LaboratoryFile(const int (&noise)[4] = {30, 31, 1, 0}, const int (&amplitudes)[4] = {60, 0, 0, 0})
{
    Bytes bytes;
    UserSettings user;
    user.beams = 4;
    user.cells = 1;
    Append(bytes, HardwareBlock("QDN 1234"));
    Append(bytes, HeadBlock(4, "QDNA 1234"));
    Append(bytes, UserBlock(user));
    Bytes header = FamilyRecord(80, 42, {{4, 500}, {22, 14900}});
    for (size_t b = 0; b < 4; ++b)
        header[12 + b] = static_cast<uint8_t>(noise[b]);
    Seal(header);
    Append(bytes, header);
    for (int n = 0; n < 4; ++n) {
        Bytes sample = FamilyRecord(81, 22, {{3, n, 1}, {4, 10 * n}, {16, 90, 1}});
        for (size_t b = 0; b < 4; ++b)
            sample[12 + b] = static_cast<uint8_t>(amplitudes[b]);
        Seal(sample);
        Append(bytes, sample);
    }
    Append(bytes, header);
    return bytes;
}

// A wave burst of four samples with the instrument's parameters, bands,
// two spectra and two sets of coefficients (.qvf).
inline Bytes WaveFile()
{
    Bytes bytes = ClassicHeader();
    Clock clock;
    Append(bytes, FamilyRecord(0x31, 60, {{10, 4}, {12, 437}, {16, 15000}, {24, 1000}, {56, 4}}, {}, &clock));
    for (int n = 0; n < 4; ++n)
        Append(bytes, FamilyRecord(0x30, 24, {{4, 10000 + n}, {10, 100}, {12, -100}, {18, 50, 1}}));
    Append(bytes, FamilyRecord(0x60, 80, {{12, 1500}, {38, 3}}, {}, &clock));
    Append(bytes, FamilyRecord(0x61, 48, {{12, 50}, {14, 100}}, {}, &clock));
    for (int k = 0; k < 2; ++k) {
        Append(bytes, FamilyRecord(0x62, 2 * 3 + 44, {{12, 3}, {14, 50}, {16, 70}, {18, 10}, {38, 10000, 4}, {42, 100}},
                                   {}, &clock));
        Append(bytes, FamilyRecord(0x63, 8 * 3 + 32, {{12, 3}, {14, 50}, {16, 70}, {18, 10}, {30, 16384}}, {}, &clock));
    }
    return bytes;
}

// Two rounds of velocity, range and stage records of a two-beam,
// three-cell single-beam instrument (.qmo).
inline Bytes SingleBeamFile()
{
    UserSettings user;
    user.beams = 2;
    user.cells = 3;
    Bytes bytes;
    Append(bytes, HardwareBlock("QMO 1234"));
    Append(bytes, HeadBlock(2, "QMOA 1234"));
    Append(bytes, UserBlock(user));
    Clock clock;
    for (int n = 0; n < 2; ++n) {
        clock.second = 2 * n;
        Append(bytes, FamilyRecord(64, static_cast<size_t>(instrument::GetRecordSize(64, 2, 3)),
                                   {{12, 1500}, {28, 100}}, {}, &clock));
        clock.second = 2 * n + 1;
        Append(bytes, FamilyRecord(65, static_cast<size_t>(instrument::GetRecordSize(65, 3, 3)),
                                   {{10, 3}, {12, 100}, {32, 9, 1}}, {}, &clock));
        Append(bytes, FamilyRecord(66, 40, {{4, 100}, {12, 2000}, {32, 5, 1}}));
    }
    return bytes;
}

} // namespace datafiles::testkit
