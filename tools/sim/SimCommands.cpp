#include "tools/sim/SimCore.h"

namespace sim {

SimCommandTable BuildCommandTable()
{
    SimCommandTable table;
    RegisterModeCommands(table);
    return table;
}

} // namespace sim
