// The tools may include any layer: not a finding.
#include "host/host.h"
#include "tool_platform.h"
