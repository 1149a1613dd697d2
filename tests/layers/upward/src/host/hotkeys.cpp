// The host using a tool header by its path.
#include "tools/os/tool_platform.h"
