#pragma once

#include <QString>

// Decimal visual acuity as a Snellen fraction at 6 metres ("6/6", "<6/3", ">6/60").
QString AcuityToSnellen(float Acuity);
