#pragma once

#include "mfcommon/display/calc/base_object.h"
#include "mfcommon/display/calc/calc_types.h"

#include <cstdint>
#include <vector>

// Signals: one curve with its sample distance; a processed signal also keeps its spectrum,
// computed when first asked for. The signal list holds the curves a calculation works on.

enum class TSignalDataKind : uint8_t { sdSamples, sdMagnitude, sdPhase, sdReal, sdImaginary };

class TSignals;

class TBaseSignal : public TBaseListObject
{
public:
    // A signal managed by a TSignals enters its list, which owns it from then on.
    explicit TBaseSignal(TBaseObject *Manager = nullptr);
    ~TBaseSignal() override;
    QString ClassName() const override { return QStringLiteral("TBaseSignal"); }

    // Frees the samples when All is set.
    virtual void ClearData(bool All);
    // Data present, of Length samples, and a SampleDistance above 0.
    bool IsValid() const;
    void SetIndex(uint16_t Index) { m_index = Index; }
    // A copy of Vector with its sample distance.
    void SetData(const TDblVector &Vector, double SampleDistance);

    uint16_t Index() const { return m_index; }
    const TDblVector &Data() const { return m_data; }
    int32_t Length() const { return m_length; }
    double SampleDistance() const { return m_sampleDistance; }

private:
    uint16_t m_index = 0;
    TDblVector m_data;
    int32_t m_length = 0;
    double m_sampleDistance = 0;
};

class TProcessedSignal : public TBaseSignal
{
public:
    using TBaseSignal::TBaseSignal;
    QString ClassName() const override { return QStringLiteral("TProcessedSignal"); }

    // Also drops the spectrum, with All or without.
    void ClearData(bool All) override;
    void ComputeSpectrum();
    // A copy of the samples or of a spectrum vector (computed first when needed). An invalid
    // signal raises EBaseSignals erNotInitialized "CheckValid, <index>".
    void GetData(TSignalDataKind Kind, TDblVector &Vector);

    bool Computed() const { return m_computed; }
    int32_t SpectrumLength() const { return m_spectrumLength; }
    int32_t PeakIndex() const { return m_peakIndex; }
    double PeakMagnitude() const { return m_peakMagnitude; }
    double PeakFrequency() const { return m_peakFrequency; }
    int32_t MainIndex() const { return m_mainIndex; }
    double MainMagnitude() const { return m_mainMagnitude; }
    double MainFrequency() const { return m_mainFrequency; }

private:
    TDblVector m_real, m_imag, m_magnitude, m_phase;
    int32_t m_spectrumLength = 0;
    int32_t m_peakIndex = 0;
    double m_peakMagnitude = 0;
    double m_peakFrequency = 0;
    int32_t m_mainIndex = 0;
    double m_mainMagnitude = 0;
    double m_mainFrequency = 0;
    bool m_computed = false;
};

// Owns its signals.
class TSignals : public TBaseObject
{
public:
    explicit TSignals(TBaseObject *Manager = nullptr) : TBaseObject(Manager) {}
    ~TSignals() override;
    QString ClassName() const override { return QStringLiteral("TSignals"); }

    void InsertItem(TBaseSignal *Signal);
    void RemoveItem(TBaseSignal *Signal);
    // EListError at or beyond the count.
    TBaseSignal *GetSignal(int Index) const;
    uint16_t Count() const { return uint16_t(m_items.size()); }
    // Index -1: every signal valid. False without a list and outside it.
    bool IsValid(int Index) const;
    // Frees every signal and the list.
    void Clear();
    // A new processed signal, with the data when Vector is not empty and SampleDistance > 0;
    // returns its index.
    int AddSignal(const TDblVector &Vector, double SampleDistance);
    // Returns the index of the last one added, -1 for none.
    int AddSignals(const TMultipleDblVectors &Vectors, double SampleDistance);
    int ReplaceSignals(const TMultipleDblVectors &Vectors, double SampleDistance);
    // Raise ESpecialSignals "Failed: CheckValid, <index>" (-1 for all) for invalid signals.
    void GetSignalData(TSignalDataKind Kind, int Index, TDblVector &Vector) const;
    void GetAllData(TSignalDataKind Kind, TMultipleDblVectors &Vectors) const;

private:
    std::vector<TBaseSignal *> m_items;
    bool m_hasList = false;
};

// Count (at most 65535) floats into a new vector.
void SingleToDblVector(const float *Source, int Count, TDblVector &Vector);
// Count curves of Length samples (each at most 65535); a missing curve gives zeros.
void SingleCurvesToVectors(const float *const *Curves, int Count, int Length, TMultipleDblVectors &Vectors);
// ERangeError "Vector dimension differs (vd=<size>, plen=<Length>)" when the lengths differ.
void DblVectorToSingle(const TDblVector &Vector, float *Target, int Length);

// Strings[0..High] with Separator between every two of them, empty ones included.
void JoinStrings(const QString &Separator, const TStringArray &Strings, int High, QString &Result);
