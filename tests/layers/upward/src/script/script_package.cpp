// The script model using a tool header by its plain name.
#include "tool_platform.h"
