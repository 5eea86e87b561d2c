/*
 * Holds sampled curves in a list and derives their spectra on demand. A signal enters its list
 * when it is constructed and leaves it when it is destroyed, and the list deletes what it still
 * holds. Setting new samples discards the spectrum, and the next request for anything but samples
 * computes it again through the shared Fourier instance. The free functions at the end convert
 * between float buffers and double vectors and join texts.
 */
#include "mfcommon/display/calc/signals.h"

#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/fourier_analysis.h"
#include "mfcommon/display/calc/vector_routines.h"

#include <algorithm>
#include <new>

namespace {
constexpr int kMax16 = 0xFFFF;

// Used before a count goes into pointer arithmetic or an allocation. A Count of 70000 raises with
// the text "Count: 70000".
void Check16(int value, const char *what)
{
    if (value < 0 || value > kMax16)
        throw EBaseSignals(TErrorID::erInvalidParameter, QStringLiteral("%1: %2").arg(QLatin1String(what)).arg(value));
}
} // namespace

TBaseSignal::TBaseSignal(TBaseObject *Manager) : TBaseListObject(Manager)
{
    // With any other manager the signal belongs to no list and its creator has to delete it.
    if (auto *list = dynamic_cast<TSignals *>(Manager)) {
        list->InsertItem(this);
        SetListRef(list);
    }
}

TBaseSignal::~TBaseSignal()
{
    // ClearData of this class only: the processed part is gone already.
    TBaseSignal::ClearData(true);
    if (auto *list = dynamic_cast<TSignals *>(ListRef())) list->RemoveItem(this);
}

void TBaseSignal::ClearData(bool All)
{
    if (All) ReleaseVector(m_data);
}

bool TBaseSignal::IsValid() const
{
    // The comparison also rejects a NaN distance. A new signal stays invalid until it has samples
    // and a distance above 0.
    return !m_data.empty() && int64_t(m_data.size()) == m_length && m_sampleDistance > 0;
}

void TBaseSignal::SetData(const TDblVector &Vector, double SampleDistance)
{
    const TDblVector copy = Vector; // Vector may be this signal's own data
    // Virtual: for a processed signal this also drops the spectrum and its computed mark, so old
    // results cannot be returned for the new samples.
    ClearData(true);
    m_sampleDistance = SampleDistance;
    m_length = int32_t(copy.size());
    m_data = copy;
}

void TProcessedSignal::ClearData(bool All)
{
    // The spectrum goes in either case; All decides only about the samples.
    ReleaseVector(m_real);
    ReleaseVector(m_imag);
    ReleaseVector(m_magnitude);
    ReleaseVector(m_phase);
    m_computed = false;
    TBaseSignal::ClearData(All);
}

void TProcessedSignal::ComputeSpectrum()
{
    if (!IsValid()) return;
    TFourierAnalysis &fourier = FourierAnalysis();
    // The samples are real, so the imaginary part is a vector of zeros of equal length. The last 0
    // asks for no finer bin spacing.
    fourier.Analyse(Data(), TDblVector(Data().size(), 0), SampleDistance(), 0);
    // Copied at once, because the instance is shared and the next analysis of another signal
    // overwrites its coefficients.
    fourier.GetReal(m_real);
    fourier.GetImag(m_imag);
    fourier.GetMagnitudes(m_magnitude);
    fourier.GetPhases(m_phase);
    m_spectrumLength = fourier.N();
    TExtremaInfo peak;
    // Real samples give magnitudes mirrored about N / 2: with N = 8, bin 5 repeats bin 3, so the
    // bins above 4 add nothing new.
    GetExtremaInfo(m_magnitude, m_spectrumLength - 1, 1, m_spectrumLength / 2, peak);
    m_peakIndex = peak.MaxIdx;
    m_peakMagnitude = peak.MaxValue;
    m_peakFrequency = fourier.GetFrequency(m_peakIndex, SampleDistance());
    TExtremaInfo main;
    // May raise when no bin qualifies. The computed mark is set after it, so a failed computation
    // is repeated on the next request.
    m_mainFrequency = fourier.GetMainFrequency(0, main, SampleDistance());
    m_mainIndex = main.MaxIdx;
    m_mainMagnitude = main.MaxValue;
    m_computed = true;
}

void TProcessedSignal::GetData(TSignalDataKind Kind, TDblVector &Vector)
{
    if (!IsValid()) throw EBaseSignals(TErrorID::erNotInitialized, QStringLiteral("CheckValid, %1").arg(Index()));
    // Samples alone never start a transform; the other kinds share one computation until
    // ClearData.
    if (Kind != TSignalDataKind::sdSamples && !m_computed) ComputeSpectrum();
    switch (Kind) {
    case TSignalDataKind::sdSamples: Vector = Data(); break;
    case TSignalDataKind::sdMagnitude: Vector = m_magnitude; break;
    case TSignalDataKind::sdPhase: Vector = m_phase; break;
    case TSignalDataKind::sdReal: Vector = m_real; break;
    case TSignalDataKind::sdImaginary: Vector = m_imag; break;
    }
}

TSignals::~TSignals()
{
    // Done while this is still a TSignals, because the signals cast their list reference to that
    // type when they leave.
    Clear();
}

void TSignals::InsertItem(TBaseSignal *Signal)
{
    try {
        m_items.push_back(Signal);
        m_hasList = true;
    } catch (const std::bad_alloc &) {
        throw EBaseSignals(TErrorID::erInvalidOperation, QStringLiteral("InsertItem"));
    }
}

void TSignals::RemoveItem(TBaseSignal *Signal)
{
    std::erase(m_items, Signal);
}

TBaseSignal *TSignals::GetSignal(int Index) const
{
    if (Index < 0 || Index >= int(m_items.size())) throw EListError(Index);
    return m_items[size_t(Index)];
}

bool TSignals::IsValid(int Index) const
{
    // Index -1 asks for all signals at once, and a list without any insertion since it was created
    // or cleared is not valid.
    if (!m_hasList || Index < -1 || Index >= int(m_items.size())) return false;
    if (Index >= 0) return m_items[size_t(Index)]->IsValid();
    return std::all_of(m_items.begin(), m_items.end(), [](const TBaseSignal *s) { return s->IsValid(); });
}

void TSignals::Clear()
{
    while (!m_items.empty())
        delete m_items.back(); // each signal leaves the list itself
    m_hasList = false;
}

int TSignals::AddSignal(const TDblVector &Vector, double SampleDistance)
{
    auto *signal = new TProcessedSignal(this);
    // The constructor has already appended the signal, so the last position is its own.
    const int index = int(m_items.size()) - 1;
    signal->SetIndex(uint16_t(index));
    // Unusable input still leaves an entry, which keeps positions in step with the source: of
    // three curves with the second empty, signal 1 exists but is invalid, and so is the list as a
    // whole.
    if (!Vector.empty() && SampleDistance > 0) signal->SetData(Vector, SampleDistance);
    return index;
}

int TSignals::AddSignals(const TMultipleDblVectors &Vectors, double SampleDistance)
{
    // Stays -1 when there are no curves.
    int last = -1;
    for (const TDblVector &v : Vectors)
        last = AddSignal(v, SampleDistance);
    return last;
}

int TSignals::ReplaceSignals(const TMultipleDblVectors &Vectors, double SampleDistance)
{
    Clear();
    return AddSignals(Vectors, SampleDistance);
}

void TSignals::GetSignalData(TSignalDataKind Kind, int Index, TDblVector &Vector) const
{
    // Emptied first, so a failing request does not leave earlier data with the caller.
    Vector.clear();
    if (!IsValid(Index)) throw ESpecialSignals(QStringLiteral("CheckValid, %1").arg(Index));
    TBaseSignal *signal = m_items[size_t(Index)];
    if (auto *processed = dynamic_cast<TProcessedSignal *>(signal))
        processed->GetData(Kind, Vector);
    else if (Kind == TSignalDataKind::sdSamples)
        Vector = signal->Data();
    else
        throw EBaseSignals(TErrorID::erInvalidOperation, QStringLiteral("no spectrum of signal %1").arg(Index));
}

void TSignals::GetAllData(TSignalDataKind Kind, TMultipleDblVectors &Vectors) const
{
    Vectors.clear();
    if (!IsValid(-1)) throw ESpecialSignals(QStringLiteral("CheckValid, -1"));
    // Filled apart from Vectors, so if one spectrum fails the caller is left with an empty result,
    // not a partial one.
    TMultipleDblVectors all(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i)
        GetSignalData(Kind, int(i), all[i]);
    Vectors = std::move(all);
}

void SingleToDblVector(const float *Source, int Count, TDblVector &Vector)
{
    Check16(Count, "Count");
    Vector.assign(Source, Source + Count);
}

void SingleCurvesToVectors(const float *const *Curves, int Count, int Length, TMultipleDblVectors &Vectors)
{
    Check16(Count, "Count");
    Check16(Length, "Length");
    // All curves start as zeros, and a null curve pointer keeps them, so every vector has Length
    // entries.
    Vectors.assign(size_t(Count), TDblVector(size_t(Length), 0));
    for (int c = 0; c < Count; ++c)
        if (Curves[c]) Vectors[c].assign(Curves[c], Curves[c] + Length);
}

void DblVectorToSingle(const TDblVector &Vector, float *Target, int Length)
{
    // The sizes must agree exactly, as Target is written for Length entries with no check of its
    // own.
    if (int64_t(Vector.size()) != Length)
        throw ERangeError(QStringLiteral("Vector dimension differs (vd=%1, plen=%2)").arg(Vector.size()).arg(Length));
    for (int i = 0; i < Length; ++i)
        Target[i] = float(Vector[i]);
}

void JoinStrings(const QString &Separator, const TStringArray &Strings, int High, QString &Result)
{
    Result.clear();
    // High is the last index wanted, limited to what exists: High 5 with three strings gives 2,
    // and High -1 gives an empty result.
    const int last = std::min(High, int(Strings.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        if (i > 0) Result += Separator;
        Result += Strings[size_t(i)];
    }
}
