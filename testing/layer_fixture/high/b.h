#pragma once
#include "low/a.h"
#include "low/testkit/kit.h"
#include "side/s.h"
