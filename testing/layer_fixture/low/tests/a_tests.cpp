#include "low/testkit/kit.h"
#include "high/b.h"
