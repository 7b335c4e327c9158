/*
 * Keeps typed settings in QSettings, each under a path made of section and key. Reads give the
 * default, or nothing, for a missing entry, and writes report the store's status. QSettings caches
 * changes, so Sync is the way to have them written at once.
 */
#include "platform/qt/QtProfile.h"

namespace platform {

namespace {

QString PathOf(const std::string& section, const std::string& key)
{
    // QSettings takes the slash as a group separator, which is what lets DeleteSection remove a
    // section as one group.
    return QString::fromStdString(section) + QChar('/') + QString::fromStdString(key);
}

} // namespace

QtProfile::QtProfile(const QString& organization, const QString& application) : m_settings(organization, application)
{
}

QtProfile::QtProfile(const QString& iniFile) : m_settings(iniFile, QSettings::IniFormat)
{
}

int QtProfile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    bool ok = false;
    const int value = m_settings.value(PathOf(section, key)).toInt(&ok);
    // Covers a missing entry as well as a stored value that is no integer.
    return ok ? value : defaultValue;
}

bool QtProfile::WriteInt(const std::string& section, const std::string& key, int value)
{
    m_settings.setValue(PathOf(section, key), value);
    // True means no error met so far; the cached value may reach the disk later.
    return m_settings.status() == QSettings::NoError;
}

std::string QtProfile::GetString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    const QVariant value = m_settings.value(PathOf(section, key));
    // Validity is tested rather than emptiness, so a stored empty string is returned and not
    // replaced by the default.
    return value.isValid() ? value.toString().toStdString() : defaultValue;
}

bool QtProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    m_settings.setValue(PathOf(section, key), QString::fromStdString(value));
    return m_settings.status() == QSettings::NoError;
}

std::optional<std::vector<uint8_t>> QtProfile::GetBinary(const std::string& section, const std::string& key) const
{
    const QVariant value = m_settings.value(PathOf(section, key));
    if (!value.isValid())
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool QtProfile::WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value)
{
    // QByteArray copies the bytes, so the stored value does not depend on the caller's vector.
    m_settings.setValue(PathOf(section, key),
                        QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    return m_settings.status() == QSettings::NoError;
}

void QtProfile::DeleteSection(const std::string& section)
{
    // Removes the group with everything below it. An empty name would clear all the settings, as
    // QSettings then takes the current group.
    m_settings.remove(QString::fromStdString(section));
}

} // namespace platform
