/*
 * Answers installer-style queries from a configured folder: the product exists while the program
 * file is in it. The disk is checked again on each query, so nothing is cached.
 */
#include "platform/MsiTools.h"

#include <filesystem>

namespace platform {

namespace {
// The code under which the one product a folder stands for is known.
constexpr const char* kProductCode = "{Brimlowe-folder}";
} // namespace

std::string CMsiTools::Folder() const
{
    // An empty setting stays empty instead of turning into "/", the root folder.
    if (m_folder.empty() || m_folder.back() == '/')
        return m_folder;
    return m_folder + "/";
}

std::string CMsiTools::GetProductInfo(const std::string& productCode, const std::string& property) const
{
    if (productCode != kProductCode || FindBrimloweProduct().empty())
        return {};
    if (property == "InstallLocation")
        return Folder();
    if (property == "InstalledProductName")
        return kProductName;
    return {};
}

std::string CMsiTools::FindBrimloweProduct() const
{
    std::error_code ec;
    // With the error code overload, a folder that cannot be examined counts as no product instead
    // of throwing.
    if (m_folder.empty() || !std::filesystem::is_regular_file(Folder() + kProgramFile, ec))
        return {};
    return kProductCode;
}

} // namespace platform
