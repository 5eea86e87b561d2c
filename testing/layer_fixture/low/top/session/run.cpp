#include "low/top/logic.h"
#include <QWidget>
#include <QTimer>
