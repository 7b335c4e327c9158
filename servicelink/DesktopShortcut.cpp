/*
 * Builds a desktop entry from a target, its arguments and a description, and puts it in place as a
 * complete, executable file. Texts pass two layers: QuoteExecArgument makes each part of the
 * command one argument, then EscapeDesktopValue makes the whole command, like the name and the
 * comment, fit on one line. Only when all three values can be written does ReplaceFile touch the
 * disk. Failures of the file operations come back as system error codes, unusable texts as
 * BRIMLOWE_E_FAIL.
 */
#include "servicelink/DesktopShortcut.h"

#include "platform/WinError.h"
#include "servicelink/BrimloweApi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace servicelink {

namespace {

int32_t ResultFromErrno(int err)
{
    const uint32_t code = platform::FromErrno(err);
    // The mask keeps the code inside the low word: 5 becomes 0x80070005.
    return static_cast<int32_t>(0x80070000u | (code & 0xFFFFu));
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part of the text, so the next round goes on from the first byte
        // not yet written.
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes text to a new file beside path and renames it over path, so that a
// reader sees the old entry or the new one, never half of one.
int32_t ReplaceFile(const std::string& path, const std::string& text)
{
    // mkostemp replaces the X's in place, so it needs a writable, zero-terminated copy. The new
    // file lies in the folder of path because rename cannot move a file to another file system.
    std::vector<char> temp(path.begin(), path.end());
    for (char c : std::string_view(".XXXXXX"))
        temp.push_back(c);
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return ResultFromErrno(errno);
    // Desktops start only entries marked executable.
    bool ok = ::fchmod(fd, 0755) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink may change errno. A close error is taken only when
    // nothing failed earlier, so the first cause is the one reported.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.data(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.data());
        return ResultFromErrno(err);
    }
    return BRIMLOWE_S_OK;
}

} // namespace

std::optional<std::string> EscapeDesktopValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // As unsigned, the bytes of UTF-8 text are 0x80 or more and pass; as negative chars they
        // would fall under the control character test.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        // " a b " becomes "\sa b\s": the inner blank needs no escape.
        case ' ':
            // Readers drop blanks around the value; escaped ones stay.
            out += (i == 0 || i + 1 == text.size()) ? "\\s" : " ";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                return std::nullopt;
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string QuoteExecArgument(std::string_view argument)
{
    std::string out = "\"";
    for (char c : argument) {
        // The argument a$b 50% becomes "a\$b 50%%", quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

int32_t WriteDesktopShortcut(const std::string& target, const std::string& arguments, const std::string& description,
                             const std::string& linkPath)
{
    if (target.empty() || linkPath.empty())
        return BRIMLOWE_E_FAIL;
    std::error_code ec;
    // The entry may be started from any working folder, so the target is made absolute.
    // Normalizing works on the text alone, and the target need not exist.
    const std::filesystem::path fullPath = std::filesystem::absolute(target, ec).lexically_normal();
    if (ec || fullPath.native().size() >= PATH_MAX)
        return BRIMLOWE_E_FAIL;

    // The shown name comes from the link file: /home/u/Tool.desktop gives Tool.
    std::string name = std::filesystem::path(linkPath).stem().string();
    if (name.empty())
        name = fullPath.filename().string();
    std::string command = QuoteExecArgument(fullPath.native());
    if (!arguments.empty())
        command += ' ' + QuoteExecArgument(arguments);

    const auto nameValue = EscapeDesktopValue(name);
    const auto commentValue = EscapeDesktopValue(description);
    // Escaping comes after quoting and doubles the backslashes that quoting added: \$ is stored as
    // \\$, and a reader undoes the two layers in reverse.
    const auto execValue = EscapeDesktopValue(command);
    if (!nameValue || !commentValue || !execValue)
        return BRIMLOWE_E_FAIL;

    // The values hold no raw line ends by now, so a description cannot add a key of its own.
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.0\n"
                              "Name=" +
                              *nameValue + "\nComment=" + *commentValue + "\nExec=" + *execValue + "\nTerminal=false\n";
    return ReplaceFile(linkPath, entry);
}

} // namespace servicelink
