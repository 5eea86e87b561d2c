#pragma once

#include "mfcommon/display/calc/calculations.h"

// The components that make one curve of all signals: the custom base, the sample-wise
// average and median, and the best-of curve.
class TCompFNCustom : public TComponentKToN
{
public:
    explicit TCompFNCustom(TBaseObject *Manager) : TCompFNCustom(Manager, QStringLiteral("Custom get curve")) {}
    QString ClassName() const override { return QStringLiteral("TCompFNCustom"); }
    void DefineOptions() override {}
    // All signals must share the first one's length and sample distance; the result curve
    // replaces them.
    void Calculate(TSignals &Signals, const TNamedValueList &Options, TMultipleDblVectors &NewData,
                   bool &Replaced) override;

    void GetCurve(const TMultipleDblVectors &Vectors, const TNamedValueList &Options, TDblVector &Result);
    void GetSignalsCurve(const TSignals &Signals, const TNamedValueList &Options, TDblVector &Result);

protected:
    TCompFNCustom(TBaseObject *Manager, const QString &Name) : TComponentKToN(Manager, Name) {}
};

class TCompFNAverage : public TCompFNCustom
{
public:
    explicit TCompFNAverage(TBaseObject *Manager) : TCompFNCustom(Manager, QStringLiteral("Average curve")) {}
    QString ClassName() const override { return QStringLiteral("TCompFNAverage"); }
};

class TCompFNMedian : public TCompFNCustom
{
public:
    explicit TCompFNMedian(TBaseObject *Manager) : TCompFNCustom(Manager, QStringLiteral("Median curve")) {}
    QString ClassName() const override { return QStringLiteral("TCompFNMedian"); }
};

class TCompFNBestOf : public TCompFNCustom
{
public:
    explicit TCompFNBestOf(TBaseObject *Manager);
    QString ClassName() const override { return QStringLiteral("TCompFNBestOf"); }
    // "Correlation Factor" (0.9) and "Minimum Count" (0).
    void DefineOptions() override;
    // "ResultValid", and when valid "SignalIdx_No<k>" with the 1-based positions kept.
    void SetResults(bool Valid, const TIntVector &Indices);
};

inline const QString kBestOfCurveName = QStringLiteral("BestOf curve");
