/*
 * Empties the working set by passing -1 for both limits, on NT only.
 */
#include "sysops/working_set.h"

namespace tamblo {

void TrimWorkingSet(const Desktop& desktop) {
  if (!desktop.system.IsNtFamily()) return;
  desktop.system.SetProcessWorkingSetSize(-1, -1);
  desktop.host.ProcessMessages();
}

}  // namespace tamblo
