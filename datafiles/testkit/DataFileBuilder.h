#pragma once

#include "instrument/DataStructure.h"
#include "instrument/testkit/RecordBuilder.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Synthetic recorder files for tests and benchmarks: configuration blocks
// and records of the instrument's framing, whole or damaged.
namespace datafiles::testkit {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t offset, int value)
{
    instrument::WriteU16(&b[offset], static_cast<uint16_t>(value));
}

inline void PutText(Bytes& b, size_t offset, const std::string& text)
{
    std::memcpy(&b[offset], text.data(), text.size());
}

inline Bytes Block(uint8_t id, size_t size)
{
    Bytes b(size, 0);
    b[0] = instrument::kSync;
    b[1] = id;
    Put16(b, 2, static_cast<int>(size / 2));
    return b;
}

inline void Seal(Bytes& b)
{
    ::testkit::SealBlock(b, b.size() / 2 - 1);
}

// A sealed block with further words set at their offsets.
inline Bytes WithWords(Bytes block, std::initializer_list<std::pair<size_t, int>> words)
{
    for (const auto& [offset, value] : words)
        Put16(block, offset, value);
    Seal(block);
    return block;
}

// "QZN" serials make a current profiler.
inline Bytes HardwareBlock(const std::string& serial = "QZN 1234", int spareWord = 0)
{
    Bytes b = Block(5, 48);
    PutText(b, 4, serial);
    Put16(b, 30, spareWord);
    PutText(b, 42, "3360");
    Seal(b);
    return b;
}

inline Bytes HeadBlock(int beams = 3, const std::string& serial = "QHQA 1234", int frequency = 1000)
{
    Bytes b = Block(4, 224);
    Put16(b, 6, frequency);
    PutText(b, 10, serial);
    Put16(b, 220, beams);
    Seal(b);
    return b;
}

struct UserSettings {
    int beams = 3;
    int cells = 2;
    int modeWord = 0;     // offset 58
    int modeTestWord = 0; // offset 68
    int coordinates = 0;  // offset 32
};

inline Bytes UserBlock(const UserSettings& s = {})
{
    Bytes b = Block(0, 512);
    Put16(b, 18, s.beams);
    Put16(b, 32, s.coordinates);
    Put16(b, 34, s.cells);
    Put16(b, 58, s.modeWord);
    Put16(b, 68, s.modeTestWord);
    Seal(b);
    return b;
}

// A clock as the records carry it: minute, second, day, hour, year, month.
struct Clock {
    int year = 2026, month = 12, day = 18, hour = 10, minute = 0, second = 0;
};

inline uint8_t Bcd(int v)
{
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

inline void PutClock(Bytes& b, const Clock& c)
{
    const uint8_t bytes[6] = {Bcd(c.minute), Bcd(c.second), Bcd(c.day), Bcd(c.hour), Bcd(c.year % 100), Bcd(c.month)};
    std::memcpy(&b[4], bytes, 6);
}

// Sensor words of a profile record, at their offsets.
struct ProfileSensors {
    int error = 3, analog1 = 100, battery = 123, soundSpeed = 15000, heading = 900, pitch = -15, roll = 25;
    int pressureHigh = 1, pressureLow = 2345, status = 0x80, temperature = 1234;
};

// A current-profile record of `id` (ids 0x20, 0x21, 0x24, 0x28, 0x2A, 0x2B):
// velocity of beam b, cell c = velocity(b, c), amplitudes likewise.
template <class Velocity, class Amplitude>
Bytes ProfileRecord(uint8_t id, int beams, int cells, const Clock& clock, const ProfileSensors& s, Velocity velocity,
                    Amplitude amplitude)
{
    const int size = instrument::GetRecordSize(id, beams, cells);
    Bytes b = Block(id, static_cast<size_t>(size));
    PutClock(b, clock);
    const bool hr = id == 0x2A;
    Put16(b, hr ? 12 : 10, s.error);
    Put16(b, hr ? 30 : 12, s.analog1);
    Put16(b, 14, s.battery);
    Put16(b, 16, s.soundSpeed);
    Put16(b, 18, s.heading);
    Put16(b, 20, s.pitch);
    Put16(b, 22, s.roll);
    b[24] = static_cast<uint8_t>(s.pressureHigh);
    b[25] = static_cast<uint8_t>(s.status);
    Put16(b, 26, s.pressureLow);
    Put16(b, 28, s.temperature);
    const bool highResolution = hr || id == 0x2B;
    const size_t start = (id == 0x21 || id == 0x28) ? 30 : (highResolution ? 54 : 118);
    const size_t n = static_cast<size_t>(beams * cells);
    for (int bm = 0; bm < beams; ++bm) {
        for (int c = 0; c < cells; ++c) {
            const size_t i = static_cast<size_t>(bm * cells + c);
            Put16(b, start + 2 * i, velocity(bm, c));
            b[start + 2 * n + i] = static_cast<uint8_t>(amplitude(bm, c));
            if (highResolution)
                b[start + 3 * n + i] = static_cast<uint8_t>(amplitude(bm, c) / 2);
        }
    }
    Seal(b);
    return b;
}

// A field of a record: `width` 1 (byte), 2 (word) or 4 (double word) bytes.
struct Field {
    size_t offset;
    long long value;
    int width = 2;
};

inline void PutFloat(Bytes& b, size_t offset, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    instrument::WriteU16(&b[offset], static_cast<uint16_t>(bits));
    instrument::WriteU16(&b[offset + 2], static_cast<uint16_t>(bits >> 16));
}

// A sealed record of any family: its fields, floats and an optional clock.
inline Bytes FamilyRecord(uint8_t id, size_t size, std::initializer_list<Field> fields,
                          std::initializer_list<std::pair<size_t, float>> floats = {}, const Clock* clock = nullptr)
{
    Bytes b = Block(id, size);
    if (clock)
        PutClock(b, *clock);
    for (const Field& f : fields) {
        if (f.width == 1)
            b[f.offset] = static_cast<uint8_t>(f.value);
        else
            Put16(b, f.offset, static_cast<int>(f.value & 0xFFFF));
        if (f.width == 4)
            Put16(b, f.offset + 2, static_cast<int>((f.value >> 16) & 0xFFFF));
    }
    for (const auto& [offset, value] : floats)
        PutFloat(b, offset, value);
    Seal(b);
    return b;
}

// Single-point velocity record (id 1 or 112) of three beams.
inline Bytes PointRecord(uint8_t id, const Clock& clock, int v1, int v2, int v3 = 0, int errorWord = 0,
                         int temperature = 1234)
{
    return FamilyRecord(id, static_cast<size_t>(instrument::GetRecordSize(id, 3, 1)),
                        {{10, errorWord},
                         {12, 100},
                         {14, 123},
                         {16, 15000},
                         {18, 900},
                         {20, -15},
                         {22, 25},
                         {24, 1, 1},
                         {25, 0x81, 1},
                         {26, 2345},
                         {28, temperature},
                         {30, v1},
                         {32, v2},
                         {34, v3},
                         {36, 60, 1},
                         {37, 70, 1},
                         {38, 80, 1}},
                        {}, &clock);
}

// Velocimeter velocity record (id 16) of three beams with sample count `count`.
inline Bytes VelocimeterRecord(int count, int v1, int v2, int v3)
{
    return FamilyRecord(16, 24,
                        {{2, 7, 1},
                         {3, count, 1},
                         {4, 1, 1},
                         {5, 1, 1},
                         {6, 2345},
                         {8, 300},
                         {10, v1},
                         {12, v2},
                         {14, v3},
                         {16, 90, 1},
                         {17, 100, 1},
                         {18, 110, 1},
                         {19, 95, 1},
                         {20, 96, 1},
                         {21, 97, 1}});
}

// Velocimeter sensor record (id 17).
inline Bytes VelocimeterSensorRecord(const Clock& clock)
{
    return FamilyRecord(
        17, 28,
        {{10, 121}, {12, 14950}, {14, 1800}, {16, -20}, {18, 35}, {20, 1550}, {22, 2, 1}, {23, 1, 1}, {24, 512}}, {},
        &clock);
}

// Inertial-unit record (id 113) of `kind` with values 0.1, 0.2, ... and
// `timer`; an orientation matrix is the identity.
inline Bytes ImuRecord(int kind, int count, uint32_t timer)
{
    const size_t timerAt = kind == 0xCC ? 78 : (kind == 0xC3 ? 66 : 42);
    const size_t matrixAt = kind == 0xCC ? 42 : (kind == 0xC3 ? 30 : timerAt);
    Bytes b = Block(113, 86);
    b[4] = static_cast<uint8_t>(count);
    b[5] = static_cast<uint8_t>(kind);
    for (size_t i = 0; 6 + 4 * i + 4 <= timerAt; ++i) {
        const size_t at = 6 + 4 * i;
        const size_t element = (at - matrixAt) / 4;
        PutFloat(b, at, at < matrixAt ? 0.1f * static_cast<float>(i + 1) : (element % 4 == 0 ? 1.0f : 0.0f));
    }
    Put16(b, timerAt, static_cast<int>(timer & 0xFFFF));
    Put16(b, timerAt + 2, static_cast<int>(timer >> 16));
    Seal(b);
    return b;
}

inline void Append(Bytes& file, const Bytes& part)
{
    file.insert(file.end(), part.begin(), part.end());
}

// The three classic blocks at offsets 0, 48 and 272.
inline Bytes ClassicHeader(const UserSettings& user = {}, const std::string& hardwareSerial = "QZN 1234")
{
    Bytes file;
    Append(file, HardwareBlock(hardwareSerial));
    Append(file, HeadBlock(user.beams));
    Append(file, UserBlock(user));
    return file;
}

// A current profiler's file of `profiles` records of id 0x21, a second apart
// from 10:00:00 on 18 December 2026 plus `firstSecond`.
inline Bytes ProfileFile(int profiles, int firstSecond = 0)
{
    Bytes bytes = ClassicHeader();
    const auto velocity = [](int b, int c) { return 10 * b + c; };
    const auto amplitude = [](int, int) { return 60; };
    for (int i = 0; i < profiles; ++i) {
        Clock clock;
        const int t = 10 * 3600 + firstSecond + i; // seconds since the first day's midnight
        clock.second = t % 60;
        clock.minute = t / 60 % 60;
        clock.hour = t / 3600 % 24;
        clock.day = 18 + t / 86400; // at most 13 days: 1.1 million records
        Append(bytes, ProfileRecord(0x21, 3, 2, clock, {}, velocity, amplitude));
    }
    return bytes;
}

} // namespace datafiles::testkit
