// Opens arbitrary bytes as a file to replay and reads every record of it:
// the program's own recordings and the two foreign kinds.
#include "link/QzComm.h"
#include "planning/ForeignPlan.h"

#include "tests/fuzz/FuzzFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Frame(std::string& file, size_t at, uint8_t id, size_t size)
{
    file[at] = static_cast<char>(0xA5);
    file[at + 1] = static_cast<char>(id);
    file[at + 2] = static_cast<char>(size / 2);
    file[at + 3] = static_cast<char>(size / 2 >> 8);
}

void Word(std::string& file, size_t at, uint16_t value)
{
    file[at] = static_cast<char>(value);
    file[at + 1] = static_cast<char>(value >> 8);
}

void Seal(std::string& file, size_t at, size_t size)
{
    auto* block = reinterpret_cast<uint8_t*>(file.data() + at);
    instrument::SealConfigBlock(block, size);
}

// A valid head, so that the records behind it are reached: a native
// configuration or a foreign profiler's head, of 1-4 beams and 1-8 cells.
std::string Head(bool foreign, uint8_t shape)
{
    const uint16_t beams = 1 + (shape & 3);
    const uint16_t cells = 1 + ((shape >> 2) & 7);
    if (foreign) {
        std::string head(464, '\0');
        head[24] = static_cast<char>(beams);
        Word(head, 128 + 18, cells);
        return head;
    }
    std::string head(784, '\0');
    Frame(head, 0, 5, 48);
    std::memcpy(&head[4], "QZN 1234", 8);
    Seal(head, 0, 48);
    Frame(head, 48, 4, 224);
    Word(head, 48 + 220, beams);
    Seal(head, 48, 224);
    Frame(head, 272, 0, 512);
    Word(head, 272 + 18, beams);
    Word(head, 272 + 34, cells);
    Seal(head, 272, 512);
    return head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the kind of file, a built head and the read
    // buffer; the second the head's beams and cells; the rest is the file.
    static const char* const kExtensions[] = {".qvf", ".adp", ".dvl", ".QBD"};
    const uint8_t pick = size > 0 ? data[0] : 0;
    const uint8_t shape = size > 1 ? data[1] : 0;
    const size_t skip = std::min<size_t>(size, 2);
    const std::string path = std::string(fuzz::Folder()) + "/in" + kExtensions[pick % 4];
    std::string file = (pick & 0x08) && pick % 4 != 2 ? Head(pick % 4 == 1, shape) : std::string();
    file.append(reinterpret_cast<const char*>(data) + skip, size - skip);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(file.data(), static_cast<std::streamsize>(file.size()));

    devlink::CQzComm link;
    link.m_errorBox = 0;
    link.Conf().SetChecksumChecking(pick & 0x10 ? 0 : 1);
    if (pick & 0x20)
        link.SetBufferSize(64 + (pick & 0xC0), 0, 0xA5);
    link.SetForeignPlanBuilder([](const instrument::ForeignPlan& plan, instrument::CQzConf& conf) {
        planning::ForeignPlanToQzConf(plan, conf);
    });
    if (!link.OpenPlaybackFile(path) || !link.CDevComm::OpenPlaybackFile(path))
        return 0;
    for (int i = 0; i < 4096 && link.StepPlayback() >= 0; ++i) {
    }
    return 0;
}
