/*
 * Builds the map from command words to handlers by having each command group register its own.
 */
#include "tools/sim/SimCore.h"

namespace sim {

SimCommandTable BuildCommandTable()
{
    SimCommandTable table;
    RegisterModeCommands(table);
    RegisterConnectCommands(table);
    RegisterConfigCommands(table);
    RegisterRecorderCommands(table);
    RegisterMeasuringCommands(table);
    RegisterClockCommands(table);
    RegisterLoggerCommands(table);
    RegisterCalibrationCommands(table);
    RegisterBootLoaderCommands(table);
    // Only the flag is set; the entry's other fields stay as they are.
    table[devlink::protocol::kCmdGetState].bootLoader = true;
    return table;
}

} // namespace sim
