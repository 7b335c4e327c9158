#pragma once

#include "platform/Profile.h"

#include <QSettings>

namespace platform {

// The settings store of the program, kept by QSettings under the maker's name.
class QtProfile final : public Profile {
public:
    QtProfile(const QString& organization, const QString& application);
    // A settings file of its own, for tests and portable set-ups.
    explicit QtProfile(const QString& iniFile);

    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key) const override;
    bool WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value) override;
    void DeleteSection(const std::string& section) override;

    void Sync() { m_settings.sync(); }

private:
    mutable QSettings m_settings;
};

} // namespace platform
