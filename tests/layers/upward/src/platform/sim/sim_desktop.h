// The simulated desktop borrowing from the real one.
#pragma once
#include "platform/win32/win32_platform.h"
