// The terminal helpers reaching up into the lint.
#pragma once
#include "tools/lint/check.h"
