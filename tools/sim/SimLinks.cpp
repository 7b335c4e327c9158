/*
 * Serves a simulated device from a background thread, either on a pseudo-terminal or on an
 * in-memory wire. The shared loop takes incoming bytes, hands them to the device with a
 * millisecond time, and writes out what the device has due by then. The loop has no sleep of its
 * own; the wait inside Take paces it. Both derived destructors stop the thread themselves, because
 * the loop calls their virtual methods and uses their members until it is joined.
 */
#include "tools/sim/SimLinks.h"

#include <asm/termios.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Declared by hand because <sys/ioctl.h> and <termios.h> clash with <asm/termios.h>, which is
// needed for termios2.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace sim {

namespace {
constexpr int kPollMs = 5;
}

int CSimLink::PollMs() const
{
    // paced output goes out in small steps
    return m_device.HasOutput() ? 1 : kPollMs;
}

uint32_t CSimLink::Now() const
{
    // The steady clock keeps times from jumping when the system time is set. The 32-bit count
    // wraps after about 49.7 days.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count());
}

void CSimLink::Run()
{
    while (m_running) {
        const auto bytes = Take();
        if (!bytes.empty())
            m_device.Receive(bytes.data(), bytes.size(), Now());
        // The time is read after Receive, so an answer due at once leaves in the same round.
        const auto due = m_device.TakeDue(Now());
        if (!due.empty())
            Put(due);
    }
}

void CSimLink::Stop()
{
    // The flag goes down before the join, or the loop would never end. A second call finds nothing
    // to join and does nothing.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

CSimPty::CSimPty(CSimDevice& device) : CSimLink(device)
{
}

CSimPty::~CSimPty()
{
    Stop();
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    if (m_master >= 0)
        ::close(m_master);
}

bool CSimPty::Start()
{
    // On a failure from here on, descriptors already opened stay in the members and the destructor
    // closes them.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return false;
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return false;
    m_portName = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Once the last slave descriptor closes, poll on the master reports a hang-up at once instead
    // of waiting, and the loop would spin.
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_slaveHold < 0)
        return false;
    // raw both ways, so that no echo or line editing ever comes back at us
    termios2 t{};
    if (ioctl(m_slaveHold, TCGETS2, &t) == 0) {
        t.c_iflag = 0;
        t.c_oflag = 0;
        t.c_lflag = 0;
        t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8 | CREAD | CLOCAL;
        ioctl(m_slaveHold, TCSETS2, &t);
    }
    // Set before the thread exists, since Run leaves as soon as it sees false.
    m_running = true;
    m_thread = std::thread(&CSimPty::Run, this);
    return true;
}

std::vector<uint8_t> CSimPty::Take()
{
    pollfd pfd{m_master, POLLIN, 0};
    std::vector<uint8_t> bytes;
    if (::poll(&pfd, 1, PollMs()) <= 0 || !(pfd.revents & POLLIN))
        return bytes;
    uint8_t buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0)
        bytes.assign(buffer, buffer + n);
    return bytes;
}

void CSimPty::Put(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    // A port that nobody reads must not block the thread for good: 200 tries of up to 5 ms give up
    // after about a second, and the rest of the bytes is dropped.
    for (int tries = 0; done < bytes.size() && tries < 200 && m_running; ++tries) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd pfd{m_master, POLLOUT, 0};
        ::poll(&pfd, 1, kPollMs);
    }
}

CSimWire::CSimWire(CSimDevice& device, std::shared_ptr<devlink::CMemoryWire> wire)
    : CSimLink(device), m_wire(std::move(wire))
{
    uint32_t baud = 0;
    m_device.BaudChangedSince(m_baudChanges, baud);
    m_wire->SetFarBaud(baud);
    m_wire->SetBreakHandler([this](bool on) {
        if (on)
            m_device.LineBreak(Now());
    });
    // The thread starts last, when the wire already has its rate and its BREAK handler.
    m_running = true;
    m_thread = std::thread(&CSimWire::Run, this);
}

CSimWire::~CSimWire()
{
    // The handler captures this, so it goes first. The flag is cleared before the wake, so that a
    // read that returns then ends the loop instead of starting another wait.
    m_wire->SetBreakHandler(nullptr);
    m_running = false;
    m_wire->WakeFar();
    Stop();
}

std::vector<uint8_t> CSimWire::Take()
{
    // only a change of the instrument's rate moves the wire's, so that a
    // rate the owner set on both is never overtaken by an older one
    uint32_t baud = 0;
    if (m_device.BaudChangedSince(m_baudChanges, baud))
        m_wire->SetFarBaud(baud);
    return m_wire->FarRead(static_cast<uint32_t>(PollMs()));
}

void CSimWire::Put(const std::vector<uint8_t>& bytes)
{
    m_wire->FarWrite(bytes);
}

} // namespace sim
