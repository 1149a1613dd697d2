// A tool source outside every tools/ folder.
#include "tools/os/tool_platform.h"
