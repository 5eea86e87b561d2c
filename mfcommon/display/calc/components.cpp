/*
 * Reduces all signals of the manager to one curve: average, median or best-of. Calculate checks
 * that the signals match, GetSignalsCurve fetches their samples, and GetCurve picks the vector
 * routine by the object's class. The best-of component also defines two options, reads them back
 * by name from the list it is given, and reports which signals it used as results.
 */
#include "mfcommon/display/calc/components.h"

#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/vector_routines.h"

#include <typeinfo>

namespace {
TCustomNamedValue *AddValue(TCustomNamedValue *value, const QString &displayName, const QString &explanation,
                            const TVariant &initial)
{
    value->SetDisplayName(displayName);
    value->SetExplanation(explanation);
    value->SetValue(initial);
    return value;
}

TVariant OptionValue(const TNamedValueList &options, const QString &name)
{
    TVariant value;
    // An empty list is not searched. A missing option stays unassigned, which the numeric
    // conversions turn into 0.
    if (const TCustomNamedValue *option = options.Count() ? options.FindValue(name) : nullptr) option->GetValue(value);
    return value;
}
} // namespace

void TCompFNCustom::Calculate(TSignals &Signals, const TNamedValueList &Options, TMultipleDblVectors &NewData,
                              bool &Replaced)
{
    // NewData stays empty, so Execute changes nothing.
    if (Signals.Count() == 0) return;
    const TBaseSignal *first = Signals.GetSignal(0);
    for (int i = 1; i < Signals.Count(); ++i) {
        const TBaseSignal *s = Signals.GetSignal(i);
        // The curves are combined sample by sample, so position i must mean the same time in each
        // signal. The distances are compared exactly, without a tolerance.
        if (s->Length() != first->Length() || s->SampleDistance() != first->SampleDistance())
            throw ESpecialCalculation(QStringLiteral("Invalid set of signals."));
    }
    TDblVector curve;
    GetSignalsCurve(Signals, Options, curve);
    // One curve replaces the set; Replaced asks Execute to clear the spectra if it writes the
    // curve into an existing signal of equal length.
    NewData = {curve};
    Replaced = true;
}

void TCompFNCustom::GetSignalsCurve(const TSignals &Signals, const TNamedValueList &Options, TDblVector &Result)
{
    TMultipleDblVectors vectors;
    Signals.GetAllData(TSignalDataKind::sdSamples, vectors);
    GetCurve(vectors, Options, Result);
}

void TCompFNCustom::GetCurve(const TMultipleDblVectors &Vectors, const TNamedValueList &Options, TDblVector &Result)
{
    // Without vectors Result keeps what the caller passed in, and the best-of results are not
    // touched either.
    if (Vectors.empty()) return;
    // typeid matches the exact class, so a class derived from the average or median ends in the
    // exception below, whereas the dynamic_cast also accepts classes derived from the best-of
    // component.
    if (typeid(*this) == typeid(TCompFNAverage)) {
        MeanCurve(Vectors, Result);
    } else if (typeid(*this) == typeid(TCompFNMedian)) {
        MedianCurve(Vectors, Result);
    } else if (auto *bestOf = dynamic_cast<TCompFNBestOf *>(this)) {
        const double factor = VarToDouble(OptionValue(Options, QStringLiteral("Correlation Factor")));
        const int minCount = VarToInt(OptionValue(Options, QStringLiteral("Minimum Count")));
        TIntVector indices;
        BestOfCurve(Vectors, minCount, indices, factor, Result);
        // An empty curve is the sign that no best-of curve was found.
        bestOf->SetResults(!Result.empty(), indices);
    } else {
        throw EBaseCalculation(TErrorID::erInvalidOperation, QStringLiteral("not allowed for ") + ClassName());
    }
}

TCompFNBestOf::TCompFNBestOf(TBaseObject *Manager) : TCompFNCustom(Manager, kBestOfCurveName)
{
    // Called here because a virtual call in the base constructor would not reach this class. The
    // option lists already exist, as the base has been built.
    DefineOptions();
}

void TCompFNBestOf::DefineOptions()
{
    TNamedValueList &options = GetOptions();
    TCustomNamedValue *factor =
        AddValue(new TProcessOption(&options, QStringLiteral("Correlation Factor"), TNamedValueType::nvtDouble),
                 QStringLiteral("Korrelationsfaktor"), QStringLiteral("minimal geforderte Korrelation"), 0.9);
    // Together the two conditions allow factors above 0 up to and including 1; the default 0.9
    // lies within.
    factor->AddCondition(TCheckType::ctGreater, int32_t(0));
    factor->AddCondition(TCheckType::ctSmallerEqual, int32_t(1));
    TCustomNamedValue *count =
        AddValue(new TProcessOption(&options, QStringLiteral("Minimum Count"), TNamedValueType::nvtInt),
                 QStringLiteral("Mindestanzahl"), QStringLiteral("Mindestzahl an verwendeten Kurven"), int32_t(0));
    // Allowed are 0, 2, 3 and so on; a minimum of a single curve is excluded.
    count->AddCondition(TCheckType::ctGreaterEqual, int32_t(0));
    count->AddCondition(TCheckType::ctNotEqual, int32_t(1));
}

void TCompFNBestOf::SetResults(bool Valid, const TIntVector &Indices)
{
    TNamedValueList &results = Results();
    // GetCurve can be called without Execute, which clears the results itself, so they are cleared
    // here too before names are added again.
    results.Clear();
    AddValue(new TProcessResult(&results, QStringLiteral("ResultValid"), TNamedValueType::nvtBoolean),
             QStringLiteral("Optimierung erfolgreich"), QStringLiteral("konnte eine optimierte Kurve ermittelt werden"),
             Valid);
    if (!Valid) return;
    // The names count from 1 and so do the values: Indices {2, 4} gives SignalIdx_No1 = 3 and
    // SignalIdx_No2 = 5.
    for (size_t k = 1; k <= Indices.size(); ++k) {
        const QString n = QString::number(k);
        AddValue(new TProcessResult(&results, QStringLiteral("SignalIdx_No") + n, TNamedValueType::nvtInt),
                 QStringLiteral("Signal-Index_No") + n,
                 QStringLiteral("Index eines für die Optimierung genutzten Signals\r\n(Zählung beginnend mit 1)"),
                 int32_t(Indices[k - 1] + 1));
    }
}
