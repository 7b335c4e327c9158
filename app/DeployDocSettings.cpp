/*
 * Carries settings between the profile, the document and the link. LoadSettings reads them first,
 * since scaling, link options and the port description all depend on them, then opens the port to
 * configure it and closes it again. SaveSettings first gathers values held elsewhere, in the plan,
 * the link and the colour scheme, and then writes everything to the same section.
 */
#include "app/DeployDoc.h"
#include "app/DocumentHost.h"

#include "link/ProtocolConstants.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

namespace app {

namespace {

// The user block's word that turns the instrument's serial output on.
constexpr size_t kUserModeWord = 58;
constexpr int kSerialOutputBit = 5;

} // namespace

void CDeployDoc::LoadSettings()
{
    m_settings.Load(*m_services.profile, SettingsSection(), m_services.settingsDefaults);
    SetColorScheme(m_settings.m_colorScheme);

    ApplyAnalogScaling();
    ApplyZunProcessing();

    m_link.Conf().SetUserBit(kUserModeWord, kSerialOutputBit, true);
    m_link.m_breakMode = m_settings.m_break;
    m_link.m_autoConnect = m_settings.m_baudSearch;
    LoadGuardValues();

    // A port that will not open is reported with the link's last error, and loading stops here.
    if (!m_link.Open(LinkDescription())) {
        Prompt().Ask(PortOpenFailureText(LinkDescription(), m_link.GetLastError()), platform::Buttons::Ok,
                     platform::Icon::Error);
        return;
    }
    ConfigureLinkPort();

    PassModemSettings();
    m_link.m_dataFileExtension = ".qvf";
    m_link.Close();
}

// Refused values are collected while loading, so the user sees one box for all of them.
void CDeployDoc::LoadGuardValues()
{
    std::vector<devlink::protocol::RefusedGuardValue> refused;
    m_link.SetProtocolConstants(
        devlink::protocol::LoadProtocolConstants(*m_services.profile, SettingsSection(), &refused));
    if (!refused.empty())
        Prompt().Ask(devlink::protocol::RefusedGuardValuesText(refused), platform::Buttons::Ok,
                     platform::Icon::Warning);
}

void CDeployDoc::PassDialSettings()
{
    m_link.m_phoneNumber = m_settings.m_number;
    m_link.SetInitString(m_settings.m_modemConfig);
    m_link.m_redialCount = m_settings.m_redial;
    m_link.m_redialDelaySeconds = m_settings.m_redialDelay;
    m_link.m_connectTimeoutSeconds = m_settings.m_modemTimeout;
    // The setting is in minutes and the link wants seconds: 15 becomes 900.
    m_link.m_modemIntervalSeconds = m_settings.m_interval * 60;
    m_link.m_modemDataFolder = m_settings.m_dataFolder;
}

void CDeployDoc::PassModemSettings()
{
    PassDialSettings();
    m_link.m_recorderAddress = m_settings.m_address;
    m_link.m_exportAscii = m_settings.m_asciiFormat != 0;
    m_link.m_asciiFolder = m_settings.m_asciiFolder;
    m_link.m_exportFileTypes = m_settings.m_onlineExport.fileTypes;
}

void CDeployDoc::SaveSettings()
{
    // A plan read from a damaged file may hold any frequency: the setting
    // keeps only one it can hold.
    const double frequency = m_plan.Get(planning::kFrequency);
    // The cast drops the fraction, so -2147483648.5 still fits, and the bounds lie just outside
    // the 32-bit range. A NaN fails both comparisons and leaves the setting unchanged.
    if (frequency > -2147483649.0 && frequency < 2147483648.0)
        m_settings.m_frequency = static_cast<int32_t>(frequency);
    // The link and the colour scheme hold the values in use, so they are copied back before
    // saving.
    m_settings.m_break = m_link.m_breakMode;
    m_settings.m_colorScheme = m_colors.Scheme();
    m_settings.Save(*m_services.profile, SettingsSection());
}

void CDeployDoc::SetColorScheme(int scheme)
{
    m_colors = MakeColorScheme(scheme);
    // Without a host only m_colors changes.
    if (m_host)
        m_host->ApplyColorScheme();
}

} // namespace app
