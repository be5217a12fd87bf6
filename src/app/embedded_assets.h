#pragma once
// The interface built into this program (generated at build time from the interface build).

#include "shell/asset_table.h"

namespace korvane {

// The asset table of the interface this program was built with; empty when it was built
// without the interface.
const AssetTable& embedded_assets();

}  // namespace korvane
