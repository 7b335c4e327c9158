/*
 * Lets the user edit a copy of the plan in the planning sheet, then takes the copy over and
 * refreshes the chart and views, unless data are being collected.
 */
#include "app/DeployDoc.h"

#include "app/DocumentHost.h"
#include "platform/Prompt.h"

#include <algorithm>

namespace app {

int CDeployDoc::EditPlanning()
{
    if (m_link.m_logger || m_settings.m_sdMemoryCard)
        m_plan[planning::kHasLogger] = 1;
    const int interval = m_plan[planning::kProfileInterval];
    // The sheet works on this copy, so any result other than 1 or 110 discards the edits.
    planning::CConfig sheetPlan(m_plan);
    const int result = m_runPlanningSheet ? m_runPlanningSheet(sheetPlan) : 0;

    if (result == 1 || result == 110) {
        if (m_bCollecting) {
            Prompt().Ask("The instrument is collecting data.\rUnable to change configuration.\rYour changes have "
                         "been discarded.",
                         platform::Buttons::Ok, platform::Icon::Warning);
        } else {
            m_plan = sheetPlan;
            SetModifiedFlag(true);
        }
    }
    if (m_bCollecting)
        return result;
    if (m_host) {
        const int newInterval = m_plan[planning::kProfileInterval];
        // The time span follows only a changed interval: 30 gives 120, while 10 gives the minimum
        // of 60.
        if (newInterval != interval)
            m_settings.m_timeSpan = std::max(4 * newInterval, 60);
        m_host->SetChartTimeSpan(m_settings.m_timeSpan);
    }
    UpdateAllViews(m_plan[planning::kCells]);
    return result;
}

} // namespace app
