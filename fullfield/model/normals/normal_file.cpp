// The normal-value table of the record: its two file forms and the look-up for the patient.

#include "common/config/general_data.h"
#include "common/convert/text_convert.h"
#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fields per entry. TField, kIniKeys, EntryFields and the CSV header in SaveNormalFile all follow
// the same order and must change together.
constexpr int kFieldCount = 11;
constexpr int kMaxCsvLines = 64; // the header and 63 entries
constexpr double kMicro = 1e-6;
constexpr double kMilli = 1e-3;
const QString kNumberFormat = QStringLiteral("##0.#");

// The fields of an entry in file order.
enum TField { fKey, fDesc, fVMin, fVMax, fVMean, fTMin, fTMax, fTMean, fAgeMin, fAgeMax, fSex };

const char *const kIniKeys[kFieldCount] = {"Key",  "Desc",  "VMin",   "VMax",   "VMean", "TMin",
                                           "TMax", "TMean", "AgeMin", "AgeMax", "Sex"};

// "M" or "F" after the first letter of the text, else empty (any sex).
QString NormalisedSex(const QString &Sex)
{
    const QChar first = Sex.isEmpty() ? QChar() : Sex.at(0).toUpper();
    if (first == QLatin1Char('M') || first == QLatin1Char('F')) return QString(first);
    return QString();
}

bool IsIniName(const QString &Name)
{
    return Name.contains(QLatin1String(".ini"), Qt::CaseInsensitive);
}

bool IsCsvName(const QString &Name)
{
    return Name.contains(QLatin1String(".csv"), Qt::CaseInsensitive);
}

// A number of the file in its unit; false when it does not fit a float.
bool ReadScaled(const QString &Text, double Scale, float &Value)
{
    const double value = StrToFloatAnySep(Text.trimmed()) * Scale;
    // Checked before the cast, as a double beyond the float range cannot be converted: 1e50 uV is
    // 1e44 V, above the float limit of about 3.4e38. Value stays untouched then.
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) return false;
    Value = float(value);
    return true;
}

int ReadWhole(const QString &Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    // Text that is no whole number counts as 0, which for AgeMax means any age.
    return ok ? value : 0;
}

QString FileNumber(double Value)
{
    return FormatFloat(kNumberFormat, Value);
}

// The reverse of ParseNormalEntry: texts in TField order, with numbers in file units. The decimal
// sign follows the current format setting, so SaveNormalFile sets the point before it calls this.
QStringList EntryFields(const TNormal &N)
{
    return {N.Key,
            N.Desc,
            FileNumber(N.VMin / kMicro),
            FileNumber(N.VMax / kMicro),
            FileNumber(N.VMean / kMicro),
            FileNumber(N.TMin / kMilli),
            FileNumber(N.TMax / kMilli),
            FileNumber(N.TMean / kMilli),
            QString::number(N.AgeMin),
            QString::number(N.AgeMax),
            N.Sex};
}

// A text field as the CSV export writes it: between quotes, inner quotes doubled, when it holds
// the separator or a quote; a line break would end the entry and becomes a blank.
QString CsvField(const QString &Text, QChar Separator)
{
    QString text = Text;
    // The pair goes first, so that CR LF gives one blank and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QChar quote = QLatin1Char('"');
    // With a comma as separator, the text a "b", c is written as "a ""b"", c" while plain text
    // goes out without quotes.
    if (!text.contains(Separator) && !text.contains(quote)) return text;
    text.replace(quote, QStringLiteral("\"\""));
    return quote + text + quote;
}

// The fields of a line, quoted ones as CsvField writes them; an empty last field is kept, as
// an entry without a sex ends with the separator.
QStringList SplitCsvLine(const QString &Line, QChar Separator)
{
    const QChar quote = QLatin1Char('"');
    QStringList fields;
    QString field;
    // A quote opens a quoted field only as its first character; later in an unquoted field it is
    // plain text, as in 5" x.
    bool fieldStart = true;
    bool quoted = false;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (quoted) {
            if (c != quote) {
                field += c;
            } else if (i + 1 < Line.size() && Line[i + 1] == quote) {
                // Two quotes inside a quoted field stand for one, so "a""b" gives a"b; the index
                // moves past the second.
                field += quote;
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == Separator) {
            fields << field;
            field.clear();
            fieldStart = true;
            continue;
        }
        if (fieldStart && c == quote)
            quoted = true;
        else
            field += c;
        fieldStart = false;
    }
    // The last field has no separator behind it, so it is added here. The line "a," gives a and an
    // empty field, and an empty line gives one empty field.
    fields << field;
    return fields;
}

QChar CsvSeparator()
{
    // Reading and writing both ask here, so a CSV file splits the way it was joined as long as the
    // setting stays the same. Only the first character of the entry counts, and a missing ini or
    // an empty entry gives the comma.
    const TExtInifile *ini = GeneralData().SysIni;
    const QString text =
        ini ? ini->ReadString(QStringLiteral("CSVExport"), QStringLiteral("Separator"), QString()) : QString();
    return text.isEmpty() ? QLatin1Char(',') : text.at(0);
}

// True when Path lies in Folder or below it, links resolved.
bool LiesIn(const QString &Path, const QString &Folder)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing file or folder does
    // not match. The separator added to the folder keeps /a/Normals2/x.ini from passing as a file
    // in /a/Normals.
    const QString file = QFileInfo(Path).canonicalFilePath();
    const QString folder = Folder.isEmpty() ? QString() : QFileInfo(Folder).canonicalFilePath();
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(IncludeBackslash(folder));
}

// The folders a program's normal file may lie in: the program's own, the normals folder and
// the program folders beside the program (the configured one, else PROGRAMS, and STDPROGS),
// so that a stored examination still finds the file beside its original program.
QStringList NormalFolders(const QString &ProgramFolder)
{
    const QString home = ::ProgramDir();
    const TExtInifile *progIni = GeneralData().ProgIni;
    QString programs =
        progIni ? progIni->ReadString(QStringLiteral("Controls"), QStringLiteral("ProgramDir"), QString()).trimmed()
                : QString();
    if (programs.isEmpty()) programs = ExistingNameIn(home, QStringLiteral("PROGRAMS"));
    return {ProgramFolder, TPortData::NormalsDir(), NormalizeSlashes(programs),
            ExistingNameIn(home, QStringLiteral("STDPROGS"))};
}

} // namespace

QString TPortData::NormalsDir()
{
    // The colons are needed: inside the class, ProgramDir is the folder of the loaded program
    // file, while the global function gives the folder of the application.
    return ::ProgramDir() + QStringLiteral("/Normals/");
}

void TPortData::ClearNormals()
{
    Normals.fill(TNormal());
    NormalCount = 0;
    NormalFile.clear();
}

bool TPortData::ParseNormalEntry(const QStringList &Fields)
{
    // A short line and a full table are no error: the entry is skipped and the caller goes on. A
    // number that ReadScaled refuses returns false instead, and the loaders then throw.
    if (Fields.size() < kFieldCount || NormalCount >= MaxNormals) return true;
    TNormal entry;
    entry.Key = Fields[fKey];
    entry.Desc = Fields[fDesc];
    if (!ReadScaled(Fields[fVMin], kMicro, entry.VMin) || !ReadScaled(Fields[fVMax], kMicro, entry.VMax) ||
        !ReadScaled(Fields[fVMean], kMicro, entry.VMean) || !ReadScaled(Fields[fTMin], kMilli, entry.TMin) ||
        !ReadScaled(Fields[fTMax], kMilli, entry.TMax) || !ReadScaled(Fields[fTMean], kMilli, entry.TMean))
        return false;
    entry.AgeMin = ReadWhole(Fields[fAgeMin]);
    entry.AgeMax = ReadWhole(Fields[fAgeMax]);
    // Stored as the writer writes it, so that "male" matches a patient's "M".
    entry.Sex = NormalisedSex(Fields[fSex].trimmed());
    // Entries are stored only when complete and are packed from index 0, so the valid ones are
    // those below NormalCount.
    Normals[size_t(NormalCount++)] = entry;
    return true;
}

void TPortData::LoadNormalFile(const QString &Name, bool FromProgram)
{
    // Name is often NormalFile itself, which the clearing empties.
    const QString name = Name.trimmed();
    ClearNormals();
    // The name stays set even when no file is found, so the reference survives with an empty
    // table.
    NormalFile = name;
    if (NormalFile.isEmpty()) return;

    // A name with its folder is taken as it stands, a program's only when it lies in one of the
    // program folders. Otherwise its bare name is looked for beside the program file, then in the folder of
    // normals beside the program.
    QString path = NormalizeSlashes(NormalFile);
    // The path must be absolute and exist and, for a program, lie in one of the NormalFolders. A
    // path that fails is not refused but reduced to its bare name and searched for below, so
    // /x/a.csv becomes a.csv.
    const bool asItStands = QFileInfo(path).isAbsolute() && QFileInfo::exists(path) &&
                            (!FromProgram || std::ranges::any_of(NormalFolders(ProgramDir), [&](const QString &Folder) {
                                return LiesIn(path, Folder);
                            }));
    if (!asItStands) {
        const QString bare = path.section(QLatin1Char('/'), -1);
        QString dir = ProgramDir;
        if (dir.endsWith(QLatin1Char('/'))) dir.chop(1);
        // Without a program folder the path stays empty, which sends the search to the normals
        // folder.
        path = dir.isEmpty() ? QString() : ExistingNameIn(dir, bare);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            NormalFile = bare;
        } else {
            QString normals = NormalsDir();
            normals.chop(1);
            path = ExistingNameIn(normals, bare);
        }
    }
    if (!QFileInfo::exists(path)) {
        WriteDebugLine(kLogWorkflow, QStringLiteral("Normal file not found: ") + path);
        return;
    }
    NormalFile = path;
    WriteDebugLine(kLogWorkflow, QStringLiteral("load normal: ") + path);
    bool failed = false;
    try {
        if (IsIniName(path))
            LoadNormalIni(path);
        else if (IsCsvName(path))
            LoadNormalCsv(path);
    } catch (const EConvertError &) {
        failed = true;
    }
    if (failed) {
        const QString file = NormalFile;
        // Drops the entries read before the bad one too, so a file counts as a whole or not at
        // all. ClearNormals also empties the name, hence the copy above.
        ClearNormals();
        NormalFile = file;
        ShowMessageText(TranslateText(QStringLiteral("Data error in normal file (skipped): ")) + file);
        ShowTranslatedMessage(QStringLiteral("Data error in normal file (skipped)"));
        return;
    }
    WriteDebugLine(kLogWorkflow, QStringLiteral("Normal file loaded"));
}

void TPortData::LoadNormalIni(const QString &Path)
{
    const TMemIniFile ini(Path);
    for (int n = 1; n <= MaxNormals; ++n) {
        const QString section = QStringLiteral("Normal") + QString::number(n);
        // A gap in the numbering is passed over: with only Normal1 and Normal3 in the file, the
        // table gets two entries at indices 0 and 1.
        if (ini.ReadString(section, QStringLiteral("Key"), QString()).isEmpty()) continue;
        QStringList fields;
        for (const char *key : kIniKeys)
            fields << ini.ReadString(section, QLatin1String(key), QString());
        if (!ParseNormalEntry(fields)) throw EConvertError(section);
    }
}

void TPortData::LoadNormalCsv(const QString &Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    QStringList lines;
    TextToStrings(DecodeTextFile(bytes), lines);
    if (lines.size() <= 1 || !lines.first().contains(QLatin1String("Key"))) return;
    const QChar separator = CsvSeparator();
    for (int i = 1; i < std::min(int(lines.size()), kMaxCsvLines); ++i)
        if (!ParseNormalEntry(SplitCsvLine(lines[i], separator))) throw EConvertError(lines[i]);
}

bool TPortData::SaveNormalFile(const QString &Path)
{
    const QString path = NormalizeSlashes(Path);
    for (int n = 0; n < NormalCount; ++n)
        Normals[size_t(n)].Sex = NormalisedSex(Normals[size_t(n)].Sex);
    // Numbers of the file are written with "." whatever the operator's separator.
    const TDecimalSeparatorGuard point(QLatin1Char('.'));
    bool ok = false;
    if (IsIniName(path)) {
        TMemIniFile ini(path);
        // Removes the sections read from the old file; otherwise saving two entries over a file
        // with five would keep Normal3 to Normal5.
        ini.Clear();
        for (int n = 1; n <= NormalCount; ++n) {
            const QStringList fields = EntryFields(Normals[size_t(n - 1)]);
            for (int f = 0; f < kFieldCount; ++f)
                ini.WriteString(QStringLiteral("Normal") + QString::number(n), QLatin1String(kIniKeys[f]), fields[f]);
        }
        try {
            // Replaces the file as a whole: a failed write leaves the old one.
            ini.UpdateFile();
            ok = true;
        } catch (const Exception &) {
            ok = false;
        }
    } else {
        const QChar separator = CsvSeparator();
        const QString sep = separator;
        QStringList lines;
        lines << QStringList{QStringLiteral("Key"),       QStringLiteral("Description"), QStringLiteral("VMin [uV]"),
                             QStringLiteral("VMax [uV]"), QStringLiteral("VMean [uV]"),  QStringLiteral("TMin [ms]"),
                             QStringLiteral("TMax [ms]"), QStringLiteral("TMean [ms]"),  QStringLiteral("AgeMin"),
                             QStringLiteral("AgeMax"),    QStringLiteral("Sex")}
                     .join(sep);
        for (int n = 0; n < NormalCount; ++n) {
            QStringList fields = EntryFields(Normals[size_t(n)]);
            for (QString &field : fields)
                field = CsvField(field, separator);
            lines << fields.join(sep);
        }
        QSaveFile file(path);
        // The steps run from left to right and stop at the first failure. QSaveFile writes to a
        // temporary file and replaces the target only in commit, so without a commit the old file
        // stays.
        ok = file.open(QIODevice::WriteOnly) &&
             file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) >= 0 && file.commit();
    }
    if (ok) NormalFile = path;
    return ok;
}

// The first fitting entry wins, so the order of the table counts: an entry for M aged 20 to 40
// must stand before one of the same key for any sex and age, or it is not reached. Entry is left
// as it was when nothing fits.
bool TPortData::FindNormal(const QString &Key, TNormal &Entry) const
{
    const int age = AgeInYears(Patient.BDate);
    for (int n = 0; n < NormalCount; ++n) {
        const TNormal &e = Normals[size_t(n)];
        if (e.Key != Key) continue;
        if (!e.Sex.isEmpty() && e.Sex != Patient.Sex) continue;
        // Both bounds belong to the range: with 20 and 40, the ages 20 and 40 fit. AgeMax 0
        // switches off the lower bound as well.
        if (e.AgeMax != 0 && (age < e.AgeMin || age > e.AgeMax)) continue;
        Entry = e;
        return true;
    }
    return false;
}

// Curve counts from 1. The common key serves for a common link, for a curve outside 1 to
// MaxCurves, such as the 0 passed when no single curve is meant, and for a curve whose own key is
// empty. The range is tested before the index Curve - 1 is used.
bool TPortData::GetNormalOf(const TExNormal &Link, int Curve, TNormal &Entry) const
{
    const bool common =
        Link.Common || Curve <= 0 || Curve > TExNormal::MaxCurves || Link.ChanN[size_t(Curve - 1)].isEmpty();
    return FindNormal(common ? Link.Normal : Link.ChanN[size_t(Curve - 1)], Entry);
}

bool TPortData::GetPointNormal(int N, int Curve, TNormal &Entry) const
{
    // N counts from 1, and the link is taken from the master step; without one there is no normal.
    const TTestSet *master = GetMasterStep();
    if (!master || N < 1 || N > master->NumPoints()) return false;
    return GetNormalOf(master->Point[size_t(N - 1)].Normal, Curve, Entry);
}

bool TPortData::GetValueNormal(int N, int Curve, TNormal &Entry) const
{
    const TTestSet *master = GetMasterStep();
    if (!master || N < 1 || N > master->NumValues()) return false;
    return GetNormalOf(master->Value[size_t(N - 1)].Normal, Curve, Entry);
}

bool TPortData::UsesChannelNormals() const
{
    const TTestSet *master = GetMasterStep();
    if (!master) return false;
    for (int n = 1; n <= master->NumPoints(); ++n)
        if (const TTestPoint &p = master->Point[size_t(n - 1)]; p.Active && !p.Normal.Common) return true;
    for (int n = 1; n <= master->NumValues(); ++n)
        if (const TTestValue &v = master->Value[size_t(n - 1)]; v.Active && !v.Normal.Common) return true;
    return false;
}

float TPortData::GetGroupScaleFromNormals() const
{
    float scale = 0;
    for (int i = 1; i <= TTestSet::MaxValues; ++i) {
        // A slot counts as soon as one step of the group has it active, while its normal comes
        // from the master step through GetValueNormal.
        bool active = false;
        for (int k = 1; k <= GetGroupStepCount() && !active; ++k)
            if (const TTestSet *step = GetGroupStep(k)) active = step->Value[size_t(i - 1)].Active;
        TNormal entry;
        // Curve 0 asks for the common key. With VMax of 20 and 150 uV the scale becomes 0.00015 V.
        if (active && GetValueNormal(i, 0, entry)) scale = std::max(scale, entry.VMax);
    }
    // Zero means that no active value had a normal with a positive VMax, and the scale of the view
    // takes over.
    return scale > 0 ? scale : GetGroupViewScale();
}
