/*
 * Builds copies of a data file beside the original, either with a complete configuration header in
 * front or cut to a shorter length. RepairHeader first checks everything it may have to refuse,
 * then fills the missing blocks of file.conf, writes the three blocks followed by the source's
 * bytes, and reopens the file on the copy. OfferTruncation asks the user before it makes a
 * shortened copy. Both name the copy through CopyPath and write it through WriteCopy, which gives
 * it the final name only after every write has succeeded.
 */
#include "datafiles/ConversionTexts.h"

#include "base/SplitPath.h"
#include "datafiles/FileType.h"
#include "datafiles/QzFile.h"
#include "instrument/DataStructure.h"
#include "platform/Prompt.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace datafiles {
namespace {

// The three blocks lie back to back with no padding, so this is also the offset at which the
// source's bytes begin in a repaired copy. A change to any block size stops the build at the
// assertion.
constexpr size_t kHeaderBytes =
    instrument::kHardwareConfigSize + instrument::kHeadConfigSize + instrument::kUserConfigSize;
static_assert(kHeaderBytes == 784);

// Default serials that type the copy as its extension does.
struct DefaultSerials {
    const char* hardware;
    const char* head;
};

// Types without a case of their own get the last pair. The pointers refer to string literals, so
// the result may outlive the call.
DefaultSerials SerialsFor(int fileType)
{
    switch (fileType) {
    case kTypeProfiler:
        return {"QZN 0000", "QRV 0000"};
    case kTypeVelocimeter:
        return {"QSV 0000", "QRV 0000"};
    case kTypeLabVelocimeter:
        return {"QDN 0000", "QRV 0000"};
    case kTypeWaveProfiler:
        return {"QRW 0000", "QRV 0000"};
    case kTypeLongRange:
        return {"QKP 0000", "QRV 0000"};
    case kTypeMirlo:
        return {"QBD 0000", "SRV 0000"};
    default:
        return {"QBD 0000", "QRV 0000"};
    }
}

void DefaultHardwareBlock(instrument::HardwareConfigBlock& b, const char* serial)
{
    // Zeroing first also pads the serial, which is copied without its terminator. It has bytes 4
    // to 17 to itself, 14 in all, and the defaults use 8.
    b.fill(0);
    b[0] = instrument::kSync;
    b[1] = instrument::kHardwareConfigId;
    // The size is stored in 16-bit words, hence the halving.
    instrument::WriteU16(&b[2], instrument::kHardwareConfigSize / 2);
    std::memcpy(&b[4], serial, std::strlen(serial));
    instrument::WriteU16(&b[18], 7);
    instrument::SealConfigBlock(b.data(), b.size());
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return m_fd; }
    // Closing early lets the caller see an error that the destructor would drop. The descriptor is
    // forgotten even on failure, so it is never closed twice, and a repeated call returns true.
    bool Close()
    {
        const bool ok = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. With n at 0
// it succeeds without touching p, which may then be null.
bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Writes `head` and the first `length` bytes of `source` (all of it for -1)
// into `target`, through a temporary beside it that takes the name only
// when whole; an existing `target` is replaced.
bool WriteCopy(const std::string& target, const uint8_t* head, size_t headSize, const std::string& source,
               int64_t length)
{
    // The temporary sits in the target's directory so that the rename stays within one file
    // system. mkstemp replaces the X's in this string, which then holds the real name.
    std::string temporary = target + ".XXXXXX";
    FileDescriptor out(::mkstemp(temporary.data()));
    if (out.Get() < 0)
        return false;
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    bool ok = in.Get() >= 0 && WriteAll(out.Get(), head, headSize);
    std::vector<uint8_t> buffer(1 << 16);
    int64_t left = length;
    while (ok && left != 0) {
        // A length of 100000 is read as 65536 and then at most 34464 bytes. A negative length is
        // never counted down, so only the end of the source or an error ends that loop.
        const size_t want = left < 0 ? buffer.size() : static_cast<size_t>(std::min<int64_t>(left, buffer.size()));
        const ssize_t got = ::read(in.Get(), buffer.data(), want);
        if (got == 0) {
            ok = left < 0; // a prefix longer than the source is no copy
            break;
        }
        ok = got > 0 && WriteAll(out.Get(), buffer.data(), static_cast<size_t>(got));
        if (left > 0)
            left -= got;
    }
    // mkstemp creates the file readable by its owner alone, so the mode is widened here. The data
    // is flushed before the rename, so the final name does not appear ahead of its contents.
    ok = ok && ::fchmod(out.Get(), 0644) == 0 && ::fsync(out.Get()) == 0;
    // Close stands first so that it runs even after an earlier failure.
    ok = out.Close() && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace

// Puts the suffix before the extension, as in run.dat with _rep giving run_rep.dat. An empty
// result means that the path has no file name, and callers must check for it.
std::string CopyPath(const std::string& path, const std::string& suffix)
{
    const base::CSplitPath split(path);
    if (split.fname.empty())
        return {};
    return split.drive + split.dir + split.fname + suffix + split.ext;
}

// Returns true with newPath set only when the copy is written and open. A refusal leaves conf
// untouched, but a failure after the blocks are filled leaves them changed and the source closed.
bool RepairHeader(CQzFile& file, std::string& newPath)
{
    const auto refuse = [&](const char* reason) {
        file.m_strRepairRefusal = reason;
        return false;
    };
    if (!file.IsOpen())
        return false;
    if (!file.m_pReferencePlan)
        return refuse("there is no reference configuration to take the missing blocks from.");
    planning::CConfig& reference = *file.m_pReferencePlan;
    instrument::CQzConf defaults;
    reference.ToQzConf(defaults);
    instrument::CQzConf& conf = file.conf;
    const auto& user = defaults.User();
    // Every default the copy needs must be whole before anything changes.
    if (!file.m_bUserFound && (user[0] != instrument::kSync || user[1] != instrument::kUserConfigId ||
                               instrument::ReadU16(&user[2]) != instrument::kUserConfigSize / 2))
        return refuse("the reference configuration gives no valid user configuration.");
    const std::string copyPath = CopyPath(file.Path(), "_rep");
    if (copyPath.empty())
        return refuse("the file's path gives no name for the copy.");

    // Only a head block read from the file is adjusted; it is sealed again because its contents
    // changed.
    if (file.m_bHeadFound && conf.GetHeadWord(6) == 200) {
        conf.SetHeadWord(6, 190);
        conf.SealHeadBlock();
    }
    if (!file.m_bUserFound) {
        conf.User() = user;
        // The reference's cell count may differ from this file's, so the file's own replaces it
        // before sealing.
        conf.SetUserWord(34, file.m_nCells);
        conf.SealUserBlock();
    }
    const DefaultSerials serials = SerialsFor(file.m_nFileType);
    if (!file.m_bHardwareFound)
        DefaultHardwareBlock(conf.Hardware(), serials.hardware);
    if (!file.m_bHeadFound) {
        conf.SetInstrumentType(file.m_nFileType);
        // The division's fraction is dropped, so 1500 gives 1.
        const auto kHz = static_cast<int>(static_cast<double>(reference[planning::kFrequency]) / 1000);
        conf.MakeDefaultHeadConfig(serials.head, kHz, reference[planning::kBeams]);
        conf.SealHeadBlock();
    }
    file.m_bHardwareFound = file.m_bHeadFound = file.m_bUserFound = true;

    // Blocks that were found are written again along with the defaults, and the whole source
    // follows them.
    std::array<uint8_t, kHeaderBytes> head{};
    std::memcpy(head.data(), conf.Hardware().data(), instrument::kHardwareConfigSize);
    std::memcpy(head.data() + instrument::kHardwareConfigSize, conf.Head().data(), instrument::kHeadConfigSize);
    std::memcpy(head.data() + instrument::kHardwareConfigSize + instrument::kHeadConfigSize, conf.User().data(),
                instrument::kUserConfigSize);
    const std::string source = file.Path();
    file.Close();
    if (!WriteCopy(copyPath, head.data(), head.size(), source, -1))
        return false;
    if (file.File().Open(copyPath) != 0)
        return false;
    newPath = copyPath;
    return true;
}

void OfferTruncation(CQzFile& file)
{
    platform::Prompt* prompt = file.GetPrompt();
    const int64_t length = file.m_nTruncatePosition;
    // A cut at the start or past the end would copy nothing worth having.
    if (!prompt || length <= 0 || length > file.FileSize())
        return;
    if (prompt->Ask("Time discrepancy found.\r\rPress Yes to create a truncated file.", platform::Buttons::YesNo) !=
        platform::IDYES)
        return;
    const std::string copyPath = CopyPath(file.Path(), "_trunc");
    if (copyPath.empty())
        return;
    file.Close();
    if (!WriteCopy(copyPath, nullptr, 0, file.Path(), length))
        prompt->Ask(copyPath + "\r\rFailed to copy file!");
}

} // namespace datafiles
