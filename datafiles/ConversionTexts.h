#pragma once

#include "datafiles/ConversionWriters.h"
#include "datafiles/OutputSet.h"
#include "datafiles/StateLog.h"
#include "instrument/BeamGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace instrument {
class CQzConf;
}

namespace datafiles {

class OutputFile;
struct ProfileFormat;

// What a raw profile record's sentences read besides its bytes: the run's
// own values, and the plan's layout as the record finds it.
struct SentenceRun {
    std::string headSerial; // as the head block holds it
    double velocityScale = 0;
    const ProfileFormat* format = nullptr;            // the profile writer's, if any
    double beamAngle = instrument::kDefaultBeamAngle; // degrees, of the file's head
};
struct SentenceLayout {
    int type = -1;
    unsigned planBeams = 0, planCells = 0;
    double blankingCm = 0, cellSizeM = 0; // the plan's, along the beam
    int coordinates = 0;
    int beams = 1, cells = 1; // the record's
};
SentenceRun SentenceRunOf(const CQzFile& file);
SentenceLayout SentenceLayoutOf(const CQzFile& file);

// The sentences of raw profile records. What repeats from record to record
// is made once: the info sentence, and the text of each velocity count.
class ProfileSentences {
public:
    // Field texts of at most seven characters by an index, each made on
    // first use, or all at once for several threads to read.
    class FieldTexts {
    public:
        explicit FieldTexts(size_t size) : m_size(size) {}
        void Clear() { m_slots.reset(); }
        // Makes room for every slot, before the first To.
        void Prepare();
        // Writes the text of slot `i` at `p` and moves `p` past it, made by
        // `make` (writing at a field's room, returning the end) when it is
        // new; false with nothing written for an index outside or a longer text.
        template <class Make> bool To(char*& p, size_t i, Make make);
        // Makes every slot, `make` taking the field's room and the index.
        template <class Make> void MakeAll(Make make);
        // Writes the text of slot `i` at `p` and moves `p` past it; false with
        // nothing written for a slot never made.
        bool Copy(char*& p, size_t i) const;

    private:
        template <class Make> bool Fill(size_t i, Make make);
        struct Slot {
            char text[7];
            uint8_t length; // 0 until made
        };
        size_t m_size;
        std::unique_ptr<Slot[]> m_slots;
    };

    // The text of every velocity count at `scale`, made at once.
    struct VelocityTexts {
        double scale = 0;
        FieldTexts texts{65536}; // by count + 32768
    };
    static std::shared_ptr<const VelocityTexts> MakeVelocityTexts(double scale);

    // Sentences that read their velocity texts from `shared` at its scale,
    // so that the sentences of several threads keep one table.
    explicit ProfileSentences(std::shared_ptr<const VelocityTexts> shared = nullptr);
    ProfileSentences(const ProfileSentences&) = delete;
    ProfileSentences& operator=(const ProfileSentences&) = delete;
    ~ProfileSentences();
    // The record's sentences, each ended by CR LF as the file holds it; valid
    // until the next call.
    std::string_view Format(const CQzFile& file, const uint8_t* record, size_t size);
    std::string_view Format(const SentenceRun& run, const SentenceLayout& layout, const uint8_t* record, size_t size);

private:
    struct Info {
        int type = -1;
        unsigned beams = 0, cells = 0;
        double blanking = 0, cellSize = 0;
        int coordinates = 0;
        bool operator==(const Info&) const = default;
    };
    const std::string& InfoSentence(const Info& info, const std::string& headSerial);
    // "%.2f" of count x scale, at `p`.
    char* VelocityTo(char* p, int16_t count, double scale);
    // "%.2f" of a speed and "%.1f" of a direction.
    char* SpeedTo(char* p, double speed);
    char* DirectionTo(char* p, double direction);

    struct Layout {
        bool highResolution = false;
        double blankingCm = 0, cellSizeM = 0; // the plan's, along the beam
        double beamAngle = 0;
        bool operator==(const Layout&) const = default;
    };
    Layout m_layout;
    bool m_layoutKnown = false;
    double m_verticalBlanking = 0, m_verticalCellSize = 0;
    Info m_info;
    std::string m_infoHeadSerial;
    std::string m_infoSentence;
    std::shared_ptr<const VelocityTexts> m_sharedVelocities;
    FieldTexts m_velocities{65536}; // by count + 32768
    double m_velocityScale = 0;
    FieldTexts m_speedTexts{8192};     // by hundredths
    FieldTexts m_directionTexts{4096}; // by tenths
    FieldTexts m_cellNumbers{256};
    // The sentences of a record, made in place; it only ever grows.
    std::vector<char> m_buffer;
    // Per cell of the record: speed, direction and where its sentence starts.
    std::vector<double> m_speeds, m_directions;
    std::vector<size_t> m_sentenceStarts;
};

// The per-beam cell files and the sensor line of raw profile records, each
// line made in place in a buffer kept from record to record.
class CellFiles {
public:
    void Write(CQzFile& file, const uint8_t* record, size_t size, ExportFileTypes bits, int burst, int sample);

private:
    template <class Value>
    void WriteBeamLines(CQzFile& file, Output first, std::string_view prefix, int beams, int cells, Value value);
    void MakeTexts();
    char* VelocityTo(char* p, int16_t count);
    char* ByteTo(char* p, uint8_t value);

    std::vector<char> m_line;
    std::string m_sensorLine;
    using Text = std::array<char, 8>;
    std::unique_ptr<Text[]> m_velocityTexts; // by count + 32768
    static constexpr int kByteWidth = 6;
    std::unique_ptr<Text[]> m_byteTexts; // the first kByteWidth characters count
};

// The conversion's own texts: repaired and truncated copies, the summary
// header, the state log, the per-beam cell files and the sentences.
class ConversionTexts : public ConversionWriters {
public:
    bool OpenStateLog(CQzFile& file, const std::string& base) override;
    void LogStateEvents(CQzFile& file, const uint8_t* record, double windowStart, double windowEnd) override;
    void CloseStateLog(CQzFile& file) override;
    void WriteSummaryHeader(CQzFile& file, const std::string& base, ExportFileTypes bits) override;
    void OfferTruncation(CQzFile& file) override;
    bool RepairHeader(CQzFile& file, std::string& path) override;
    void WriteCellFiles(CQzFile& file, const uint8_t* record, ExportFileTypes bits, int burst, int sample) override;
    void UpdateBoundaryDistances(CQzFile& file) override;
    void StartVelocimeterBurst(CQzFile& file) override;
    void WriteProfileNmea(CQzFile& file, const uint8_t* record, int burst, int sample) override;
    std::string FormatLine(CQzFile& file, RecordLine kind, const LineArgs& args) override;
    bool AppendLine(CQzFile& file, RecordLine kind, const LineArgs& args, std::string& out) override;

private:
    StateLog m_stateLog;
    ProfileSentences m_profileSentences;
    CellFiles m_cellFiles;
};

// The line of every record kind but the sentences and current profiles.
std::string FormatFamilyLine(CQzFile& file, RecordLine kind, const LineArgs& args);

// Header repair and truncation.
bool RepairHeader(CQzFile& file, std::string& path);
void OfferTruncation(CQzFile& file);
// `path` with `suffix` before its extension, beside it.
std::string CopyPath(const std::string& path, const std::string& suffix);

// The summary header and its parts.
// A high-resolution plan: the reader's mark, which the plan's recalculation
// clears from the plan itself.
bool IsHighResolutionPlan(const CQzFile& file);
void WriteSummaryHeader(CQzFile& file, OutputFile& hdr, const std::string& base, ExportFileTypes bits);
void WriteFormatDescriptions(const CQzFile& file, OutputFile& hdr, const std::string& base, ExportFileTypes bits);
std::string GetCellDistanceText(const CQzFile& file);
std::string GetBeamCellDistanceText(const CQzFile& file);
std::string GetWaveProcessingText(const CQzFile& file);
// The wave library version the hardware block keeps, as a number.
double WaveLibraryVersion(const std::string& stored);

// The per-beam cell files of a raw profile record of `size` bytes.
void WriteCellFiles(CQzFile& file, const uint8_t* record, size_t size, ExportFileTypes bits, int burst, int sample);
void UpdateBoundaryDistances(CQzFile& file);
// The distance along the transmit axis of a target whose transmit-and-return
// path is `path` mm; -99999 below the probe's geometry.
double BoundaryRange(double path);

// Sentences.
// The head serial as a sentence field: no spaces, nothing that ends a field.
std::string NmeaHeadSerial(const instrument::CQzConf& conf);
std::string NmeaHeadSerial(const std::string& headSerial);
void FormatProfileNmea(const CQzFile& file, std::string& out, const uint8_t* record, size_t size);
std::string FormatNmeaWaveParameters(const uint8_t* record, size_t size);
std::string FormatNmeaWaveBands(const uint8_t* record, size_t size);
std::string FormatNmeaEnergySpectrum(const uint8_t* record, size_t size);
std::string FormatNmeaFourierCoefficients(const uint8_t* record, size_t size);

} // namespace datafiles
