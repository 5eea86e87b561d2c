#pragma once
#include "common/log/log_levels.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TExtInifile;
class TExtMemInifile;

// The named filters of dsp_filt.ini: one section per filter, the section name is its name.

constexpr int DspFilterTypeBandpass = 1;
constexpr int DspFilterTypeEqualizer = 2;
constexpr int MaxEqBands = 12;
// The debug-log level of the filter runs and the form ("Workflow details").

// Measurement units of the display; curves are in volts.
const QStringList &DspUnits();

// The parameters of one filter as the file holds them, after the read rules (a value outside
// its range gives the default).
struct TDspFilterParams
{
    int Type = DspFilterTypeEqualizer;
    int EqDb = 30;       // slider range R in dB, 3..200
    int EqCount = 5;     // bands, 2..12
    double EqFreq1 = 10; // F1, Hz
    double EqFreq2 = 50; // F2, Hz
    double FreqFr = 0;   // spectrum range, Hz
    double FreqTo = 110;
    int Steps = 400; // DFT steps
    int Peaks = 3;
    QString ME = QStringLiteral("V");
    bool FFT = true;
    bool DFT = false;
    QString EqTracks; // slider positions of bands 1, 2, ..., each followed by ";"
    double BpCFreq = 60;
    double BpTBW1 = 1;
    double BpTBW2 = 1;
    double BpTBand = 1;
    std::optional<int> BpDb; // missing: the gain slider's minimum

    bool operator==(const TDspFilterParams &) const = default;
};

// The file in the base folder; an existing file is found whatever the case of its name.
QString DspFilterFileName();
// Opens the file without writing to it (no stamp section that would show up as a filter);
// a file without write permission is opened read-only.
std::unique_ptr<TExtInifile> OpenDspFilterIni(const QString &fileName = DspFilterFileName());

// Missing keys and sections give the defaults. The spectrum range is read from FreqFr and
// FreqTo, or from FreqVon and FreqBis in a section that has neither.
// The held copy reads the file once, for the runs that only read.
TDspFilterParams ReadDspFilterParams(const TExtInifile &ini, const QString &name);
TDspFilterParams ReadDspFilterParams(const TExtMemInifile &ini, const QString &name);
// Gives a store without any filter the default filter "DSP", as the form saves it when it opens
// such a store: the default parameters with every band at 0 dB. A store that holds a filter is
// left as it is. EIniFileException when the file refuses the write.
void EnsureDspDefaultFilter(TExtInifile &ini);
// Writes the equalizer keys (Type 2) under FreqFr and FreqTo, removing the FreqVon and
// FreqBis of older files; the band-pass keys are not written.
void WriteDspFilterParams(TExtInifile &ini, const QString &name, const TDspFilterParams &params);
