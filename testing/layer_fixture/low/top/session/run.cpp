#include "low/top/logic.h"
#include <QTimer>
#include <QWidget>
