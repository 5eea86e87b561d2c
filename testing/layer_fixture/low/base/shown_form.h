#pragma once
#include "low/base/early.h"
#include <QDialog>
