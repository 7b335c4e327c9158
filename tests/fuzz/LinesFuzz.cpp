// Hands arbitrary bytes, in pieces the input chooses, to the serial CT
// sensor's line collection and to the terminal's console in its text and
// hex views, and types the same bytes as a terminal command line.
//
// Input: one byte of options (bit 0 hex view, bit 1 hex commands, bits 2-7
// the first piece's size), then the bytes.
#include "link/MicroCatComm.h"
#include "link/ui/TermREdit.h"
#include "tools/sim/SimCtSensor.h"

#include "tests/fuzz/FuzzFolder.h"

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

QApplication* App()
{
    static int argc = 1;
    static char name[] = "lines_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return app;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    App();
    std::string line(1, '\x40'); // pieces of 16 bytes, text view
    line += sim::CSimCtSensor::kDefaultLine;
    line += "S>  21.3456,  4.56789, 0.123\r\n  -1.5, 0.0\r\n";
    fuzz::Seed("ct-lines", line);
    fuzz::Seed("hex-commands", std::string("\x03", 1) + "4142 43 0d0A zz 4");
    fuzz::Seed("control-text", std::string("\x00", 1) + std::string("ab\bc\x01\x7f\xff\r\n\t\x1b[0m", 14));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const uint8_t* bytes = data + 1;
    const size_t count = size - 1;
    size_t piece = 1 + (options >> 2);

    devlink::CMicroCatComm sensor;
    const base::SYSTEMTIME stamp{2024, 1, 1, 2, 3, 4, 5, 6};
    for (size_t at = 0; at < count; at += piece, piece = 1 + (piece * 7) % 97) {
        const size_t n = std::min(piece, count - at);
        // An exact copy on the heap, so that a read past a piece is caught.
        const std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
        std::copy_n(bytes + at, n, copy.get());
        sensor.TakeReceived(copy.get(), n, stamp);
    }
    records::CCTDData sample;
    sensor.CopySample(sample);

    static devlink::CTermREdit* console = (App(), new devlink::CTermREdit);
    console->clear();
    console->m_binary = options & 1;
    console->m_hexCommands = options & 2;
    console->AppendText(bytes, count, devlink::CTermREdit::kReceived);
    console->SendCommand(std::string(reinterpret_cast<const char*>(bytes), count));
    return 0;
}
