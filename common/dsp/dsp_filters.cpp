/*
 * Runs a named filter over the caller's curves, either directly or by handing them to a modal form
 * for design work. A direct run reads the filter's parameters, designs the taps, stores them in
 * one shared state object and filters the curves with them; the tap functions can also be called
 * on their own, taps first and curves after. Both kinds of run record the filter name and whether
 * stored filters changed in that shared state, where the query functions find them afterwards.
 */
#include "common/dsp/dsp_filters.h"

#include "common/dsp/dsp_analysis.h"
#include "common/dsp/dsp_filter_design.h"
#include "common/dsp/dsp_filter_store.h"
#include "common/dsp/dsp_proz_form.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/delphi/format_settings.h"
#include "platform/dsp/dsp_error.h"
#include "platform/dsp/fir_filter.h"

#include <QCoreApplication>
#include <QPointer>

#include <vector>

namespace {
// State shared by the functions below. Form is a QPointer, so it turns null by itself when the
// form is deleted, and EnsureForm then builds a new one.
struct TDspFilterUnit
{
    TFirFilter Fir;
    int FirTapCount = 0;
    bool FiltersChanged = false;
    QString LastFilterName;
    QPointer<TfmDspProz> Form;
};

TDspFilterUnit &Unit()
{
    static TDspFilterUnit unit;
    return unit;
}

// Deleting a null pointer does nothing, so this may run when the form is already gone.
void FreeDspFilterForm()
{
    delete Unit().Form.data();
}

TfmDspProz &EnsureForm()
{
    TDspFilterUnit &u = Unit();
    if (!u.Form) {
        WriteDebugLine(kLogCDT, QStringLiteral("Creating DSP filter form"));
        u.Form = new TfmDspProz;
        // Freed while the application and its widgets still stand.
        static const bool registered = (qAddPostRoutine(FreeDspFilterForm), true);
        Q_UNUSED(registered);
    }
    return *u.Form;
}

// Restores the separator and logs the end on every way out.
class TRunScope
{
public:
    // m_separator is declared first and so destroyed last: the closing log line is still written
    // with "." in force.
    explicit TRunScope(const QString &name) : m_separator(QLatin1Char('.')), m_name(name) {}
    ~TRunScope() { WriteDebugLine(kLogCDT, QStringLiteral("Done: run DSP filter ") + m_name); }
    TRunScope(const TRunScope &) = delete;
    TRunScope &operator=(const TRunScope &) = delete;

private:
    TDecimalSeparatorGuard m_separator;
    QString m_name;
};

void Refuse(const QString &name, const QString &reason)
{
    WriteDebugLine(kLogCDT, QStringLiteral("DSP filter ") + name + QStringLiteral(" not applied: ") + reason);
}

// Loads the filter before the curves are checked, so LastFilterName is set even for a refused
// call. The result of ShowModal is not used; what the operator did is read from the form
// afterwards.
int RunInteractive(float *const *curves, int nCurves, int count, const QString &curveName, float sampleRate,
                   bool cyclic, const QString &name)
{
    TDspFilterUnit &u = Unit();
    TfmDspProz &form = EnsureForm();
    form.LoadFilter(name);
    u.LastFilterName = form.FilterName;
    if (!curves || nCurves < 1 || count < 1 || !(sampleRate > 0)) {
        Refuse(name, QStringLiteral("no curves or no sample rate to show"));
        return 0;
    }
    // The form must not keep the caller's curves once the call is over.
    struct TDropCurves
    {
        TfmDspProz &Form;
        ~TDropCurves() { Form.ClearCurves(); }
    } drop{form};

    form.Cyclic = cyclic;
    // Curves beyond the form's limit are left out of the display.
    const int shown = std::min(nCurves, TfmDspProz::MaxCurves);
    form.ClearCurves();
    for (int i = 0; i < shown; ++i) {
        // With several curves the number, counted from 1, is appended: the default name "Curve "
        // yields "Curve 1", "Curve 2" and so on.
        const QString label = nCurves == 1 ? curveName : curveName + QString::number(i + 1);
        form.AddCurve(curves[i], count, label.left(10));
    }
    form.CurrentCurve = 1;
    form.SampleRate = sampleRate;
    form.ShowModal();
    u.FiltersChanged = form.FiltersChanged;
    u.LastFilterName = form.FilterName;
    return 0;
}

// The form, when it opens the store, gives a store without filters its default filter; the
// runs without the form do the same, so the programs' filter lists show it from the start.
void EnsureDefaultStore()
{
    try {
        EnsureDspDefaultFilter(*OpenDspFilterIni());
    } catch (const EIniFileException &e) {
        // The defaults still serve; the reason goes to the log.
        WriteDebugLine(kLogCDT, e.Message());
    }
}

// The taps set here stay in the shared state after the call, so FirTapCount and FirFilterCurve go
// on using them until SetFirTaps runs again.
int RunDirect(float *const *curves, int nCurves, int count, float sampleRate, bool cyclic, const QString &name)
{
    EnsureDefaultStore();
    if (!curves || nCurves < 1 || count < 1) {
        Refuse(name, QStringLiteral("no curves"));
        return 0;
    }
    // One load of the file for all its keys.
    const TExtMemInifile ini(DspFilterFileName());
    const TDspFilterParams params = ReadDspFilterParams(ini, name);
    std::vector<double> taps;
    QString reason;
    if (!DesignDspFilterTaps(params, sampleRate, taps, reason)) {
        Refuse(name, reason);
        return 0;
    }
    SetFirTaps(int(taps.size()), taps.data());
    // Lets the caller's windows repaint before a long run; a program without an event loop
    // (the benchmarks) has nothing to process.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    // A null entry is skipped and the others are still filtered.
    for (int i = 0; i < nCurves; ++i)
        if (curves[i]) FirFilterCurve(count, curves[i], cyclic);
    return 1;
}
} // namespace

int RunDspFilter(float *const *Curves, int NCurves, int Count, const QString &CurveName, float SampleRate, bool Cyclic,
                 const QString &FilterName, bool Interactive)
{
    TDspFilterUnit &u = Unit();
    const QString name = FilterName.isEmpty() ? QStringLiteral("DSP") : FilterName;
    TRunScope scope(name);
    // Reset before the branch, because a direct run does not touch the flag again.
    u.FiltersChanged = false;
    u.LastFilterName = name;
    WriteDebugLine(kLogCDT, QStringLiteral("Start: run DSP filter ") + name);
    const QString curveName = CurveName.isEmpty() ? QStringLiteral("Curve ") : CurveName;
    if (Interactive) return RunInteractive(Curves, NCurves, Count, curveName, SampleRate, Cyclic, name);
    return RunDirect(Curves, NCurves, Count, SampleRate, Cyclic, name);
}

int RunDspFilterOnCurve(float *Curve, int Count, const QString &CurveName, float SampleRate, const QString &FilterName,
                        bool Interactive)
{
    float *curves[] = {Curve};
    return RunDspFilter(curves, 1, Count, CurveName, SampleRate, false, FilterName, Interactive);
}

void SetFirTaps(int Count, const double *Taps)
{
    TDspFilterUnit &u = Unit();
    u.FirTapCount = Count;
    if (Count <= 0) {
        u.Fir.Clear();
        return;
    }
    try {
        u.Fir.SetTaps(Taps, Count);
    } catch (const EDspError &e) {
        // FirFilterCurve checks this count, so zeroing it turns filtering off after rejected taps
        // instead of leaving the new count beside a filter that was not set.
        u.FirTapCount = 0;
        throw Exception(QStringLiteral("NSP-Error: ") + e.Message());
    }
}

int FirTapCount()
{
    return Unit().FirTapCount;
}

void FirFilterCurve(int Count, float *Data, bool Cyclic)
{
    TDspFilterUnit &u = Unit();
    if (u.FirTapCount <= 0) return;
    FilterCurveInPlace(u.Fir.Taps().data(), u.Fir.TapCount(), Data, Count, Cyclic);
}

bool DspFiltersChanged()
{
    return Unit().FiltersChanged;
}

QString LastDspFilterName()
{
    return Unit().LastFilterName;
}

TfmDspProz *DspFilterForm()
{
    return Unit().Form.data();
}
