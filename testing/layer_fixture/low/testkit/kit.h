#pragma once
#include "low/a.h"
#include "high/b.h"
#include <QWidget>
