#pragma once

// All number, unit, time and text conversions.
#include "common/convert/hex_bits.h"
#include "common/convert/micro_sign.h"
#include "common/convert/scale_steps.h"
#include "common/convert/sex_code.h"
#include "common/convert/si_text.h"
#include "common/convert/snellen.h"
#include "common/convert/text_convert.h"
#include "common/convert/time_texts.h"
#include "common/convert/unit_convert.h"
