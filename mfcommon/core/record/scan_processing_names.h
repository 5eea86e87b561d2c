#pragma once

// The processing steps' names live in the table of the analysis kinds.
#include "mfcommon/core/record/analysis_kinds.h"
