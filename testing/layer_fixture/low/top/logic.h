#pragma once
#include <QWidget>
#include <QtWidgets/QLabel>
#include <QImage>
#include "low/base/shown_form.h"
#include "low/top/controls/button.h"
