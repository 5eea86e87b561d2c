#pragma once
#include "low/base/shown_form.h"
