/*
 * Works out the suggested start time and the shortcut's file name for a companion deployment, from
 * the arguments alone.
 */
#include "app/companion/CompanionDeployment.h"

namespace app {

namespace {

constexpr int kStartStepMinutes = 10;

} // namespace

platform::CivilTime CCompanionDeployment::DefaultBrimloweStart(const platform::CivilTime& local)
{
    platform::CivilTime start = local;
    start.minute -= start.minute % kStartStepMinutes;
    start.second = start.milliseconds = 0;
    // Going through milliseconds carries over hours and days: 10:07:30 is cut to 10:00 and becomes
    // 10:10, 23:55 becomes 00:00 of the next day, and exactly 10:10:00.000 stays.
    int64_t ms = platform::MillisecondsFromCivil(start);
    if (platform::MillisecondsFromCivil(local) > ms)
        ms += int64_t{kStartStepMinutes} * 60 * 1000;
    return platform::CivilFromMilliseconds(ms);
}

std::string CCompanionDeployment::BrimloweShortcutName(const std::string& linkDescription)
{
    std::string name = "Brimlowe " + linkDescription;
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    return name + ".desktop";
}

} // namespace app
