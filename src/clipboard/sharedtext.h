// The clipboard hands its texts on as the core's shared text (the display, the log and the list hold
// the bytes a read filled without a copy of their own).
#pragma once

#include "core/sharedtext.h"
