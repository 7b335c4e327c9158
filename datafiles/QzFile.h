#pragma once

#include "base/SystemTime.h"
#include "datafiles/ConversionWriters.h"
#include "datafiles/ExportFileTypes.h"
#include "datafiles/OutputSet.h"
#include "datafiles/ProfileOutputs.h"
#include "datafiles/ProfileTextPool.h"
#include "datafiles/RecordReader.h"
#include "datafiles/RecordScanning.h"
#include "instrument/BeamGeometry.h"
#include "instrument/CoordTrans.h"
#include "instrument/DataStructure.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"
#include "records/AnalogInput.h"
#include "records/CurrentData.h"
#include "records/INSData.h"
#include "records/ScourData.h"
#include "records/SensorData.h"
#include "records/WaveData.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Prompt;
}

namespace datafiles {

// The reader and converter of one recorded data file.
class CQzFile {
public:
    static constexpr int kScanWindow = 51200;
    static constexpr int kMaxRecord = kLongestRecord;
    // The time scans' blocks overlap by the longest record the link takes.
    static constexpr size_t kScanOverlap = instrument::kMaxRecordSize;

    CQzFile();
    CQzFile(const CQzFile&) = delete;
    CQzFile& operator=(const CQzFile&) = delete;
    ~CQzFile();

    // Opens the file read-only, types it, finds its configuration blocks and
    // record times and derives the plan; true with the position behind the
    // blocks, false with the file closed. A repair replaces `path`.
    bool Open(std::string& path, bool verifyChecksums, bool offerRepair);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    void ScanConfiguration(bool verifyChecksums);
    void ScanTimeSpan();

    // The size test of a record head (may learn beams and cells).
    bool CheckRecordSize(const uint8_t head[4], int* size);
    int64_t FindNextProfile(int64_t* position, double* time, bool* nextIsWaveHeader);
    // Reads the whole file into the data records, so that they hold its
    // newest values; true when it reached the end.
    bool ReadLastRecords();
    // Tests and decodes one record of `available` bytes into the data records.
    bool DecodeRecord(const uint8_t* record, size_t available);

    using ProgressCallback = std::function<void(int percent)>;
    bool Convert(std::string& outputName, base::OleDateTime* from, base::OleDateTime* to, ExportFileTypes bits,
                 bool burstFiles, bool verifyChecksums, bool includeVelocityTime, bool interpolation,
                 bool ignoreTimeDiscrepancies, bool analogScaling, bool production, const char* delimiter,
                 const ProgressCallback& progress);
    // A raised flag ends a run at the next record: its outputs are closed
    // and the run fails as cancelled. The flag must outlive the runs.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_pCancel = cancel; }
    bool WasCancelled() const { return m_bCancelled; }
    // The workers that make a run's profile texts; below 0, as many as the
    // machine gives (ProfileTextPool::DefaultWorkers), 0 none.
    void SetProfileWorkers(int workers) { m_nProfileWorkers = workers; }
    // The beam angle of the open file's head, in degrees: every distance of
    // its conversion is worked out with it.
    double BeamAngle() const { return m_dBeamAngle; }
    void PrepareRecords();
    static bool IsHeaderOnly(ExportFileTypes bits) { return datafiles::IsHeaderOnly(bits); }
    // The window and discrepancy test: status -1 skip, +1 past the end, 0 convert.
    double CheckRecordDate(const base::SYSTEMTIME& recordTime, const base::OleDateTime* from,
                           const base::OleDateTime* to, int* status);
    // The same for averaged high-resolution records, to the millisecond:
    // only a strictly earlier time is a discrepancy.
    base::CSystemTime CheckRecordTime(const base::CSystemTime& recordTime, const base::OleDateTime* from,
                                      const base::OleDateTime* to, int* status);
    // The decoded lines of an averaged high-resolution profile.
    void WriteDecodedProfile(ExportFileTypes bits, int burst, int ensemble);
    // The $PVLMI sentence of an averaged high-resolution profile.
    std::string FormatNmeaInfo() const;

    // The services the owner supplies.
    void SetPrompt(platform::Prompt* prompt) { m_pPrompt = prompt; }
    // Null restores the conversion's own writers.
    void SetWriters(ConversionWriters* writers) { m_pWriters = writers ? writers : m_defaultWriters.get(); }
    RecordReader& File() { return m_file; }
    OutputSet& Outputs() { return m_outputs; }
    const OutputSet& Outputs() const { return m_outputs; }
    // The first and last times converted (OLE dates); false when none was.
    bool ConvertedSpan(double& first, double& last) const;
    platform::Prompt* GetPrompt() const { return m_bShowMessages ? m_pPrompt : nullptr; }
    // The current-profile line writer of the run; null before the first run.
    const ProfileWriter* Profiles() const { return m_profileWriter.get(); }
    double VelocimeterSoundSpeed() const { return m_dVelocimeterSoundSpeed; }
    // The laboratory velocimeter's header text, empty until its record was seen.
    const std::string& LabHeader() const { return m_strLabHeader; }
    const std::string& Path() const { return m_strPath; }
    int64_t FileSize() const { return m_nFileSize; }

    // Layout and options, read directly by the writers.
    int m_nFileType = 0;
    int m_nBeams = 3;
    int m_nCells = 1;
    int m_nWaveRecordSize = 99;
    bool m_bKeepLayout = false;
    bool m_bHardwareFound = false, m_bHeadFound = false, m_bUserFound = false;
    bool m_bRawDump = false;
    int m_nHeaderSize = 0;
    double m_dVelocityScale = 0.001;
    double m_dVerticalBlanking = 0, m_dVerticalCellSize = 0;
    double m_dFirstRecordTime = 0, m_dLastRecordTime = 0;
    int64_t m_nTruncatePosition = 0;
    bool m_bShowMessages = true;
    bool m_bIgnoreTimeDiscrepancies = false;
    bool m_bIncludeVelocityTime = false;
    bool m_bAnalogScaling = false;
    bool m_bProduction = false;
    bool m_bWaveParameterFormat = false;
    const records::CAnalogInput* m_pAnalog[2] = {nullptr, nullptr};
    std::string m_strDelimiter = ";";
    std::string m_strBlank = " ";
    ExportFileTypes m_nExportFileTypes = 0;
    bool m_bSecondGeneration = false, m_bHeadVariant = false;

    instrument::CQzConf conf;
    planning::CConfig plan;
    planning::CConfig* m_pReferencePlan = nullptr;
    records::CCurrentData m_currentData;
    records::CSensorData m_sensorData;
    records::CWaveData m_waveData;
    records::CINSData m_insData;
    records::CScourData m_scourData;

    // Run statistics for the summary header.
    int m_nMeasurements = 0;
    int m_nChecksumErrors = 0;
    int m_nSensorChecksumErrors = 0;
    int m_nDataGaps = 0;
    bool m_bVelocityWritten = false, m_bCsvWritten = false, m_bNmeaWritten = false, m_bSensorWritten = false;
    bool m_bDiagnosticsWritten = false, m_bWaveDataWritten = false, m_bStageWritten = false;
    bool m_bRangeWritten = false, m_bProbeCheckWritten = false;
    // The per-beam cell files, the velocimeter header and the wave header.
    bool m_bVelocityFilesWritten = false, m_bAmplitudeFilesWritten = false, m_bCorrelationFilesWritten = false;
    bool m_bQshWritten = false, m_bWaveHeaderWritten = false;
    // Set by the probe check at a velocimeter header: the next check is the start one.
    bool m_bFirstProbeCheck = true;
    // The boundary distances of the probe checks before and after a burst.
    struct BoundaryDistance {
        float peaks[4] = {0, 0, 0, 0};
        float fromProbe = 0, fromVolume = 0; // mm
    };
    BoundaryDistance m_boundaryStart, m_boundaryEnd;
    bool m_bSinglePointVariant = false;
    // The echo peaks of the last probe check: combined, then beams 1 to 3.
    float m_fEchoPeak = -1;
    float m_fBeamPeaks[3] = {0, 0, 0};
    int m_nBurstCounter = 0, m_nSampleCounter = 0, m_nBurstFileCounter = 0;
    int m_nOrientation = 0;
    int m_nFileMark = 0; // from the last file-mark record
    // Velocimeter velocities also go east-north-up with the inertial unit.
    bool m_bEnuOutput = false;
    // The inertial unit's sample counter and its wraps, restarted every burst.
    int m_nImuCounter = 0, m_nImuWrap = 0;
    // The quarter-second stamps of single-point lines: the last seconds value
    // and the milliseconds it has reached, both restarted by every run.
    int m_nLastPointSecond = 0, m_nPointMilliseconds = 0;
    // The laboratory velocimeter's file mark as a first column.
    bool m_bFileMarkColumn = false;
    bool m_bAdvHeaderWritten = false;
    // Why the last repair left the file as it was; set by the repair.
    std::string m_strRepairRefusal;
    // The noise amplitudes of beams 1 to 4 from the last burst or laboratory header.
    const int* NoiseAmplitudes() const { return m_nNoise; }
    // Seconds between two samples at the plan's sampling rate.
    double SampleInterval() const { return m_dSampleInterval; }

private:
    int Ask(const std::string& text, bool okCancel = false, bool always = false);
    void FailOpen(const std::string& text);
    bool ConvertProfile(int id, const uint8_t* record, int size, const std::string& base, std::string& prefix,
                        bool burstFiles, bool interpolation, const base::OleDateTime* from, const base::OleDateTime* to,
                        int* status, std::string& errorText);
    // Every record id but the current profiles; `valid` false for a record
    // standing in for one with a failed checksum.
    bool ConvertRecord(const uint8_t* record, int size, bool valid, const std::string& base, std::string& prefix,
                       bool burstFiles, const base::OleDateTime* from, const base::OleDateTime* to, int* status,
                       std::string& errorText);
    // The record that stands in for one of id 8, 9, 16 or 17 whose checksum
    // failed; null when there is none yet.
    const uint8_t* Substitute(int id);
    // Velocimeter samples carry no clock: the window test with the time of
    // the last system record; false drops the sample.
    bool VelocimeterWindow(const base::OleDateTime* from, const base::OleDateTime* to, int* status);
    bool ConvertImu(LineArgs& args, const base::OleDateTime* from, const base::OleDateTime* to, int* status,
                    std::string& errorText);
    void WriteLine(Output output, RecordLine kind, const LineArgs& args);
    // A text whose line ends are CR LF already when `asIs`.
    void WriteText(Output output, std::string_view text, bool asIs);
    bool ConvertAveragedProfile(const uint8_t* record, int size, const std::string& prefix,
                                const base::OleDateTime* from, const base::OleDateTime* to, int* status,
                                std::string& errorText);
    // Writes the average of 0x2B records still open when the data end.
    void WriteOpenAverage();
    // The raw profile lines come from the record's bytes: the decoded records
    // take only the last raw profile, before another record is decoded into
    // them and when the run ends.
    void DecodePendingProfile();
    bool ExemptFromDiscrepancy() const;
    // The plan's inertial-unit word: velocimeter lines stay open for its columns.
    bool InertialUnitOn() { return plan[planning::kVelOption1254] != 0; }
    RecordLayout Layout() const;
    void SetLayout(const RecordLayout& layout);

    RecordReader m_file;
    std::string m_strPath;
    int64_t m_nFileSize = 0;
    double m_dBeamAngle = instrument::kDefaultBeamAngle;
    int m_nProfileWorkers = -1;
    const std::atomic<bool>* m_pCancel = nullptr;
    bool m_bCancelled = false;
    std::array<uint8_t, kScanWindow + 4> m_buffer{};
    OutputSet m_outputs;
    platform::Prompt* m_pPrompt = nullptr;
    std::unique_ptr<ConversionWriters> m_defaultWriters;
    ConversionWriters* m_pWriters = nullptr;
    std::unique_ptr<ProfileWriter> m_profileWriter;
    // The run's .dat and .csv texts and its sentences, made on worker threads;
    // none on one processor.
    std::unique_ptr<ProfileTextPool> m_profileTexts;

    // Run state.
    bool m_bHavePrevious = false;
    double m_dPreviousTime = 0;
    double m_dFirstConverted = 0, m_dLastConverted = 0;
    bool m_bFirstConvertedSet = false;
    bool m_bCsvHeaderWritten = false;
    std::vector<uint8_t> m_previousProfile;
    double m_dPreviousProfileTime = 0;
    bool m_bHavePreviousProfile = false;
    bool m_bProfileDecodePending = false;
    int m_nPreviousMilliseconds = 0;
    double m_dBurstStart = 0;
    bool m_bBurstOpen = false;
    bool m_bFirst42 = true;
    int64_t m_nRecordStart = 0;
    // Velocimeter and wave state of a run.
    std::array<uint8_t, 28> m_lastSystem{};
    std::array<uint8_t, 64> m_lastVelocity{};
    std::array<uint8_t, 64> m_substitute{};
    bool m_bHaveLastSystem = false, m_bHaveLastVelocity = false;
    bool m_bLastVelocityValid = false;
    int m_nLastVelocitySize = 0;
    double m_dLastSystemTime = 0;
    double m_dVelocimeterSoundSpeed = 1500;
    int m_nNoise[4] = {45, 45, 45, 45};
    int m_nSampleWrap = 0;
    bool m_bHeaderPending = false;
    bool m_bWaveHeaderSeen = false;
    base::CSystemTime m_waveSampleTime;
    // Beam to the plan's system with the attitude of the last wave burst header.
    instrument::CCoordTrans m_waveTransform;
    int m_nWaveSampleIndex = 0;
    int m_nLevelCount = 0;
    int64_t m_nDatLengthBeforeVelocity = -1;
    int64_t m_nEnuLength = -1;
    double m_dSampleInterval = 0;
    base::SYSTEMTIME m_lastTimed{};
    std::string m_strLabHeader;
    base::CSystemTime m_previousTime43, m_firstTime43, m_lastTime43;
    std::string m_line;
    // The inertial unit's columns and attitude, the end of both velocity files' lines.
    std::string m_imuLine;
};

} // namespace datafiles
