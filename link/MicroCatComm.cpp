/*
 * Runs a text dialogue with the sensor, then a polling thread. StartSampling wakes the sensor,
 * picks a command set by model and by the answer to FORMAT=1, and starts acquisition; the thread
 * sends blanks and hands received bytes to TakeReceived. A line the collector delivers becomes the
 * latest sample, a message to the target window and, when a file is open, raw bytes on disk.
 * Dialogue and thread read the same port, so the dialogue must be over before the thread starts.
 */
#include "link/MicroCatComm.h"

#include "base/TextFormat.h"
#include "link/LinkMessages.h"

namespace devlink {

namespace {

constexpr size_t kReceiveBufferSize = CCtLineCollector::kAreaSize;
constexpr uint8_t kLineEnd = 0x0D;
constexpr uint32_t kUnansweredPauseMs = 100;
constexpr uint32_t kSettleMs = 1000;
constexpr int kSiWakeTries = 5;
constexpr uint32_t kPauseStepMs = 50;

bool Contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

} // namespace

CMicroCatComm::CMicroCatComm()
{
    SetBufferSize(static_cast<int>(kReceiveBufferSize), 1, kLineEnd);
}

CMicroCatComm::~CMicroCatComm()
{
    // The thread runs this class's AcquisitionThread and uses its collector and sample, so it must
    // end before they are destroyed.
    StopAcquisition();
}

// Waiting ends at the "S>" prompt, at "Executed" or at the time limit. A reply is good when it is
// not empty and holds no "Error", so text that came without either end mark still counts.
bool CMicroCatComm::SendCommand(const std::string& text, bool waitReply)
{
    m_replyText.clear();
    PurgeInput();
    uint32_t written = 0;
    if (!Write(text.data(), static_cast<uint32_t>(text.size()), &written) || written == 0)
        return false;
    if (!waitReply) {
        GetClock().Sleep(kUnansweredPauseMs);
        return true;
    }
    const uint32_t start = GetClock().TickCount();
    const uint32_t limit = static_cast<uint32_t>(m_replyTimeout) * 1000;
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
    while (!Contains(m_replyText, "S>") && !Contains(m_replyText, "Executed") &&
           GetClock().TickCount() - start <= limit)
        m_replyText += ReadString();
    return !m_replyText.empty() && !Contains(m_replyText, "Error");
}

bool CMicroCatComm::WakeUp()
{
    if (m_model == kModelSM) {
        SendLineBreak(kSmWakeBreakMs);
        GetClock().Sleep(kSettleMs);
        if (!SendCommand("\r\r", true))
            return false;
    } else {
        // Up to five tries wait one second each, then the usual time-out is restored for a last
        // STOP. Its result is not checked: a silent sensor fails at the setup commands in
        // StartSampling.
        const int32_t timeout = m_replyTimeout;
        m_replyTimeout = 1;
        for (int i = 0; i < kSiWakeTries; ++i)
            if (SendCommand("\rSTOP\r", true) && !m_replyText.empty())
                break;
        m_replyTimeout = timeout;
        SendCommand("\rSTOP\r", true);
    }
    GetClock().Sleep(kSettleMs);
    return true;
}

bool CMicroCatComm::SendSequence(std::initializer_list<std::string> commands)
{
    for (const std::string& command : commands)
        if (!SendCommand(command, true))
            return false;
    return true;
}

bool CMicroCatComm::StartSampling()
{
    if (!WakeUp())
        return false;
    const std::string averaging = base::FormatText("%d", m_averaging);
    // The answer tells which command names the sensor takes: if accepted, the NAVG or NCYCLES set
    // follows, otherwise the OUTPUTFORMAT set.
    const bool format1 = SendCommand("FORMAT=1\r", true);
    bool configured = false;
    if (m_model == kModelSM && format1) {
        configured = SendSequence({"NAVG=" + averaging + "\r", "SAMPLENUM=0\r", "FORMAT=1\r", "REFPRESS=1\r",
                                   "STORETIME=N\r", "SYNCWAIT=0\r", "SYNCMODE=Y\r"}) &&
                     SendCommand("QS\r", false);
    } else if (m_model == kModelSM) {
        configured = SendSequence({"OUTPUTFORMAT=1\r", "REFERENCEPRESSURE=1\r", "OUTPUTSAL=N\r", "OUTPUTSV=N\r",
                                   "SYNCMODE=Y\r"}) &&
                     SendCommand("QS\r", false);
    } else if (format1) {
        configured =
            SendSequence({"NCYCLES=" + averaging + "\r", "SINGLESAMPLE=Y\r", "AUTORUN=Y\r", "FORMAT=1\r",
                          "REFPRESS=1\r", "OUTPUTTIME=N\r", "OUTPUTBINARY=N\r", "OUTPUTSAL=N\r", "OUTPUTSV=N\r"}) &&
            SendCommand("QS\r", false);
    } else {
        // Format 4 is tried first, with format 1 as the fallback. The chain stops at the first
        // refusal, so START goes out only after the settings were accepted.
        configured =
            SendSequence({"OUTPUTEXECUTEDTAG=N\r", "SAMPLEMODE=1\r"}) &&
            (SendCommand("OUTPUTFORMAT=4\r", true) || SendCommand("OUTPUTFORMAT=1\r", true)) &&
            SendSequence({"OUTPUTTIME=N\r", "OUTPUTSAL=N\r", "OUTPUTSV=N\r", "STOREDATA=N\r", "AUTORUN=Y\r"}) &&
            SendCommand("START\r", false);
    }
    if (!configured)
        return false;
    GetClock().Sleep(kSettleMs);
    if (!StartAcquisition())
        return false;
    TriggerSample();
    return true;
}

uint32_t CMicroCatComm::TriggerSample()
{
    const uint8_t blank = ' ';
    uint32_t written = 0;
    return Write(&blank, 1, &written) ? written : 0;
}

bool CMicroCatComm::PollPause(uint32_t ms)
{
    // Short steps let a stop take effect within about 50 ms. A pause of 120 ms sleeps 50, 50 and
    // 20.
    for (uint32_t waited = 0; waited < ms && IsRunning(); waited += kPauseStepMs)
        GetClock().Sleep(std::min(kPauseStepMs, ms - waited));
    return IsRunning();
}

int CMicroCatComm::AcquisitionThread()
{
    PurgeInput();
    m_collector.Clear();
    // Trigger and read lie half a cycle apart, which gives the sensor 500 ms to answer; a full
    // cycle lasts at least 1000 ms.
    while (PollPause(kPollHalfCycleMs)) {
        TriggerSample();
        if (!PollPause(kPollHalfCycleMs))
            break;
        uint32_t got = 0;
        if (!Read(m_readBuffer.data(), static_cast<uint32_t>(kReceiveBufferSize),
                  static_cast<uint32_t>(GetReaderTimeout()), &got) ||
            got == 0)
            continue;
        TakeReceived(m_readBuffer.data(), got, ToSystemTime(GetTimeStamp()));
    }
    DisableCommEvent();
    CloseDiskFile();
    return 0;
}

void CMicroCatComm::TakeReceived(const uint8_t* bytes, size_t count, const base::SYSTEMTIME& stamp)
{
    const auto line = m_collector.Take(bytes, count);
    if (!line)
        return;
    {
        // The fields change together under the lock, so CopySample cannot see a half-updated
        // sample. The lock is released before the message is posted and the file written.
        std::lock_guard lock(RecordLock());
        m_sample.m_time = stamp;
        m_sample.m_conductivity = line->conductivity;
        m_sample.m_temperature = line->temperature;
        m_sample.m_thirdValue = 0.0;
        m_sample.m_valid = 1;
    }
    // The device index goes into the high word of lParam: index 2 gives 0x00020003.
    if (platform::MessageTarget* target = GetTarget())
        target->Post({WM_AUX_RECORD,
                      0,
                      static_cast<intptr_t>(kRecordCode | static_cast<uint32_t>(m_auxDeviceIndex & 0xFFFF) << 16),
                      {}});
    if (IsDiskFileOpen())
        WriteDiskFile(line->bytes.data(), line->bytes.size());
}

void CMicroCatComm::CopySample(records::CCTDData& out)
{
    std::lock_guard lock(RecordLock());
    out.CopyFrom(m_sample);
}

} // namespace devlink
