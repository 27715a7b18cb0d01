// ScanPhase: the two passes of a scan. The first phase tries window sizes from
// the initial one upwards over the whole genome; the refinement rescans every
// first-phase island with one fixed window against the island-free
// background. One enum for every layer: the scan, island calling, the
// dialogue and the results model name a phase by it (the files spell the
// refinement "refined" or "refinement" as each always has).
#pragma once

namespace tarnevo {

enum class ScanPhase { first, refinement };

}  // namespace tarnevo
