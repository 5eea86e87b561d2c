#pragma once

// The full-field program logs on the common base's levels.
#include "common/log/log_levels.h"
