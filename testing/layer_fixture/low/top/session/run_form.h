#pragma once

// A session header named like a form is still no widget file.
#include <QWidget>
