// The check of a new configuration against the connected instrument, and
// the online records prepared for what it will produce.
#include "link/QzComm.h"

#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace devlink {

namespace {

// The texts under 2222 and 2328 serve as snprintf formats with two int arguments, so they have to
// keep two integer placeholders.
constexpr uint32_t kIdHeadFrequency = 2222;
constexpr uint32_t kIdCompassHighRate = 2303;
constexpr uint32_t kIdNoCompassEnu = 2304;
constexpr uint32_t kIdRateLimited = 2328;
constexpr uint32_t kIdNoSuvWaves = 2329;
constexpr uint32_t kIdOneHertzOnly = 2333;
constexpr uint32_t kIdProbeMismatch = 2334;
constexpr size_t kHardwareVariantOffset = 30;
constexpr int kMaxLabRate = 25;

// Adds half and lets the cast cut towards zero: 2.5 gives 3 and -2.5 gives -3.
long RoundHalfAway(double value)
{
    return static_cast<long>(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace

// Compares the candidate with m_conf, the blocks held for the connected instrument. The candidate
// may come back changed, since two settings are corrected rather than refused. On true its user
// block is in m_conf and the records are set up; on false m_conf is untouched. Without a loaded
// configuration the comparisons are skipped and the block test at the end decides alone.
bool CQzComm::CheckConfiguration(instrument::CQzConf& candidate, int plannedHeadKHz)
{
    // With onlyWithBox the text is dropped while error boxes are off, yet the refusal or
    // correction that follows still takes place.
    auto say = [this](const std::string& text, bool onlyWithBox) {
        if (m_prompt && (!onlyWithBox || m_errorBox))
            m_prompt->Ask(text, platform::Buttons::Ok, platform::Icon::Warning);
    };
    auto formatted = [](uint32_t id, int a, int b) {
        char text[512];
        std::snprintf(text, sizeof text, resources::LoadString(id).c_str(), a, b);
        return std::string(text);
    };

    if (m_configLoaded) {
        const instrument::CQzConf& instrument = m_conf;
        const bool compass = instrument.HasCompass();
        const bool highRateHardware = instrument.GetHardwareWord(18) & 0x0004;
        const uint16_t variant = instrument.GetHardwareWord(kHardwareVariantOffset);
        const int headKHz = instrument.GetHeadFrequency();
        if (plannedHeadKHz != headKHz) {
            say(formatted(kIdHeadFrequency, headKHz, plannedHeadKHz), false);
            return false;
        }
        if (!highRateHardware && candidate.GetInstrumentType() == instrument::kTypeBrantoll &&
            candidate.GetUserWord(12) == 128 && compass) {
            say(resources::LoadString(kIdCompassHighRate), false);
            return false;
        }
        // Zero in word 32 needs a compass. Without one the word becomes 1 and the check goes on.
        if (candidate.GetUserWord(32) == 0 && !compass) {
            say(resources::LoadString(kIdNoCompassEnu), true);
            candidate.SetUserWord(32, 1);
        }
        switch (m_instrumentType) {
        case instrument::kTypeRavk: {
            const uint16_t waves = candidate.GetUserWord(436);
            // Refused are bits 0x10 and 0x01 together with 0x40 clear, on hardware without the
            // high rate bit: 0x11 fails, 0x51 and 0x10 pass.
            if ((waves & 0x10) && !(waves & 0x40) && (waves & 0x01) && !highRateHardware) {
                say(resources::LoadString(kIdNoSuvWaves), true);
                return false;
            }
            break;
        }
        case instrument::kTypeQuorvel:
            if (compass && variant == 0x6767 && candidate.GetUserWord(12) < 0x200 && !highRateHardware) {
                say(resources::LoadString(kIdOneHertzOnly), true);
                return false;
            }
            break;
        case instrument::kTypeDorvanel:
            // Bit 0 of word 58 selects the fixed sound speed, which needs no temperature reading.
            if (instrument.GetHardwareWord(32) == 0 && !candidate.GetUserBit(58, 0)) {
                say("No temperature sensor installed.\rPlease set fixed sound speed.", false);
                return false;
            }
            if (instrument.GetHardwareWord(36) != 0xABCD) {
                const uint16_t interval = candidate.GetUserWord(16);
                // Has to come before the division below, which a zero would make undefined.
                if (interval == 0) {
                    // no rate the instrument could run
                    say("Invalid sampling interval (0).\rPlease change your settings.", false);
                    return false;
                }
                // Integer division drops the fraction: an interval of 1924 still counts as 25 and
                // passes, 1923 counts as 26 and is replaced by 2000, which is exactly 25.
                const int rate = 50000 / interval;
                if (rate > kMaxLabRate) {
                    say(formatted(kIdRateLimited, rate, kMaxLabRate), true);
                    candidate.SetUserWord(16, 2000);
                }
            }
            break;
        default:
            break;
        }
        // For other instrument types probe is false, so a candidate with the probe flag set is
        // refused there too.
        const bool probe = m_instrumentType == instrument::kTypeDorvanel && instrument.GetHeadWord(198) > 100;
        if (probe != (candidate.GetProbeFlag() != 0)) {
            say(resources::LoadString(kIdProbeMismatch), false);
            return false;
        }
        if (m_instrumentType == instrument::kTypeQuorvel && instrument.GetFirmwareVersion() < 2.0 &&
            candidate.GetUserWord(18) == 4 && !candidate.GetUserBit(68, 8)) {
            say("Velocity on 4 beams not allowed.\rPlease change your settings.", false);
            return false;
        }
    }

    // Sealed after the corrections to words 16 and 32, so that the block test sees the final
    // contents.
    candidate.SealUserBlock();
    if (!instrument::IsConfigBlock(candidate.User().data(), instrument::kUserConfigSize, instrument::kUserConfigId,
                                   m_conf.GetChecksumChecking() != 0))
        return false;
    // Just the user block is taken over; the hardware and head blocks stay as they are.
    m_conf.User() = candidate.User();

    const int beams = candidate.GetUserWord(18);
    if (m_instrumentType == instrument::kTypeRavk || m_instrumentType == instrument::kTypeDorvanel ||
        (m_instrumentType == instrument::kTypeQuorvel && !candidate.GetUserBit(68, 8)))
        m_beams = beams;
    else
        m_beams = std::min(beams, 3);
    m_cells = candidate.GetUserWord(34);
    // Reads m_conf, so the user block must have been copied by now.
    SetupRecords();
    return true;
}

// Derives the current, sensor and wave records from m_conf. The first two are reset through Init
// before they are filled, the wave record field by field.
void CQzComm::SetupRecords()
{
    const instrument::CQzConf& c = m_conf;
    int analog1 = 0;
    int analog2 = 0;
    c.GetAnalogInputs(analog1, analog2);
    const bool fourBeams = m_instrumentType == instrument::kTypeRavk || m_instrumentType == instrument::kTypeDorvanel ||
                           (m_instrumentType == instrument::kTypeQuorvel && !c.GetUserBit(68, 8));

    m_currentData.Init();
    m_currentData.m_instrumentType = m_instrumentType;
    // A count of 4 in word 18 stays 4 with fourBeams and becomes 3 otherwise.
    m_currentData.m_nBeams = std::min<int>(c.GetUserWord(18), fourBeams ? 4 : 3);
    m_currentData.m_nCells = c.GetUserWord(34);
    m_currentData.m_zCell = c.GetUserBit(68, 15);
    m_currentData.m_highResolution = c.GetHardwareWord(kHardwareVariantOffset) == 0x6767;
    m_currentData.m_secondGeneration = c.IsSecondGenerationProfiler();
    m_currentData.m_userWord16 = c.GetUserWord(16);
    m_currentData.m_coordinateSystem = c.GetUserWord(32);
    m_currentData.m_velocityScale = c.GetUserBit(58, 4) ? 0.0001 : 0.001;
    m_currentData.m_analogInput1Kind = analog1;
    m_currentData.m_analogInput2Kind = analog2;

    m_sensorData.Init();
    m_sensorData.m_instrumentType = m_instrumentType;
    m_sensorData.m_soundSpeedMode = c.GetUserBit(58, 0);
    // A word of 16384 stands for 1500, so 16500 gives 1510.6 and is rounded to 1511.
    m_sensorData.m_fixedSoundSpeed = static_cast<double>(RoundHalfAway(c.GetUserWord(60) * 1500.0 / 16384.0));
    // The word counts tenths: 350 becomes 35.0.
    m_sensorData.m_salinity = c.GetUserWord(74) * 0.1;
    m_sensorData.m_analogInput1Kind = analog1;
    m_sensorData.m_analogInput2Kind = analog2;

    const uint16_t waves = c.GetUserWord(436);
    // a new configuration begins with no burst under way
    m_waveData.m_sampleIndex = 0;
    m_waveData.m_invalidCount = 0;
    m_waveData.m_finished = 0;
    m_waveData.m_valid = 0;
    m_waveData.m_repeatInvalid = 0;
    m_waveData.m_samples.fill(records::WaveSample{});
    m_waveData.m_instrumentType = m_instrumentType;
    // Bit 0x40 wins over 0x01: 0x41 gives mode 0, 0x01 gives 2, and with both clear the mode is 1.
    m_waveData.m_samplingMode = (waves & 0x40) ? 0 : (waves & 0x01) ? 2 : 1;
    m_waveData.m_expectedSamples = c.GetUserWord(446);
    m_waveData.m_headFrequency = c.GetHeadFrequency() * 1000.0;
    m_waveData.m_beamAngle = c.GetBeamAngle();
    m_waveData.m_analogInput1Kind = analog1;
    m_waveData.m_analogInput2Kind = analog2;
}

} // namespace devlink
