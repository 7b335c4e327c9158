// Baud search and the instrument's baud rate.
#include "link/QzComm.h"

#include "link/LinkErrorIds.h"
#include "link/VORegistry.h"
#include "platform/Progress.h"
#include "resources/StringTable.h"

#include <cstdio>

namespace devlink {

using namespace protocol;

namespace {

constexpr uint32_t kIdConnectingAt = 2203;
constexpr uint32_t kIdSearching = 2205;
constexpr uint32_t kIdFound = 2206;
constexpr uint32_t kProbeTimeoutMs = 100;

// The string resource is itself the printf format, so the resource behind each id must hold at
// most one int conversion. The value is narrowed to int, and text beyond 255 characters is cut
// off.
std::string Formatted(uint32_t id, long long value)
{
    char text[256];
    std::snprintf(text, sizeof text, resources::LoadString(id).c_str(), static_cast<int>(value));
    return text;
}

bool IsFastRate(uint32_t rate)
{
    return rate == 600000 || rate == 1200000 || rate == 1250000;
}

} // namespace

// Yields the two characters SetInstrumentBaudRate puts into its "BR" command. Neighbouring rates
// share a code, for example 56000 and 57600 both give "88". A rate without a case gives "55", so
// the result is never null and both characters can be read.
const char* CQzComm::BaudRateCode(uint32_t rate)
{
    switch (rate) {
    case 110:
    case 300:
        return "00";
    case 600:
        return "11";
    case 1200:
        return "22";
    case 2400:
        return "33";
    case 4800:
        return "44";
    case 14400:
    case 19200:
        return "66";
    case 38400:
        return "77";
    case 56000:
    case 57600:
        return "88";
    case 115200:
    case 128000:
    case 256000:
        return "99";
    case 600000:
        return "10";
    case 1200000:
    case 1250000:
        return "12";
    default:
        return "55";
    }
}

// Tries the rates of kSearchRates in up to three passes until GetState recognises a reply: first
// without a break, then with break mode 1, then with break mode 0. On success the port stays at
// the rate found and m_state is set. On failure or cancel the original rate, break mode and
// time-outs are put back, and found holds the original rate.
bool CQzComm::SearchBaudRate(uint32_t& found)
{
    // A negative m_fastRatesFirst leaves the choice to the registry: the fast rates are tried if
    // it lists at least one entry. Zero or a positive value decides it directly.
    const bool fastFirst =
        m_fastRatesFirst < 0 ? !CVORegistry::Enumerate(GetSysfsRoot()).empty() : m_fastRatesFirst != 0;
    // Without the fast rates the search skips the first two entries of kSearchRates, so the order
    // of that table matters here.
    const size_t first = fastFirst ? 0 : 2;

    // Cleared before probing because the flag is tested after each break and each query; a cancel
    // left from earlier would end the search at once.
    m_userCancelled = 0;
    const int32_t savedBreakMode = m_breakMode;
    const int32_t savedTimeout = m_commandTimeout;
    const uint32_t interval = GetReadInterval();
    const uint32_t readPerByte = GetReadTimeoutPerByte();
    const uint32_t readConstant = GetReadTimeoutConstant();
    const uint32_t writePerByte = GetWriteTimeoutPerByte();
    const uint32_t writeConstant = GetWriteTimeoutConstant();
    const uint32_t originalRate = GetBaudRate();
    found = originalRate;

    auto restoreTimeouts = [&] {
        SetWriteTimeouts(writePerByte, writeConstant);
        SetReadTimeouts(interval, readPerByte, readConstant);
        m_commandTimeout = savedTimeout;
    };
    // The time-out constants are read at the moment of the call, so a probe passes on the short
    // ones while they are in force.
    auto configure = [&](uint32_t rate) {
        return Configure(rate, GetDataBits(), GetParity(), GetStopBits(), GetFlowControl(), GetReadTimeoutConstant(),
                         GetWriteTimeoutConstant());
    };

    // Most probes meet silence, so both the command and the port time-outs are cut to 100 ms; the
    // saved values come back through restoreTimeouts.
    m_commandTimeout = static_cast<int32_t>(kProbeTimeoutMs);
    SetReadTimeouts(interval, readPerByte, kProbeTimeoutMs);
    SetWriteTimeouts(writePerByte, kProbeTimeoutMs);

    // When the link already uses break mode 1, the third pass with mode 0 is left out. The range
    // counts the whole table even if its first two rates are skipped; the final SetPos fills the
    // bar.
    const int passes = m_breakMode == 1 ? 2 : 3;
    const int range = passes * static_cast<int>(kSearchRates.size());
    if (ProgressShown()) {
        // the window connect opened: the search's own steps from here
        m_progress->SetRange(0, range);
        m_progress->SetStep(1);
        m_progress->SetPos(0);
    }
    bool cancelled = false;
    int16_t state = kStateUnknown;
    uint32_t rate = 0;
    for (int pass = 0; pass < passes && state == kStateUnknown && !cancelled; ++pass) {
        for (size_t i = first; i < kSearchRates.size(); ++i) {
            rate = kSearchRates[i];
            OpenProgress(kConnectTitleId, range);
            ProgressStatus(Formatted(kIdSearching, rate));
            if (CancelConfirmed()) {
                m_userCancelled = 1;
                cancelled = true;
                break;
            }
            if (m_progress && m_progress->Exists())
                m_progress->StepIt();
            // A rate the port does not accept is passed over; it does not end the search.
            if (!configure(rate))
                continue;
            bool broke = true;
            if (pass == 1) {
                // the breaks need the link's own time-outs; they stay for the rest
                if (i == first)
                    restoreTimeouts();
                m_breakMode = 1;
                broke = SendBreak();
            } else if (pass == 2) {
                m_breakMode = 0;
                broke = SendBreak();
            }
            if (m_userCancelled) {
                cancelled = true; // asked while the break waited
                break;
            }
            if (!broke)
                continue;
            state = GetState();
            if (m_userCancelled) {
                cancelled = true; // asked while the query waited
                break;
            }
            // Leaving the inner loop here keeps rate at the value that answered, and the known
            // state ends the outer loop too.
            if (state != kStateUnknown)
                break;
            if (pass == 0)
                DrainInputPausing(2000); // a measuring instrument's data are no reply
        }
    }

    if (state == kStateCommand) {
        // leave the break mode that works
        restoreTimeouts();
        // Mode 1 is tried first, then mode 0, and if neither break works the mode from before the
        // search returns. At a fast rate no test break is sent and mode 1 stays.
        m_breakMode = 1;
        if (!IsFastRate(rate)) {
            if (!SendBreak()) {
                m_breakMode = 0;
                if (!SendBreak())
                    m_breakMode = savedBreakMode;
            }
            // the test break may leave the instrument waiting for its confirmation
            state = ReturnToCommandMode();
        }
    }

    // This is also reached when a rate had answered but ReturnToCommandMode then gave an unknown
    // state.
    if (state == kStateUnknown) {
        if (cancelled) {
            m_lastErrorId = linkerror::kConnectCancelled;
            m_lastErrorText = resources::LoadString(linkerror::kConnectCancelled);
        } else {
            m_lastErrorId = linkerror::kNoBaudRate;
            m_lastErrorText = resources::LoadString(linkerror::kNoBaudRate);
        }
        // The time-outs are restored after this call, since configure passes on the constants in
        // force, which may still be the short ones.
        configure(originalRate);
        m_breakMode = savedBreakMode;
        restoreTimeouts();
        return false;
    }

    restoreTimeouts();
    // probing failures are no failure of the search
    m_lastErrorId = 0;
    m_lastErrorText.clear();
    m_state = state;
    ProgressStatus(Formatted(kIdFound, rate) + (m_breakMode != 0 ? " ..." : " (HB) ..."));
    if (m_progress && m_progress->Exists())
        m_progress->SetPos(range);
    found = rate;
    return true;
}

// Searches for the rate in use, then moves the instrument to the requested one. That move needs
// command mode, and a request of 0 or of the rate already found leaves the rate alone. The reader
// stays paused throughout, so it does not take the replies.
bool CQzComm::ConnectAt(uint32_t requested)
{
    const bool wasPaused = PauseReader();
    uint32_t found = 0;
    bool ok = SearchBaudRate(found);
    if (!ok) {
        // After a cancel the message set by the search is kept.
        if (!m_userCancelled) {
            m_lastErrorId = linkerror::kNoBaudRate;
            m_lastErrorText = resources::LoadString(linkerror::kNoBaudRate);
        }
    } else if (!Configure(found, GetDataBits(), GetParity(), GetStopBits(), GetFlowControl(), GetReadTimeoutConstant(),
                          GetWriteTimeoutConstant())) {
        m_lastErrorId = linkerror::kPortNotConfigured;
        m_lastErrorText = resources::LoadString(linkerror::kPortNotConfigured);
        ok = false;
    } else if (m_state == kStateCommand && requested != 0 && requested != found) {
        // the new rate counts only once the instrument has taken it
        ok = SetInstrumentBaudRate(requested, true);
        // If the change failed, the rate the port now has is recorded instead of the requested
        // one.
        m_instrumentBaudRate = ok ? requested : GetBaudRate();
        if (ok)
            ProgressStatus(Formatted(kIdConnectingAt, requested));
    } else {
        m_instrumentBaudRate = found;
    }
    ResumeReader(wasPaused);
    return ok && m_lastErrorId == 0;
}

// The command goes out at the old rate, and only after it has succeeded is the port switched. With
// keep false the old rate is remembered in m_previousBaudRate and the method ends there; with keep
// true the instrument is also told to retain the new rate.
bool CQzComm::SetInstrumentBaudRate(uint32_t rate, bool keep)
{
    if (!keep)
        m_previousBaudRate = GetBaudRate();
    if (!Pause(200))
        return false;
    const char* code = BaudRateCode(rate);
    // The code is packed with its first character in the low byte: "12" for 1200000 becomes 0x31 |
    // 0x32 << 8 = 0x3231.
    const auto command = BuildCommand({Word("BR"), static_cast<uint8_t>(code[0]) | static_cast<uint8_t>(code[1]) << 8});
    if (!SendCommand(true, static_cast<uint32_t>(m_commandTimeout), command.data(), command.length, nullptr, 0, true)) {
        m_lastErrorId = linkerror::kCommandFailed;
        m_lastErrorText = resources::LoadString(linkerror::kCommandFailed) + " (SetInstrumentBaudRate)";
        return false;
    }
    if (!Pause(1000))
        return false;
    if (!Configure(rate, GetDataBits(), GetParity(), GetStopBits(), GetFlowControl(), GetReadTimeoutConstant(),
                   GetWriteTimeoutConstant())) {
        m_lastErrorId = linkerror::kPortNotConfigured;
        m_lastErrorText = resources::LoadString(linkerror::kPortNotConfigured);
        return false;
    }
    m_instrumentBaudRate = rate;
    if (!keep)
        return true;
    const auto retain = BuildCommand({Word("SB"), m_protocol.keepBaudGuard[0], m_protocol.keepBaudGuard[1]});
    if (SendCommand(true, static_cast<uint32_t>(m_commandTimeout), retain.data(), retain.length, nullptr, 0, true))
        return true;
    // If "SB" is refused, a start command with 2 seconds more time is tried, followed by a return
    // to command mode. By now the port already runs at the new rate, even if this fails.
    const auto start = BuildCommand({Word("ST")});
    if (SendCommand(true, static_cast<uint32_t>(m_commandTimeout) + 2000, start.data(), start.length, nullptr, 0, true))
        return SetCommandMode();
    m_lastErrorId = linkerror::kNoAcquisitionMode;
    m_lastErrorText = resources::LoadString(linkerror::kNoAcquisitionMode);
    return false;
}

} // namespace devlink
