#pragma once

#include <string>

namespace platform {

// Finds the installed companion program. Without an installer database the
// user names its folder in the settings; a folder that holds the program
// stands for one installed product, whose properties come from the folder.
class CMsiTools {
public:
    static constexpr const char* kProgramFile = "Velmora.Brimlowe.exe";
    static constexpr const char* kProductName = "Brimlowe";

    explicit CMsiTools(std::string configuredFolder = {}) : m_folder(std::move(configuredFolder)) {}
    virtual ~CMsiTools() = default;

    // "InstallLocation" (the folder, with a trailing '/'), "InstalledProductName";
    // empty for another product or property.
    std::string GetProductInfo(const std::string& productCode, const std::string& property) const;
    // The product code of the installed companion; empty when none is.
    std::string FindBrimloweProduct() const;

private:
    std::string Folder() const;

    std::string m_folder;
};

} // namespace platform
