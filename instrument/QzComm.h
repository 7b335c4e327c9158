#pragma once

#include "instrument/CompassCalib.h"
#include "instrument/CoordTrans.h"
#include "instrument/CurrentData.h"
#include "instrument/INSData.h"
#include "instrument/LogFile.h"
#include "instrument/Modem.h"
#include "instrument/ProtocolConstants.h"
#include "instrument/QzConf.h"
#include "instrument/SensorData.h"
#include "instrument/SystemTime.h"
#include "instrument/WaveData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class Progress;
class Prompt;
} // namespace platform

namespace instrument {

// The instrument link: two-letter commands with their acknowledge rules,
// breaks, state, and (in the files named after each group) the operations
// built on them. Every operation leaves a text and a string number in the
// last-error fields.
class CQzComm : public CModem {
public:
    static constexpr size_t kReplyBufferSize = 8192;
    static constexpr size_t kCommandBufferSize = 64;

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

    // ---- configuration image of the connected instrument
    CQzConf& GetQzConf() { return m_qzConf; }
    const CQzConf& GetQzConf() const { return m_qzConf; }
    int32_t GetInstrumentType() const { return m_qzConf.GetInstrumentType(); }

    // ---- mode commands
    bool SetCommandMode();
    // "GE": the instrument's configuration error code, 0 on failure.
    int16_t GetConfErr();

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
    void ProcessReceived(const uint8_t* bytes, size_t count, const SYSTEMTIME* timeStamp);
    // Pending bytes, burst tracking and the last post start afresh.
    void ResetReaderState();
    // Decodes one framed record of `length` bytes under the record lock;
    // false asks the framing to look for the next sync byte.
    bool DispatchRecord(const SYSTEMTIME* timeStamp, const uint8_t* record, size_t length);
    // Bytes that frame the record starting at `header`; 0 for no record start.
    size_t FrameLength(const uint8_t* header) const;
    static bool IsRecordStart(uint8_t id);

    int32_t m_nBeams = 3;
    int32_t m_nCells = 1;
    int32_t m_postDelay = 0;
    bool m_compassAttitude = false;

    // The link's records, filled by the reader under RecordLock().
    CCurrentData m_currentData;
    CSensorData m_sensorData;
    CINSData m_insData;
    CWaveData m_waveData;
    CCompassCalib m_compassCalib;
    CCoordTrans m_coordTrans;
    // Raw copies of the latest records, under RecordLock().
    std::array<uint8_t, kLastRecordSize> m_lastRecord{};
    std::array<uint8_t, kLastProbeCheckSize> m_lastProbeCheck{};
    std::array<uint8_t, kLastEchoSize> m_lastEcho{};
    std::array<uint8_t, kLastRangeSize> m_lastRange{};
    std::array<uint8_t, kLastBulkSize> m_lastBulk{};
    std::array<uint8_t, kLastVelocityHeaderSize> m_lastVelocityHeader{};
    std::array<uint8_t, kLastSensorBytesSize> m_lastSensorBytes{};
    bool m_haveVelocityHeader = false;
    bool m_haveSensorBytes = false;
    SYSTEMTIME m_bulkTimeStamp{};
    uint8_t m_expectedWaveSampleId = 0xFF;

    // ---- online recording and online text output (QzCommRecording.cpp)
    static constexpr size_t kRecordingHeaderSize = kHardwareConfigSize + kHeadConfigSize + kUserConfigSize;
    static constexpr int kBlockHardware = 1, kBlockHead = 2, kBlockUser = 4;

    bool StartRecording(const std::string& pathBase, bool timeStampNaming, bool append, bool continueMarks);
    bool StopRecording();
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

    // ---- clock, start and stop of measurements (QzCommClock.cpp)
    // Start modes are the StartCommand values of the configuration.
    // The instrument's clock as an OLE date, 0 on failure ("RC"); named apart
    // from the port's PC clock.
    double GetInstrumentClock();
    void SetClockFromDate(double oleDate);
    using CSerialPort::SetClock;
    bool SetClock(const SYSTEMTIME& t);
    uint16_t GetCRC();
    bool StartMeasurement(int32_t mode);
    bool StartDataCollection();
    bool StartWithRecorder();
    bool StartDeployment();
    bool StartReading();
    bool Stop();
    // The command word a start mode sends; 0 for the reader-only mode.
    static uint16_t StartCommandWord(int32_t mode);
    const FILETIME& GetClockReadingTime() const { return m_clockReadingTime; }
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
    uint64_t GetLoggerFreeBytes() const { return m_loggerFree; }
    uint64_t GetLoggerCapacity() const { return m_loggerCapacity; }
    uint32_t GetLoggerStatus() const { return m_loggerStatus; }

    uint16_t m_loggerMode = 0;
    uint16_t m_loggerTime = 10;
    uint8_t m_sdCardVersion[2] = {};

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

    int16_t m_state = protocol::kStateUnknown;
    int32_t m_lastErrorId = 0;
    int32_t m_replyCount = 0;
    std::array<uint8_t, kReplyBufferSize> m_reply{};
    bool m_connected = false;
    CLogFile m_logFile;

    platform::Prompt* m_prompt = nullptr;
    platform::Progress* m_progress = nullptr;
    protocol::ProtocolConstants m_protocol;
    ConfigFacts m_configFacts;
    CQzConf m_qzConf;

private:
    struct ReaderState {
        size_t pending = 0;
        int32_t burstCount = -1;
        int32_t burstIndex = -1;
        bool burstEnd = false;
        uint32_t lastPost = 0;
    };
    void FrameRecords(const SYSTEMTIME* timeStamp);
    void TrackBurst(const uint8_t* record);
    void Announce(uint8_t id);
    void CompassStep();
    void PostToTarget(uint32_t message, uintptr_t wParam, intptr_t lParam, std::string text = {});
    // A recording that cannot be written stops; the window hears of it.
    void RecordingFailed(const std::string& what);

    bool WriteOnlineTextLine(std::FILE* file, uint8_t recordId);
    std::string FormatOnlineTextLine(uint8_t recordId) const;
    bool OpenAsciiFile(bool append);

    bool StartFailed(int32_t id, const std::string& text);
    bool CheckSdCard();
    bool CheckClock();
    bool ShowStartFailure(bool ok);
    bool SendLoggerCommand(const char* letters, std::initializer_list<int> words, uint32_t timeoutMs,
                           size_t replyLength);

    ReaderState m_readerState;

    // Recording state, shared by the reader's writes and a start or stop on
    // the window's thread; the text file is written and closed under it.
    std::recursive_mutex m_recordingLock;
    std::atomic<bool> m_recordingActive{false};
    bool m_timeStampNaming = false;
    std::string m_pathBase;
    std::string m_asciiPath;
    std::FILE* m_asciiFile = nullptr;
    uint32_t m_fileMarkCounter = 0;
    bool m_fileInfoPending = false;
    double m_timeStep = 0.0;

    FILETIME m_clockReadingTime{};
    double m_clockOffset = 0.0;
    double m_clockSubSecond = 0.0;
    uint32_t m_recordsCounter = 0;

    uint32_t m_loggerStatus = 0;
    uint64_t m_loggerFree = 0;
    uint64_t m_loggerCapacity = 0;
    std::vector<uint8_t> m_loggerFileList;
};

} // namespace instrument
