/*
 * Stores filter batches in an ini file and runs them on a set of curves. A batch is loaded from
 * its own section or put together through its setters; Execute then copies the sources to the
 * targets, filters the targets in place, reduces them to one curve and filters that curve alone.
 * The keys of "Batches" name the batches, and each name leads to its section, so saving and
 * deleting touch both places. The lists for choosing are rebuilt by Load, which has to run before
 * the open file can be used.
 */
#include "mfcommon/display/filters/filter_batch.h"

#include "common/config/general_data.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/math/averaging.h"
#include "mfcommon/display/filters/batch_steps.h"
#include "mfcommon/display/filters/dsp_filter_names.h"

#include <QRegularExpression>

namespace {
const QString kBatches = QStringLiteral("Batches");

QString SectionOf(const QString &name)
{
    return QStringLiteral("Batch_") + name;
}

TCodedNames ReadFilters(const TExtInifile &ini, const QString &section, const QString &prefix)
{
    // Entries count up from 0 without gaps, as the first code 0 ends the list: with PreTp_0 = 1,
    // PreTp_1 = 4 and no PreTp_2, the default 0 stops the loop after two filters.
    TCodedNames filters;
    for (int i = 0;; ++i) {
        const QString n = QString::number(i);
        const auto code =
            uint8_t(ini.ReadIntegerInRange(section, prefix + QStringLiteral("Tp_") + n, kFilterNone, kFilterLast, 0));
        if (code == kFilterNone) break;
        // Code 6 is shared by all DSP filters, so only the stored name tells them apart; for the
        // other codes the fixed name is a fallback.
        filters.append({ini.ReadString(section, prefix + QStringLiteral("Nm_") + n, FilterTypeName(code)), code});
    }
    return filters;
}

void WriteFilters(TExtInifile &ini, const QString &section, const QString &prefix, const TCodedNames &filters)
{
    // No end mark is written, so the caller has to erase the section first.
    for (int i = 0; i < filters.size(); ++i) {
        const QString n = QString::number(i);
        ini.WriteString(section, prefix + QStringLiteral("Nm_") + n, filters[i].Name);
        ini.WriteInteger(section, prefix + QStringLiteral("Tp_") + n, filters[i].Code);
    }
}
} // namespace

void TFilterBatch::Clear()
{
    m_name.clear();
    m_preFilters.clear();
    m_postFilters.clear();
    m_resultType = kResultNone;
    m_resultName = ResultTypeName(kResultNone);
    m_usedCount = 0;
}

void TFilterBatch::SetResultType(uint8_t Code)
{
    m_resultType = Code <= kResultLast ? Code : kResultNone;
    m_resultName = ResultTypeName(m_resultType);
}

bool TFilterBatch::LoadFromIni(const TExtInifile &Ini, const QString &Name)
{
    // Cleared before the checks, so a failed load leaves an empty batch and not the previous one.
    Clear();
    const QString section = SectionOf(Name);
    if (Name.isEmpty() || !Ini.SectionExists(section)) return false;
    m_name = Name;
    m_preFilters = ReadFilters(Ini, section, QStringLiteral("Pre"));
    SetResultType(uint8_t(Ini.ReadIntegerInRange(section, QStringLiteral("ResTp"), kResultNone, kResultLast, 0)));
    // Without a result step Execute returns before the post-filters, so none are read here and
    // none are saved.
    if (m_resultType != kResultNone) m_postFilters = ReadFilters(Ini, section, QStringLiteral("Post"));
    return true;
}

bool TFilterBatch::SaveToIni(TExtInifile &Ini) const
{
    static const QRegularExpression breaksFile(QStringLiteral("[\\[\\]=\\r\\n]"));
    if (m_name.isEmpty() || m_name.contains(breaksFile)) {
        WriteDebugLine(
            kLogWorkflow,
            QStringLiteral("Filter batch not saved, its name cannot stand in %1: \"%2\"").arg(Ini.FileName(), m_name));
        return false;
    }
    Ini.WriteBool(kBatches, m_name, true);
    const QString section = SectionOf(m_name);
    // Without this, a list cut from three filters to two would leave its old PreTp_2 behind, and
    // the next load would bring the third filter back.
    Ini.EraseSection(section);
    WriteFilters(Ini, section, QStringLiteral("Pre"), m_preFilters);
    // LoadFromIni does not read this name; it derives it from ResTp.
    Ini.WriteString(section, QStringLiteral("ResNm"), ResultTypeName(m_resultType));
    Ini.WriteInteger(section, QStringLiteral("ResTp"), m_resultType);
    if (m_resultType != kResultNone) WriteFilters(Ini, section, QStringLiteral("Post"), m_postFilters);
    return true;
}

void TFilterBatch::CopyCurves(const float *const *Sources, float *const *Targets, float *Out, int Count, int Length)
{
    for (int c = 0; c < Count; ++c)
        if (Sources[c] && Targets[c]) std::copy(Sources[c], Sources[c] + Length, Targets[c]);
    if (Out) m_usedCount = AverageCurves(Targets, Out, Count, Length);
}

void TFilterBatch::Execute(const float *const *Sources, float *const *Targets, float *Out, int Count, int Length,
                           int SmoothWidth, int PeriodLength, float SampleRate)
{
    // Without Out nothing below sets the count, so it has to be 0 from here on.
    m_usedCount = 0;
    CopyCurves(Sources, Targets, Out, Count, Length);
    for (const TCodedName &filter : m_preFilters)
        ApplyFilter(Targets, Count, Length, SampleRate, PeriodLength, SmoothWidth, filter.Name, filter.Code);
    if (!Out) return;
    if (m_resultType == kResultNone) {
        // Averaged again, because the average made by CopyCurves predates the pre-filters.
        m_usedCount = AverageCurves(Targets, Out, Count, Length);
        return;
    }
    m_usedCount = ComputeBatchResult(Targets, Out, Count, Length, SmoothWidth, PeriodLength, SampleRate, m_resultType);
    // The result is passed as a set of one curve, so the same filter routine serves both lists.
    float *const result[] = {Out};
    for (const TCodedName &filter : m_postFilters)
        ApplyFilter(result, 1, Length, SampleRate, PeriodLength, SmoothWidth, filter.Name, filter.Code);
}

TFilters::TFilters() = default;
TFilters::~TFilters() = default;

void TFilters::Load(const QString &FileName)
{
    // Once a file is open, a FileName given in a later call has no effect.
    if (!m_ini) {
        const QString file =
            FileName.isEmpty() ? ExistingNameIn(GeneralData().BasePath, QStringLiteral("filters.ini")) : FileName;
        m_ini = OpenExtIniFile(file, 0);
    }
    m_filterTypes.clear();
    // "none" and "DLL" are not offered; DSP filters follow below, one entry per name, all with the
    // same code.
    for (uint8_t code = kFilterSmooth1; code <= kFilterRemoveDC; ++code)
        m_filterTypes.append({FilterTypeName(code), code});
    QStringList dspNames;
    ReadDspFilterNames(dspNames);
    for (const QString &name : dspNames)
        m_filterTypes.append({QStringLiteral("DSP:") + name, kFilterDsp});
    m_resultTypes.clear();
    for (uint8_t code = kResultAverage; code <= kResultVexlora; ++code)
        m_resultTypes.append({ResultTypeName(code), code});
    ReadBatchCount();
}

void TFilters::ReadBatchCount()
{
    m_batchNames.clear();
    if (m_ini) m_ini->ReadSection(kBatches, m_batchNames);
}

void TFilters::DeleteBatch(const TFilterBatch &Batch, TExtInifile &Ini)
{
    // BatchNames keeps the deleted name until ReadBatchCount runs again.
    Ini.DeleteKey(kBatches, Batch.Name());
    Ini.EraseSection(SectionOf(Batch.Name()));
}

void GetFilterBatchNames(QStringList &Strings, const QString &FileName)
{
    TFilters filters;
    filters.Load(FileName);
    Strings = filters.BatchNames();
}
