/*
 * Writes and reads the CSV files of the printouts and keeps the CSV settings in the system ini
 * file. LoadCsvSettings fills the settings when the object is built, and the setters change a
 * field and store it at once. CreateCSVFile and OpenCsvForImport close an open file before OpenCsv
 * takes the new one and switches the decimal separator, which CloseCSVFile switches back. Lines
 * are composed with ";" between fields and texts passed through CsvTextField; WriteCSVLine then
 * puts in the chosen separator, while ReadCSVLine splits at that separator directly. Without an
 * open file, writing does nothing and reading gives an empty list.
 */
#include "records/print/check_print.h"

#include "common/config/general_data.h"
#include "common/convert/text_convert.h"
#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"
#include "records/print/csv_file.h"
#include "records/print/csv_text_field.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("CSVExport");
const QChar kQuote = QLatin1Char('"');
const QChar kComposedSep = QLatin1Char(';');

// A stored character: the first of the text; an empty text or one of blanks alone gives the
// default. A tab stands on its own (the options dialog offers it).
QChar ReadCsvChar(const TExtInifile &Ini, const QString &Ident, QChar Default)
{
    const QString text = Ini.ReadString(kSection, Ident, QString());
    // The loop only finds out whether there is anything but blanks; the result is the first
    // character of the text, so ";x" gives ";".
    for (const QChar c : text)
        if (c != QLatin1Char(' ')) return text[0];
    return Default;
}

// Lines composed with ";" between the fields: ";" outside a quoted field (one that starts with
// a quote) becomes the separator.
QString ReplaceComposedSeparators(const QString &Line, QChar Separator)
{
    // With "," as separator, A;"x;y";3 becomes A,"x;y",3: the ";" between the quotes belongs to
    // the text.
    QString out;
    out.reserve(Line.size());
    bool fieldStart = true;
    bool quoted = false;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (quoted) {
            out += c;
            if (c == kQuote) {
                // A doubled quote stands for a quote in the text. Both are copied and the field
                // stays open; a single one closes it.
                if (i + 1 < Line.size() && Line[i + 1] == kQuote)
                    out += Line[++i];
                else
                    quoted = false;
            }
            continue;
        }
        if (c == kComposedSep) {
            out += Separator;
            fieldStart = true;
            continue;
        }
        // A quote opens a quoted field only as its first character, so in 5";6 the ";" is still
        // replaced.
        if (fieldStart && c == kQuote) quoted = true;
        fieldStart = false;
        out += c;
    }
    return out;
}

// Splits a line with quoted fields; as for unquoted lines, a separator at the end of the line
// adds no empty field.
void SplitQuoted(const QString &Line, QChar Separator, QStringList &List)
{
    QString field;
    bool fieldStart = true;
    bool quoted = false;
    // Set once a character of the current field was seen, even an opening quote. So a,"" gives two
    // fields, the second empty, while a, gives one.
    bool pending = false;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (quoted) {
            if (c != kQuote) {
                field += c;
            } else if (i + 1 < Line.size() && Line[i + 1] == kQuote) {
                // The doubled quote becomes one quote of the text, and the second is skipped so
                // that it does not close the field.
                field += kQuote;
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        if (c == Separator) {
            List.append(field);
            field.clear();
            fieldStart = true;
            pending = false;
            continue;
        }
        if (fieldStart && c == kQuote) {
            quoted = true;
        } else {
            field += c;
        }
        fieldStart = false;
        pending = true;
    }
    if (pending) List.append(field);
}

void ShowCsvFileError(const QString &Text)
{
    MessageDlg(Text, TMsgDlgType::mtError, mbOK);
}
} // namespace

const std::array<QString, 4> &CsvExtendedOptNames()
{
    // The order is that of the option bits: index 2, "Traces", belongs to ceoTraces, which is 1 <<
    // 2.
    static const std::array<QString, 4> names{QStringLiteral("Results"), QStringLiteral("Markers"),
                                              QStringLiteral("Traces"), QStringLiteral("Filtered Curves")};
    return names;
}

void TCheckPrint::LoadCsvSettings()
{
    const TExtInifile *ini = GeneralData().SysIni;
    // Without a system ini file the fixed defaults apply, and the setters then change this object
    // alone.
    if (!ini) {
        CsvSeparator = QLatin1Char(',');
        CsvDecimalSep = QLatin1Char('.');
        CsvInfieldSep = QLatin1Char(' ');
        CsvDefaultDir = QDir::rootPath(); // the root of the file system, as the drive root was
        CsvExtendedMode = false;
        CsvExtendedOpts = 0;
        CsvTextReplacement = QChar();
        return;
    }
    CsvSeparator = ReadCsvChar(*ini, QStringLiteral("Separator"), QLatin1Char(','));
    CsvDecimalSep = ReadCsvChar(*ini, QStringLiteral("DecimalSep"), QLatin1Char('.'));
    CsvInfieldSep = ReadCsvChar(*ini, QStringLiteral("InfieldSep"), QLatin1Char(' '));
    CsvTextReplacement = ReadCsvChar(*ini, QStringLiteral("InTxtReplacement"), QLatin1Char(' '));
    CsvDefaultDir = ini->ReadString(kSection, QStringLiteral("DefaultDir"), QString());
    CsvExtendedMode = ini->ReadBool(kSection, QStringLiteral("ExtendedMode"), false);
    const QString options = ini->ReadString(kSection, QStringLiteral("ExtendedOpts"), QString());
    CsvExtendedOpts = 0;
    // One digit per option, bit 0 first: "1010" gives 1 + 4, results and traces. Options beyond
    // the end of a shorter text stay off.
    for (int bit = 0; bit < 4 && bit < options.size(); ++bit)
        if (options[bit] == QLatin1Char('1')) CsvExtendedOpts |= TCsvExtendedOpts(1 << bit);
}

void TCheckPrint::WriteCsvSetting(const QString &Ident, const QString &Value)
{
    if (TExtInifile *ini = GeneralData().SysIni) ini->WriteString(kSection, Ident, Value);
}

// A null character is stored as an empty text, which ReadCsvChar turns into the default at the
// next load.
void TCheckPrint::WriteCsvChar(const QString &Ident, QChar c)
{
    // Values are trimmed when read: a blank or a tab keeps its place between quotes.
    if (c.isNull())
        WriteCsvSetting(Ident, QString());
    else if (c.isSpace())
        WriteCsvSetting(Ident, kQuote + QString(c) + kQuote);
    else
        WriteCsvSetting(Ident, QString(c));
}

void TCheckPrint::SetCSVSeparator(QChar c)
{
    CsvSeparator = c;
    WriteCsvChar(QStringLiteral("Separator"), c);
}

void TCheckPrint::SetCSVDecimalSep(QChar c)
{
    CsvDecimalSep = c;
    WriteCsvChar(QStringLiteral("DecimalSep"), c);
}

void TCheckPrint::SetCSVInfieldSep(QChar c)
{
    CsvInfieldSep = c;
    WriteCsvChar(QStringLiteral("InFieldSep"), c);
}

void TCheckPrint::SetCSVTextReplacement(QChar c)
{
    CsvTextReplacement = c;
    WriteCsvChar(QStringLiteral("InTxtReplacement"), c);
}

void TCheckPrint::SetCSVDefaultDir(const QString &Folder)
{
    QString folder = Folder;
    // The check uses the path with normalized slashes, but an accepted folder is kept and stored
    // as it was given.
    if (folder.trimmed().isEmpty() || !QFileInfo(NormalizeSlashes(folder)).isDir())
        folder = ExistingNameIn(GeneralData().BasePath, QStringLiteral("CSV"));
    CsvDefaultDir = folder;
    WriteCsvSetting(QStringLiteral("DefaultDir"), folder);
}

void TCheckPrint::SetCSVExtendedMode(bool On)
{
    CsvExtendedMode = On;
    if (TExtInifile *ini = GeneralData().SysIni) ini->WriteBool(kSection, QStringLiteral("ExtendedMode"), On);
}

void TCheckPrint::SetCSVExtendedOpts(TCsvExtendedOpts Options)
{
    // Bits above the four options are dropped. The text written below is the one LoadCsvSettings
    // reads: 5 becomes "1010".
    CsvExtendedOpts = Options & 0x0F;
    QString text;
    for (int bit = 0; bit < 4; ++bit)
        text += CsvExtendedOpts & (1 << bit) ? QLatin1Char('1') : QLatin1Char('0');
    WriteCsvSetting(QStringLiteral("ExtendedOpts"), text);
}

void TCheckPrint::OpenCsv(const QString &FileName, bool ForWriting)
{
    // The file is held locally until it has opened, so a failure leaves the object without a file
    // and the decimal separator untouched.
    auto file = std::make_unique<TCsvFile>();
    QString error;
    const bool opened = ForWriting ? file->OpenForWriting(FileName, error) : file->OpenForReading(FileName, error);
    if (!opened) {
        ShowCsvFileError(error);
        return;
    }
    CsvFile = std::move(file);
    // Has to be read before the guard is set, because from then on the global separator is the CSV
    // decimal sign.
    SavedDecimalSep = FormatSettings().DecimalSeparator;
    m_decimalGuard.emplace(CsvDecimalSep);
    CsvOpen = true;
}

void TCheckPrint::CreateCSVFile(const QString &FileName)
{
    // The old file is closed before the question, so after a "no" no file is open. Callers have to
    // look at CsvOpen to learn whether they can write.
    CloseCSVFile();
    if (QFileInfo::exists(FileName) && ConfirmYesNo(QStringLiteral("File already exists - overwrite?")) != mrYes)
        return;
    OpenCsv(FileName, true);
}

void TCheckPrint::OpenCsvForImport(const QString &FileName)
{
    CloseCSVFile();
    OpenCsv(FileName, false);
}

void TCheckPrint::CloseCSVFile()
{
    if (!CsvOpen) return;
    // The separator and CsvOpen are reset before the file is closed. Should Close throw, number
    // formatting is already back to normal, a second call returns at once, and the local pointer
    // still frees the file.
    m_decimalGuard.reset();
    CsvOpen = false;
    const std::unique_ptr<TCsvFile> file = std::move(CsvFile);
    if (file) file->Close();
}

void TCheckPrint::WriteCSVLine(const QString &Line)
{
    if (!CsvOpen || !CsvFile) return;
    // With ";" as the chosen separator the composed line is already in its final form.
    CsvFile->WriteLine(CsvSeparator == kComposedSep ? Line : ReplaceComposedSeparators(Line, CsvSeparator));
}

void TCheckPrint::ReadCSVLine(QStringList &List)
{
    List.clear();
    QString line;
    if (!CsvOpen || !CsvFile || !CsvFile->ReadLine(line)) return;
    // Quotes need the slower character-by-character split; a line without them is simply cut at
    // the separators.
    if (line.contains(kQuote))
        SplitQuoted(line, CsvSeparator, List);
    else
        SplitToStrings(line, List, CsvSeparator);
}

QString TCheckPrint::CsvTextField(const QString &Text) const
{
    return ::CsvTextField(Text, CsvSeparator);
}

void TCheckPrint::PrintSimpleCsvHeader()
{
    const auto field = [this](const QString &text) { return CsvTextField(text) + kComposedSep; };
    // A date value of 1 or less counts as not set; the birth date and age then become empty
    // fields, which keeps the later columns under their titles.
    const bool hasBirthDate = Header.BirthDate > 1;
    WriteCSVLine(QStringLiteral("Clinic;Address;Operator;"));
    WriteCSVLine(field(Header.Clinic) + field(Header.Address) + field(Header.OperatorName));
    WriteCSVLine(QStringLiteral("Patient;Sex;Age;DateOfBirth;TestDate;PatId"));
    const QString birthDate =
        hasBirthDate ? ShownBirthDate(FormatDateTime(QStringLiteral("yyyy-mm-dd"), Header.BirthDate)) : QString();
    // The age the patient had at the examination, as the patient form shows an age.
    const QString age = hasBirthDate && Header.ExamDate > 1
                            ? AgeText(true, TranslateText(QStringLiteral("days")), Header.BirthDate, Header.ExamDate)
                            : QString();
    // The field helper adds the ";" after each text, so the last column goes through CsvTextField
    // directly and ends the line without one.
    WriteCSVLine(field(ShownPatientName()) + field(QString(Header.Sex)) + field(age) + field(birthDate) +
                 field(DateTimeToStr(Header.ExamDate).trimmed()) + CsvTextField(ShownPatientId()));
    QString classLine = QStringLiteral("Class;") + field(Header.ExamClass);
    if (!Header.ProtocolType.isEmpty()) classLine += QStringLiteral("ProtocolType;") + field(Header.ProtocolType);
    WriteCSVLine(classLine);
}

void TCheckPrint::WriteCSVHeader(const QString &Contents)
{
    if (!CsvOpen || !CsvFile) return;
    const auto field = [this](const QString &text) { return CsvTextField(text); };
    const QChar sep = kComposedSep;
    // Lines starting with "#" describe the data line below them. Their commas are plain text and
    // stay as they are, since WriteCSVLine replaces just ";".
    WriteCSVLine(QStringLiteral("# ") + Header.ExamClass + QStringLiteral(" CSV-Exporter V") + Header.CsvVersion);
    if (!Contents.isEmpty()) {
        QString line = QStringLiteral("# Contents: ") + Contents;
        // Names bits 0 to 2 only: options 5 add " Results Traces", and the filtered bit adds no
        // word.
        for (int bit = 0; bit < 3; ++bit)
            if (CsvExtendedOpts & (1 << bit)) line += QLatin1Char(' ') + CsvExtendedOptNames()[bit];
        WriteCSVLine(line);
    }
    WriteCSVLine(QStringLiteral("# SW_Version: ") + Header.SoftwareVersion);
    WriteCSVLine(QStringLiteral("# Originator: Clinic, Address, Operator"));
    WriteCSVLine(field(Header.Clinic) + sep + field(Header.Address) + sep + field(Header.OperatorName));
    WriteCSVLine(QStringLiteral("# Patient: LastName, FirstName, Sex, DateOfBirth, DateOfExamination, PatId"));
    // The same limit as in the simple header: a date that is not set gives an empty text.
    const auto date = [](bool withTime, TDateTime value) {
        return value > 1 ? FormatDateText(withTime, value) : QString();
    };
    const QString birthDate = Header.BirthDate > 1 ? ShownBirthDate(date(false, Header.BirthDate)) : QString();
    WriteCSVLine(field(ShownLastName()) + sep + field(ShownFirstName()) + sep + field(QString(Header.Sex)) + sep +
                 birthDate + sep + date(true, Header.ExamDate) + sep + field(ShownPatientId()));
    // A notice of blanks alone leaves out the diagnosis heading as well as its line.
    if (!Header.Notice.trimmed().isEmpty()) {
        WriteCSVLine(QStringLiteral("# Diagnosis"));
        // One field on one line: a line break of the notice would start an unmarked data line.
        CsvFile->WriteLine(CsvTextField(Header.Notice));
    }
}

void TCheckPrint::WriteCsvBody()
{
    // Stands in the file as a marked line when a printout does not override the body.
    WriteCSVLine(QStringLiteral("#  **NO CSV BODY IMPLEMENTATION **"));
}
