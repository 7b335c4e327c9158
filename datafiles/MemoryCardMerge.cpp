/*
 * Collects the numbered pieces of one recording and joins them byte for byte into one file.
 * MergeMemoryCardFiles checks the name of the first piece, derives the names of the data pieces
 * from it and appends them in number order through AppendFileTo to a ".part" file, which takes its
 * final name at the end. Names are compared in lower case against a map of the folder read once
 * before the loop. Errors travel as text through an optional string pointer, with path and reason
 * parted by a carriage return.
 */
#include "datafiles/MemoryCardMerge.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

namespace datafiles {

namespace {

namespace fs = std::filesystem;

constexpr size_t kSequenceTail = 10; // six digits, a point and the extension
constexpr int kLastNumber = 999999;
constexpr size_t kCopyBlock = 1 << 20;

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Reason(int error)
{
    // A stream call may fail and leave errno at 0; EIO then gives a text that does not read as
    // success.
    return std::strerror(error ? error : EIO);
}

std::string Told(const std::string& path, const std::string& reason)
{
    return path + "\r" + reason;
}

void Tell(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// The files of one folder by their lower-case names.
std::map<std::string, std::string> FolderByLowerName(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    // Given an error code, the iterator does not throw for a folder that cannot be opened: the
    // loop finds nothing and the map stays empty. Of two names that differ in case alone, emplace
    // keeps the one met first.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
        if (entry.is_regular_file(ec))
            files.emplace(Lower(entry.path().filename().string()), entry.path().string());
    }
    return files;
}

std::string Numbered(const std::string& stem, int number, const char* extension)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%6.6d", number);
    return stem + digits + extension;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool AppendFileTo(const std::string& targetPath, const std::string& piecePath, std::string* error)
{
    // The piece is opened first, since opening the target with "ab" would create it even when
    // there is nothing to append.
    File piece(std::fopen(piecePath.c_str(), "rb"));
    if (!piece) {
        Tell(error, Told(piecePath, Reason(errno)));
        return false;
    }
    File target(std::fopen(targetPath.c_str(), "ab"));
    if (!target) {
        Tell(error, Told(targetPath, Reason(errno)));
        return false;
    }
    std::vector<char> block(kCopyBlock);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), piece.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, target.get()) != got) {
            Tell(error, Told(targetPath, Reason(errno)));
            return false;
        }
        if (got < block.size()) {
            if (std::ferror(piece.get())) {
                Tell(error, Told(piecePath, Reason(errno)));
                return false;
            }
            break;
        }
    }
    // Closing writes out what is still buffered, so a full disk may show up only here; the deleter
    // would drop that result.
    if (std::fclose(target.release()) != 0) {
        Tell(error, Told(targetPath, Reason(errno)));
        return false;
    }
    return true;
}

std::string MergeMemoryCardFiles(const std::string& piecePath, const std::string& folder,
                                 const ReplaceQuestion& mayReplace, std::string* error)
{
    Tell(error, {});
    const size_t slash = piecePath.rfind('/');
    const std::string pieceFolder = slash == std::string::npos ? std::string() : piecePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? piecePath : piecePath.substr(slash + 1);
    const std::string lower = Lower(name);
    const bool numbered =
        lower.size() > kSequenceTail && lower.ends_with(".qxc") &&
        std::all_of(lower.end() - kSequenceTail, lower.end() - 4, [](unsigned char c) { return std::isdigit(c); });
    if (!numbered) {
        Tell(error, Told(piecePath, "The name ends in no six-digit sequence number."));
        return {};
    }
    // Six checked digits always fit an int, so stoi cannot throw here.
    const int first = std::stoi(lower.substr(lower.size() - kSequenceTail, 6));
    const std::string configStem = lower.substr(0, lower.size() - kSequenceTail);
    std::string dataStem = configStem;
    for (size_t at = 0; (at = dataStem.find("c_", at)) != std::string::npos; at += 2)
        dataStem.replace(at, 2, "d_");

    const std::string output =
        (folder.empty() ? std::string(".") : folder) + "/" + name.substr(0, name.size() - 4) + ".qvf";
    std::error_code ec;
    // Without a question to ask, an existing file is kept.
    if (fs::exists(output, ec) && !(mayReplace && mayReplace(output)))
        return {};

    const std::string temporary = output + ".part";
    const auto fail = [&](const std::string& text) {
        Tell(error, text);
        fs::remove(temporary, ec);
        return std::string();
    };
    {
        // "wb" empties a ".part" file left by an interrupted run. The scope closes it before
        // AppendFileTo opens it again.
        File created(std::fopen(temporary.c_str(), "wb"));
        if (!created)
            return fail(Told(output, Reason(errno)));
    }
    std::string reason;
    if (!AppendFileTo(temporary, piecePath, &reason))
        return fail(reason);

    const std::map<std::string, std::string> pieces = FolderByLowerName(pieceFolder);
    // With c_000001, d_000001, d_000002 and c_000003 in the folder, the loop starts at 1, appends
    // data pieces 1 and 2, then stops because configuration 3 exists.
    for (int number = first; number <= kLastNumber; ++number) {
        const auto data = pieces.find(Numbered(dataStem, number, ".qxd"));
        if (data == pieces.end())
            break;
        if (!AppendFileTo(temporary, data->second, &reason))
            return fail(reason);
        // A configuration piece of the next number begins the next recording.
        if (pieces.count(Numbered(configStem, number + 1, ".qxc")))
            break;
    }
    fs::rename(temporary, output, ec);
    // The message is taken from ec before fail runs, as the removal in there reuses ec.
    if (ec)
        return fail(Told(output, ec.message()));
    return output;
}

} // namespace datafiles
