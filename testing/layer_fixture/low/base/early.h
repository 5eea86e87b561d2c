#pragma once
#include "low/top/late.h"
