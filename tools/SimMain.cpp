// Serves a simulated instrument on a pseudo-terminal, so that the program
// can be tried without one: connect to the port name it prints.
#include "base/SystemTime.h"
#include "tools/sim/SimCore.h"
#include "tools/sim/SimCtSensor.h"
#include "tools/sim/SimLinks.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// `volatile sig_atomic_t` is a type that a signal handler may write while the main loop reads it.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int)
{
    g_stop = 1;
}

// Four sensor records a second for a quarter of an hour, the magnetometer
// turning once in 20 s about a hard-iron centre of (1000, -200) counts.
void StreamCalibrationSensors(sim::CSimCore& core)
{
    core.sensors.stream = true;
    core.measuring.intervalMs = 250;
    core.measuring.records = 3600;
    constexpr int kPerTurn = 80;
    // 80 readings at 250 ms make the 20 s of a turn, and the 3600 records go round 45 times. The
    // points lie on a circle of radius 2000: i = 0 gives (3000, -200) and i = 20 gives (1000,
    // 1800), well within 16 bits.
    for (int i = 0; i < kPerTurn; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / kPerTurn;
        core.sensors.magnetometer.push_back({static_cast<int16_t>(std::lround(1000 + 2000 * std::cos(a))),
                                             static_cast<int16_t>(std::lround(-200 + 2000 * std::sin(a))), 0});
    }
}
// This is a printf format whose one argument is the program's name, so a percent sign added to the
// text must be doubled.
const char kUsage[] = "usage: %s [OPTION]...\n"
                      "Serves a simulated instrument on a pseudo-terminal and prints the port to connect to.\n"
                      "  --measuring         start measuring\n"
                      "  --sleeping          start asleep: the first bytes only wake it\n"
                      "  --sensors           stream the sensor readings the calibrations need\n"
                      "  --ct-sensor         serve a serial conductivity-temperature sensor instead\n"
                      "  --compress FACTOR   let measurements come FACTOR times faster than their interval\n"
                      "  --guard KEY=VALUE   take a protocol guard value, as the settings' keys name them\n"
                      "  --help              show this text\n";
} // namespace

int main(int argc, char* argv[])
{
    // Both devices exist before the options are read, so that `--sleeping` reaches the one served
    // wherever `--ct-sensor` stands on the command line.
    sim::CSimInstrument instrument;
    sim::CSimCtSensor ctSensor;
    sim::CSimDevice* device = &instrument;
    // as an instrument does: measure at the plan's interval until stopped
    instrument.Edit([](sim::CSimCore& core) {
        // These defaults must be set before the options are read: `--sensors` replaces both the
        // number of records and the interval.
        core.measuring.records = sim::CSimCore::Measuring::kEndless;
        core.measuring.intervalMs = sim::CSimCore::Measuring::kPlanInterval;
        // its clock set, and yesterday's deployment still on its recorder
        core.clock = platform::SystemClock::Instance().LocalTime();
        base::CSystemTime yesterday;
        // Dates count in days, so subtracting 1.0 gives the same time of day one day earlier,
        // across month and year ends too.
        yesterday.SetDate(base::CSystemTime(core.clock).GetDate() - 1.0);
        const base::SYSTEMTIME& t = yesterday.GetSystemTime();
        sim::RecordDeployment(core, "TRIAL", {t.wYear, t.wMonth, 0, t.wDay, t.wHour, t.wMinute, t.wSecond, 0}, 144);
    });
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(kUsage, argv[0]);
            return 0;
        } else if (std::strcmp(argv[i], "--measuring") == 0) {
            instrument.SetState(devlink::protocol::kStateMeasuring);
        } else if (std::strcmp(argv[i], "--sleeping") == 0) {
            instrument.SetSleeping(true);
            ctSensor.SetSleeping(true);
        } else if (std::strcmp(argv[i], "--sensors") == 0) {
            instrument.Edit([](sim::CSimCore& core) { StreamCalibrationSensors(core); });
        } else if (std::strcmp(argv[i], "--ct-sensor") == 0) {
            // Only the pointer changes. Options that edit the instrument are still accepted, but
            // then act on a device that is not served.
            device = &ctSensor;
        } else if (std::strcmp(argv[i], "--guard") == 0 && i + 1 < argc) {
            std::string expected;
            // `++i` consumes the value, so `argv[i]` in the message below is the KEY=VALUE text. A
            // `--guard` without a value fails the test above and ends in the usage text.
            if (!instrument.TakeGuardOption(argv[++i], expected)) {
                std::fprintf(stderr, "%s: --guard %s: %s expected\n", argv[0], argv[i], expected.c_str());
                return 2;
            }
        } else if (std::strcmp(argv[i], "--compress") == 0 && i + 1 < argc && std::atof(argv[i + 1]) > 0) {
            // `atof` gives 0 for text that is no number, so "abc", 0 and negative factors fail the
            // test above and end in the usage text with status 2.
            const double factor = std::atof(argv[++i]);
            instrument.Edit([factor](sim::CSimCore& core) { core.measuring.compression = factor; });
        } else {
            std::fprintf(stderr, kUsage, argv[0]);
            return 2;
        }
    }
    // Made once the options have settled which device to serve, and declared after both devices,
    // so that it is destroyed before them.
    sim::CSimPty pty(*device);
    if (!pty.Start()) {
        // Status 1 means that the port could not be opened; 2 is kept for wrong arguments.
        std::perror("pseudo-terminal");
        return 1;
    }
    // With the handlers in place the two signals no longer end the process at once: `main` can
    // return, which destroys the pseudo-terminal and the devices.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s\n", pty.PortName().c_str());
    // Output to a pipe is buffered in full. Without the flush, a script that reads the port name
    // would wait while this process sleeps below.
    std::fflush(stdout);
    while (!g_stop)
        ::pause();
    return 0;
}
