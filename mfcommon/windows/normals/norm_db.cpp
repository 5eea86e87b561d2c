/*
 * Fetches one set of normal values from a database and keeps it per value definition and segment,
 * with the minimum and maximum of each definition. The names are set first and the table is
 * activated, then Selection and SegScale are filled and SelectNormals is called. ValsValid, also
 * its return value, tells whether the arrays may be used; the getters do not check it. Database
 * errors are caught and logged here, so callers see them as an inactive table or a false result.
 */
#include "mfcommon/windows/normals/norm_db.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/delphi/exceptions.h"

#include <QtEndian>

#include <algorithm>

namespace mfwindows {

namespace {

// Start values for the search, deliberately the wrong way round: the first value read replaces
// both. They remain visible through GetMinVal and GetMaxVal for a definition that got no data.
constexpr float kNoMin = 9.999e13f;
constexpr float kNoMax = -9.999e13f;

struct TValTypeEntry
{
    int Code;
    const char *Name;
    int Kind; // analysis kind, -1 for none
};

// Code 1 is the P1 amplitude and 2 the N1 amplitude.
constexpr TValTypeEntry kValTypes[] = {
    {1, "AMPLB", 0},  {2, "AMPLA", 1},  {3, "AMPLC", 2},  {10, "LATA", 3},  {11, "LATB", 4},
    {12, "LATC", 5},  {20, "SCLR", 6},  {30, "DFT0", 7},  {31, "DFT1", 10}, {32, "DFT2", 13},
    {40, "VALA", -1}, {41, "VALB", -1}, {42, "VALC", -1}, {50, "SNR", -1},
};

// The bounds of the view-angle range as the decimal texts they were compared with: 0.85 × 30
// is 25.5, not the double just below it.
double ShortestDecimal(double Value)
{
    return QString::number(Value, 'g', 15).toDouble();
}

bool IsRightEye(const TNormSelection &S)
{
    // The eye text decides first, and the channel counts only when the text names neither side.
    // "OD" or "RA" is right, "OS" or "LA" is left, and any other text is right on channel 1 and
    // left elsewhere.
    const QString eye = S.EyeText;
    if (eye == QLatin1String("OD") || eye.startsWith(u'R')) return true;
    return eye != QLatin1String("OS") && !eye.startsWith(u'L') && S.Chan == 1;
}

// The conditions of a selection without its value definition; the parameters are bound by
// BindSelection.
QString SelectionSql(const TNormSelection &S)
{
    // The optional conditions must be tested with the same flags as in BindSelection, so that each
    // parameter in the text gets a value and none is bound that the text lacks.
    QString sql = QStringLiteral("select * from normals where Res = :res and StimType = :stimtype"
                                 " and ValType = :valtype and (Channel = :eye1 or Channel = :eye2)");
    if (S.UseSex) sql += QStringLiteral(" and Sex = :sex");
    // The recording's single against the stored double.
    if (S.UseDistortion) sql += QStringLiteral(" and abs(Distortion - :distortion) <= :tolerance");
    if (S.UseViewAngle) sql += QStringLiteral(" and ViewAngle >= :anglemin and ViewAngle <= :anglemax");
    if (S.UseAge)
        sql += QStringLiteral(" and AgeLow <= :age and AgeHigh >= :age");
    else
        sql += QStringLiteral(" and AgeHigh = 0");
    return sql + QStringLiteral(" and ValDef = :valdef order by recd");
}

void BindSelection(TQuery &Query, const TNormSelection &S)
{
    // The parameter valdef is left out here because SelectNormals sets it anew for each round.
    Query.ParamByName(QStringLiteral("res")).SetAsInteger(S.Res);
    Query.ParamByName(QStringLiteral("stimtype")).SetAsInteger(S.StimType);
    Query.ParamByName(QStringLiteral("valtype")).SetAsInteger(S.ValType);
    const bool right = IsRightEye(S);
    Query.ParamByName(QStringLiteral("eye1")).SetAsString(right ? QStringLiteral("OD") : QStringLiteral("OS"));
    Query.ParamByName(QStringLiteral("eye2")).SetAsString(right ? QStringLiteral("RA") : QStringLiteral("LA"));
    if (S.UseSex) Query.ParamByName(QStringLiteral("sex")).SetAsString(QString(S.Sex));
    if (S.UseDistortion) {
        Query.ParamByName(QStringLiteral("distortion")).SetAsFloat(double(S.Distortion));
        // The tolerance is relative, one millionth of the factor: 4e-6 for a factor of 4.
        Query.ParamByName(QStringLiteral("tolerance")).SetAsFloat(1e-6 * std::abs(double(S.Distortion)));
    }
    if (S.UseViewAngle) {
        // The range spans 15 percent to either side, so an angle of 30 accepts rows from 25.5 to
        // 34.5.
        Query.ParamByName(QStringLiteral("anglemin")).SetAsFloat(ShortestDecimal(0.85 * double(S.ViewAngle)));
        Query.ParamByName(QStringLiteral("anglemax")).SetAsFloat(ShortestDecimal(1.15 * double(S.ViewAngle)));
    }
    if (S.UseAge) Query.ParamByName(QStringLiteral("age")).SetAsInteger(S.Age);
}

// All monitor variants (codes below 16) share their normals; the other devices have their own.
bool DeviceFits(int RowDevice, int Device)
{
    // A row of device 3 fits device 7, but a row of device 16 fits nothing except device 16.
    return RowDevice >= 16 ? RowDevice == Device : Device < 16;
}

} // namespace

QString ValTypeName(int ValType)
{
    for (const TValTypeEntry &e : kValTypes)
        if (e.Code == ValType) return QString::fromLatin1(e.Name);
    return QString();
}

int ValTypeOfKind(int Kind)
{
    // Entries without a kind hold -1, so the first test keeps a Kind of -1 from matching them.
    for (const TValTypeEntry &e : kValTypes)
        if (e.Kind >= 0 && e.Kind == Kind) return e.Code;
    return -1;
}

TNormDB::TNormDB(QObject *Owner) : QObject(Owner), m_table(std::make_unique<TTable>())
{
    // Full length from the start, so SelectNormals can write by index without resizing.
    for (std::vector<float> &v : Vals)
        v.assign(kNormSegments, 0.0f);
    // A scale of 1 leaves the stored values as they are.
    SegScale.fill(1.0f);
}

TNormDB::~TNormDB()
{
    SetActive(false);
}

void TNormDB::SetDataBase(const QString &Value)
{
    m_dataBase = Value;
    Reopen();
}

void TNormDB::SetTableName(const QString &Value)
{
    m_tableName = Value;
    Reopen();
}

void TNormDB::Reopen()
{
    // On a closed table a new name is just remembered; it takes effect at the next
    // SetActive(true).
    if (!Active()) return;
    SetActive(false);
    SetActive(true);
}

bool TNormDB::Active() const
{
    return m_table->Active();
}

void TNormDB::SetActive(bool Value)
{
    // An open table is closed in either case, so SetActive(true) also serves to reopen it under
    // the current names.
    if (m_table->Active()) m_table->Close();
    if (!Value) return;
    try {
        m_table->SetDatabaseName(m_dataBase);
        m_table->SetTableName(m_tableName);
        m_table->Open();
    } catch (const Exception &e) {
        // The failure does not reach the caller, who has to ask Active() whether the table opened.
        WriteDebugLine(kLogDatabase, QStringLiteral("normals table not opened: ") + e.Message());
    }
}

float TNormDB::GetMinVal(int k) const
{
    // Value definitions count from 1; a number out of range gives 0 rather than an error.
    return k >= 1 && k <= kNormValDefs ? MinVals[size_t(k - 1)] : 0.0f;
}

float TNormDB::GetMaxVal(int k) const
{
    return k >= 1 && k <= kNormValDefs ? MaxVals[size_t(k - 1)] : 0.0f;
}

float TNormDB::GetSetMean(int k, const TCombSet &Members, int n) const
{
    if (k < 1 || k > kNormValDefs || Members.IsEmpty()) return 0.0f;
    double sum = 0;
    int count = 0;
    // Members beyond n are left out of both the sum and the count. With members 1 and 3 and n = 2,
    // the result is the value of segment 1 alone.
    for (int s = 1; s <= std::min(n, kNormSegments); ++s)
        if (Members.Contains(s)) {
            sum += Vals[size_t(k - 1)][size_t(s - 1)];
            ++count;
        }
    return count > 0 ? float(sum / count) : 0.0f;
}

bool TNormDB::SelectNormals()
{
    // Cleared before the first return, so values of an earlier selection do not pass as current
    // when the table is closed.
    ValsValid = false;
    if (!Active()) return false;
    const TNormSelection &S = Selection;
    // Assumed valid from here; each failure below withdraws it, and nothing sets it again during
    // this call.
    ValsValid = true;
    MinVals.fill(kNoMin);
    MaxVals.fill(kNoMax);
    int loaded = 0;
    try {
        TQuery query;
        query.SetDatabaseName(m_dataBase);
        query.SetSQL(SelectionSql(S));
        BindSelection(query, S);
        for (int k = 1; k <= kNormValDefs; ++k) {
            const size_t d = size_t(k - 1);
            query.Close();
            // The statement stays the same for all rounds; the query is closed, given the next
            // definition and opened again.
            query.ParamByName(QStringLiteral("valdef")).SetAsInteger(k);
            query.Open();
            if (query.IsEmpty()) {
                // The first three definitions are required. If the fourth is the first one
                // missing, loaded is 3, the set stays valid and the deviation is estimated after
                // the loop.
                if (loaded < 3) ValsValid = false;
                break;
            }
            query.First(); // the oldest row of the set
            // A foreign device makes the set invalid but does not end the loop; later rounds skip
            // the data because ValsValid is already false.
            if (!DeviceFits(query.FieldByName(QStringLiteral("StimDev"))->AsInteger(), S.StimDev)) ValsValid = false;
            if (ValsValid) {
                const QByteArray data = query.FieldByName(QStringLiteral("Data"))->AsBlob();
                // The blob holds one four-byte float per segment, so 61 segments need 244 bytes.
                // Surplus bytes are ignored.
                if (S.Res < 1 || S.Res > kNormSegments || data.size() < qsizetype(S.Res) * 4) {
                    WriteDebugLine(kLogDatabase, QStringLiteral("normal values of value definition %1 unreadable: "
                                                                "%2 bytes for %3 segments")
                                                     .arg(k)
                                                     .arg(data.size())
                                                     .arg(S.Res));
                    ValsValid = false;
                } else {
                    for (int i = 0; i < S.Res; ++i) {
                        // The bytes are little-endian whatever the host uses. Dividing before the
                        // comparison makes the minimum and maximum refer to the scaled values.
                        const float value = qFromLittleEndian<float>(data.constData() + 4 * i) / SegScale[size_t(i)];
                        Vals[d][size_t(i)] = value;
                        MinVals[d] = std::min(MinVals[d], value);
                        MaxVals[d] = std::max(MaxVals[d], value);
                    }
                }
            }
            loaded = k;
        }
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("normal values not selected: ") + e.Message());
        ValsValid = false;
    }
    // Reached with 3 when the fourth definition had no row. A mean vector from 2 to 12 then gives
    // a deviation of 1.
    if (loaded == 3 && ValsValid) {
        // Without a deviation row every segment gets a tenth of the mean vector's spread, the
        // same at every selection.
        const float deviation = 0.1f * (MaxVals[0] - MinVals[0]);
        for (int i = 0; i < S.Res; ++i)
            Vals[3][size_t(i)] = deviation;
        // With the same value in every segment, minimum and maximum coincide.
        MinVals[3] = MaxVals[3] = deviation;
        WriteDebugLine(kLogDatabase,
                       QStringLiteral("normal set without standard deviation: estimated as 0.1 x spread of the mean"));
    }
    return ValsValid;
}

bool TNormDB::EmptyNDB()
{
    const bool wasOpen = Active();
    try {
        // The table is closed for emptying and opened again on success and on failure alike, if it
        // was open before. A table that was closed stays closed.
        if (wasOpen) m_table->Close();
        m_table->SetDatabaseName(m_dataBase);
        m_table->SetTableName(m_tableName);
        m_table->EmptyTable();
    } catch (const Exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("normals table not emptied: ") + e.Message());
        if (wasOpen) SetActive(true);
        return false;
    }
    if (wasOpen) SetActive(true);
    return true;
}

} // namespace mfwindows
