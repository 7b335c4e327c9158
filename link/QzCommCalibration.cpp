// The instrument side of the calibrations: the zero-pressure run, the
// pressure dialog's offset steps, and the start, read-out and write-back of
// the compass calibration.
#include "link/QzComm.h"

#include "instrument/ConfigTypes.h"
#include "instrument/DataStructure.h"
#include "link/LinkErrorIds.h"
#include "platform/Progress.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace devlink {

using namespace protocol;

namespace {

constexpr int32_t kIdNoPressureData = 2192;
constexpr uint32_t kIdCalibrationTitle = 2210;
constexpr uint32_t kIdConnecting = 2211;
constexpr uint32_t kIdCalibrating = 2212;
constexpr uint32_t kIdSucceeded = 2213;
constexpr uint32_t kIdFailed = 2214;
constexpr uint32_t kIdUpdating = 2215;
constexpr int32_t kIdInvalidOffset = 2223;
constexpr uint32_t kIdDifference = 2263;

// head block words
constexpr size_t kHeadBitsAt = 4;
constexpr int kSeparateOffsetBit = 10; // the head takes its offset by "OS"
constexpr size_t kPressureMultiplierAt = 120;
constexpr size_t kPressureScaleAt = 122;
constexpr size_t kPressureOffsetAt = 124;
constexpr size_t kHeadMatrixAt = 30;
constexpr size_t kCompassSetBytes = 32;

// One count of the head's offset word moves the reading by S / 4096 thousandths of a dbar.
constexpr double kCountsPerScale = 4096.0;
constexpr double kLargestOffsetWord = 65535.0;
// The factory's offset word before any calibration.
constexpr uint16_t kFactoryOffsetWord = 0x3333;
// The separate offset, in thousandths of a dbar.
constexpr double kLargestOsStep = 0x7FFF;
// The sum of the offset present and the correction must lie between -11 and -9 dbar, given here in
// thousandths.
constexpr double kOsLowest = -11000, kOsHighest = -9000;
// A deviation of up to 0.1 dbar needs no new separate offset.
constexpr double kOsGoodWithin = 100;

// The current-profile pressure before a record has set it.
constexpr double kNoPressure = -9999.0;
constexpr uint32_t kPollMs = 1000;
constexpr const char* kCancelledText = "Calibration cancelled by user.";

// Callers pass the unrounded offset, so -0.2 is refused although it would round to 0, and so is
// 65535.3.
bool OffsetWordInRange(double offset)
{
    return offset >= 0 && offset <= kLargestOffsetWord;
}

// The arguments must match the conversions in the format, which may come from a string resource.
// Text beyond 255 characters is cut off.
template <class... Args> std::string Printed(const std::string& format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format.c_str(), args...);
    return text;
}

// The waits of an offset step let window work run, which may ask for
// another step; one runs at a time.
class StepUnderWay {
public:
    // The constructor sets the flag without testing it, so the caller tests it first. The
    // destructor clears it on every way out of the step.
    explicit StepUnderWay(bool& flag) : m_flag(flag) { m_flag = true; }
    ~StepUnderWay() { m_flag = false; }
    StepUnderWay(const StepUnderWay&) = delete;
    StepUnderWay& operator=(const StepUnderWay&) = delete;

private:
    bool& m_flag;
};

} // namespace

// What one zero-pressure calibration carries from step to step.
struct CQzComm::ZeroPressureRun {
    double reference = 0;
    // Serves both as the end of the progress bar and as the number of one-second polls an attempt
    // waits for a pressure.
    int range = 20;
    double scale = 0;
    double offset = 0;       // the head's offset word, unrounded
    uint16_t lastOffset = 0; // the offset word this run wrote last
    double difference = 0;
    std::string result;
};

// A multiplier of 0 means that none applies, and the scale word is used alone; 2 and 3000 give
// 6000. The callers divide by the result and therefore turn away a scale of 0 first.
double CQzComm::GetPressureScale() const
{
    const double multiplier = m_conf.GetHeadWord(kPressureMultiplierAt);
    const double scale = m_conf.GetHeadWord(kPressureScaleAt);
    return multiplier == 0 ? scale : scale * multiplier;
}

// The block is sealed before it is copied, because RestoreUserBlock puts the copy through
// IsConfigBlock, including the checksum if checking is on.
void CQzComm::SaveUserBlock()
{
    m_conf.SealUserBlock();
    m_savedUserBlock = m_conf.User();
}

// The copy is checked before it replaces the current block, so a bad one is neither taken over nor
// written to the instrument.
bool CQzComm::RestoreUserBlock()
{
    if (!instrument::IsConfigBlock(m_savedUserBlock.data(), m_savedUserBlock.size(), instrument::kUserConfigId,
                                   m_conf.GetChecksumChecking() != 0)) {
        SetOperationError("RestoreUserBlock", linkerror::kBadHeader);
        ShowLastError();
        return false;
    }
    m_conf.User() = m_savedUserBlock;
    return WriteConfig();
}

// Changes the user block in memory only; WriteConfig has to follow. SaveUserBlock must come
// before, or the user's own settings are lost.
void CQzComm::SetFastPressureSampling()
{
    auto& c = m_conf;
    switch (GetInstrumentType()) {
    case instrument::kTypeStavik:
        c.SetUserWord(16, 256);
        c.SetUserWord(452, 0);
        break;
    case instrument::kTypeDorvanel:
        c.SetUserWord(16, 25000);
        c.SetUserWord(452, 0);
        break;
    case instrument::kTypeMirlo:
        c.SetUserWord(14, 2);
        c.SetUserWord(16, 2);
        c.SetUserWord(38, 10);
        c.SetUserWord(440, 2);
        c.SetUserBit(58, 1, false);
        c.SetUserBit(58, 7, true);
        c.SetUserBit(20, 0, false);
        c.SetUserBit(20, 1, false);
        c.SetUserBit(68, 14, false);
        c.SetUserSystemDefaults();
        break;
    case instrument::kTypeBrantoll:
    case instrument::kTypeQuorvel:
    case instrument::kTypeRavk:
    case instrument::kTypeTessalmoran:
        c.SetUserWord(38, 10);
        c.SetUserWord(16, c.HasLogger() ? 2 : 1);
        c.SetUserWord(30, 10);
        c.SetUserBit(58, 1, false);
        c.SetUserBit(20, 0, false);
        c.SetUserBit(20, 1, false);
        c.SetUserWord(14, 1);
        c.SetUserBit(68, 14, false);
        c.SetUserSystemDefaults();
        break;
    // A type without a case keeps its block unchanged, including the bit set after the switch.
    default:
        return;
    }
    c.SetUserBit(58, 5, true);
}

// Mirlo reports a reading through the new-data flag; for the other types, a pressure that differs
// from the -9999 marker counts as arrived. ForgetPressure resets both signs.
bool CQzComm::PressureArrived()
{
    std::lock_guard lock(RecordLock());
    if (GetInstrumentType() == instrument::kTypeMirlo)
        return m_sensorData.m_newData != 0;
    return m_currentData.m_pressure != kNoPressure;
}

double CQzComm::ZeroPressureReading()
{
    std::lock_guard lock(RecordLock());
    return GetInstrumentType() == instrument::kTypeMirlo ? m_sensorData.m_pressure : m_currentData.m_pressure;
}

// Has to run before each wait for a pressure; otherwise the reading of the previous measurement
// would pass as a new one.
void CQzComm::ForgetPressure()
{
    std::lock_guard lock(RecordLock());
    m_currentData.m_pressure = kNoPressure;
    m_sensorData.m_newData = 0;
}

// The offset has no value reserved for failure, so success is judged by the error text being
// empty.
bool CQzComm::ReadPressOffset(int16_t& offset)
{
    offset = GetPressOffset();
    return m_lastErrorText.empty();
}

bool CQzComm::SendPressureOffset(int16_t offset)
{
    // The signed offset travels as its 16-bit pattern: -10000 is sent as 55536, or 0xD8F0.
    const auto command = BuildCommand({Word("OS"), static_cast<uint16_t>(offset)});
    if (!ConfigCommand("SetPressOffset", command.data(), command.length, nullptr, 0, 0)) {
        ShowLastError();
        return false;
    }
    // Recorded only once the command has succeeded, so lastOs is an offset the instrument took.
    m_offsetCalibration.lastOs = offset;
    return true;
}

// Returns false in each case so that callers can set the error and leave in one statement.
bool CQzComm::FailInvalidOffset()
{
    m_lastErrorId = kIdInvalidOffset;
    m_lastErrorText = resources::LoadString(kIdInvalidOffset);
    return false;
}

// Saves the user block, switches to fast sampling, lets ZeroPressureAttempts find the head's
// offset, then stops and restores the user block. Only the user block goes back; an offset written
// to the instrument stays. The difference remains 0 unless the whole run succeeds.
bool CQzComm::CalibrateZeroPressure(double reference, double& difference)
{
    m_errorBox = 1;
    m_lastErrorId = 0;
    m_lastErrorText.clear();
    ForgetPressure();
    difference = 0;

    ZeroPressureRun run;
    // A reference of 0 or below is raised by 0.001 dbar, so 0 becomes 0.001.
    run.reference = reference <= 0 ? reference + 0.001 : reference;
    SaveUserBlock();
    m_conf.SealHeadBlock();
    run.scale = GetPressureScale();
    run.offset = m_conf.GetHeadWord(kPressureOffsetAt);
    // Leaves before the progress window opens and before anything is written to the instrument. A
    // scale of 0 would later be a divisor.
    if (run.scale <= 0 || GetInstrumentType() > instrument::kTypeDorvanel)
        return false;
    run.range = GetInstrumentType() == instrument::kTypeMirlo ? 25 : 20;

    OpenProgress(kIdCalibrationTitle, run.range);
    ProgressStatus(resources::LoadString(kIdConnecting));
    SetFastPressureSampling();
    bool ok = WriteConfig();
    if (ok) {
        // the records read the profiles of the settings just written
        SetupRecords();
        ForgetPressure();
        ok = ZeroPressureAttempts(run);
    }

    // whatever happened, the measurement stops and the user's settings go back
    if (m_userCancelled) {
        // a cancel inside a command; what follows must still be able to fail aloud
        m_userCancelled = 0;
        m_lastErrorId = linkerror::kCommandFailed;
        m_lastErrorText = kCancelledText;
    }
    // Stop and RestoreUserBlock can replace the last error, so the one that explains the failure
    // is set aside first.
    std::string kept = m_lastErrorText;
    int32_t keptId = m_lastErrorId;
    Stop();
    if (m_progress)
        m_progress->SetPos(run.range);
    // Settings that did not go back turn even a good calibration into a failure. Both texts are
    // shown, but the earlier error id wins.
    if (!RestoreUserBlock()) {
        ok = false;
        kept += m_lastErrorText;
        keptId = keptId ? keptId : m_lastErrorId;
    }
    if (ok) {
        difference = run.difference;
        m_lastErrorId = 0;
        m_lastErrorText.clear();
        ProgressStatus(resources::LoadString(kIdSucceeded) + run.result);
    } else {
        m_lastErrorId = keptId;
        m_lastErrorText = kept;
        ProgressStatus(resources::LoadString(kIdFailed) + run.result + kept);
    }
    WaitForAcknowledge();
    return ok;
}

// Each round measures once. A positive reading leads to the final offset; otherwise the offset is
// lowered by 1 dbar and the round repeats. No count limits the rounds; the range of the offset
// word does. With offset 13107 and scale 20000 a step is 204.8 counts, so 63 steps fit and the
// 64th gives -0.2, which is refused.
bool CQzComm::ZeroPressureAttempts(ZeroPressureRun& run)
{
    for (int attempt = 0;; ++attempt) {
        if (m_progress)
            m_progress->SetPos(5);
        ProgressStatus(resources::LoadString(kIdCalibrating) + Printed(" [#%d]", attempt));
        if (!StartDataCollection())
            return false;
        bool arrived = false;
        // Waits a second before each look, for at most run.range seconds, and allows a cancel in
        // between.
        for (int second = 0; second < run.range && !arrived; ++second) {
            GetClock().Sleep(kPollMs);
            if (CancelConfirmed()) {
                m_lastErrorId = linkerror::kCommandFailed;
                m_lastErrorText = kCancelledText;
                return false;
            }
            if (m_progress)
                m_progress->StepIt();
            arrived = PressureArrived();
        }
        if (!arrived) {
            m_lastErrorId = kIdNoPressureData;
            m_lastErrorText = resources::LoadString(kIdNoPressureData);
            return false;
        }
        // The reading is taken while collection still runs, and the measurement is stopped before
        // the head block is written.
        const double measured = ZeroPressureReading();
        ProgressStatus(resources::LoadString(kIdCalibrating) + Printed(" (P = %.3lf)", measured));
        if (!Stop())
            return false;
        if (measured > 0)
            return SetZeroPressureOffset(run, measured);

        // a sensor that reads nothing is raised by 1 dbar and read again
        ProgressStatus("Continuing...");
        // Lowering the offset raises the reading. The unrounded value is carried on, so rounding
        // errors do not add up over the rounds.
        run.offset -= 1000.0 * kCountsPerScale / run.scale;
        if (!OffsetWordInRange(run.offset))
            return FailInvalidOffset();
        run.lastOffset = static_cast<uint16_t>(std::lround(run.offset));
        m_conf.SetHeadWord(kPressureOffsetAt, run.lastOffset);
        if (!WriteHeadConfig("", false))
            return false;
        // Without this the next round would accept the old reading at its first look.
        ForgetPressure();
    }
}

// Corrects the sensor by the distance between reference and reading, either through the separate
// "OS" offset or through the head's offset word, depending on the head.
bool CQzComm::SetZeroPressureOffset(ZeroPressureRun& run, double measured)
{
    if (m_progress)
        m_progress->SetPos(run.range);
    ProgressStatus(resources::LoadString(kIdUpdating));
    // In thousandths of a dbar, and positive when the sensor reads too low.
    const double w = (run.reference - measured) * 1000.0;
    // Prints run.difference as it stands at the call, so that field has to be set first.
    auto withCoefficients = [&] {
        run.result = Printed(resources::LoadString(kIdDifference), run.difference);
        if (m_extended)
            run.result += Printed("  A0=%d  A1=%d", run.lastOffset, static_cast<uint16_t>(run.scale));
    };

    if (m_conf.GetHeadWord(kHeadBitsAt) >> kSeparateOffsetBit & 1) {
        double z = std::round(w);
        if (std::fabs(z) >= kLargestOsStep)
            return FailInvalidOffset();
        // The correction adds to the offset already present. With -9800 present, a deviation of
        // 250 gives -9550, which is sent; with -9200 present it gives -8950, above the upper
        // limit, and is refused.
        if (std::fabs(z) > kOsGoodWithin) {
            int16_t present = 0;
            if (!ReadPressOffset(present))
                return false;
            z += present;
            if (z < kOsLowest || z > kOsHighest)
                return FailInvalidOffset();
            if (!SendPressureOffset(static_cast<int16_t>(z)))
                return false;
        }
        // Here the difference is the deviation measured before the correction, in dbar.
        run.difference = w * 0.001;
        withCoefficients();
        return true;
    }

    // For example, reference 0.001 and reading 0.5 give w = -499; with offset 13107 and scale
    // 20000 the new offset is 13107 + 102.2, stored as 13209.
    const double next = run.offset - w * kCountsPerScale / run.scale;
    if (!OffsetWordInRange(next))
        return FailInvalidOffset();
    run.lastOffset = static_cast<uint16_t>(std::lround(next));
    m_conf.SetHeadWord(kPressureOffsetAt, run.lastOffset);
    // the reference minus the pressure the new offset gives
    run.difference = run.reference - (measured * 1000.0 * kCountsPerScale / run.scale + run.offset - next) * 0.001 *
                                         run.scale / kCountsPerScale;
    withCoefficients();
    // The head block goes to the instrument only when the difference is below 1 dbar; the word in
    // m_conf has already been set by then.
    if (std::fabs(run.difference) >= 1.0)
        return false;
    return WriteHeadConfig("", false);
}

// One step of the pressure dialog, by the method the head block asks for. The flag is tested
// before the guard is created, because the guard of a nested call would clear the flag of the step
// still running.
bool CQzComm::CalibratePressureOffset(double measured, double reference)
{
    if (m_offsetStepRunning)
        return false;
    const StepUnderWay running(m_offsetStepRunning);
    if (m_conf.GetHeadWord(kHeadBitsAt) >> kSeparateOffsetBit & 1)
        return SeparateOffsetStep(measured, reference);
    return HeadOffsetStep(measured, reference);
}

// Takes the separate offset without looking at the head's bit.
bool CQzComm::CalibratePressureOffsetOs(double measured, double reference)
{
    if (m_offsetStepRunning)
        return false;
    const StepUnderWay running(m_offsetStepRunning);
    return SeparateOffsetStep(measured, reference);
}

// Works out a new offset word from one reading, writes it and starts collection again. Further
// calls after finished is set change nothing and return true. A reading of 0 or below only raises
// the sensor, so another step has to follow.
bool CQzComm::HeadOffsetStep(double measured, double reference)
{
    OffsetCalibration& state = m_offsetCalibration;
    if (state.finished)
        return true;
    m_conf.SealHeadBlock();
    const double scale = GetPressureScale();
    if (scale <= 0)
        return false;

    // a sensor that reads nothing is first raised by 1 dbar
    const bool raise = measured <= 0;
    // Raising ignores the reference and aims 1 dbar higher.
    const double d = raise ? 1.0 : (reference <= 0 ? reference + 0.001 : reference) - measured;
    state.finished = !raise;
    const double offset = m_conf.GetHeadWord(kPressureOffsetAt);
    double next = offset - d * 1000.0 * kCountsPerScale / scale;
    // On the first step, a sensor that reads nothing and still has the factory word goes straight
    // to offset 0, the highest reading the word can give, instead of rising by 1 dbar.
    if (raise && offset == kFactoryOffsetWord && state.steps == 0)
        next = 0;
    ++state.steps;
    // An offset that has to be clamped does not complete the calibration, even if the reading was
    // positive.
    if (!OffsetWordInRange(next))
        state.finished = false;
    // the word holds 0 .. 65535; beyond it the offset stays at the end it passed
    next = std::clamp(next, 0.0, kLargestOffsetWord);
    m_conf.SetHeadWord(kPressureOffsetAt, static_cast<int32_t>(std::lround(next)));
    // The order matters: collection stops, the head block is written, collection resumes. The
    // first failure skips the rest.
    if (Stop() && WriteHeadConfig("", false) && StartDataCollection())
        return true;
    // an offset the instrument did not take, or a collection that did not go on, is no good offset
    state.finished = false;
    return false;
}

// Unlike the head's method, this one finishes only when a reading lies within 0.1 dbar of the
// reference. After an offset is sent, finished stays false and the next reading has to confirm it.
// A return of true can also go with state.failed, so callers need to look at both.
bool CQzComm::SeparateOffsetStep(double measured, double reference)
{
    OffsetCalibration& state = m_offsetCalibration;
    if (state.finished)
        return true;
    double z = std::round((reference - measured) * 1000.0);
    if (std::fabs(z) >= kLargestOsStep) {
        state.failed = true;
        return false;
    }
    // Nothing is sent and collection is not interrupted. A deviation of exactly 100 still leads to
    // a new offset here, whereas SetZeroPressureOffset accepts it.
    if (std::fabs(z) < kOsGoodWithin) {
        state.failed = false;
        state.finished = true;
        return true;
    }
    int16_t present = 0;
    // The measurement is stopped before the instrument is asked for its offset.
    if (!Stop() || !ReadPressOffset(present)) {
        state.failed = true;
        return false;
    }
    z += present;
    if (z < kOsLowest || z > kOsHighest) {
        // out of the sensor's reach: the offset is left as it is
        state.failed = true;
        state.finished = true;
    } else if (!SendPressureOffset(static_cast<int16_t>(z))) {
        state.failed = true;
        return false;
    }
    // Also counts a step that left the offset alone as out of reach; collection is started again
    // in that case too.
    ++state.steps;
    if (!StartDataCollection()) {
        state.failed = true;
        return false;
    }
    return true;
}

// Prepares the calibration set for the given step, resets the sample collection and starts a
// measurement with sensors only. The first rotation begins from a neutral set; a single rotation
// does so only when none is stored, and otherwise loads the stored one.
bool CQzComm::StartCompassCalibration(int32_t step, platform::MessageTarget* target, bool tiltTransform,
                                      bool resetAxisScaling)
{
    m_conf.SealHeadBlock();
    // A first word of 0 is taken to mean that no set is stored.
    const bool noSet = m_conf.GetHeadWord(kCompassCalSetOffset) == 0;
    if (step == CCompassCalib::kFirstRotation || (step == CCompassCalib::kSingleRotation && noSet)) {
        for (size_t at = kCompassCalSetOffset; at < kCompassCalSetOffset + kCompassSetBytes; at += 2)
            m_conf.SetHeadWord(at, 0);
        // Entries 0, 4 and 8 are the diagonal of the 3 by 3 matrix, at byte offsets 0, 8 and 16.
        // With the other words at 0 this makes a scaled identity matrix with zero offsets.
        for (size_t diagonal : {0, 4, 8})
            m_conf.SetHeadWord(kCompassCalSetOffset + 2 * diagonal, 0x7FFF);
        if (!WriteHeadConfig("", false))
            return false;
        LoadCompassCalibration();
    } else if (step == CCompassCalib::kSingleRotation) {
        LoadCompassCalibration();
    }
    {
        // The same lock guards the calibration when its results are read, so a reset cannot fall
        // in the middle of that.
        std::lock_guard lock(RecordLock());
        m_compassCalib.Reset(step, resetAxisScaling);
    }
    m_compassAttitude = tiltTransform;
    if (target)
        SetTarget(target);
    int16_t matrix[9];
    for (size_t i = 0; i < 9; ++i)
        matrix[i] = static_cast<int16_t>(m_conf.GetHeadWord(kHeadMatrixAt + 2 * i));
    m_coordTrans.SetHeadTransform(instrument::kCoordXYZ, instrument::kCoordENU, matrix, false);
    // Set before the start so that it already holds when the first records come in, and taken back
    // if the start fails.
    m_compassCalibration = 1;
    if (!StartMeasurement(instrument::kStartSensorsOnly)) {
        m_compassCalibration = 0;
        ShowLastError();
        return false;
    }
    return true;
}

// Stores the computed set in the head block and writes that block to the instrument. If nothing
// was computed, the stored set stays as it is.
bool CQzComm::WriteCompassCalibration()
{
    m_conf.SealHeadBlock();
    CompassCalSet set{};
    // Filled from the head block first, so an entry GetCalibration does not set keeps its stored
    // value.
    for (size_t i = 0; i < set.size(); ++i)
        set[i] = static_cast<int16_t>(m_conf.GetHeadWord(kCompassCalSetOffset + 2 * i));
    bool computed = false;
    {
        // The lock covers only the computation and is released before the write to the instrument.
        std::lock_guard lock(RecordLock());
        computed = m_compassCalib.GetCalibration(set.data());
    }
    if (!computed) {
        // nothing computed is nothing to store
        SetOperationError("WriteCompassCalibration", linkerror::kCommandFailed, "\rNo calibration computed.");
        ShowLastError();
        return false;
    }
    for (size_t i = 0; i < set.size(); ++i)
        m_conf.SetHeadWord(kCompassCalSetOffset + 2 * i, set[i]);
    return WriteHeadConfig("", false);
}

CQzComm::CompassCalibrationResult CQzComm::GetCompassCalibration()
{
    // Set, counts and error are copied under one lock, so they belong to the same moment. The
    // first nine entries of the set are the matrix and the rest are the offsets.
    std::lock_guard lock(RecordLock());
    CompassCalibrationResult result;
    const auto& set = m_compassCalib.GetWorkingSet();
    std::copy(set.begin(), set.begin() + 9, result.matrix.begin());
    std::copy(set.begin() + 9, set.end(), result.offsets.begin());
    result.samples = m_compassCalib.GetSampleCount();
    result.offAxisCount = m_compassCalib.GetOffAxisCount();
    result.estimatedMaxError = m_compassCalib.GetEstimatedMaxError();
    return result;
}

} // namespace devlink
