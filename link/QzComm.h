#pragma once

#include "base/LogFile.h"
#include "base/SystemTime.h"
#include "instrument/CoordTrans.h"
#include "instrument/ForeignPlan.h"
#include "instrument/QzConf.h"
#include "link/CompassCalib.h"
#include "link/KeptRecord.h"
#include "link/Modem.h"
#include "link/ProtocolConstants.h"
#include "link/RecorderFile.h"
#include "records/CurrentData.h"
#include "records/INSData.h"
#include "records/SensorData.h"
#include "records/WaveData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Progress;
class DiskSync;
class Prompt;
} // namespace platform

namespace devlink {

// The instrument link: two-letter commands with their acknowledge rules,
// breaks, state, and (in the files named after each group) the operations
// built on them. Every operation leaves a text and a string number in the
// last-error fields.
class CQzComm : public CModem {
public:
    static constexpr size_t kReplyBufferSize = 8192;
    static constexpr size_t kCommandBufferSize = 64;
    // The longest the window waits unattended while the progress window shows.
    static constexpr uint32_t kWaitSliceMs = 50;
    // "Connecting, please wait...": the progress window of connect and the baud search.
    static constexpr uint32_t kConnectTitleId = 2204;

    // The bytes of one command: 16-bit words, little-endian, zero-filled.
    struct CommandBuffer {
        std::array<uint8_t, kCommandBufferSize> bytes{};
        size_t length = 0; // bytes filled by the words given
        const uint8_t* data() const { return bytes.data(); }
    };

    // What the RTC battery note needs of the configuration image; the owner
    // wires both to its instrument type and configuration.
    struct ConfigFacts {
        std::function<int()> instrumentType;
        std::function<int()> hardwareRevision;
    };

    CQzComm();
    ~CQzComm() override;

    // ---- wiring (QzComm.cpp)
    void SetPrompt(platform::Prompt* prompt) { m_prompt = prompt; }
    void SetProgress(platform::Progress* progress) { m_progress = progress; }
    platform::Progress* GetProgress() const { return m_progress; }
    void SetProtocolConstants(protocol::ProtocolConstants constants) { m_protocol = std::move(constants); }
    const protocol::ProtocolConstants& GetProtocolConstants() const { return m_protocol; }
    void SetConfigFacts(ConfigFacts facts) { m_configFacts = std::move(facts); }
    // Where finished downloads are put on the disk; the machine's own by default.
    void SetDiskSync(platform::DiskSync* sync) { m_diskSync = sync; }

    // ---- link, transaction and break (QzComm.cpp)
    bool Disconnect();
    // Words up to the first -1, at most 32.
    static CommandBuffer BuildCommand(std::initializer_list<int> words);
    bool SendCommand(bool waitReply, uint32_t timeoutMs, const uint8_t* command, size_t length, uint8_t* reply,
                     size_t replyLength, bool purgeAfter);
    bool SendSoftBreak();
    bool SendBreak();
    int16_t GetState();
    int16_t BreakAndGetState();
    int16_t ReadState();
    std::string GetRtcBatteryNote() const;

    int32_t GetLastErrorId() const { return m_lastErrorId; }
    int16_t GetStateValue() const { return m_state; }
    bool IsConnected() const { return m_connected; }
    int32_t GetReplyCount() const { return m_replyCount; }
    const uint8_t* GetReplyBuffer() const { return m_reply.data(); }

    // ---- baud search and baud rate (QzCommBaud.cpp)
    // The order in which the search tries the rates.
    static constexpr std::array<uint32_t, 12> kSearchRates = {1200000, 600000, 9600, 115200, 38400, 19200,
                                                              57600,   4800,   2400, 1200,   600,   300};
    // The two digits of "BR" for a rate.
    static const char* BaudRateCode(uint32_t rate);
    bool SearchBaudRate(uint32_t& found);
    bool ConnectAt(uint32_t requested);
    bool SetInstrumentBaudRate(uint32_t rate, bool keep);
    uint32_t GetInstrumentBaudRate() const { return m_instrumentBaudRate; }
    uint32_t GetPreviousBaudRate() const { return m_previousBaudRate; }
    // Whether the search starts at the fast rates: -1 when a USB-serial
    // adapter's driver is present, 0 never, 1 always.
    int32_t m_fastRatesFirst = -1;

    // ---- connect, identification and modes (QzCommConnect.cpp)
    bool Connect(bool readRunningConfig);
    std::string GetID();
    std::string GetHeadID();
    bool SetCommandMode();
    bool SetDataRetMode();
    // A break, then command mode confirmed by the state query: a break leaves
    // the instrument waiting for its confirmation, where it refuses the rest.
    // Shows nothing; the caller tells of a failure in its own words.
    bool BreakToCommandMode();
    uint16_t GetBattery();
    bool SupportsCompassCalibration() const;
    const std::string& GetIdText() const { return m_idText; }
    int32_t GetInstrumentType() const { return m_instrumentType; }
    bool IsConfigLoaded() const { return m_configLoaded; }
    instrument::CQzConf& Conf() { return m_conf; }
    const instrument::CQzConf& Conf() const { return m_conf; }
    int32_t m_extended = 0; // allows deep-water heads

    // ---- configuration transfer (QzCommConfig.cpp)
    bool ReadConfig();
    bool WriteConfig();
    int16_t GetConfErr();
    int16_t GetPressOffset();
    bool ReadAllConfig();
    // Hands the head's compass set to the calibration calculator.
    void LoadCompassCalibration();
    bool ReadProdConfig();
    bool ReadHeadConfig(bool verify);
    bool ReadExtHeadConfig();
    bool WriteHeadConfig(const std::string& headFile, bool erase);
    bool WriteGainTable(const std::string& file);

    // ---- configuration check (QzCommCheck.cpp)
    // Checks a configuration built from a plan against the connected
    // instrument; may correct the candidate's user block. Accepted, the
    // user block becomes the link's and the beams and cells are taken.
    bool CheckConfiguration(instrument::CQzConf& candidate, int plannedHeadKHz);
    int32_t GetBeams() const { return m_beams; }
    int32_t GetCells() const { return m_cells; }
    // Prepares the online records from the link's configuration image.
    void SetupRecords();
    const records::CCurrentData& GetCurrentData() const { return m_currentData; }
    const records::CSensorData& GetSensorData() const { return m_sensorData; }
    const records::CWaveData& GetWaveData() const { return m_waveData; }
    // Empties the wave burst for a new single burst: its samples and counters.
    void ClearWaveBurst()
    {
        std::lock_guard lock(RecordLock());
        m_waveData.m_sampleIndex = 0;
        m_waveData.m_invalidCount = 0;
        m_waveData.m_repeatInvalid = 0;
        m_waveData.m_samples = {};
    }

    // ---- inductive modem (QzCommModem.cpp)
    std::string GetReplyText() const;
    bool CheckImmConfiguration();
    uint16_t GetIMMImpedance();
    std::string m_immReplyText;

    // ---- recorder (QzCommRecorder.cpp)
    static constexpr uint32_t kMaxReadRequest = 0xC000;
    static constexpr uint32_t kReadPiece = 4096;
    bool Format(bool reportReadOnly);
    // Sets the instrument clock from the PC when it lags by more than 120 s;
    // false only when setting it failed.
    bool CorrectLaggingClock();
    uint16_t ReadFAT(uint16_t* entryCount);
    uint64_t GetRecorderFreeSpace(uint16_t* entryCount);
    // The same, but nothing when the file table could not be read: an
    // unreadable table is no full recorder.
    std::optional<uint64_t> ReadRecorderFreeSpace(uint16_t* entryCount);
    bool ReadFileConfig(int index);
    uint16_t ReadFileInfo();
    bool GetFileInfo(int index, std::string& name, uint64_t& size, std::string& attributes, std::string& comment,
                     double& firstTime);
    // Asks the instrument anew each time: a probe that stalled once must not
    // make every later download a plain one.
    bool HasCheckedRead();
    // The probe's answer: a stalled instrument is asked again, as a block is.
    enum class CheckedRead { kYes, kNo, kUnanswered };
    CheckedRead ProbeCheckedRead();
    bool ReadMemory(uint64_t start, uint64_t end, uint64_t& position, uint8_t* buffer, std::FILE* file,
                    bool closeProgress);
    bool ReadData(uint64_t start, uint64_t end, uint32_t blockHint, uint64_t& position, uint8_t* buffer,
                  std::FILE* file, bool checkCrc, bool closeProgress);
    uint16_t RetrieveFile(int index, bool split, bool headerInEveryPiece, uint64_t maxPieceSize,
                          const std::string& path, bool checkCrc);
    const RecorderFileEntry& GetFileEntry(int index) const { return m_fileTable[static_cast<size_t>(index)]; }
    // The bytes a download of the entry reads: its end minus its start, or,
    // for a file that wrapped or was partly overwritten, the part past the
    // recorder's end as well; the data logger's files never wrap. 0 when
    // there is nothing to read.
    uint64_t RetrievableSize(int index) const;
    const RecorderFileInfo& GetRecorderFileInfo(int index) const { return m_fileInfo[static_cast<size_t>(index)]; }
    uint32_t GetReadRetries() const { return m_readRetries; }
    uint32_t GetCrcErrors() const { return m_crcErrors; }
    bool IsCancelled() const { return m_cancel; }

    // ---- reader thread and record dispatch (QzCommReader.cpp)
    static constexpr size_t kLastRecordSize = 8228;
    static constexpr size_t kLastProbeCheckSize = 2062;   // id 0x07
    static constexpr size_t kLastEchoSize = 546;          // id 0x41
    static constexpr size_t kLastRangeSize = 2082;        // id 0x42
    static constexpr size_t kLastBulkSize = 6148;         // id 0x03
    static constexpr size_t kLastVelocityHeaderSize = 42; // id 0x50
    static constexpr size_t kLastSensorBytesSize = 32;    // id 0x02

    int AcquisitionThread() override;
    // The reader's work on one chunk of received bytes: disk recording,
    // framing, dispatch, text output and announcement. The thread calls it
    // after every read; tests and benchmarks feed it directly.
    void ProcessReceived(const uint8_t* bytes, size_t count, const base::SYSTEMTIME* timeStamp);
    // Pending bytes, burst tracking and the last post start afresh.
    void ResetReaderState();
    // Decodes one framed record of `length` bytes under the record lock;
    // false asks the framing to look for the next sync byte.
    bool DispatchRecord(const base::SYSTEMTIME* timeStamp, const uint8_t* record, size_t length);
    // Bytes that frame the record starting at `header`; 0 for no record start.
    size_t FrameLength(const uint8_t* header) const;
    static bool IsRecordStart(uint8_t id);

    // Beams and cells of the framing and the text lines, as a configuration
    // check or a playback file leaves them.
    void SetBeamsAndCells(int32_t beams, int32_t cells)
    {
        m_beams = beams;
        m_cells = cells;
    }

    int32_t m_postDelay = 0;
    bool m_compassAttitude = false;

    // The link's records besides those of the configuration check, filled
    // by the reader under RecordLock().
    const records::CINSData& GetINSData() const { return m_insData; }
    records::CINSData m_insData;
    CCompassCalib m_compassCalib;
    instrument::CCoordTrans m_coordTrans;
    // Raw copies of the latest records, under RecordLock().
    CKeptRecord<kLastRecordSize> m_lastRecord;
    CKeptRecord<kLastProbeCheckSize> m_lastProbeCheck;
    CKeptRecord<kLastEchoSize> m_lastEcho;
    CKeptRecord<kLastRangeSize> m_lastRange;
    CKeptRecord<kLastBulkSize> m_lastBulk;
    CKeptRecord<kLastVelocityHeaderSize> m_lastVelocityHeader;
    CKeptRecord<kLastSensorBytesSize> m_lastSensorBytes;
    bool m_haveVelocityHeader = false;
    bool m_haveSensorBytes = false;
    base::SYSTEMTIME m_bulkTimeStamp{};
    uint8_t m_expectedWaveSampleId = 0xFF;

    // ---- online recording and online text output (QzCommRecording.cpp)
    static constexpr size_t kRecordingHeaderSize =
        instrument::kHardwareConfigSize + instrument::kHeadConfigSize + instrument::kUserConfigSize;
    static constexpr int kBlockHardware = 1, kBlockHead = 2, kBlockUser = 4;

    bool StartRecording(const std::string& pathBase, bool timeStampNaming, bool append, bool continueMarks);
    bool StopRecording();
    // Closes the recording's files and opens the next ones of `pathBase` at
    // the first record boundary the reader reaches, so that no record is cut
    // in two, lost between the files or written twice. Without a running
    // reader, and no record in part, the files change at once.
    bool SplitRecording(const std::string& pathBase, bool timeStampNaming, bool append, bool continueMarks);
    bool IsSplitPending() const { return m_splitPending; }
    bool WriteRecordingHeader(const uint8_t* record, size_t length);
    bool WriteRecord(const uint8_t* bytes, size_t length);
    bool WriteFileMark(const std::string& text);
    bool WriteOnlineText(uint8_t recordId);
    bool SaveConfigFile(const std::string& path, int blocks);
    // The online text file's extension of an instrument type.
    static const char* AsciiExtension(int type);
    // The file-mark record of `text` at the PC time `clock` (BcdClock).
    static std::vector<uint8_t> BuildFileMark(const std::string& text, const uint8_t clock[6]);
    bool IsRecording() const { return m_recordingActive; }
    uint32_t GetFileMarkCounter() const { return m_fileMarkCounter; }
    const std::string& GetAsciiPath() const { return m_asciiPath; }

    bool m_binaryRecording = true;
    bool m_asciiOutput = false;
    bool m_asciiOpenPerRecord = false;
    std::string m_dataFileExtension = ".qbd";
    // The recording's file-split settings: the maximum length and its unit
    // (1 hours, 2 minutes, else seconds or records, as the settings name it).
    int32_t m_splitMaxLength = 0;
    int32_t m_splitUnit = 0;

    // ---- playback of recorded files (QzCommPlayback.cpp)
    // Turns a foreign recording's plan values into the user block of the
    // image (the plan's own conversion); without it foreign files are refused.
    using ForeignPlanBuilder = std::function<void(const instrument::ForeignPlan&, instrument::CQzConf&)>;
    void SetForeignPlanBuilder(ForeignPlanBuilder builder) { m_foreignPlanBuilder = std::move(builder); }
    // Takes the configuration of a recording into the link: the program's own
    // files by their head, ".adp" and ".dvl" files (told by the extension) by
    // a configuration built for them. A refused file changes nothing.
    bool OpenPlaybackFile(const std::string& path);
    int PlaybackThread() override;
    // One step: the next record, announced; -1 and the end posted when none is left.
    int ProcessPlaybackRecord() override;
    // The next replayed record from the file's position, recorded and
    // dispatched; false at the end of the file.
    bool ReadPlaybackRecord(uint8_t& id);
    bool ReadDvlPlaybackRecord(uint8_t& id);
    bool PrepareAdpPlayback(std::FILE* file);
    bool PrepareDvlPlayback(std::FILE* file);
    // An ".adp" record in place becomes a profile record (id 0x20).
    bool ConvertAdpRecord(uint8_t* record, size_t& length);
    // A velocity-log line becomes a profile record of four beams and one cell.
    void ConvertDvlLine(const std::string& line, uint8_t* record, size_t& length);
    bool IsReversedBeamAdp(const uint8_t* record) const;
    uint64_t GetRecordEstimate() const { return m_recordEstimate; }
    bool IsAdpPlayback() const { return m_adpPlayback; }
    bool IsDvlPlayback() const { return m_dvlPlayback; }

    // ---- clock, start and stop of measurements (QzCommClock.cpp)
    // Start modes are the StartCommand values of the configuration.
    // The instrument's clock as an OLE date, 0 on failure ("RC"); named apart
    // from the port's PC clock.
    double GetInstrumentClock();
    // False when the date forms no time or the instrument refused it.
    bool SetClockFromDate(double oleDate);
    using CSerialPort::SetClock;
    bool SetClock(const base::SYSTEMTIME& t);
    uint16_t GetCRC();
    bool StartMeasurement(int32_t mode);
    bool StartDataCollection();
    bool StartWithRecorder();
    bool StartDeployment();
    bool StartReading();
    bool Stop();
    // The command word a start mode sends; 0 for the reader-only mode.
    static uint16_t StartCommandWord(int32_t mode);
    const base::FILETIME& GetClockReadingTime() const { return m_clockReadingTime; }
    double GetClockOffset() const { return m_clockOffset; }
    double GetClockSubSecond() const { return m_clockSubSecond; }
    uint32_t GetRecordsCounter() const { return m_recordsCounter; }

    uint16_t m_sdi12Address = 0;
    int32_t m_rs485 = 0;
    int32_t m_compassCalibration = 0;
    int32_t m_logger = 0;

    // ---- data logger module (QzCommLogger.cpp)
    static constexpr size_t kLoggerFileEntrySize = 34;
    static constexpr size_t kLoggerFileListSize = 8192;
    struct LoggerFileEntry {
        std::string name;
        uint32_t size = 0;
        uint8_t time[6] = {};
        uint16_t flags = 0;
    };
    bool StartLogger();
    bool StopLogger();
    // "KRXF": free bytes and capacity.
    bool QueryLoggerSpace();
    // "KRXL": the file list; false when the transaction or the reply fails.
    bool ReadLoggerFileList(std::vector<LoggerFileEntry>& files);
    std::string GetSdCardVersion() const;
    // The module's firmware from a file of its own, or from `offset` of an
    // open firmware file; the image's CRC is in the file's last two bytes.
    bool UpgradeTavrinFirmware(const std::string& path, uint32_t rate);
    bool UpgradeTavrinImage(std::FILE* file, int64_t offset, uint32_t rate);
    // Rounds of switching the module to its upgrade mode before giving up.
    static constexpr int kMaxUpgradeModeTries = 4;
    static constexpr size_t kTavrinBlockSize = 4096;
    uint64_t GetLoggerFreeBytes() const { return m_loggerFree; }
    uint64_t GetLoggerCapacity() const { return m_loggerCapacity; }
    uint32_t GetLoggerStatus() const { return m_loggerStatus; }

    uint16_t m_loggerMode = 0;
    uint16_t m_loggerTime = 10;
    uint8_t m_sdCardVersion[2] = {};

    // ---- pressure and compass calibrations (QzCommCalibration.cpp)
    // Where the dialog-driven offset calibration stands; the pressure dialog
    // resets it before its first step and reads it after each.
    struct OffsetCalibration {
        bool finished = false; // the offset is good ("Offset OK!")
        bool failed = false;
        uint32_t steps = 0;
        int16_t lastOs = 0; // the offset last sent with "OS"
    };
    // What the compass calibration has computed so far, for the dialogs.
    struct CompassCalibrationResult {
        std::array<double, 9> matrix{}; // row by row
        std::array<double, 3> offsets{};
        size_t samples = 0;
        int32_t offAxisCount = 0;
        double estimatedMaxError = 0.0;
    };
    // The pressure-sensor calibration in air, with its own progress window;
    // true only when the offset was set and the user block put back.
    bool CalibrateZeroPressure(double reference, double& difference);
    // One offset step of the pressure dialog; restarts the collection.
    // False, and nothing done, while another step is under way.
    bool CalibratePressureOffset(double measured, double reference);
    bool CalibratePressureOffsetOs(double measured, double reference);
    void ResetOffsetCalibration() { m_offsetCalibration = {}; }
    const OffsetCalibration& GetOffsetCalibration() const { return m_offsetCalibration; }
    // Pressure scale S: head word 122 times word 120 (word 122 alone when 120 is 0).
    double GetPressureScale() const;
    // The user block with a fresh checksum, kept for a calibration to put back.
    void SaveUserBlock();
    // Puts the saved user block back in the image and on the instrument;
    // false, with the last error, when the copy is no valid block or "CC" failed.
    bool RestoreUserBlock();
    const instrument::UserConfigBlock& GetSavedUserBlock() const { return m_savedUserBlock; }
    // Starts a step of the compass calibration: the head's set (the identity
    // for step 0, or step 10 on an empty set) goes to the calculator and the
    // sensors start. A target given becomes the link's message target.
    bool StartCompassCalibration(int32_t step, platform::MessageTarget* target, bool tiltTransform,
                                 bool resetAxisScaling);
    // Writes the computed set into the head block and to the instrument.
    bool WriteCompassCalibration();
    CompassCalibrationResult GetCompassCalibration();

    // ---- firmware upgrade (QzCommFirmware.cpp)
    static constexpr int64_t kInstrumentPartLimit = 0x40002;
    static constexpr size_t kFirmwareBlockSize = 4096;
    // Loads a firmware file into the instrument, sending it at the transfer
    // rate; afterwards the port and the link are at the instrument's rate.
    bool UpgradeFirmware(const std::string& path, uint32_t transferRate);

    // ---- settings the document and the baud search change
    int32_t m_breakMode = 1; // 0 line BREAK, 1 soft break, 2 soft break then line BREAK
    int32_t m_lineBreakDuration = 500;
    int32_t m_commandTimeout = 1000;
    int32_t m_autoConnect = 1;
    int32_t m_packetBreak = 0;
    int32_t m_userCancelled = 0;
    bool m_fileMark = false; // the online recording has begun with a file mark

protected:
    // "Command failed!" (operation) + the text of the string id, as last error.
    void SetOperationError(const std::string& operation, int32_t id, const std::string& reason = {});
    // Shows the last-error text when the error-box switch is on.
    void ShowLastError();
    // Echoes and writes; false when the line did not take every byte.
    bool WriteEchoed(const uint8_t* bytes, size_t count, bool echo = true);
    // Reads one byte into the reply buffer; 0 or 1 byte read, false on a line failure.
    bool ReadReplyByte(uint16_t& lastTwo, uint32_t& got);
    bool SendBreakSignal();

    // Creates the progress window with a title and range when none is shown.
    void OpenProgress(uint32_t titleId, int range);
    // Leaves the result on show with Cancel relabelled "OK" until the user
    // presses it, then closes the progress window.
    void WaitForAcknowledge();
    void CloseProgress();
    void ProgressStatus(const std::string& text);
    // A cancel the user asked for at the progress window and confirmed.
    bool CancelConfirmed();
    // Whether the progress window shows: every wait then keeps the window
    // painting and answers its Cancel.
    bool ProgressShown() const;
    // Waits `ms`; with the progress window shown in short slices, ending
    // early with false (and the user-cancelled switch set) at a confirmed cancel.
    bool Pause(uint32_t ms);
    // Discards what arrives, for up to `limitMs`, until the line is quiet.
    void DrainInputPausing(uint32_t limitMs);
    // The config error text of "GE" with a hint, for failure reasons.
    std::string ConfErrReason(uint32_t hintId);
    // The state test of an operation: "Command failed!" (operation) + the
    // wrong-state text as last error when the state is none of `states`.
    bool RequireState(const std::string& operation, std::initializer_list<int16_t> states, int32_t wrongId);
    // One command with its reply; its failure as "(operation)" + no acknowledge.
    bool ConfigCommand(const char* operation, const uint8_t* command, size_t length, uint8_t* reply, size_t replyLength,
                       uint32_t extraMs);
    // The mode commands' rounds of breaks and "MC" or "RM".
    bool EnterMode(int16_t target);
    // "MC" or "RM" from the confirmation state; once acknowledged, the state
    // the instrument then reports is in `state`.
    bool ConfirmMode(int16_t target, int16_t& state);
    // An instrument that was in command mode before a break: back there,
    // confirmed by the state query; kStateUnknown when it does not come.
    int16_t ReturnToCommandMode();
    // The configuration of the file a measuring instrument records, which measures on.
    void ReadRunningConfig();
    // Sets the last error of an operation, with the battery note when asked, and shows it.
    bool FailShown(const char* operation, int32_t id, const std::string& reason = {}, bool batteryNote = false);
    // The type-dependent words of the user block before "CC"; false to refuse.
    bool PrepareUserBlock();
    // Takes a head file into the image; length is the block length expected.
    bool LoadHeadFile(const std::string& path, size_t length);
    // A bare command word with the acknowledge rule and no reply.
    bool SimpleCommand(uint16_t word, uint32_t extraMs = 0);
    // Recorder reads.
    bool StoreRead(const uint8_t* data, size_t count, uint8_t*& buffer, std::FILE* file, uint64_t& position);
    bool ReadFailed(int32_t id, const std::string& text = {});
    // Steps the progress and polls the cancel; false once the user cancelled.
    bool StepAndPoll();
    // One "DC" block of [a, b) and its CRC into data.
    bool ReadBlock(uint64_t a, uint64_t b, uint8_t* data, bool checkCrc);
    // A break after a cancelled read, keeping the cancel as the last error.
    void InterruptRead();
    void FindFirstRecord(RecorderFileInfo& info, const uint8_t* data, size_t received);
    uint64_t FileSize(const RecorderFileEntry& entry) const;
    // From the start to the end of the recorder, then from its data start to the end.
    uint64_t WrappedSize(const RecorderFileEntry& entry) const;
    // The header of a download: the file's blocks, its user block marking the
    // download (and a checked one).
    bool WriteDownloadHeader(int index, std::FILE* file, bool checked);
    bool RetrieveRange(int index, uint64_t start, uint64_t end, const std::string& path, bool withHeader, bool checked,
                       bool checkCrc, bool closeProgress);
    // The written file on the disk before it takes its name, then the name.
    bool PutOnDisk(std::FILE* file, const std::string& partial, const std::string& path);

    int16_t m_state = protocol::kStateUnknown;
    // Whether the last ReadState had to break to get its answer.
    bool m_stateAfterBreak = false;
    uint32_t m_instrumentBaudRate = 0;
    uint32_t m_previousBaudRate = 0;
    instrument::CQzConf m_conf;
    int32_t m_instrumentType = 0;
    std::string m_idText;
    bool m_configLoaded = false;
    int32_t m_beams = 3;
    int32_t m_cells = 1;
    // the online records the reader fills
    records::CCurrentData m_currentData;
    records::CSensorData m_sensorData;
    records::CWaveData m_waveData;

    std::array<RecorderFileEntry, kRecorderFileCount> m_fileTable{};
    std::array<RecorderFileInfo, kRecorderFileCount> m_fileInfo{};
    uint16_t m_fileEntries = 0;
    uint16_t m_validFiles = 0;
    uint32_t m_readRetries = 0;
    uint32_t m_crcErrors = 0;
    bool m_cancel = false;
    int32_t m_lastErrorId = 0;
    int32_t m_replyCount = 0;
    std::array<uint8_t, kReplyBufferSize> m_reply{};
    bool m_connected = false;
    base::CLogFile m_logFile;

    platform::Prompt* m_prompt = nullptr;
    platform::Progress* m_progress = nullptr;
    platform::DiskSync* m_diskSync = nullptr;
    protocol::ProtocolConstants m_protocol;
    ConfigFacts m_configFacts;

private:
    struct ReaderState {
        size_t pending = 0;
        int32_t burstCount = -1;
        int32_t burstIndex = -1;
        bool burstEnd = false;
        uint32_t lastPost = 0;
        bool portLost = false;
    };
    void NotePortState(bool readSucceeded);
    void FrameRecords(const base::SYSTEMTIME* timeStamp);
    void TrackBurst(const uint8_t* record, size_t length);
    void Announce(uint8_t id);
    void CompassStep();
    void PostToTarget(uint32_t message, uintptr_t wParam, intptr_t lParam, std::string text = {});
    // A recording that cannot be written stops; the window hears of it.
    void RecordingFailed(const std::string& what);
    // The next recorded data begin with a new file mark; safe while the reader records.
    void ClearFileMark();

    bool WriteOnlineTextLine(std::FILE* file, uint8_t recordId);
    std::string FormatOnlineTextLine(uint8_t recordId) const;
    bool OpenAsciiFile(bool append);

    bool StartFailed(int32_t id, const std::string& text);
    bool CheckSdCard();
    bool CheckClock();
    bool ShowStartFailure(bool ok);
    struct FirmwareJob;
    // Steps 1 to 7 of the upgrade: the file's name against the instrument; shows its refusals.
    bool CheckFirmwareFile(FirmwareJob& job);
    bool FirmwareGenerationMatches(const FirmwareJob& job);
    bool CheckFirmwareCrcs(FirmwareJob& job);
    bool EnterBootLoader(FirmwareJob& job);
    bool TransferFirmware(FirmwareJob& job);
    bool VerifyFirmwareCrc(FirmwareJob& job);
    bool VerifyFirmwareReadBack(FirmwareJob& job);
    bool ReadFirmwareBack(FirmwareJob& job, std::FILE* copy);
    bool CompareFirmwareCopy(FirmwareJob& job, std::FILE* copy);
    bool BootNewFirmware(FirmwareJob& job);
    void FinishFirmwareUpgrade(FirmwareJob& job);
    // Sets the last error of a failed step; `fileError` marks a fault of the file.
    bool FirmwareStepFailed(FirmwareJob& job, int32_t id, const std::string& text, bool fileError = false);
    bool FirmwareCommand(const char* operation, const CommandBuffer& command, uint32_t timeoutMs);
    uint32_t CommandTimeout() const { return static_cast<uint32_t>(m_commandTimeout); }
    void ReportFirmwareFailure(FirmwareJob& job);
    // Reads until `count` bytes came or `timeoutMs` passed; false on a line failure.
    bool ReadRaw(uint8_t* buffer, size_t count, uint32_t timeoutMs, size_t& got);
    bool EnterTavrinUpgradeMode(uint32_t rate);
    bool TavrinFailed(int32_t id, const std::string& text);
    bool SendLoggerCommand(const char* letters, std::initializer_list<int> words, uint32_t timeoutMs,
                           size_t replyLength);

    bool ReadNativePlaybackHead(std::FILE* file);
    bool InstallForeignConfig(const uint8_t* hardware, const uint8_t* head, const instrument::ForeignPlan& plan,
                              uint64_t fileLength);
    bool ReadNextPlaybackRecord(uint8_t& id);

    ReaderState m_readerState;

    bool m_adpPlayback = false;
    bool m_dvlPlayback = false;
    uint16_t m_foreignSerialWord = 0;
    uint64_t m_recordEstimate = 0;
    ForeignPlanBuilder m_foreignPlanBuilder;

    // Recording state, shared by the reader's writes and a start or stop on
    // the window's thread; the text file is written and closed under it.
    std::recursive_mutex m_recordingLock;
    std::atomic<bool> m_recordingActive{false};
    std::atomic<bool> m_splitPending{false};
    struct NextRecording {
        std::string pathBase;
        bool timeStampNaming = false, append = false, continueMarks = false;
    } m_nextRecording;
    bool OpenRecordingFiles(const NextRecording& next);
    void CloseRecordingFiles();
    // How many of the next `count` bytes end the record the framer holds in
    // part (0 at a boundary), or kNoRecordEnd when its end is not among them.
    static constexpr size_t kNoRecordEnd = static_cast<size_t>(-1);
    size_t BytesToRecordEnd(size_t count) const;
    // The reader's part of a split: a chunk written around the boundary.
    void WriteReceived(const uint8_t* bytes, size_t count);
    bool m_timeStampNaming = false;
    std::string m_pathBase;
    std::string m_asciiPath;
    std::FILE* m_asciiFile = nullptr;
    uint32_t m_fileMarkCounter = 0;
    bool m_fileInfoPending = false;
    double m_timeStep = 0.0;

    base::FILETIME m_clockReadingTime{};
    double m_clockOffset = 0.0;
    double m_clockSubSecond = 0.0;
    uint32_t m_recordsCounter = 0;

    struct ZeroPressureRun;
    bool ZeroPressureAttempts(ZeroPressureRun& run);
    bool SetZeroPressureOffset(ZeroPressureRun& run, double measured);
    // The user block for the fastest pressure readings the type allows.
    void SetFastPressureSampling();
    // Marks the pressure of the records as not yet read.
    void ForgetPressure();
    bool PressureArrived();
    double ZeroPressureReading();
    bool ReadPressOffset(int16_t& offset);
    // "OS": the separate offset, kept as the last one sent.
    bool SendPressureOffset(int16_t offset);
    bool FailInvalidOffset();
    bool HeadOffsetStep(double measured, double reference);
    bool SeparateOffsetStep(double measured, double reference);

    bool m_offsetStepRunning = false;

    OffsetCalibration m_offsetCalibration;
    instrument::UserConfigBlock m_savedUserBlock{};

    uint32_t m_loggerStatus = 0;
    uint64_t m_loggerFree = 0;
    uint64_t m_loggerCapacity = 0;
    std::vector<uint8_t> m_loggerFileList;
};

} // namespace devlink
