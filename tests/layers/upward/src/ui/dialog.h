// A dialog layer that reaches up into the host.
#pragma once
#include "host/host.h"
