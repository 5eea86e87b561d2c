/*
 * Implements typed ini access on top of a few string operations. TCustomIniFile converts integers,
 * booleans, floats and dates to and from text and calls the virtual ReadString and WriteString, so
 * a derived class changes every typed access by overriding those two. TIniFile passes each call
 * straight to the profile functions with its file name, and TMemIniFile works on a text loaded
 * once in its constructor. Changes made through TMemIniFile reach the file only when UpdateFile is
 * called.
 */
#include "common/ini/ini_file.h"

#include "platform/delphi/datetime.h"
#include "platform/delphi/format.h"
#include "platform/profile/private_profile.h"

namespace {
// The framework's text for a refused write.
const char *const kWriteError = "Unable to write to %s";

// The errno travels only in the exception's ErrorCode; the text names just the file.
void RaiseWriteError(const QString &fileName, int error)
{
    throw EIniFileException(Format(QString::fromLatin1(kWriteError), {fileName}), error);
}

// Date texts are read back as the process-wide settings write them.
TDateTime ReadDateValue(const QString &text, TDateTime defaultValue, bool (*convert)(const QString &, TDateTime &))
{
    // The converter fills value, which is used only if it reports success, so a half-converted
    // date never replaces the default.
    TDateTime value = 0;
    return !text.isEmpty() && convert(text, value) ? value : defaultValue;
}
} // namespace

int TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    // A missing key arrives as an empty string, which is no number, so StrToIntDef covers the
    // missing and the malformed value in one step.
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    // The default passes through ReadInteger as 1 or 0. A stored "2" is true, while the word
    // "true" is no integer and gives the default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, BoolToStr(value));
}

double TCustomIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    // Uses the process-wide separator in force at the time of reading, so the text has to be
    // written under the same setting.
    return text.isEmpty() ? defaultValue : StrToFloatDef(text, defaultValue);
}

void TCustomIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const QString &section, const QString &ident, TDateTime defaultValue) const
{
    // DateToStr and TryStrToDate share the process-wide date format. If that changes between
    // writing and reading, the text may give the default or a different date.
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, TryStrToDate);
}

TDateTime TCustomIniFile::ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue) const
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, TryStrToDateTime);
}

TDateTime TCustomIniFile::ReadTime(const QString &section, const QString &ident, TDateTime defaultValue) const
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, TryStrToTime);
}

void TCustomIniFile::WriteDate(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateToStr(value));
}

void TCustomIniFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value));
}

void TCustomIniFile::WriteTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, TimeToStr(value));
}

bool TCustomIniFile::SectionExists(const QString &section) const
{
    // A section header with no keys below it gives an empty list and therefore counts as missing.
    QStringList keys;
    ReadSection(section, keys);
    return !keys.isEmpty();
}

bool TCustomIniFile::ValueExists(const QString &section, const QString &ident) const
{
    QStringList keys;
    ReadSection(section, keys);
    // Spaces around ident and differences in case are ignored: " left " finds the key "Left".
    // TIniFile and TMemIniFile override this with a direct lookup.
    return keys.contains(ident.trimmed(), Qt::CaseInsensitive);
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return ProfileReadString(FileName(), section, ident, defaultValue);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // Zero means success; any other value is the errno and is raised.
    if (const int error = WriteProfileValue(section, ident, value)) RaiseWriteError(FileName(), error);
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return ProfileValueExists(FileName(), section, ident);
}

void TIniFile::ReadSection(const QString &section, QStringList &strings) const
{
    strings = ProfileReadSection(FileName(), section);
}

void TIniFile::ReadSections(QStringList &strings) const
{
    strings = ProfileReadSections(FileName());
}

void TIniFile::ReadSectionValues(const QString &section, QStringList &strings) const
{
    strings = ProfileReadSectionValues(FileName(), section);
}

void TIniFile::EraseSection(const QString &section)
{
    // A refused erase raises, whereas DeleteKey below ignores its error.
    if (const int error = EraseProfileSection(section)) RaiseWriteError(FileName(), error);
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    (void)DeleteProfileKey(section, ident); // a refused delete passes silently, as in the framework
}

// Returns the error instead of raising it, so that a derived class can report it with its own
// message, as TExtInifile does.
int TIniFile::WriteProfileValue(const QString &section, const QString &ident, const QString &value)
{
    return ProfileWriteString(FileName(), section, ident, value);
}

int TIniFile::EraseProfileSection(const QString &section)
{
    return ProfileEraseSection(FileName(), section);
}

int TIniFile::DeleteProfileKey(const QString &section, const QString &ident)
{
    return ProfileDeleteKey(FileName(), section, ident);
}

// The file is read only here. Changes made to it by others later are not seen by this object.
TMemIniFile::TMemIniFile(const QString &fileName) : TCustomIniFile(fileName)
{
    // A file that cannot be read reads as empty, as every read of an ini file does.
    (void)ProfileLoad(fileName, m_text);
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return m_text.ReadString(section, ident, defaultValue);
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // Cannot fail because of the file, as only the text in memory changes; a refused write shows
    // up in UpdateFile.
    m_text.WriteString(section, ident, value);
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return m_text.ValueExists(section, ident);
}

void TMemIniFile::ReadSection(const QString &section, QStringList &strings) const
{
    strings = m_text.ReadSection(section);
}

void TMemIniFile::ReadSections(QStringList &strings) const
{
    strings = m_text.ReadSections();
}

void TMemIniFile::ReadSectionValues(const QString &section, QStringList &strings) const
{
    strings = m_text.ReadSectionValues(section);
}

void TMemIniFile::EraseSection(const QString &section)
{
    m_text.EraseSection(section);
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    m_text.DeleteKey(section, ident);
}

void TMemIniFile::UpdateFile()
{
    // Saves the complete text, not just the changed keys, so whatever was written to the file
    // since it was loaded is replaced.
    if (const int error = ProfileSave(FileName(), m_text.Text())) RaiseWriteError(FileName(), error);
}

void TMemIniFile::GetStrings(QStringList &list) const
{
    list.clear();
    const QString text = m_text.Text();
    if (text.isEmpty()) return;
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty string; the last one is no line and is
    // removed. This relies on the text ending with a line end, as otherwise a real line would be
    // lost.
    list = text.split(QLatin1String("\r\n"));
    list.removeLast(); // after the last line end
}

// The list a, b becomes "a\nb\n". An empty list is handled apart, because the join would otherwise
// produce a single blank line.
void TMemIniFile::SetStrings(const QStringList &list)
{
    // Every line gets its end, so a blank last line is kept.
    m_text.SetText(list.isEmpty() ? QString() : list.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}
