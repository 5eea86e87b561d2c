#include "low/top/logic.h"
#include <QWidget>
