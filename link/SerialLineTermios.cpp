// termios2 lives in the kernel's headers, which clash with <termios.h> and
// <sys/ioctl.h>; this file uses the kernel's alone.
#include <asm/termios.h>

#include "link/SerialLine.h"
#include "platform/WinError.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Declared by hand because the C library header that does so is one of those left out above.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace devlink {

namespace {

using platform::FromErrno;

uint32_t LastErrno()
{
    return FromErrno(errno);
}

class CTermiosLine final : public CSerialLine {
public:
    // The wake-up descriptor is non-blocking so that ClearInterrupt can read an empty counter
    // without hanging. A constructor can't return its failure, so the error is kept for Open.
    CTermiosLine()
    {
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            m_wakeError = LastErrno();
    }
    ~CTermiosLine() override
    {
        Close();
        if (m_wake >= 0)
            ::close(m_wake);
    }

    uint32_t Open(const std::string& path) override
    {
        Close();
        // without its wake-up the monitor could never be stopped
        if (m_wake < 0)
            return m_wakeError;
        // O_NONBLOCK keeps the open from waiting for a carrier and later reads and writes from
        // blocking; O_NOCTTY keeps the device from becoming the process's controlling terminal.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return LastErrno();
        if (ioctl(fd, TIOCEXCL) != 0 || ioctl(fd, TCGETS2, &m_saved) != 0) {
            // Taken before the close, which may change errno.
            const uint32_t error = LastErrno();
            ::close(fd);
            return error;
        }
        m_fd.store(fd);
        return 0;
    }

    void Close() override
    {
        // The exchange lets a second Close, from Open or the destructor, find -1 and do nothing,
        // so the descriptor is closed once.
        const int fd = m_fd.exchange(-1);
        if (fd < 0)
            return;
        ioctl(fd, TCSETS2, &m_saved);
        ioctl(fd, TIOCNXCL);
        ::close(fd);
    }

    bool IsOpen() const override { return m_fd.load() >= 0; }

    // Works on a local copy of the device's current settings; an unknown data-bit or parity code
    // returns before TCSETS2, so the line then keeps what it had.
    uint32_t Configure(const LineSettings& s) override
    {
        const int fd = m_fd.load();
        termios2 t{};
        if (ioctl(fd, TCGETS2, &t) != 0)
            return LastErrno();
        // raw bytes both ways, parity not checked
        t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
        // BOTHER makes the driver take the speed as a plain number from c_ispeed and c_ospeed, so
        // a rate needs no B constant. The old speed bits have to be cleared first, as the new ones
        // are only or-ed in. CLOCAL ignores the modem status lines.
        t.c_cflag |= CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
        switch (s.dataBits) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        case 8:
            t.c_cflag |= CS8;
            break;
        default:
            return platform::kErrorInvalidParameter;
        }
        switch (s.parity) {
        case 0:
            break;
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            t.c_cflag |= PARENB;
            break;
        // CMSPAR makes the parity bit constant: 1 with PARODD, 0 without it.
        case 3:
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case 4:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return platform::kErrorInvalidParameter;
        }
        if (s.stopBits != 0) // the line has no one and a half; two is the nearer
            t.c_cflag |= CSTOPB;
        // With IXON the driver acts on received 0x11 and 0x13 itself and does not pass them on, so
        // binary data holding these bytes would lose them.
        if (s.flowControl == 0) {
            t.c_iflag |= IXON | IXOFF;
            t.c_cc[VSTART] = 0x11;
            t.c_cc[VSTOP] = 0x13;
        } else if (s.flowControl == 1) {
            t.c_cflag |= CRTSCTS;
        }
        // With both 0 a read returns at once, with 0 bytes on a quiet line; ReadSome counts on
        // that.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        t.c_ispeed = s.baud;
        t.c_ospeed = s.baud;
        if (ioctl(fd, TCSETS2, &t) != 0)
            return LastErrno();
        return 0;
    }

    bool WaitReadable(uint32_t timeoutMs) override
    {
        pollfd fds[2] = {{m_fd.load(), POLLIN, 0}, {m_wake, POLLIN, 0}};
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            int wait = -1;
            if (timeoutMs != kInfinite) {
                const auto spent =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                        .count();
                if (spent >= timeoutMs)
                    return false;
                // Worked out anew each round, so signals don't stretch the wait: interrupted 300
                // ms into 1000, poll goes on with 700.
                wait = static_cast<int>(timeoutMs - spent);
            }
            const int n = ::poll(fds, 2, wait);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            // Looked at first, so an Interrupt wins over bytes that came at the same time; those
            // stay queued for the next wait.
            if (fds[1].revents & POLLIN) {
                ClearInterrupt();
                return false;
            }
            // a hang-up counts as readable: the read that follows reports it
            return (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        }
    }

    void Interrupt() override
    {
        // The eventfd counter adds up and one read sets it back to 0, so several Interrupts before
        // a wait end only that one.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t r = ::write(m_wake, &one, sizeof one);
    }

    void ClearInterrupt() override
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = ::read(m_wake, &count, sizeof count);
    }

    uint32_t ReadSome(uint8_t* buffer, size_t count, size_t& got) override
    {
        got = 0;
        const int fd = m_fd.load();
        const ssize_t n = ::read(fd, buffer, count);
        if (n < 0)
            return errno == EAGAIN ? 0 : LastErrno();
        got = static_cast<size_t>(n);
        // raw mode reads nothing from a quiet line as well as from one that hung up (an unplugged adapter)
        if (n == 0 && count > 0) {
            pollfd pfd{fd, POLLIN, 0};
            // poll reports hang-up and error bits whether asked for or not; the timeout of 0 makes
            // this a plain status check.
            if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return platform::kErrorDeviceNotConnected;
        }
        return 0;
    }

    // The descriptor does not block, so a full output buffer shows as a short write or EAGAIN, and
    // the loop waits for room until the deadline. On a timeout or error, written still tells how
    // many bytes the driver took.
    uint32_t Write(const uint8_t* buffer, size_t count, uint32_t timeoutMs, size_t& written) override
    {
        written = 0;
        const int fd = m_fd.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (written < count) {
            const ssize_t n = ::write(fd, buffer + written, count - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return LastErrno();
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return platform::kErrorTimeout;
            pollfd pfd{fd, POLLOUT, 0};
            ::poll(&pfd, 1, static_cast<int>(left.count()));
        }
        return 0;
    }

    uint32_t Queued(uint32_t& count) override
    {
        int n = 0;
        count = 0;
        if (ioctl(m_fd.load(), FIONREAD, &n) != 0)
            return LastErrno();
        count = static_cast<uint32_t>(n);
        return 0;
    }

    uint32_t Purge(bool input, bool output) override
    {
        const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
        return ioctl(m_fd.load(), TCFLSH, which) == 0 ? 0 : LastErrno();
    }

    uint32_t SetBreak(bool on) override { return ioctl(m_fd.load(), on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : LastErrno(); }
    uint32_t SetDtr(bool on) override { return SetModemBit(TIOCM_DTR, on); }
    uint32_t SetRts(bool on) override { return SetModemBit(TIOCM_RTS, on); }

private:
    uint32_t SetModemBit(int bit, bool on)
    {
        // These requests touch only the bits in the mask, so DTR and RTS switch independently.
        return ioctl(m_fd.load(), on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : LastErrno();
    }

    std::atomic<int> m_fd{-1};
    int m_wake = -1;
    uint32_t m_wakeError = 0;
    termios2 m_saved{};
};

} // namespace

std::unique_ptr<CSerialLine> MakeTermiosLine()
{
    return std::make_unique<CTermiosLine>();
}

} // namespace devlink
