#pragma once

#include <functional>
#include <string>

namespace datafiles {

// Asked before an existing merged file is replaced; true replaces it.
using ReplaceQuestion = std::function<bool(const std::string& existingPath)>;

// Joins a memory card's configuration piece ("c_000001.qxc") and the data
// pieces that follow it ("d_000001.qxd", "d_000002.qxd", ... up to the next
// configuration piece or the first missing number) into "<folder>/c_000001.qvf".
// Pieces are found whatever the case of their names. The merged file appears
// only whole: it is written under a temporary name and renamed at the end.
// Returns its path; empty when the merge failed (`error` then says which path
// and why) or the user kept an existing file (`error` stays empty).
std::string MergeMemoryCardFiles(const std::string& piecePath, const std::string& folder,
                                 const ReplaceQuestion& mayReplace, std::string* error = nullptr);

// Appends every byte of the piece to the end of the target; false, with the
// path and reason in `error`, when a file does not open or a write fails.
bool AppendFileTo(const std::string& targetPath, const std::string& piecePath, std::string* error = nullptr);

} // namespace datafiles
