/*
 * Gives the conversion dialogs and the record browser their access to the document: analog
 * scaling, conversion switches, the text viewer setting and the display of a stored record.
 * Scaling is kept in the settings and copied from there into the analog inputs.
 */
#include "app/DeployDoc.h"
#include "app/DocumentHost.h"

#include "datafiles/RecordBrowser.h"
#include "platform/Profile.h"

namespace app {

std::array<AnalogScalingSetting, 2> CDeployDoc::GetAnalogScaling() const
{
    return m_settings.m_analogScaling;
}

void CDeployDoc::SetAnalogScaling(const std::array<AnalogScalingSetting, 2>& scaling)
{
    m_settings.m_analogScaling = scaling;
    // Without this the analog inputs would go on with the previous scaling.
    ApplyAnalogScaling();
}

void CDeployDoc::ApplyAnalogScaling()
{
    for (size_t i = 0; i < m_analogInputs.size(); ++i) {
        const AnalogScalingSetting& s = m_settings.m_analogScaling[i];
        records::CAnalogInput& input = m_analogInputs[i];
        input.m_conversion = s.conversion;
        input.m_sensorMin = s.sensorMin;
        input.m_sensorMax = s.sensorMax;
        input.m_engineeringMin = s.unitMin;
        input.m_engineeringMax = s.unitMax;
        input.m_offset = s.offset;
    }
}

std::array<records::CAnalogInput, 2> CDeployDoc::GetAnalogInputs() const
{
    return m_analogInputs;
}

datafiles::ConversionSwitches CDeployDoc::GetConversionSwitches() const
{
    const CCmdLineInfo& o = Options();
    // The values are matched by position, so their order must follow the fields of
    // ConversionSwitches.
    return {o.m_bDvl, o.m_bProd, o.m_bQw208, o.m_bX, o.m_bWp, o.m_bB4};
}

std::string CDeployDoc::GetTextViewer() const
{
    return m_services.profile ? m_services.profile->GetString(SettingsSection(), "TextViewer", "") : std::string();
}

void CDeployDoc::SetTextViewer(const std::string& viewer)
{
    if (m_services.profile)
        m_services.profile->WriteString(SettingsSection(), "TextViewer", viewer);
}

// Opens the file afresh on every call. The document's data is replaced only after opening and
// decoding have both succeeded, so a failure leaves the last record on display.
bool CDeployDoc::ShowDataRecord(const std::string& path, int64_t position)
{
    datafiles::CRecordBrowser browser(m_services.prompt);
    if (!browser.Open(path) || !browser.DecodeAt(position))
        return false;
    m_currentData.Copy(browser.Reader().m_currentData);
    m_sensorData.CopyFrom(browser.Reader().m_sensorData);
    if (m_host) {
        m_host->UpdateActiveView();
        m_host->UpdateProfileViews();
        m_host->UpdateSensorViews();
    }
    return true;
}

} // namespace app
