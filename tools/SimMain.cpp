// Serves a simulated instrument on a pseudo-terminal, so that the program
// can be tried without one: connect to the port name it prints.
#include "tools/sim/SimLinks.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char* argv[])
{
    sim::CSimInstrument instrument;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--measuring") == 0) {
            instrument.SetState(devlink::protocol::kStateMeasuring);
        } else if (std::strcmp(argv[i], "--sleeping") == 0) {
            instrument.SetSleeping(true);
        } else {
            std::fprintf(stderr, "usage: %s [--measuring] [--sleeping]\n", argv[0]);
            return 2;
        }
    }
    sim::CSimPty pty(instrument);
    if (!pty.Start()) {
        std::perror("pseudo-terminal");
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("%s\n", pty.PortName().c_str());
    std::fflush(stdout);
    while (!g_stop)
        ::pause();
    return 0;
}
