#pragma once

#include "link/CtLineCollector.h"
#include "link/DevComm.h"
#include "records/CTDData.h"

#include <cstdint>
#include <string>

namespace devlink {

// The link to a serial conductivity-temperature sensor: wakes it, sets it
// up with text commands, then polls it with a blank once per cycle and
// turns each data line into a sample that the link's window hears of.
class CMicroCatComm : public CDevComm {
public:
    enum Model : int32_t { kModelSI = 0, kModelSM = 1 };
    static constexpr uint32_t kSmWakeBreakMs = 6000;
    static constexpr uint32_t kPollHalfCycleMs = 500;
    static constexpr uint16_t kRecordCode = 3; // low word of the record message's lParam

    CMicroCatComm();
    ~CMicroCatComm() override;

    bool SendCommand(const std::string& text, bool waitReply);
    bool WakeUp();
    // Wakes and configures the sensor, starts the poller and triggers the first sample.
    bool StartSampling();
    uint32_t TriggerSample();
    int AcquisitionThread() override;
    // The poller's work on received bytes; tests feed it directly.
    void TakeReceived(const uint8_t* bytes, size_t count, const base::SYSTEMTIME& stamp);

    const std::string& GetReplyText() const { return m_replyText; }
    // Copies the latest sample, under the record lock.
    void CopySample(records::CCTDData& out);

    int32_t m_replyTimeout = 4; // seconds
    int32_t m_model = kModelSI;
    int32_t m_averaging = 1;

private:
    // Sends each command with waiting; false at the first refused.
    bool SendSequence(std::initializer_list<std::string> commands);
    // Sleeps in short steps; false once the acquisition stops.
    bool PollPause(uint32_t ms);

    std::string m_replyText;
    records::CCTDData m_sample;
    CCtLineCollector m_collector;
};

} // namespace devlink
