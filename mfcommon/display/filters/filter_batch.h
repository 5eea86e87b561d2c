#pragma once

#include "mfcommon/display/filters/filter_types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TExtInifile;

// A stored recipe for a set of curves of one length: pre-filters on every curve, a result
// step, post-filters on the result. Kept in filters.ini, section "Batches" (one key per batch)
// and one section "Batch_<name>".
class TFilterBatch
{
public:
    TFilterBatch() { Clear(); }

    void Clear();
    // False for an empty name or a batch the file does not hold; the batch is cleared first.
    [[nodiscard]] bool LoadFromIni(const TExtInifile &Ini, const QString &Name);
    // Rewrites the batch's section. A name that is empty or holds "[", "]", "=" or a line break
    // (it would break the file) is refused and logged; false then.
    bool SaveToIni(TExtInifile &Ini) const;
    // Copies every existing source curve onto its target; with Out, UsedCount becomes the number
    // of present targets averaged into it.
    void CopyCurves(const float *const *Sources, float *const *Targets, float *Out, int Count, int Length);
    // Runs the batch: the targets get the filtered curves, Out (when given) the result curve.
    // SmoothWidth and PeriodLength in samples, SampleRate in Hz.
    void Execute(const float *const *Sources, float *const *Targets, float *Out, int Count, int Length, int SmoothWidth,
                 int PeriodLength, float SampleRate);

    const QString &Name() const { return m_name; }
    void SetName(const QString &Name) { m_name = Name; }
    TCodedNames &PreFilters() { return m_preFilters; }
    const TCodedNames &PreFilters() const { return m_preFilters; }
    TCodedNames &PostFilters() { return m_postFilters; }
    const TCodedNames &PostFilters() const { return m_postFilters; }
    uint8_t ResultType() const { return m_resultType; }
    const QString &ResultName() const { return m_resultName; }
    // Codes outside the table become 0.
    void SetResultType(uint8_t Code);
    int32_t UsedCount() const { return m_usedCount; }

private:
    QString m_name;
    TCodedNames m_preFilters;
    TCodedNames m_postFilters;
    uint8_t m_resultType = kResultNone;
    QString m_resultName;
    int32_t m_usedCount = 0;
};

// The lists offered to the operator and the open batch file.
class TFilters
{
public:
    TFilters();
    ~TFilters();

    // Opens the file on the first call (empty: filters.ini in the base folder) and keeps it;
    // rebuilds the lists.
    void Load(const QString &FileName = QString());
    // BatchNames := the keys of "Batches" in file order.
    void ReadBatchCount();
    void DeleteBatch(const TFilterBatch &Batch, TExtInifile &Ini);

    const TCodedNames &ResultTypes() const { return m_resultTypes; }
    const TCodedNames &FilterTypes() const { return m_filterTypes; }
    const QStringList &BatchNames() const { return m_batchNames; }
    // nullptr before the first Load.
    TExtInifile *Ini() const { return m_ini.get(); }

private:
    TCodedNames m_resultTypes;
    TCodedNames m_filterTypes;
    QStringList m_batchNames;
    std::unique_ptr<TExtInifile> m_ini;
};

// The batch names of FileName (empty: the default file).
void GetFilterBatchNames(QStringList &Strings, const QString &FileName = QString());
