/*
 * Keeps the instrument's clock in step with the PC during a companion recording. ResyncDelayMs
 * decides after a record whether the pause before the next measurement is long enough and how long
 * to wait; ResyncClock then interrupts the measurement, corrects the clock if needed and lets it
 * continue. The outcome appears in the status bar only.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "app/online/FrameTimers.h"
#include "platform/Clock.h"

#include <cstdio>

namespace app {

namespace {

constexpr int16_t kStateCommand = devlink::protocol::kStateCommand;
constexpr int kWaveBurstHeader = 0x31;
constexpr int kSpareSecondsNeeded = 30;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kGreen = 0x00FF00, kRed = 0x0000FF;

base::SYSTEMTIME ToSystemTime(const platform::CivilTime& t)
{
    return {static_cast<uint16_t>(t.year),   static_cast<uint16_t>(t.month),       static_cast<uint16_t>(t.dayOfWeek),
            static_cast<uint16_t>(t.day),    static_cast<uint16_t>(t.hour),        static_cast<uint16_t>(t.minute),
            static_cast<uint16_t>(t.second), static_cast<uint16_t>(t.milliseconds)};
}

} // namespace

// Returns 0 for no resync now. With word 38 at 600 and word 16 at 120, 480 seconds are spare, more
// than the 30 required, so the delay is 5000 ms.
int CDeployDoc::ResyncDelayMs(int recordId, int64_t secondsSinceLastResync, int resyncMinutes) const
{
    if (!m_bCollecting || !m_bCompanionRecording)
        return 0;
    const instrument::CQzConf& conf = m_link.Conf();
    int delayMs = 5000;
    int64_t spare = static_cast<int64_t>(conf.GetUserWord(38)) - conf.GetUserWord(16);
    // After a wave burst header the burst has to finish first. A count of 1024 with rate bit 0x01
    // lasts 512 seconds, giving a delay of 522000 ms.
    if (conf.GetUserBit(58, 1) && (recordId & 0xFF) == kWaveBurstHeader) {
        const uint16_t rate = conf.GetUserWord(436);
        const double divisor = (rate & 0x40) ? 0.75 : (rate & 0x01) ? 2.0 : 1.0;
        const int64_t burst = static_cast<int64_t>(conf.GetUserWord(446) / divisor);
        delayMs = static_cast<int>((burst + 10) * 1000);
        spare = static_cast<int64_t>(conf.GetUserDword(54)) - burst;
    }
    if (spare <= kSpareSecondsNeeded || secondsSinceLastResync < static_cast<int64_t>(resyncMinutes) * 60)
        return 0;
    return delayMs;
}

bool CDeployDoc::ResyncClock()
{
    const int32_t errorBox = m_link.m_errorBox;
    m_link.m_errorBox = 0; // the outcome goes to the status bar, never a box
    bool ok = m_link.IsOpen() || m_link.Open(m_link.GetPortName());
    int16_t state = -1;
    if (ok) {
        state = m_link.ReadState();
        // A measuring instrument must enter data retrieval mode before its clock can be handled;
        // command mode is ready as it is, and any other state fails.
        if (IsMeasuringState(state))
            ok = m_link.SetDataRetMode();
        else
            ok = state == kStateCommand;
    }
    if (ok)
        ok = m_link.GetInstrumentClock() != 0.0;
    if (ok) {
        const ClockCorrection correction = WholeHourClockCorrection(m_link.GetClockOffset());
        if (correction.needed) {
            // the instrument keeps its whole hours (a time zone of its own)
            const platform::CivilTime pc = m_link.IsUtc() ? Clock().UtcTime() : Clock().LocalTime();
            // With the PC at 12:00:05 and wholeHours 1, the clock is set to 11:00:05.
            const int64_t ms = platform::MillisecondsFromCivil(pc) - int64_t{correction.wholeHours} * 3600000;
            ok = m_link.SetClock(ToSystemTime(platform::CivilFromMilliseconds(ms)));
        }
    }
    // An instrument found in command mode was not measuring, so there is nothing to resume.
    if (ok && state != kStateCommand)
        SendContinue();
    m_link.m_errorBox = errorBox;

    const platform::CivilTime utc = Clock().UtcTime();
    char text[80];
    std::snprintf(text, sizeof text,
                  ok ? "Clock set to PC time [%2.2d:%2.2d:%2.2d]" : "Failed to synchronize clocks [%2.2d:%2.2d:%2.2d]",
                  utc.hour, utc.minute, utc.second);
    if (m_host)
        m_host->ShowColouredStatus(text, ok ? kBlack : kWhite, ok ? kGreen : kRed);
    return ok;
}

} // namespace app
