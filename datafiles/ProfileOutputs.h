#pragma once

#include "base/SystemTime.h"
#include "datafiles/TextFormat.h"
#include "instrument/BeamGeometry.h"
#include "records/AnalogInput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace datafiles {

// What the current-profile writers read of the file's configuration, the
// plan and the run's options.
struct ProfileFormat {
    int beams = 3;
    int cells = 1;
    double velocityScale = 0.001;                     // m/s per count
    bool fineVelocity = false;                        // user mode word bit 4: 0.1 mm/s
    bool distanceMode = false;                        // user word 68 bit 8
    bool cellsFromZero = false;                       // user word 68 bit 15
    bool analogInput2 = false;                        // user word 70 has one of 0x222
    bool rawPressureHead = false;                     // head configuration bit 10
    double blankingCm = 0;                            // plan, along the beam
    double cellSizeM = 0;                             // plan, along the beam
    double beamAngle = instrument::kDefaultBeamAngle; // degrees, of the file's head
    int coordinateSystem = 0;                         // 0 ENU, 1 XYZ, 2 beam
    double salinity = 35;
    bool fixedSoundSpeed = false;
    double soundSpeed = 1500; // the plan's fixed value
    bool analogScaling = false;
    const records::CAnalogInput* analog[2] = {nullptr, nullptr};
    bool production = false;
    std::string separator = " "; // between the columns of the text lines
    std::string csvSeparator = ";";
    // Ends the lines of the .dat block and the .csv lines: "\r\n" when they
    // go to the file as they are.
    std::string lineEnd = "\n";
};

// The user locale's text of each second of the day, each made once, for
// all the writers of a run on whatever thread asks first.
class LocaleTimes {
public:
    // The table is made at once, before threads share it: pages made at
    // their first use by one of several threads cost far more.
    LocaleTimes();
    LocaleTimes(const LocaleTimes&) = delete;
    LocaleTimes& operator=(const LocaleTimes&) = delete;
    ~LocaleTimes();
    // The text of the time of day of `t`; one that cannot be kept, or that
    // another thread is making, is made into `spare`.
    std::string_view Text(const base::SYSTEMTIME& t, std::string& spare);

private:
    struct Slot;
    std::unique_ptr<Slot[]> m_slots; // one per second of the day
};

// The text lines of the raw current-profile records (ids 32, 33, 36, 40, 41
// and 42). Each call appends to `out`; the geometry of the cells is kept
// between calls because it changes only with the format.
class ProfileWriter {
public:
    // Writers of one run may share `times`; without it the writer keeps its own.
    explicit ProfileWriter(const ProfileFormat& format, LocaleTimes* times = nullptr);
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;
    ~ProfileWriter();
    const ProfileFormat& Format() const { return m_format; }
    // The locale's time texts this writer keeps, to share with others of its run.
    LocaleTimes& Times() const { return *m_times; }
    // Beams and cells as the run learns them from the records.
    void SetLayout(int beams, int cells);

    // The sensor line without its line feed.
    void SensorLine(std::string& out, const base::SYSTEMTIME& time, const uint8_t* record, int burst,
                    int ensemble) const;
    // The .dat block: the sensor line with beams and cells, then one line per
    // cell, each ended by the format's line end.
    void ProfileBlock(std::string& out, const uint8_t* record, int burst, int ensemble);
    // The header line (when `withHeader`), then the record's line.
    void CsvLine(std::string& out, const base::SYSTEMTIME& time, const uint8_t* record, bool withHeader);
    void Hr2Line(std::string& out, const base::SYSTEMTIME& time, const uint8_t* record) const;

    // Vertical blanking and cell size in metres for a record id.
    double Blanking(int id) const;
    double CellSize(int id) const;
    // Cell number and position of cell i (0-based).
    int CellNumber(int i) const { return m_format.cellsFromZero ? i : i + 1; }
    double CellPosition(int id, int i) const;

    // Speed (m/s) and direction (degrees) of the first two components.
    static void SpeedDirection(int coordinateSystem, double first, double second, double& speed, double& direction);
    // The direction of the first two components as SpeedDirection gives it
    // in earth or instrument coordinates, to the last of `decimals` digits.
    static double Direction(double first, double second, int decimals);

private:
    // A run of texts in one buffer, each found by its offset; every text can
    // be read in steps of text::kCopyStep past its end.
    struct Texts {
        std::vector<char> buffer;
        std::vector<uint32_t> start; // n + 1 offsets
        std::string_view operator[](size_t i) const
        {
            return {buffer.data() + start[i], static_cast<size_t>(start[i + 1] - start[i])};
        }
    };
    struct Geometry {
        int id = -1;
        int cells = -1;
        Texts columns; // "%3d%s%6.2f" of each cell
        size_t widest = 0;
    };
    const Geometry& GeometryFor(int id);
    char* SensorLineTo(char* p, const base::SYSTEMTIME& time, const uint8_t* record, int burst, int ensemble) const;
    char* AnalogValueTo(char* p, int raw, double temperature, int input) const;
    // The user locale's date and time texts of a record time.
    std::string_view LocaleDate(const base::SYSTEMTIME& time);
    std::string_view LocaleTime(const base::SYSTEMTIME& time);
    // The speed and direction texts of every cell of a record, made once for
    // the .dat and the .csv lines of the same record.
    void LoadCells(const uint8_t* record);
    // Room for the sensor line, its separators included.
    size_t SensorRoom() const;
    // The cell lines of a block, each ended by the format's line end.
    template <bool Millimetres, class Separator>
    char* CellLinesTo(char* p, const uint8_t* record, const Geometry& geometry, const Separator& separator) const;
    int VelocityDecimals() const;
    int VelocityPrecision(int id) const;

    ProfileFormat m_format;
    Geometry m_geometry;
    std::vector<uint8_t> m_loaded;
    int m_loadedBeams = 0, m_loadedCells = 0;
    // Per cell: speed and direction.
    Texts m_speeds, m_directions;
    // The speed and direction of each cell, worked out before any is written.
    std::vector<double> m_speedValues, m_directionValues;
    std::vector<char> m_lineBuffer;
    mutable std::vector<char> m_sensorBuffer;
    // The user locale's date of the last day asked for, and the time of day
    // of every second once made.
    int m_dateKey = -1;
    std::string m_dateText;
    std::string m_timeText; // of a time not kept
    std::unique_ptr<LocaleTimes> m_ownTimes;
    LocaleTimes* m_times;
};

// Offset of the velocity array in a raw profile record.
int ProfileDataStart(int id);

} // namespace datafiles
