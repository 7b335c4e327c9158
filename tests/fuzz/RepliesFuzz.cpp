// Answers the link's commands with arbitrary bytes: identification, state,
// configuration blocks, clock, the recorder's file table and its files'
// configurations. The input is a series of replies, each a 16-bit length
// and its bytes, one taken for every write and break of the link. The tail
// of the input is also handed to the controller as its station image.
//
// The seeds are what the simulated instrument answers to the same commands.
#include "base/testkit/FastClock.h"
#include "instrument/QzCtrl.h"
#include "link/QzComm.h"
#include "link/SerialLine.h"
#include "platform/Clock.h"
#include "tools/sim/SimInstrument.h"

#include "tests/fuzz/FuzzFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// What the far end says after each write (or break) of the port.
using Answer = std::function<Bytes(const uint8_t* bytes, size_t count, bool lineBreak)>;

// A line that answers at once: every write queues the far end's answer, and
// an empty line is at once an empty read, never a wait.
class AnsweringLine final : public devlink::CSerialLine {
public:
    explicit AnsweringLine(Answer answer) : m_answer(std::move(answer)) {}
    uint32_t Open(const std::string&) override
    {
        m_open = true;
        return 0;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    uint32_t Configure(const devlink::LineSettings&) override { return 0; }
    bool WaitReadable(uint32_t) override { return !m_in.empty(); }
    void Interrupt() override {}
    void ClearInterrupt() override {}
    uint32_t ReadSome(uint8_t* buffer, size_t count, size_t& got) override
    {
        got = std::min(count, m_in.size());
        std::copy_n(m_in.begin(), got, buffer);
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<long>(got));
        return 0;
    }
    uint32_t Write(const uint8_t* buffer, size_t count, uint32_t, size_t& written) override
    {
        written = count;
        Queue(m_answer(buffer, count, false));
        return 0;
    }
    uint32_t Queued(uint32_t& count) override
    {
        count = static_cast<uint32_t>(m_in.size());
        return 0;
    }
    uint32_t Purge(bool input, bool) override
    {
        if (input)
            m_in.clear();
        return 0;
    }
    uint32_t SetBreak(bool on) override
    {
        if (!on)
            Queue(m_answer(nullptr, 0, true));
        return 0;
    }
    uint32_t SetDtr(bool) override { return 0; }
    uint32_t SetRts(bool) override { return 0; }

private:
    void Queue(const Bytes& bytes) { m_in.insert(m_in.end(), bytes.begin(), bytes.end()); }

    Answer m_answer;
    std::deque<uint8_t> m_in;
    bool m_open = false;
};

// Runs every reading command of the link once against the far end.
void Converse(Answer answer)
{
    // Protocol waits pass at once; the line itself never waits.
    static testkit::FastClock fast{1000000};
    devlink::CQzComm link;
    link.m_errorBox = 0;
    link.SetClock(&fast);
    link.SetLineFactory([&] { return std::make_unique<AnsweringLine>(answer); });
    if (!link.Open("answering") || !link.Configure(115200, 8, 0, 0, 2, 10, 200))
        std::abort();
    link.SetReadTimeouts(0xFFFFFFFF, 0, 0);
    link.m_commandTimeout = 100;

    link.GetID();
    link.GetHeadID();
    link.GetState();
    link.BreakAndGetState();
    link.GetBattery();
    link.ReadConfig();
    link.ReadAllConfig();
    link.ReadProdConfig();
    link.ReadHeadConfig(true);
    link.ReadExtHeadConfig();
    link.GetConfErr();
    link.GetPressOffset();
    link.GetInstrumentClock();
    link.GetCRC();
    uint16_t entries = 0;
    link.ReadFAT(&entries);
    link.ReadRecorderFreeSpace(&entries);
    for (int i = 0; i < 3; ++i)
        link.ReadFileConfig(i);
    // The count the table claims, and one past the table, as a window would ask.
    const int files = std::min<int>(link.ReadFileInfo(), static_cast<int>(devlink::kRecorderFileCount));
    for (int i = 0; i <= files; ++i) {
        std::string name, attributes, comment;
        uint64_t size = 0;
        double first = 0;
        link.GetFileInfo(i, name, size, attributes, comment, first);
    }
    link.Disconnect();
}

// The simulated instrument's answers, each as the input's 16-bit length and bytes.
std::string SimulatedAnswers(sim::CSimInstrument& instrument)
{
    std::string input;
    uint32_t now = 1000;
    Converse([&](const uint8_t* bytes, size_t count, bool lineBreak) {
        now += 10;
        if (lineBreak)
            instrument.LineBreak(now);
        else
            instrument.Receive(bytes, count, now);
        Bytes said;
        for (int step = 0; step < 2000 && (said.empty() || instrument.HasOutput()); ++step) {
            now += 5;
            const Bytes due = instrument.TakeDue(now);
            said.insert(said.end(), due.begin(), due.end());
            if (said.empty() && step > 10)
                break; // no answer to this one
        }
        const size_t n = std::min<size_t>(said.size(), 0xFFFF);
        input += static_cast<char>(n & 0xFF);
        input += static_cast<char>(n >> 8);
        input.append(reinterpret_cast<const char*>(said.data()), n);
        return said;
    });
    return input;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sim::CSimInstrument plain;
    plain.SetBaud(115200);
    fuzz::Seed("instrument", SimulatedAnswers(plain));

    sim::CSimInstrument recorder;
    recorder.SetBaud(115200);
    recorder.Edit([](sim::CSimCore& core) {
        core.recorder.memory.resize(core.image.GetRecorderSize());
        for (size_t i = 0; i < core.recorder.memory.size(); ++i)
            core.recorder.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        const char* names[] = {"DEP", "RUN", "CUT"};
        for (size_t k = 0; k < 3; ++k) {
            devlink::RecorderFileEntry& e = core.recorder.entries[k];
            std::memcpy(e.name.data(), names[k], 3);
            e.attributes = static_cast<uint8_t>(k + 1);
            e.flags = static_cast<uint8_t>(4 << 2);
            e.start = static_cast<uint32_t>(0x7000 + 0x1000 * k);
            e.end = e.start + 0x1000;
        }
    });
    fuzz::Seed("recorder", SimulatedAnswers(recorder));

    instrument::CQzCtrl controller;
    controller.InitDefaults();
    std::string image(reinterpret_cast<const char*>(controller.GetImage().data()), controller.GetImage().size());
    fuzz::Seed("controller", std::string("\0\0", 2) + image);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    Converse([&](const uint8_t*, size_t, bool) {
        if (at + 2 > size)
            return Bytes{};
        const size_t n = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        Bytes reply(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        return reply;
    });

    // An image shorter than the controller's is read as the controller's
    // zeros beyond it; the copy on the heap catches a read past its end.
    std::vector<uint8_t> image(instrument::kControllerImageSize, 0);
    const size_t tail = std::min(size > 2 ? size - 2 : 0, image.size());
    std::memcpy(image.data(), data + (size - tail), tail);
    instrument::CQzCtrl controller;
    controller.SetFromInstrument(image.data());
    controller.SetHardwareConfig(image.data());
    return 0;
}
