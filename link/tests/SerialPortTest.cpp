/*
 * Exercises the serial port class, the line beneath it and the search for ports, mostly on
 * pseudo-terminals where the test plays the device at the master end. Reading works in two ways:
 * `EnableCommEvent` starts a monitor that queues input for `Read`, while `ReadBytes` reads the
 * line directly under the port's own time-outs. Several tests measure elapsed time, because
 * waiting too long or giving up too early is the fault they look for. Adapter and port searches
 * run on directory trees built in a temporary folder. The last test swaps the message target while
 * another thread is posting.
 */
#include "link/SerialPort.h"
#include "base/testkit/TempDir.h"
#include "link/EnumerateSerial.h"
#include "link/MemoryLine.h"
#include "link/VORegistry.h"
#include "link/tests/PtyPair.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <asm/termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>

// Declared by hand because `<sys/ioctl.h>` clashes with `<asm/termios.h>`, which is needed for
// `termios2`: both define structures such as `winsize`.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace devlink {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using testkit::PtyPair;
using ::testkit::TempDir;

// Uses the steady clock, so a change of system time cannot upset a test. The result is cut to
// whole milliseconds: 29.9 ms counts as 29.
long MsSince(Steady::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count());
}

// Starts each test with the port open on the slave end but with no monitor running. A failed
// assertion here keeps the test body from running.
class SerialPortPty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(pty.slave.empty());
        ASSERT_TRUE(port.Open(pty.slave)) << port.GetLastError();
    }

    // Declared before the port so that it is destroyed after it: the port closes while its
    // terminal still exists.
    PtyPair pty;
    CSerialPort port;
};

TEST(SerialPort, OpenOfAMissingDeviceFailsWithFileNotFound)
{
    TempDir dir;
    CSerialPort port;
    // The folder is real but empty, so it is the device itself that is missing.
    EXPECT_FALSE(port.Open(dir.Path("ttyNone")));
    EXPECT_EQ(port.GetLastError(), platform::kErrorFileNotFound);
    EXPECT_FALSE(port.IsOpen());
    uint32_t n = 0;
    // The failed open must leave a port that refuses to write, and the new error replaces the
    // earlier one.
    EXPECT_FALSE(port.Write("x", 1, &n));
    EXPECT_EQ(port.GetLastError(), platform::kErrorInvalidHandle);
}

TEST(SerialPort, DevicePathsOfPortNames)
{
    struct Case {
        const char* name;
        const char* path;
    };
    // COM numbers start at 1 and ttyS numbers at 0, so COM12 is ttyS11. A full path is kept as it
    // is, and a bare name gets /dev/ in front.
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"}, {"COM12", "/dev/ttyS11"}, {"/dev/pts/3", "/dev/pts/3"}, {"ttyUSB0", "/dev/ttyUSB0"}};
    for (const auto& c : cases)
        EXPECT_EQ(SerialDevicePath(c.name), c.path) << c.name;
}

TEST_F(SerialPortPty, PerByteTimeoutsFollowTheBaudRate)
{
    struct Case {
        uint32_t baud;
        uint32_t perByte;
    };
    // The times fit ten bits to a byte, rounded up to whole milliseconds: at 300 baud 10 * 1000 /
    // 300 is 33.3, so 34, and at 9600 it is 1.04, so 2. Rounding up also keeps the fast rates at 1
    // instead of 0.
    const Case cases[] = {{300, 34}, {9600, 2}, {115200, 1}, {1200000, 1}};
    // A second descriptor on the same terminal sees the settings the port has made. `O_NOCTTY`
    // keeps the terminal from becoming the controlling one of the test process.
    const int probe = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    for (const auto& c : cases) {
        ASSERT_TRUE(port.Configure(c.baud, 8, 0, 0, 2, 1000, 1000)) << c.baud;
        EXPECT_EQ(port.GetReadTimeoutPerByte(), c.perByte) << c.baud;
        EXPECT_EQ(port.GetWriteTimeoutPerByte(), c.perByte) << c.baud;
        EXPECT_EQ(port.GetBaudRate(), c.baud);
        // rates outside the standard table reach the line as they are
        termios2 t{};
        // `TCGETS2` returns the speed as a plain number, so 1200000 can be checked although it has
        // no constant in the standard table.
        ASSERT_EQ(ioctl(probe, TCGETS2, &t), 0);
        EXPECT_EQ(t.c_ospeed, c.baud);
    }
    ::close(probe);
}

TEST_F(SerialPortPty, CloseGivesTheLineItsSettingsBack)
{
    const int probe = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    termios2 before{};
    // The fixture has already opened the port, so it has to be closed before the untouched
    // settings can be read.
    port.Close();
    ASSERT_EQ(ioctl(probe, TCGETS2, &before), 0);
    ASSERT_TRUE(port.Open(pty.slave));
    termios2 during{};
    ASSERT_EQ(ioctl(probe, TCGETS2, &during), 0);
    // Shows that opening really changed the line to raw input. Otherwise the equal flags at the
    // end would prove nothing.
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
    port.Close();
    termios2 after{};
    ASSERT_EQ(ioctl(probe, TCGETS2, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    ::close(probe);
}

TEST_F(SerialPortPty, EventModeAboveThreeIsRefused)
{
    // A refused mode gives a null event and starts no monitor, so callers must test the pointer
    // before waiting on it.
    EXPECT_EQ(port.EnableCommEvent(4, 0, nullptr, 0), nullptr);
    EXPECT_EQ(port.GetLastError(), platform::kErrorInvalidParameter);
    EXPECT_FALSE(port.IsCommEventRunning());
}

// A start command goes out without waiting for its acknowledge, and the
// reader's monitor starts at once: its purge must not take back what was
// written. More than the far end's line buffer holds, so that part of it is
// certainly still on its way when the monitor starts.
TEST_F(SerialPortPty, TheMonitorsStartDropsOldInputButNotWhatWasJustWritten)
{
    pty.Send("stale");
    // Gives the old bytes time to reach the port's input before the monitor starts and purges it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string command(6000, 'S');
    uint32_t written = 0;
    ASSERT_TRUE(port.Write(command.data(), static_cast<uint32_t>(command.size()), &written));
    ASSERT_EQ(written, command.size());
    ASSERT_NE(port.EnableCommEvent(0, 2, nullptr, 0), nullptr);

    std::string arrived;
    char chunk[4096];
    pollfd pfd{pty.master, POLLIN, 0};
    // Reads until everything has come or the line has been silent for 500 ms, so lost bytes end in
    // a failed comparison and not in a hang.
    while (arrived.size() < command.size() && ::poll(&pfd, 1, 500) == 1) {
        const ssize_t n = ::read(pty.master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        arrived.append(chunk, static_cast<size_t>(n));
    }
    EXPECT_EQ(arrived.size(), command.size());

    char buffer[16];
    // A value that no read here could give, so that the zero below must have been written by
    // `Read`.
    uint32_t got = 99;
    // The stale bytes would be returned here if the purge had missed them.
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, 50, &got));
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialPortPty, ReadTimesOutWithoutErrorAndStillSeesALaterArrival)
{
    ASSERT_NE(port.EnableCommEvent(0, 2, nullptr, 0), nullptr);
    char buffer[16];
    uint32_t got = 99;
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, 50, &got));
    // False with error 0 is how `Read` reports a time-out. Callers need the error code to tell it
    // from a real failure.
    EXPECT_EQ(port.GetLastError(), 0u);
    EXPECT_EQ(got, 0u);

    pty.Send("abc");
    std::string text;
    // The three letters may come in pieces, so reading goes on until they are complete, for at
    // most 20 waits of 200 ms.
    for (int i = 0; i < 20 && text.size() < 3; ++i)
        if (port.Read(buffer, sizeof buffer, 200, &got))
            text.append(buffer, got);
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(port.DisableCommEvent());
    EXPECT_FALSE(port.IsCommEventRunning());
}

TEST_F(SerialPortPty, AWokenReadWithNothingQueuedReadsNothing)
{
    platform::Event* ready = port.EnableCommEvent(0, 0, nullptr, 0);
    ASSERT_NE(ready, nullptr);
    pty.Send("x");
    // Makes sure that the arrival has been signalled before the purge takes the byte away.
    ASSERT_TRUE(ready->Wait(1000));
    ASSERT_TRUE(port.PurgeInput());
    char buffer[4];
    uint32_t got = 99;
    // A time-out would return false, so true means that the signal left by the purged byte woke
    // the call. Success therefore does not promise data, and callers have to look at `got`.
    EXPECT_TRUE(port.Read(buffer, sizeof buffer, 200, &got));
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialPortPty, EventCharacterWakesOnlyAtTheLineEnd)
{
    ASSERT_NE(port.EnableCommEvent(1, 1, nullptr, 0), nullptr);
    pty.Send("12.5");
    char buffer[32];
    uint32_t got = 0;
    // "12.5" has arrived but holds no line end, so the call times out. The bytes stay queued and
    // come out together with the "\r\n" below.
    EXPECT_FALSE(port.Read(buffer, sizeof buffer, 80, &got));
    pty.Send("\r\n");
    ASSERT_TRUE(port.Read(buffer, sizeof buffer, 1000, &got));
    EXPECT_EQ(std::string(buffer, got), "12.5\r\n");
}

TEST_F(SerialPortPty, ReadBytesStopsAtItsTimeout)
{
    ASSERT_TRUE(port.SetReadTimeouts(0, 1, 30));
    pty.Send("ab");
    char buffer[8];
    uint32_t got = 0;
    const auto start = Steady::now();
    // Two of the eight bytes asked for arrive. Unlike `Read`, this call counts running out of time
    // as success and hands over what it has.
    EXPECT_TRUE(port.ReadBytes(buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "ab");
    EXPECT_GE(MsSince(start), 30);
}

// A pseudo-terminal whose far end closes hangs up like an unplugged USB adapter.
TEST_F(SerialPortPty, AReadOnALineThatIsGoneFailsWithDeviceNotConnected)
{
    struct Case {
        const char* what;
        bool monitor;
    };
    const Case cases[] = {{"monitor", true}, {"no monitor", false}};
    for (const auto& c : cases) {
        PtyPair far;
        // Moves the port to a terminal pair of this row's own, whose far end can be closed without
        // touching the fixture's.
        ASSERT_TRUE(port.Open(far.slave)) << c.what;
        // Long on purpose: a lost line must be reported within 1500 ms, which a call that merely
        // waited out its 3000 ms would miss.
        ASSERT_TRUE(port.SetReadTimeouts(0, 1, 3000));
        char buffer[16];
        uint32_t got = 0;
        if (c.monitor) {
            platform::Event* ready = port.EnableCommEvent(0, 0, nullptr, 0);
            ASSERT_NE(ready, nullptr);
            far.Send("ab");
            // The bytes have to be seen before the far end closes, so that the order of data first
            // and error second is put to the test.
            ASSERT_TRUE(ready->Wait(1000));
            far.CloseMaster();
            // what arrived before comes first
            ASSERT_TRUE(port.Read(buffer, sizeof buffer, 3000, &got)) << port.GetLastError();
            EXPECT_EQ(std::string(buffer, got), "ab");
        } else {
            far.CloseMaster();
        }
        const auto start = Steady::now();
        EXPECT_FALSE(c.monitor ? port.Read(buffer, sizeof buffer, 3000, &got) : port.ReadBytes(buffer, 4, &got))
            << c.what;
        EXPECT_EQ(port.GetLastError(), platform::kErrorDeviceNotConnected) << c.what;
        EXPECT_LT(MsSince(start), 1500) << c.what;
        EXPECT_EQ(got, 0u);
        // The loss is lasting, not reported once and forgotten, and it reaches `ReadBytes` as well
        // as `Read`.
        if (c.monitor) { // and so does every later read, after its wait
            EXPECT_FALSE(port.Read(buffer, sizeof buffer, 20, &got));
            EXPECT_EQ(port.GetLastError(), platform::kErrorDeviceNotConnected);
            EXPECT_FALSE(port.ReadBytes(buffer, 4, &got));
            EXPECT_EQ(port.GetLastError(), platform::kErrorDeviceNotConnected);
        }
        port.Close();
    }
}

// A stream sent as fast as the line takes it, to a reader that starts late
// and reads in small pieces: every byte reaches Read, in order.
TEST(SerialPort, AFastStreamReachesTheReaderWhole)
{
    std::string sent(200000, '\0');
    // A period of 251 does not divide the usual block sizes, so a lost or repeated block shifts
    // the pattern. Dropping 1000 bytes, for instance, moves it by 247 places.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i % 251);
    struct Case {
        const char* what;
        bool pty;
    };
    const Case cases[] = {{"in-memory line", false}, {"pseudo-terminal", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made for both rows but used only by the in-memory one, where the factory has to be set
        // before `Open` asks for a line.
        const auto wire = CMemoryWire::Create();
        PtyPair pty;
        CSerialPort port;
        if (!c.pty)
            port.SetLineFactory([&] { return wire->MakePortEnd(); });
        ASSERT_TRUE(port.Open(c.pty ? pty.slave : std::string("COM1"))) << port.GetLastError();
        ASSERT_NE(port.EnableCommEvent(0, 0, nullptr, 0), nullptr);
        // Sending needs a thread of its own, because the data exceeds what the terminal can hold
        // and the reader starts late.
        std::thread far([&] {
            if (!c.pty) {
                wire->FarWrite(reinterpret_cast<const uint8_t*>(sent.data()), sent.size());
                return;
            }
            ::fcntl(pty.master, F_SETFL, O_NONBLOCK);
            for (size_t at = 0; at < sent.size();) {
                pollfd room{pty.master, POLLOUT, 0};
                // Together with the non-blocking descriptor this bounds the wait: if the port
                // takes nothing for 2 seconds the thread ends, and the join below cannot hang.
                if (::poll(&room, 1, 2000) != 1)
                    return; // the port stopped reading
                const ssize_t n = ::write(pty.master, sent.data() + at, sent.size() - at);
                if (n > 0)
                    at += static_cast<size_t>(n);
            }
        });
        // Lets input pile up before the first read, so that the queue behind the monitor is put
        // under load.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string received;
        char buffer[1000];
        uint32_t got = 0;
        while (received.size() < sent.size() && port.Read(buffer, sizeof buffer, 1000, &got))
            received.append(buffer, got);
        // Joined before the assertions, since one that returns early would destroy a running
        // thread and end the whole program.
        far.join();
        EXPECT_EQ(port.GetLastError(), 0u);
        ASSERT_EQ(received.size(), sent.size());
        // Compared as a plain truth value so that a failure does not print 200000 bytes.
        EXPECT_TRUE(received == sent);
    }
}

TEST_F(SerialPortPty, DrainInputOnAQuietLine)
{
    const auto start = Steady::now();
    EXPECT_TRUE(port.DrainInput(2000));
    // The line must stay silent for a while before it counts as drained, here at least 100 ms, but
    // the 2000 ms limit is not waited out.
    EXPECT_GE(MsSince(start), 100);
    EXPECT_LT(MsSince(start), 1000);
}

TEST_F(SerialPortPty, DrainInputOnABusyLineEndsAtTheLimit)
{
    std::atomic<bool> talking{true};
    std::thread chatter([&] {
        while (talking) {
            pty.Send("data data data");
            // A gap of 20 ms is too short to count as silence, so only the limit can end the
            // draining.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = Steady::now();
    // Reaching the limit is still a success, so true does not mean that the line has gone quiet.
    EXPECT_TRUE(port.DrainInput(300));
    const long spent = MsSince(start);
    talking = false;
    chatter.join();
    EXPECT_GE(spent, 300);
    EXPECT_LT(spent, 1500);
}

TEST_F(SerialPortPty, LatencyTimerReopensTheSamePort)
{
    TempDir sys;
    // The tree knows one adapter, and it is not the port under test. The call must succeed without
    // finding a timer for its own port and leave this one at 16.
    sys.Write("bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n");
    port.SetSysfsRoot(sys.Path());
    EXPECT_TRUE(port.SetLatencyTimer(1));
    EXPECT_TRUE(port.IsOpen());
    std::ifstream other(sys.Path("bus/usb-serial/devices/ttyUSB0/latency_timer"));
    int value = 0;
    other >> value;
    EXPECT_EQ(value, 16); // another adapter's port

    port.Close();
    // On a closed port the call succeeds too, but must not open it as a side effect.
    EXPECT_TRUE(port.SetLatencyTimer(1));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortPty, LatencyTimerFailsWhenThePortDoesNotComeBack)
{
    // a name that goes away: a freed pseudo-terminal number may be taken again at once by another test
    TempDir dir;
    const std::string name = dir.Path("ttyGone");
    fs::create_symlink(pty.slave, name);
    ASSERT_TRUE(port.Open(name));
    // The open descriptor survives the removal of the name. Only the reopening by name fails, and
    // the port then ends up closed, which callers must expect after a false result.
    fs::remove(name);
    EXPECT_FALSE(port.SetLatencyTimer(1));
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortPty, LatencyTimerIsRefusedWhileTheMonitorReads)
{
    ASSERT_NE(port.EnableCommEvent(0, 0, nullptr, 0), nullptr);
    // Changing the timer reopens the port, which cannot be done under a monitor that is reading
    // from it. The refusal comes before anything is closed, so reading goes on as the rest of the
    // test shows.
    EXPECT_FALSE(port.SetLatencyTimer(1));
    EXPECT_EQ(port.GetLastError(), platform::kErrorBusy);
    EXPECT_TRUE(port.IsCommEventRunning());
    pty.Send("still here");
    char buffer[16];
    uint32_t got = 0;
    ASSERT_TRUE(port.Read(buffer, sizeof buffer, 1000, &got)) << port.GetLastError();
    EXPECT_EQ(std::string(buffer, got), "still here");
}

TEST(TermiosLine, OpenFailsWhenTheLineHasNoWakeUp)
{
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    // the sanitizers' type checks need descriptors of their own the first time they see the class
    ASSERT_EQ(MakeTermiosLine()->Open(pty.slave), 0u);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // `open` returns the lowest free number, and the limit is one above the highest number
    // allowed. Setting the limit to this number therefore blocks any new descriptor while those
    // already open keep working.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit full = saved;
    full.rlim_cur = static_cast<rlim_t>(lowestFree); // no descriptor is left for the wake-up
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &full), 0);
    auto line = MakeTermiosLine();
    // Raised again before `Open`, so the error reported there can only stem from the construction
    // of the line and not from opening the terminal.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(line->Open(pty.slave), platform::kErrorTooManyOpenFiles);
    EXPECT_FALSE(line->IsOpen());
}

TEST(TermiosLine, AClearedInterruptLeavesTheNextWaitWhole)
{
    PtyPair pty;
    auto line = MakeTermiosLine();
    ASSERT_EQ(line->Open(pty.slave), 0u);
    line->Interrupt();
    // Without the clearing, the interrupt would stay pending and end the wait below at once.
    line->ClearInterrupt();
    const auto start = Steady::now();
    EXPECT_FALSE(line->WaitReadable(60));
    // 5 ms less than the wait asked for, as slack for timer rounding.
    EXPECT_GE(MsSince(start), 55);
}

TEST(VORegistry, PortNameAndLatencyTimerOfAnAdapter)
{
    TempDir sys;
    sys.Write("bus/usb-serial/devices/ttyUSB3/latency_timer", "16\n");
    const auto adapters = CVORegistry::Enumerate(sys.Path());
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].GetPortName(), "/dev/ttyUSB3");
    EXPECT_TRUE(adapters[0].WriteLatencyTimer(2));
    std::ifstream file(sys.Path("bus/usb-serial/devices/ttyUSB3/latency_timer"));
    int value = 0;
    file >> value;
    // Read back from the file, since the new value has to reach the system's own entry and not
    // just the object.
    EXPECT_EQ(value, 2);

    // An adapter missing from the tree has an empty port name, and a missing tree gives an empty
    // list. Neither is reported by an exception.
    EXPECT_EQ(CVORegistry(sys.Path(), "ttyUSB9").GetPortName(), "");
    EXPECT_TRUE(CVORegistry::Enumerate(sys.Path("none")).empty());
}

TEST(EnumerateSerial, PortListHoldsEachDeviceOnceByItsPath)
{
    TempDir root;
    for (const char* tty : {"ttyUSB0", "ttyUSB1", "ttyS0", "ttyS1"}) {
        // The `device` entry marks a port with hardware behind it. The console added below has
        // none and must stay out of the list.
        root.Write(std::string("sys/class/tty/") + tty + "/device/uevent");
        root.Write(std::string("dev/") + tty);
    }
    root.Write("sys/class/tty/tty1/uevent"); // a console, no device
    root.Write("dev/ttyACM0");               // not in the tty class, named only by its link
    fs::create_directories(root.Path("dev/serial/by-id"));
    // This link leads to a port already found through the tty class, so it must not be listed a
    // second time. The next one is the only way to find its device, and the third points to a
    // device that does not exist and is left out.
    fs::create_symlink("../../ttyUSB1", root.Path("dev/serial/by-id/usb-Maker_Cable_FT4X2Q9-if00-port0"));
    fs::create_symlink("../../ttyACM0", root.Path("dev/serial/by-id/usb-Maker_Modem_20-if00"));
    fs::create_symlink("../../ttyUSB7", root.Path("dev/serial/by-id/usb-Maker_Gone_3-if00-port0"));
    std::vector<std::string> names;
    ASSERT_TRUE(CEnumerateSerial::UsingRegistry(names, root.Path("sys"), root.Path("dev")));
    std::vector<std::string> expected;
    for (const char* tty : {"ttyACM0", "ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1"})
        expected.push_back(root.Path("dev/") + tty);
    // The order counts as well: the list is sorted by path, whichever way a port was found.
    EXPECT_EQ(names, expected);
    // A listed name can be passed straight to `Open`, because a full path is not changed on the
    // way.
    for (const auto& name : names)
        EXPECT_EQ(SerialDevicePath(name), name);

    // The vector still holds the earlier result, so a failed search has to empty it.
    EXPECT_FALSE(CEnumerateSerial::UsingRegistry(names, root.Path("none")));
    EXPECT_TRUE(names.empty());

    CSerialPort port;
    // Only the system tree is replaced here, not the device folder, so the machine's own ports may
    // appear too. The test therefore counts single paths and does not compare the whole list.
    port.SetSysfsRoot(root.Path("sys"));
    ASSERT_TRUE(port.EnumeratePorts(names));
    for (const char* path : {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"})
        EXPECT_EQ(std::count(names.begin(), names.end(), path), 1) << path;
}

TEST(SerialPortTarget, ASwappedOutWindowHearsNothingOnceTheSwapReturns)
{
    // a calibration dialog takes the port's messages and gives them back
    // before it closes; a post under way must not outlive the swap
    struct SlowWindow final : platform::MessageTarget {
        // Atomic because the reader thread and the test thread both use them.
        std::atomic<bool> posting{false};
        std::atomic<bool> closed{false};
        std::atomic<int> afterClose{0};
        void Post(platform::Message) override
        {
            posting = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Looks at the flag after the delay, so a post that began before the swap but ended
            // after the closing is caught.
            afterClose += closed ? 1 : 0;
        }
        bool Send(platform::Message, uint32_t, intptr_t*) override { return true; }
    };
    CSerialPort port;
    SlowWindow dialog;
    platform::MessageQueue frame;
    port.SetTarget(&dialog);
    std::thread reader([&] {
        // Goes on until three posts have been made after the closing, so the new target is sure to
        // receive some.
        for (int afterSwap = 0; afterSwap < 3;) {
            port.PostToTarget({platform::kWmUser, 0, 0, {}});
            afterSwap += dialog.closed ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the reader's own work
        }
    });
    // Waits until the reader is inside the slow `Post`, so that the swap meets a post under way.
    while (!dialog.posting)
        std::this_thread::yield();
    port.SetTarget(&frame);
    // Set only once `SetTarget` has returned. From then on the old window may be gone, so the swap
    // itself has to wait for a post that is still running.
    dialog.closed = true;
    reader.join();
    EXPECT_EQ(dialog.afterClose, 0);
    EXPECT_GT(frame.Size(), 0u);
    EXPECT_EQ(port.GetTarget(), &frame);
}

} // namespace
} // namespace devlink
