#pragma once
#include "common/log/log_levels.h"

#include <QList>
#include <QString>

#include <cstdint>

// The filter and result types of the filter batches, a name with its code as the lists and
// files hold them.
struct TCodedName
{
    QString Name;
    uint8_t Code = 0;
    bool operator==(const TCodedName &) const = default;
};
using TCodedNames = QList<TCodedName>;

// Filter codes: what each does to every curve.
constexpr uint8_t kFilterNone = 0; // ends a filter list in the file
constexpr uint8_t kFilterSmooth1 = 1;
constexpr uint8_t kFilterSmooth2 = 2;
constexpr uint8_t kFilterSmooth3 = 3;
constexpr uint8_t kFilterDewow = 4; // a moving average of one period subtracted
constexpr uint8_t kFilterRemoveDC = 5;
constexpr uint8_t kFilterDsp = 6; // a named filter of dsp_filt.ini
constexpr uint8_t kFilterDll = 7; // none
constexpr uint8_t kFilterLast = kFilterDll;

// Result codes.
constexpr uint8_t kResultNone = 0; // the plain average, no post-filters
constexpr uint8_t kResultAverage = 1;
constexpr uint8_t kResultMedian = 2;
constexpr uint8_t kResultBestOf = 3;
constexpr uint8_t kResultVexlora = 4; // the external ERG analyser
constexpr uint8_t kResultDll = 5;     // a zero curve
constexpr uint8_t kResultLast = kResultDll;

// "none", "Smooth (1x)", ... "DLL"; an unknown code gives an empty name.
QString FilterTypeName(uint8_t Code);
// "none", "Average", "Median", "BestOf", "Vexlora", "DLL".
QString ResultTypeName(uint8_t Code);

// The log level of the batches and the analyser ("Workflow commands").
