#pragma once

#include "records/AnalogInput.h"
#include "base/SystemTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datafiles {

// What the current-profile writers read of the file's configuration, the
// plan and the run's options.
struct ProfileFormat {
    int beams = 3;
    int cells = 1;
    double velocityScale = 0.001; // m/s per count
    bool fineVelocity = false;    // user mode word bit 4: 0.1 mm/s
    bool distanceMode = false;    // user word 68 bit 8
    bool cellsFromZero = false;   // user word 68 bit 15
    bool analogInput2 = false;    // user word 70 has one of 0x222
    bool rawPressureHead = false; // head configuration bit 10
    double blankingCm = 0;        // plan, along the beam
    double cellSizeM = 0;         // plan, along the beam
    int coordinateSystem = 0;     // 0 ENU, 1 XYZ, 2 beam
    double salinity = 35;
    bool fixedSoundSpeed = false;
    double soundSpeed = 1500; // the plan's fixed value
    bool analogScaling = false;
    const records::CAnalogInput* analog[2] = {nullptr, nullptr};
    bool production = false;
    std::string separator = " "; // between the columns of the text lines
    std::string csvSeparator = ";";
};

// The text lines of the raw current-profile records (ids 32, 33, 36, 40, 41
// and 42). Each call appends to `out`; the geometry of the cells is kept
// between calls because it changes only with the format.
class ProfileWriter {
public:
    explicit ProfileWriter(const ProfileFormat& format) : m_format(format) {}
    const ProfileFormat& Format() const { return m_format; }

    // The sensor line without its line feed.
    void SensorLine(std::string& out, const base::SYSTEMTIME& time, const uint8_t* record, int burst,
                    int ensemble) const;
    // The .dat block: the sensor line with beams and cells, then one line per cell.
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

private:
    struct Geometry {
        int id = -1;
        int cells = -1;
        std::vector<std::string> cellColumns; // "%3d%s%6.2f" of each cell
        size_t widestColumn = 0;
    };
    const Geometry& GeometryFor(int id);
    void AnalogValue(std::string& out, int raw, double temperature, int input) const;
    // The velocity columns, speed and direction texts of every cell of a
    // record, made once for the .dat and the .csv lines of the same record.
    struct CellText {
        size_t velocities, speed, direction, end; // offsets into m_cellBuffer
    };
    void LoadCells(const uint8_t* record);
    std::string_view Velocities(int cell) const;
    std::string_view Speed(int cell) const;
    std::string_view Direction(int cell) const;

    ProfileFormat m_format;
    Geometry m_geometry;
    std::vector<uint8_t> m_loaded;
    int m_loadedBeams = 0, m_loadedCells = 0;
    std::vector<char> m_cellBuffer;
    std::vector<CellText> m_cellTexts;
    size_t m_widestCell = 0; // the longest cell text
    std::vector<char> m_blockBuffer;
};

// Offset of the velocity array in a raw profile record.
int ProfileDataStart(int id);

} // namespace datafiles
