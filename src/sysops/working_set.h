#pragma once

#include "platform/platform.h"

namespace tamblo {

// On the NT family: trims the process working set, then processes pending
// messages (which may run any handler). Elsewhere it does nothing at all.
void TrimWorkingSet(const Desktop& desktop);

}  // namespace tamblo
