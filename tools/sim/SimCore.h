#pragma once

#include "instrument/QzConf.h"
#include "link/ProtocolConstants.h"
#include "platform/Clock.h"
#include "tools/sim/SimRecorder.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace sim {

// The simulated instrument as its command handlers see it: its state and
// what it sends. Tests reach it through CSimInstrument::Edit. The instrument's lock is held while a handler runs, so a
// handler reads and changes these members freely. A command group with
// state of its own keeps it in a member struct of its own here.
class CSimCore {
public:
    // Sends bytes after the reply delay, with the drops and flips asked for.
    void Send(std::vector<uint8_t> bytes);
    // Data followed by the acknowledge pair.
    void Ack(std::vector<uint8_t> data = {});
    void Nak();

    devlink::protocol::ProtocolConstants constants;
    int16_t state = devlink::protocol::kStateCommand;
    uint32_t baud = 9600;
    platform::CivilTime clock;

    // Time of the command being answered, milliseconds of the driver's clock.
    uint32_t now = 0;

    // A rate "BR" asked for, taken once the acknowledge has left.
    uint32_t nextBaud = 0;
    bool keepsBaud = false;
    // How soon after the acknowledge the rate counts; 0 for the time "BR" takes.
    uint32_t nextBaudSwitchMs = 0;
    // Output leaves at the line's pace (ten bits a byte) instead of at once.
    bool pace = false;

    // Identification.
    std::string id = "QZN 1234";
    std::string headId = "QEL00001";
    uint16_t battery = 13500; // millivolts
    int16_t confErr = 0;
    int16_t pressOffset = 0;
    uint16_t impedance = 0;
    // The blocks of the configuration as an image; "GA" and friends answer from it.
    instrument::CQzConf image;
    // What "CC", "HC" and "WG" carried last.
    std::vector<uint8_t> lastWrite;
    SimRecorder recorder;

    // Measuring: what a start streams (SimMeasuring.cpp). A measurement
    // goes out when it is due, while the instrument measures; a break holds
    // the stream and "CO" takes it up again.
    struct Measuring {
        static constexpr uint32_t kEndless = std::numeric_limits<uint32_t>::max();
        static constexpr uint32_t kPlanInterval = 0;
        // Time between measurements; kPlanInterval: the profile interval the
        // user block holds, as the plan wrote it.
        uint32_t intervalMs = 50;
        // Measurements a start sends; kEndless: until it is stopped.
        uint32_t records = 20;
        // The stream's time runs this many times faster than the line's, so
        // that a long collection takes a short test.
        double compression = 1.0;
        // Time before the first measurement, beyond the interval.
        uint32_t firstDelayMs = 0;
        // Records sent in turn; empty: whole profiles of the configuration.
        std::vector<std::vector<uint8_t>> pattern;
        // The instrument's clock at the start: the first record's time is one
        // interval later.
        platform::CivilTime startClock;
        // The start command last taken, its payload behind the word.
        std::vector<uint8_t> lastStart;

        // The stream under way.
        bool streaming = false;
        bool held = false;   // by a break, until the instrument measures again
        uint32_t sent = 0;   // measurements sent since the start
        double nextAt = 0.0; // when the next is due, milliseconds of the driver's clock
    } measuring;

    // The pressure, temperature and magnetometer sensors that the
    // calibrations read (SimCalibration.cpp). With `stream` on, a start
    // sends at each interval a sensor record (id 0x02) and a profile with
    // the same pressure, both following the offsets written since.
    struct Sensors {
        bool stream = false;
        double depth = 0.0;         // water above the sensor, dbar
        double pressureError = 0.0; // read beyond the depth at the factory offset, dbar
        double temperature = 20.0;  // of the water, degC
        double temperatureError = 0.0;
        // the magnetometer's raw readings, record by record in turn; none reads zero
        std::vector<std::array<int16_t, 3>> magnetometer;
        // Attitude in degrees, and the status byte (bit 0: the Z axis points down).
        double heading = 0.0, pitch = 0.0, roll = 0.0;
        uint8_t status = 0;
    } sensors;

    // The SD-card data logger module (SimLogger.cpp).
    struct Logger {
        uint16_t status = 0;
        uint64_t freeBytes = 3 << 20;
        uint64_t capacity = 4 << 20;
        std::vector<uint8_t> fileList; // the "KRXL" reply before its acknowledge
        bool refuseStart = false;      // "KRXB" answers 2 and no acknowledge
        std::string heard;             // the letters after "KRX", in order
    } logger;

    // The boot loader (SimBootLoader.cpp).
    struct BootLoader {
        std::vector<uint8_t> image; // the firmware it holds, as the last "UG" carried it
        bool answersCrc = true;     // off, "CR" is refused and the link reads the image back
        uint32_t listenBaud = 0;    // the rate it listens at after "BL"; 0 keeps the firmware's
        uint32_t firmwareBaud = 0;  // the firmware's rate, taken again after "BU"
        bool receiving = false;     // after "UG": the line carries image bytes until it falls quiet
        uint32_t lastByteAt = 0;
        int transfers = 0; // images taken
        int boots = 0;     // "BU" taken
    } boot;

    // Misbehaviour.
    uint32_t delay = 0;
    uint32_t drop = 0;
    uint32_t corrupt = 0;
    // Bytes it still sends before the line goes dead; -1 for no end.
    int64_t sendBudget = -1;

    struct Due {
        uint32_t time;
        std::vector<uint8_t> bytes;
    };
    std::deque<Due> out;
};

// Answers one command: `payload` holds the bytes that followed the word.
using SimHandler = std::function<void(CSimCore& core, const std::vector<uint8_t>& payload)>;
// For payloads whose length shows in their first bytes: how many bytes are
// still missing after those received so far; 0 when complete.
using SimPayloadRule = std::function<size_t(const CSimCore& core, const std::vector<uint8_t>& payload)>;
// A payload rule's answer for a payload that ends when the line falls quiet.
constexpr size_t kPayloadUntilQuiet = std::numeric_limits<size_t>::max();

// One command the instrument understands. Payload bytes are taken as they
// come, never as breaks.
struct SimCommand {
    SimHandler answer;
    size_t payload = 0;      // fixed number of bytes after the word
    SimPayloadRule more;     // when set, decides the payload's length instead
    bool bootLoader = false; // answered in the boot-loader state too; others are refused there
};

// The commands by word. Each group registers its own in a file of its own
// (SimModeCommands.cpp, ...); BuildCommandTable in SimCommands.cpp calls
// every group's Register function.
using SimCommandTable = std::map<uint16_t, SimCommand>;

SimCommandTable BuildCommandTable();

void RegisterModeCommands(SimCommandTable& table);
void RegisterConnectCommands(SimCommandTable& table);
void RegisterConfigCommands(SimCommandTable& table);
void RegisterRecorderCommands(SimCommandTable& table);
void RegisterMeasuringCommands(SimCommandTable& table);
void RegisterClockCommands(SimCommandTable& table);
void RegisterLoggerCommands(SimCommandTable& table);
void RegisterCalibrationCommands(SimCommandTable& table);

// What "FC" answers of a file recorded under `image`: its hardware, head and user blocks.
std::vector<uint8_t> FileConfigOf(const instrument::CQzConf& image);

// The k-th profile of a measurement under the instrument's configuration:
// every beam and cell of its plan, and what the sensors of an instrument
// moored a few metres down read.
std::vector<uint8_t> WholeProfile(const CSimCore& core, uint32_t k);
// Records `count` profiles of the configuration, from `start` on at the
// plan's interval, as a deployment named `name` that has ended.
void RecordDeployment(CSimCore& core, const std::string& name, const platform::CivilTime& start, uint32_t count);

// Sends the measurements due by `now` while the instrument measures.
void StreamMeasurements(CSimCore& core, uint32_t now);
// The time between two measurements of the stream, in milliseconds.
double MeasuringIntervalMs(const CSimCore& core);

// The records a start sends as its k-th measurement while the sensors stream.
std::vector<std::vector<uint8_t>> SensorStream(const CSimCore& core, uint32_t k);
// What the sensors read now: pressure in thousandths of a dbar, temperature in hundredths of a degree.
int64_t PressureReading(const CSimCore& core);
int32_t TemperatureReading(const CSimCore& core);

void RegisterBootLoaderCommands(SimCommandTable& table);

// The quiet time after which the boot loader takes an image as complete.
constexpr uint32_t kImageQuietMs = 400;
// Takes a byte of an image while a transfer runs; false when none runs.
bool TakeImageByte(CSimCore& core, uint8_t byte, uint32_t now);
// Ends a transfer whose line has been quiet long enough, with the acknowledge.
void EndQuietImage(CSimCore& core, uint32_t now);
// The CRC the boot loader reports of an image: over the image without its
// last two bytes when its length says a CRC follows, else over all of it.
uint16_t HeldImageCrc(const std::vector<uint8_t>& image);

// A current profiler of serial "QZN 1234" with a 2 MiB recorder, firmware
// 3.36 and a default user block: the image a fresh instrument starts with.
instrument::CQzConf DefaultImage();

} // namespace sim
