#pragma once
#include "common/log/log_levels.h"

// The database level of the log ("DBS").
