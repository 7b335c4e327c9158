/*
 * Reads and sets the instrument's clock and starts and stops its measurements over the command
 * link. The start methods lead into StartMeasurement, which tests the SD card and clock for
 * recorder modes, sends at most one start command and then hands over to StartAcquisition. A clock
 * reading also stores how far the instrument is from the PC, and SetClock uses the stored part of
 * a second for its rounding, so a reading should come first. Failures leave an id or a text in the
 * last-error fields, which the callers show or pass on. Stop undoes a start in a fixed order:
 * acquisition, logger, recording, command mode.
 */
#include "link/QzComm.h"

#include "instrument/BcdClock.h"
#include "instrument/ConfigTypes.h"
#include "link/LinkErrorIds.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <cmath>
#include <cstring>

namespace devlink {

using namespace protocol;
using namespace linkerror;

namespace {

constexpr char kSdNotInserted[] = "The SD card is not inserted.\r\rPlease insert SD card.";
constexpr char kSdTypeChanged[] = "The SD card type has been changed.This may affect the performance of the system."
                                  "We recommend using only Velmora supported SD cards.\r\rAre you sure you want to "
                                  "continue?";
constexpr char kSdWriteProtected[] = "The SD card is write protected.\r\rAre you sure you want to start recording?";
constexpr char kClockProblem[] = "There is a problem with the Real Time clock\rthat may affect your deployment."
                                 "\rPlease see the support pages at www.velmora.com\ror contact Velmora for further "
                                 "instructions.";
constexpr char kNoSdCard[] = "\rSD Memory Card not found!";
constexpr char kInvalidImm[] = "Invalid IMM configuration!\r\rThe deployment will be stopped.";

// FILETIME counts in units of 100 ns.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerMinute = 60 * kTicksPerSecond;
// Dates are in days, so half a second is about 0.0000058.
constexpr double kHalfSecondInDays = 0.5 / 86400.0;

// SYSTEMTIME puts the day of the week before the day of the month, and the initialiser has to
// follow that order.
base::SYSTEMTIME FromCivil(const platform::CivilTime& t)
{
    return base::SYSTEMTIME{static_cast<uint16_t>(t.year),      static_cast<uint16_t>(t.month),
                            static_cast<uint16_t>(t.dayOfWeek), static_cast<uint16_t>(t.day),
                            static_cast<uint16_t>(t.hour),      static_cast<uint16_t>(t.minute),
                            static_cast<uint16_t>(t.second),    static_cast<uint16_t>(t.milliseconds)};
}

} // namespace

// Modes without a case of their own send ST. The 0 for kStartNone does not reach the line from
// StartMeasurement, which either goes straight to acquisition in that mode or gives up.
uint16_t CQzComm::StartCommandWord(int32_t mode)
{
    switch (mode) {
    case instrument::kStartSensorsOnly:
        return Word("SS");
    case instrument::kStartSerialOutputWithRecorder:
        return Word("SR");
    case instrument::kStartRecorderDeployment:
        return Word("SD");
    case instrument::kStartAppend:
        return Word("SA");
    case instrument::kStartTest:
        return Word("DD");
    case instrument::kStartProbeCheck:
    case instrument::kStartRangeCheck:
        return Word("AA");
    case instrument::kStartStageCheck:
        return Word("CS");
    case instrument::kStartSdi12:
        return Word("DI");
    case instrument::kStartSingleWaveBurst:
        return Word("AD");
    case instrument::kStartNone:
        return 0;
    default:
        return Word("ST");
    }
}

// Returns the instrument's time as a date in days, or 0.0 on failure, which CheckClock relies on.
// A good reading also updates m_clockReadingTime, m_clockOffset and m_clockSubSecond; a failed one
// leaves them as they were.
double CQzComm::GetInstrumentClock()
{
    if (m_state != kStateCommand && m_state != kStateDataRetrieval) {
        FailShown("GetClock", kNotCommandMode, {}, true);
        return 0.0;
    }
    const auto command = BuildCommand({Word("RC"), -1});
    uint8_t reply[instrument::kBcdClockSize] = {};
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout) + 1500, command.data(), command.length, reply,
                     sizeof reply, true)) {
        FailShown("GetClock", kCommandFailed, ConfErrReason(kCommandFailed), true);
        return 0.0;
    }
    // the reply's eight bytes took ten bit times each on the line
    base::SYSTEMTIME utc = FromCivil(GetClock().UtcTime());
    base::FILETIME now{};
    base::SystemTimeToFileTime(utc, now);
    // Moves the PC time back to about when the reply began. At 9600 baud, 80 bits take 8.333 ms,
    // and with the fixed 0.412 ms the correction is 87453 ticks.
    const auto correction = static_cast<uint64_t>(std::llround((80.0 / GetBaudRate() + 0.000412) * kTicksPerSecond));
    m_clockReadingTime.ticks = now.ticks - correction;

    const double date = instrument::BcdClockToDate(reply);
    base::SYSTEMTIME instrumentTime{};
    instrument::BcdClockToSystemTime(0, instrumentTime, reply);
    base::FILETIME instrument{};
    base::SystemTimeToFileTime(instrumentTime, instrument);
    // The bias is what must be added to local time to get UTC, so it is subtracted here: a bias of
    // -60 minutes puts local time one hour ahead of UTC.
    const int64_t bias = static_cast<int64_t>(GetClock().TimeZoneBiasMinutes()) * static_cast<int64_t>(kTicksPerMinute);
    const int64_t local = static_cast<int64_t>(m_clockReadingTime.ticks) - bias;
    // In seconds, positive when the PC is ahead. The subtraction is done on signed values because
    // the instrument may be ahead as well.
    m_clockOffset = double(local - static_cast<int64_t>(instrument.ticks)) / kTicksPerSecond;
    // Dividing by 10000 turns ticks into milliseconds; the remainder of 1000 is the part within
    // the second, so 730 ms is stored as 0.73.
    m_clockSubSecond = double((local / 10000) % 1000) / 1000.0;
    return date;
}

// A date that cannot be converted is recorded as an error without a message box, while failures
// inside SetClock are shown there.
bool CQzComm::SetClockFromDate(double oleDate)
{
    base::SYSTEMTIME t{};
    if (!base::OleDateToSystemTime(oleDate, t)) {
        SetOperationError("SetClock", kCommandFailed);
        return false;
    }
    return SetClock(t);
}

bool CQzComm::SetClock(const base::SYSTEMTIME& time)
{
    if (m_state != kStateCommand && m_state != kStateDataRetrieval)
        return FailShown("SetClock", kNotCommandMode, {}, true);
    const auto pc = IsUtc() ? GetClock().UtcTime() : GetClock().LocalTime();
    base::SYSTEMTIME t = time;
    // Compares the part of a second stored by the last clock reading with the PC's present one.
    // With 0.7 stored and the PC at 0.3 the lag is 0.4 and the time is kept; with 0.2 and 0.7 it
    // is -0.5 and one second is added.
    const double lag = m_clockSubSecond - pc.milliseconds / 1000.0;
    if (lag > 0.5 || lag < 0) {
        // the instrument takes whole seconds: round towards the PC's next one
        base::FILETIME ft{};
        // Going through FILETIME carries the extra second into minutes, hours and days. A time
        // that does not convert is sent unchanged.
        if (base::SystemTimeToFileTime(t, ft)) {
            ft.ticks += kTicksPerSecond;
            base::FileTimeToSystemTime(ft, t);
        }
    }
    uint8_t clock[instrument::kBcdClockSize];
    instrument::SystemTimeToBcdClock(clock, t);
    uint8_t command[2 + instrument::kBcdClockSize] = {'S', 'C'};
    std::memcpy(command + 2, clock, instrument::kBcdClockSize);
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout) + 2000, command, sizeof command, nullptr, 0, true))
        return FailShown("SetClock", kNoAcknowledge, {}, true);
    m_lastError = 0;
    return true;
}

// Works in the boot loader state alone. Zero is also the return value of a failure, so the last
// error has to be consulted to tell the two apart.
uint16_t CQzComm::GetCRC()
{
    if (m_state != kStateBootLoader) {
        SetOperationError("GetCRC", kNotCommandOrUpgrade);
        ShowLastError();
        return 0;
    }
    const auto command = BuildCommand({Word("CR"), -1});
    uint8_t reply[2] = {};
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout), command.data(), command.length, reply, 2, true)) {
        SetOperationError("GetCRC", kNoAcknowledge);
        ShowLastError();
        return 0;
    }
    return instrument::ReadU16(reply);
}

// Records the error without showing it and returns false, so that a start step can return the call
// itself. ShowStartFailure does the showing for the public start methods.
bool CQzComm::StartFailed(int32_t id, const std::string& text)
{
    m_lastErrorId = id;
    m_lastErrorText = text;
    return false;
}

// The SD card of an instrument with the data logger must be there and
// writable before a recording start; false stops the start.
bool CQzComm::CheckSdCard()
{
    // The range test depends on the numeric order of the type constants. Types outside it, and
    // instruments without a logger, have no card to test and pass.
    const int type = GetInstrumentType();
    if (type < instrument::kTypeBrantoll || type > instrument::kTypeRavk || !m_conf.HasLogger())
        return true;
    // Without a prompt nobody can agree, so the answer counts as no and the two questions below
    // stop the start.
    auto ask = [this](const char* text, platform::Buttons buttons) {
        return m_prompt ? m_prompt->Ask(text, buttons, platform::Icon::Warning) : platform::IDNO;
    };
    // A missing card ends the start whatever the user answers; an unsupported or write-protected
    // one may be accepted.
    if (!m_conf.IsSdCardInserted()) {
        ask(kSdNotInserted, platform::Buttons::Ok);
        return StartFailed(kNoAcquisitionMode, kSdNotInserted);
    }
    if (!m_conf.IsSdCardSupported() && ask(kSdTypeChanged, platform::Buttons::YesNo) != platform::IDYES)
        return StartFailed(kNoAcquisitionMode, kSdTypeChanged);
    if (m_conf.IsSdCardWriteProtected() && ask(kSdWriteProtected, platform::Buttons::YesNo) != platform::IDYES)
        return StartFailed(kNoAcquisitionMode, kSdWriteProtected);
    return true;
}

bool CQzComm::CheckClock()
{
    if (m_conf.GetFirmwareVersion() < 2.0)
        return true;
    const double date = GetInstrumentClock();
    // A failed reading comes back as 0.0, and a clock at day zero looks the same; both count as a
    // clock problem. Firmware before 2.0 is not asked.
    if (std::fabs(date) >= kHalfSecondInDays)
        return true;
    m_lastErrorText = kClockProblem;
    ShowLastError();
    return false;
}

// True means acquisition is running, also when it already was before the call. A false return may
// leave the error unshown, which is up to the caller.
bool CQzComm::StartMeasurement(int32_t mode)
{
    m_expectedWaveSampleId = 0xFF;
    if (IsRunning())
        return true;
    const int type = GetInstrumentType();
    const uint32_t timeout = static_cast<uint32_t>(m_commandTimeout);

    // Done before a start command goes out, so a refusal here leaves the instrument idle.
    if (mode == instrument::kStartSerialOutputWithRecorder || mode == instrument::kStartRecorderDeployment) {
        if (!CheckSdCard() || !CheckClock())
            return false;
    }

    // Set once no start command is needed any more: the instrument measures already, or kStartNone
    // asks for listening alone. The SDI-12 and logger branches set it too, which keeps the general
    // start command from following them.
    bool acquire = m_state == kStateMeasuring || (mode == instrument::kStartNone && m_state == kStateCommand);
    if (!acquire && m_state != kStateCommand) {
        SetOperationError("StartMeasurement", kNotCommandOrMeasuring);
        return false;
    }
    if (!acquire && mode == instrument::kStartSdi12) {
        const auto command = BuildCommand({Word("DI"), m_sdi12Address, m_rs485 ? 1 : 0});
        if (!SendCommand(true, timeout + 2000, command.data(), command.length, nullptr, 0, true))
            return StartFailed(kNoAcquisitionMode, resources::LoadString(kNoAcquisitionMode));
        acquire = true;
    }
    const bool logger = m_logger && (type == instrument::kTypeQuorvel || type == instrument::kTypeRavk);
    if (!acquire && mode == instrument::kStartRecorderDeployment && logger) {
        // The space query comes first, so that a missing memory card gets its own text instead of
        // the general start failure.
        if (!QueryLoggerSpace())
            return StartFailed(kNoAcquisitionMode, resources::LoadString(kNoAcquisitionMode) + kNoSdCard);
        if (!StartLogger())
            return StartFailed(kNoAcquisitionMode, resources::LoadString(kNoAcquisitionMode));
        acquire = true;
    }
    if (!acquire) {
        const bool labSensors = mode == instrument::kStartSensorsOnly && type == instrument::kTypeDorvanel;
        uint32_t startTimeout = timeout + 2000;
        // Instruments with a logger get 120000 more, in total the command timeout plus 122000. The
        // sensor start of a Dorvanel, assigned last, goes back to the plain timeout.
        if (type >= instrument::kTypeBrantoll && type <= instrument::kTypeRavk && m_conf.HasLogger())
            startTimeout += 120000;
        if (labSensors)
            startTimeout = timeout;
        // A sensors-only start does not wait for an acknowledge, except on a Dorvanel whose
        // hardware word 36 is not 0xABCD. The other modes wait.
        const bool waitAck =
            mode != instrument::kStartSensorsOnly || (labSensors && m_conf.GetHardwareWord(36) != 0xABCD);
        const auto command = BuildCommand({StartCommandWord(mode), -1});
        // With an inductive modem in use the reply text has to be examined before the deployment
        // may go on. Both failures call Stop, as the instrument may have started by then.
        if ((type == instrument::kTypeBrantoll || type == instrument::kTypeQuorvel) && m_conf.HasInductiveModem() &&
            m_conf.GetUserBit(68, 9) && mode == instrument::kStartRecorderDeployment) {
            if (!SendCommand(true, timeout + 10000, command.data(), command.length, nullptr, 0, false)) {
                Stop();
                return false;
            }
            m_immReplyText = GetReplyText();
            if (!CheckImmConfiguration()) {
                if (m_prompt)
                    m_prompt->Ask(kInvalidImm, platform::Buttons::Ok, platform::Icon::Error);
                Stop();
                return false;
            }
        } else if (!SendCommand(waitAck, startTimeout, command.data(), command.length, nullptr, 0, false)) {
            if (type == instrument::kTypeDorvanel)
                return StartFailed(kNoDistanceMode, resources::LoadString(kNoDistanceMode));
            return false;
        }
    }

    // Gives the instrument four seconds between the start command and acquisition during a compass
    // calibration.
    if (mode == instrument::kStartSensorsOnly && type != instrument::kTypeDorvanel && m_compassCalibration)
        GetClock().Sleep(4000);
    if (!StartAcquisition())
        return false;
    m_recordsCounter = 0;
    return true;
}

bool CQzComm::ShowStartFailure(bool ok)
{
    if (!ok && m_errorBox && m_prompt) {
        // ConfErrReason may send a command of its own but puts m_lastErrorText back afterwards, so
        // the stored text still belongs to the failed start.
        m_prompt->Ask(m_lastErrorText + ConfErrReason(0), platform::Buttons::Ok, platform::Icon::Error);
    }
    return ok;
}

bool CQzComm::StartDataCollection()
{
    return ShowStartFailure(StartMeasurement(instrument::kStartSerialOutput));
}
bool CQzComm::StartWithRecorder()
{
    return ShowStartFailure(StartMeasurement(instrument::kStartSerialOutputWithRecorder));
}
bool CQzComm::StartDeployment()
{
    return ShowStartFailure(StartMeasurement(instrument::kStartRecorderDeployment));
}

// Takes the link to be connected and in command mode without asking the instrument. With
// kStartNone no start command is sent; acquisition merely begins to listen.
bool CQzComm::StartReading()
{
    m_connected = true;
    m_state = kStateCommand;
    const bool ok = StartMeasurement(instrument::kStartNone);
    if (!ok)
        ShowLastError();
    return ok;
}

bool CQzComm::Stop()
{
    ClearFileMark();
    StopAcquisition();
    const int type = GetInstrumentType();
    bool ok = true;
    if (m_logger && (type == instrument::kTypeQuorvel || type == instrument::kTypeRavk)) {
        // a failed logger stop still ends the recording and the measurement
        ok = StopLogger();
        if (ok)
            GetClock().Sleep(500);
    }
    // Kept aside because the steps below can replace the last error with one of their own.
    const std::string loggerError = ok ? std::string() : m_lastErrorText;
    if (IsDiskFileOpen() || IsRecording())
        StopRecording();
    // A failure here is returned with its own error and takes precedence over a failed logger
    // stop.
    if (!SetCommandMode())
        return false;
    if (!ok) {
        m_lastErrorId = kCommandFailed;
        m_lastErrorText = loggerError;
        return false;
    }
    // Cleared after a complete stop; the earlier returns leave the calibration flag set.
    m_compassCalibration = 0;
    return true;
}

} // namespace devlink
