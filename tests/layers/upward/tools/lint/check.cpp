// A tool layer may include a header beside it, a lower tool layer and any
// src/ layer: not a finding.
#include "check.h"
#include "host/host.h"
#include "tools/os/tool_platform.h"
