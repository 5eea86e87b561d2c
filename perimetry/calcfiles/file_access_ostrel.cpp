/*
 * Reads and writes curves in two semicolon-separated layouts and tells which of them a file has.
 * ReadFile runs a layout's ParseLines, which fills m_groups with names, counts and distances but
 * skips the samples; GetCurve later opens the file again and takes one column, starting where
 * FirstSampleLine points. ParseLines and FirstSampleLine therefore have to agree on where the
 * samples begin, and the file has to stay unchanged between the two. WriteGroup rebuilds the lines
 * from a group and its curves; the grouped layout also uses the header and footer lines that
 * parsing kept in TOstrelGroupInfo.
 */
#include "perimetry/calcfiles/file_access_ostrel.h"

#include "mfcommon/display/calc/calc_exception.h"
#include "perimetry/calcfiles/string_tools.h"
#include "perimetry/calcfiles/text_lines.h"
#include "platform/delphi/format.h"

#include <QFileInfo>

#include <algorithm>

// A const at namespace scope is private to its unit by default; the extern declarations in the
// included header give these two external linkage.
const QString FormatCsvGrouped = QStringLiteral("csv grouped");
const QString FormatCsvSimple = QStringLiteral("csv simple");

namespace {

const QString Separator = QStringLiteral(";");
// The counts of the layouts are 16-bit words.
const int64_t MaxSampleCount = 65535;

// The words of a set have to stand together in one line, in any order and letter case; a set
// spread over several lines does not match.
const TStringArray GroupedFileWords{QStringLiteral("clinic"), QStringLiteral("address"), QStringLiteral("operator;")};
const TStringArray SimpleGroupWords{QStringLiteral("samples"), QStringLiteral("curves"), QStringLiteral("sampledist")};
const TStringArray GroupStartWords{QStringLiteral("chan"), QStringLiteral("name"), QStringLiteral("range")};
const TStringArray ColumnWords{QStringLiteral("index"), QStringLiteral("channel"), QStringLiteral("values")};
const TStringArray TimeColumnWords{QStringLiteral("time"), QStringLiteral("channel"), QStringLiteral("values")};
const TStringArray GroupNameWords{QStringLiteral("plots of group")};
const TStringArray LengthWords{QStringLiteral("length"), QStringLiteral("dist")};

bool Holds(const QString &Line, const TStringArray &Words)
{
    return ContainsAllTexts(Line, Words, true);
}

bool Holds(const QString &Line, const QString &Word)
{
    return Line.contains(Word, Qt::CaseInsensitive);
}

[[noreturn]] void ConversionFailed(const QString &Text)
{
    throw EBaseException(TErrorID::erTypeConversionFailed, Text);
}

// Field Index of a line as a sample count; the whole line goes into the error.
uint16_t CountField(const QString &Line, size_t Index)
{
    const TStringArray Fields = SplitString(Line, Separator);
    int64_t Count = 0;
    // The index is tested before the field is read, and the range before the cast: 70000 would
    // otherwise wrap to 4464 in 16 bits.
    if (Index >= Fields.size() || !TryStrToInt64(Fields[Index], Count) || Count < 0 || Count > MaxSampleCount)
        ConversionFailed(Line);
    return uint16_t(Count);
}

double FloatField(const QString &Line, size_t Index)
{
    const TStringArray Fields = SplitString(Line, Separator);
    double Value = 0;
    if (Index >= Fields.size() || !TryStrToFloat(Fields[Index], Value)) ConversionFailed(Line);
    return Value;
}

[[noreturn]] void BlockEnds(const QString &FileName, int Group)
{
    throw EBaseException(TErrorID::erStructuralError,
                         QStringLiteral("%1: the file ends inside the header of group %2").arg(FileName).arg(Group));
}

// The line after the (Ordinal + 1)-th line holding Words, Lines.size() when there is none.
qsizetype AfterNth(const QStringList &Lines, const TStringArray &Words, int Ordinal, qsizetype From = 0)
{
    // Ordinal goes down only on a matching line, because && skips the decrement otherwise. With
    // Ordinal 1 the first match lowers it to 0 and the second returns the line after itself.
    for (qsizetype i = From; i < Lines.size(); ++i)
        if (Holds(Lines.at(i), Words) && Ordinal-- == 0) return i + 1;
    return Lines.size();
}

// The column names after the leading columns become the curves.
void SetCurves(TGroupData &Group, const TStringArray &Columns, int Leading, uint16_t Count, double Dist)
{
    // One Count and one Dist serve all curves of the group. With Leading 2 the names
    // "Index;Time;A;B" give the curves A and B; when there are no names beyond the leading ones,
    // the group has no curves.
    for (size_t i = size_t(Leading); i < Columns.size(); ++i)
        Group.CurveNames.push_back(Columns[i]);
    Group.CurveCount = int32_t(Group.CurveNames.size());
    Group.SampleCounts.assign(Group.CurveNames.size(), Count);
    Group.SampleDists.assign(Group.CurveNames.size(), Dist);
}

TStringArray ToArray(const QStringList &Lines, qsizetype From, qsizetype To)
{
    TStringArray Result;
    for (qsizetype i = From; i < To; ++i)
        Result.push_back(Lines.at(i));
    return Result;
}

} // namespace

void TFileAnalyzerOstrel::AnalyzeFile(const QString &FileName)
{
    if (!QFileInfo(FileName).isFile()) throw EBaseException(TErrorID::erFileNotFound, FileName);
    m_formatName.clear();
    // The earliest matching line decides; a line that holds both word sets counts as grouped,
    // since that test comes first.
    for (const QString &Line : ReadTextLines(FileName)) {
        if (Holds(Line, GroupedFileWords)) {
            m_formatName = FormatCsvGrouped;
            return;
        }
        if (Holds(Line, SimpleGroupWords)) {
            m_formatName = FormatCsvSimple;
            return;
        }
    }
}

TFACustomOstrel::TFACustomOstrel()
{
    AddFormat(FormatCsvGrouped);
}

bool TFACustomOstrel::ReadFile()
{
    // The flag drops before anything can return or raise, so a missing file or a failed parse
    // cannot leave the object marked as loaded from an earlier read.
    m_loaded = false;
    ClearGroups();
    if (m_fileName.isEmpty() || !QFileInfo(m_fileName).isFile()) return false;
    try {
        ParseLines(ReadTextLines(m_fileName));
    } catch (...) {
        // ParseLines may already have stored the groups ahead of a broken one; they are dropped
        // before the same exception goes on to the caller.
        ClearGroups();
        throw;
    }
    m_loaded = true;
    return true;
}

TMultipleDblVectors TFACustomOstrel::GetGroupCurves(int GroupIdx)
{
    CheckIndex(true, GroupIdx, 0, false);
    TMultipleDblVectors Curves;
    // Every GetCurve reads the whole file again, so a group of 8 curves takes 8 passes over it.
    for (int c = 0; c < m_groups[size_t(GroupIdx)].CurveCount; ++c)
        Curves.push_back(GetCurve(GroupIdx, c));
    return Curves;
}

const TOstrelGroupInfo *TFACustomOstrel::InfoOf(const TGroupData &Group)
{
    // Null when the group has no private data or holds that of another format, so callers test the
    // result before using it.
    return dynamic_cast<const TOstrelGroupInfo *>(Group.Private.get());
}

TDblVector TFACustomOstrel::ReadSamples(int GroupIdx, int CurveIdx)
{
    CheckIndex(true, GroupIdx, CurveIdx, true);
    const TGroupData &Group = m_groups[size_t(GroupIdx)];
    const TOstrelGroupInfo *Info = InfoOf(Group);
    // Curve indexes do not count the index and time columns: with 2 leading columns, curve 1 is
    // field 3 of a sample line.
    const size_t Column = size_t((Info ? Info->LeadingColumns : 0) + CurveIdx);
    const QStringList Lines = ReadTextLines(m_fileName);
    TDblVector Samples;
    qsizetype Line = FirstSampleLine(Lines, GroupIdx);
    // The header's count is an upper limit. When the file ends earlier the result is shorter and
    // no error is raised.
    for (int s = 0; s < Group.SampleCounts[size_t(CurveIdx)] && Line < Lines.size(); ++s, ++Line) {
        const TStringArray Fields = SplitString(Lines.at(Line), Separator);
        // A missing or empty field names its line; a field that is no number names itself.
        if (Column >= Fields.size() || Fields[Column].trimmed().isEmpty()) ConversionFailed(Lines.at(Line));
        double Value = 0;
        if (!TryStrToFloat(Fields[Column], Value)) ConversionFailed(Fields[Column]);
        Samples.push_back(Value);
    }
    return Samples;
}

void TFACustomOstrel::CheckGroupToWrite(const TMultipleDblVectors &Curves, const TGroupData &Group)
{
    // The text names the list that disagrees with CurveCount. Once all three pass, a curve index
    // valid in Curves is valid in SampleCounts too, which SampleAt relies on.
    auto Check = [&](size_t Size, const char *Text) {
        if (int64_t(Size) != Group.CurveCount)
            throw EBaseException(TErrorID::erInvalidParameter, QString::fromLatin1(Text));
    };
    Check(Curves.size(), "Curves, GroupData");
    Check(Group.SampleCounts.size(), "SampleCounts, GroupData");
    Check(Group.SampleDists.size(), "SampleDists, GroupData");
}

int TFACustomOstrel::LargestSampleCount(const TGroupData &Group)
{
    int Largest = 0;
    for (uint16_t Count : Group.SampleCounts)
        Largest = std::max(Largest, int(Count));
    return Largest;
}

double TFACustomOstrel::SampleAt(const TMultipleDblVectors &Curves, const TGroupData &Group, size_t Curve, int Sample)
{
    const TDblVector &C = Curves[Curve];
    // Curves of different length share the same rows, so the shorter ones are filled with zeros:
    // with counts 3 and 2, the third row holds 0 for the second curve. A vector shorter than its
    // count is filled the same way.
    return Sample < Group.SampleCounts[Curve] && size_t(Sample) < C.size() ? C[size_t(Sample)] : 0.0;
}

void TFAOstrelCSVGrouped::ParseLines(const QStringList &Lines)
{
    const qsizetype N = Lines.size();
    qsizetype i = 0;
    // Without any group start line the whole file becomes header and no group is stored.
    for (; i < N && !Holds(Lines.at(i), GroupStartWords); ++i)
        m_fileHeader.push_back(Lines.at(i));
    TOstrelGroupInfo *Last = nullptr;
    bool InFooter = false;
    while (i < N) {
        const QString &Line = Lines.at(i);
        if (Holds(Line, GroupStartWords)) {
            qsizetype Columns = i;
            while (Columns < N && !Holds(Lines.at(Columns), ColumnWords))
                ++Columns;
            if (Columns + 2 >= N) BlockEnds(m_fileName, int(m_groups.size()) + 1);
            const TStringArray Block = ToArray(Lines, i, Columns + 3);
            TGroupData Group;
            auto Info = std::make_shared<TOstrelGroupInfo>();
            const int NameLine = IndexOfItemContainingAll(Block, GroupNameWords, true);
            if (NameLine >= 0) {
                // The name is the third field: "Plots of Group;2;Left" gives "Left". With fewer
                // fields the name stays empty.
                const TStringArray Fields = SplitString(Block[size_t(NameLine)], Separator);
                if (Fields.size() > 2) Group.Name = Fields[2];
            }
            uint16_t Count = 0;
            double Dist = 0;
            // The count is field 1 and the distance field 3, as in "Length;200;Dist;0.5". A block
            // without such a line keeps count 0, and its curves then read as empty.
            const int LengthLine = IndexOfItemContainingAll(Block, LengthWords, true);
            if (LengthLine >= 0) {
                Count = CountField(Block[size_t(LengthLine)], 1);
                Dist = FloatField(Block[size_t(LengthLine)], 3);
            }
            // The column line is third from the end, because the block was cut two lines after it.
            // The search above already required "index" in it, so LeadingColumns is 1, or 2 with a
            // time column.
            const QString &ColumnLine = Block[Block.size() - 3];
            Info->LeadingColumns = (Holds(ColumnLine, QStringLiteral("index")) ? 1 : 0) +
                                   (Holds(ColumnLine, QStringLiteral("time")) ? 1 : 0);
            SetCurves(Group, SplitStringTrimmed(Block.back(), Separator), Info->LeadingColumns, Count, Dist);
            Info->HeaderLines = Block;
            // The raw pointer stays valid when the group moves into m_groups and when that vector
            // grows, since the info object itself stays on the heap under its shared pointer.
            Last = Info.get();
            Group.Private = std::move(Info);
            m_groups.push_back(std::move(Group));
            InFooter = false;
            i = Columns + 3;
            continue;
        }
        // The footer opens at a line that is exactly "values" and runs to the next group start.
        // Lines before it are samples, which are passed over here and read on demand by
        // ReadSamples.
        if (Last && (InFooter || Line.compare(QStringLiteral("values"), Qt::CaseInsensitive) == 0)) {
            InFooter = true;
            Last->FooterLines.push_back(Line);
        }
        ++i;
    }
}

qsizetype TFAOstrelCSVGrouped::FirstSampleLine(const QStringList &Lines, int GroupIdx) const
{
    // The group by its place in the file, as ReadFile counted it; its number would also match
    // inside other numbers and names.
    const qsizetype Named = AfterNth(Lines, GroupNameWords, GroupIdx);
    // Searching from the group's name line keeps out the column lines of earlier groups. A column
    // line at 10 gives 11 here and 13 after the addition, the same line at which ParseLines goes
    // on after the block.
    const qsizetype Columns = AfterNth(Lines, ColumnWords, 0, Named);
    return std::min(Columns + 2, Lines.size());
}

TDblVector TFAOstrelCSVGrouped::GetCurve(int GroupIdx, int CurveIdx)
{
    return ReadSamples(GroupIdx, CurveIdx);
}

void TFAOstrelCSVGrouped::WriteGroup(const QString &FileName, const TMultipleDblVectors &Curves, bool Append,
                                     const TGroupData &Group)
{
    CheckGroupToWrite(Curves, Group);
    const bool Extend = Append && QFileInfo(FileName).isFile();
    // Existing groups are counted by their name lines, so a file that holds two gives the new one
    // number 3.
    int Number = 1;
    if (Extend)
        for (const QString &Line : ReadTextLines(FileName))
            if (Holds(Line, GroupNameWords)) ++Number;

    QStringList Out;
    // A file made anew starts with the header that tells its layout.
    if (!Extend) AddStringsToList(Out, m_fileHeader);
    bool IndexColumn = false, TimeColumn = false;
    const TOstrelGroupInfo *Info = InfoOf(Group);
    if (Info)
        for (const QString &Line : Info->HeaderLines) {
            // The stored header decides which leading columns the rows get, so that rows and
            // column line match. A group without this info is written with neither header nor
            // leading columns.
            IndexColumn = IndexColumn || Holds(Line, ColumnWords);
            TimeColumn = TimeColumn || Holds(Line, TimeColumnWords);
            // Only the name line is made afresh, with the new number and the group's current name;
            // the other header lines go out as stored.
            Out << (Holds(Line, GroupNameWords)
                        ? QStringLiteral("Plots of Group;") + IntToStr(Number) + Separator + Group.Name
                        : Line);
        }
    const double Dist = Group.SampleDists.empty() ? 0.0 : Group.SampleDists.front();
    const int Largest = LargestSampleCount(Group);
    // The index counts from 1 and the time from 0, in steps of the first curve's distance: with
    // Dist 0.5 the third row starts with index 3 and time 1.
    for (int s = 0; s < Largest; ++s) {
        TStringArray Fields;
        if (IndexColumn) Fields.push_back(IntToStr(s + 1));
        if (TimeColumn) Fields.push_back(FloatToStr(s * Dist));
        for (size_t c = 0; c < Curves.size(); ++c)
            Fields.push_back(FloatToStr(SampleAt(Curves, Group, c, s)));
        // Without leading columns the row opens with a separator, so the first curve still stands
        // in field 1; every row also ends with one.
        Out << (IndexColumn || TimeColumn ? QString() : Separator) + JoinStrings(Separator, Fields) + Separator;
    }
    if (Info) AddStringsToList(Out, Info->FooterLines);
    WriteTextLines(FileName, Out, Extend);
}

TFAOstrelCSVSimple::TFAOstrelCSVSimple()
{
    AddFormat(FormatCsvSimple);
}

void TFAOstrelCSVSimple::ParseLines(const QStringList &Lines)
{
    const qsizetype N = Lines.size();
    qsizetype i = 0;
    for (; i < N && !Holds(Lines.at(i), SimpleGroupWords); ++i)
        m_fileHeader.push_back(Lines.at(i));
    while (i < N) {
        const QString &Line = Lines.at(i);
        if (!Holds(Line, SimpleGroupWords)) {
            ++i;
            continue;
        }
        // The line after the count line has to exist, as it holds the column names.
        if (i + 1 >= N) BlockEnds(m_fileName, int(m_groups.size()) + 1);
        TGroupData Group;
        auto Info = std::make_shared<TOstrelGroupInfo>();
        const uint16_t Count = CountField(Line, 1);
        // In "Samples;100;Curves;2;SampleDist;0.5;" the count is field 1 and the distance field 5.
        // The curve count in field 3 is not read; the curves follow from the column names.
        const double Dist = FloatField(Line, 5);
        const QString &ColumnLine = Lines.at(i + 1);
        Info->LeadingColumns =
            (Holds(ColumnLine, QStringLiteral("point")) ? 1 : 0) + (Holds(ColumnLine, QStringLiteral("time")) ? 1 : 0);
        // "Point;Curve_1;Curve_2;" has one leading column and gives two curves; trimming drops the
        // empty field that the closing separator makes.
        SetCurves(Group, SplitStringTrimmed(ColumnLine, Separator), Info->LeadingColumns, Count, Dist);
        Info->HeaderLines = {Line, ColumnLine};
        Group.Private = std::move(Info);
        m_groups.push_back(std::move(Group));
        i += 2;
    }
}

qsizetype TFAOstrelCSVSimple::FirstSampleLine(const QStringList &Lines, int GroupIdx) const
{
    // AfterNth stops at the column names, and one more step reaches the samples: a count line at 4
    // gives 6, in step with the i += 2 of ParseLines.
    return std::min(AfterNth(Lines, SimpleGroupWords, GroupIdx) + 1, Lines.size());
}

TDblVector TFAOstrelCSVSimple::GetCurve(int GroupIdx, int CurveIdx)
{
    return ReadSamples(GroupIdx, CurveIdx);
}

void TFAOstrelCSVSimple::WriteGroup(const QString &FileName, const TMultipleDblVectors &Curves, bool Append,
                                    const TGroupData &Group)
{
    Q_UNUSED(Append);
    CheckGroupToWrite(Curves, Group);
    const int Largest = LargestSampleCount(Group);
    const double Dist = Group.SampleDists.empty() ? 0.0 : Group.SampleDists.front();
    QStringList Out;
    // The field order is the one ParseLines expects, with the largest count standing for all
    // curves.
    Out << QStringLiteral("Samples;%1;Curves;%2;SampleDist;%3;")
               .arg(Largest)
               .arg(Group.CurveCount)
               .arg(FloatToStr(Dist));
    // "Point" makes ParseLines see one leading column. The curves are numbered from 1, so the
    // names in Group.CurveNames do not reach the file.
    QString Names = QStringLiteral("Point");
    for (int n = 1; n <= Group.CurveCount; ++n)
        Names += QStringLiteral(";Curve_%1").arg(n);
    Out << Names + Separator;
    for (int s = 0; s < Largest; ++s) {
        QString Line = IntToStr(s + 1);
        for (size_t c = 0; c < Curves.size(); ++c)
            Line += Separator + FloatToStr(SampleAt(Curves, Group, c, s));
        Out << Line + Separator;
    }
    Out << QStringLiteral("END OF FILE");
    WriteTextLines(FileName, Out, false);
}
