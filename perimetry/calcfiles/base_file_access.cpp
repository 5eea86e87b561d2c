/*
 * Guards access to the groups of a loaded file and keeps the formats and the analyzer of a shared
 * manager. The getters go through CheckIndex first, so a missing load or a bad index throws
 * EBaseException instead of reading outside m_groups.
 */
#include "perimetry/calcfiles/base_file_access.h"

#include "mfcommon/display/calc/calc_exception.h"

int TCustomFileAccess::GetGroupCount() const
{
    CheckIndex(false, 0, 0, false);
    return int(m_groups.size());
}

int TCustomFileAccess::GetCurveCount(int GroupIdx) const
{
    CheckIndex(true, GroupIdx, 0, false);
    return m_groups[size_t(GroupIdx)].CurveCount;
}

// The reference points into m_groups and must not be used after ClearGroups.
const TGroupData &TCustomFileAccess::GetGroup(int GroupIdx) const
{
    CheckIndex(true, GroupIdx, 0, false);
    return m_groups[size_t(GroupIdx)];
}

// The group test has to precede the curve test, which reads that group's CurveCount; with a count
// of 3, curves 0 to 2 pass and 3 throws. CheckCurve has no effect without CheckGroup.
void TCustomFileAccess::CheckIndex(bool CheckGroup, int GroupIdx, int CurveIdx, bool CheckCurve) const
{
    if (!m_loaded) throw EBaseException(TErrorID::erNotInitialized);
    if (!CheckGroup) return;
    if (GroupIdx < 0 || GroupIdx >= int(m_groups.size()))
        throw EBaseException(TErrorID::erInvalidParameter, QStringLiteral("AGroupIdx, %1").arg(GroupIdx));
    if (CheckCurve && (CurveIdx < 0 || CurveIdx >= m_groups[size_t(GroupIdx)].CurveCount))
        throw EBaseException(TErrorID::erInvalidParameter, QStringLiteral("AColIdx, %1").arg(CurveIdx));
}

// Leaves m_loaded as it is.
void TCustomFileAccess::ClearGroups()
{
    m_groups.clear();
    m_fileHeader.clear();
}

void TFileAccessManager::InitInstance()
{
    m_formats.clear();
}

void TFileAccessManager::DoneInstance()
{
    m_analyzer.reset();
    m_formats.clear();
}

// A null pointer throws before the reset, so the previous analyzer stays in place.
void TFileAccessManager::SetAnalyzer(TCustomFileAnalyzer *Analyzer)
{
    if (!Analyzer) throw EBaseException(TErrorID::erInvalidParameter, QStringLiteral("Analyzer"));
    m_analyzer.reset(Analyzer);
}

void TFileAccessManager::RegisterFormat(TCustomFileAccess *Format)
{
    if (!Format) throw EBaseException(TErrorID::erInvalidParameter, QStringLiteral("Format"));
    m_formats.emplace_back(Format);
}

TFileAccessManager &FileAccessManager()
{
    return TBaseSingleton::Instance<TFileAccessManager>();
}
