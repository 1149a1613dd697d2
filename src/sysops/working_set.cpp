#include "sysops/working_set.h"

namespace tamblo {

void TrimWorkingSet(Platform& platform) {
  if (!platform.IsNtFamily()) return;
  platform.SetProcessWorkingSetSize(-1, -1);
  platform.ProcessMessages();
}

}  // namespace tamblo
