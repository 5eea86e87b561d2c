#include "common/ini/ini_file.h"

#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"
#include "platform/profile/private_profile.h"

#include <QDate>

namespace {
// The framework's text for a refused write.
const char *const kWriteError = "Unable to write to %s";

void RaiseWriteError(const QString &fileName, int error)
{
    throw EIniFileException(Format(QString::fromLatin1(kWriteError), {fileName}), error);
}

// Date and time texts are read back as the process-wide settings write them: day, month and
// year in the order of the short date format, hours, minutes, seconds and milliseconds.
enum class TDateOrder { DMY, MDY, YMD };

TDateOrder DateOrder()
{
    const QString f = FormatSettings().ShortDateFormat.toLower();
    const int d = f.indexOf(QLatin1Char('d'));
    const int m = f.indexOf(QLatin1Char('m'));
    const int y = f.indexOf(QLatin1Char('y'));
    if (y >= 0 && (m < 0 || y < m) && (d < 0 || y < d)) return TDateOrder::YMD;
    if (m >= 0 && d >= 0 && m < d) return TDateOrder::MDY;
    return TDateOrder::DMY;
}

void SkipBlanks(const QString &s, int &pos)
{
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
}

bool ScanNumber(const QString &s, int &pos, int &value, int &digits)
{
    SkipBlanks(s, pos);
    value = 0;
    digits = 0;
    while (pos < s.size() && s[pos].isDigit() && digits < 9) {
        value = value * 10 + s[pos].digitValue();
        ++pos;
        ++digits;
    }
    return digits > 0;
}

bool ScanChar(const QString &s, int &pos, QChar ch)
{
    SkipBlanks(s, pos);
    if (pos < s.size() && s[pos] == ch) {
        ++pos;
        return true;
    }
    return false;
}

bool ScanDate(const QString &s, int &pos, TDateTime &date)
{
    const QChar sep = FormatSettings().DateSeparator;
    int n1, n2, n3 = 0, d1, d2, d3 = 0;
    if (!ScanNumber(s, pos, n1, d1) || !ScanChar(s, pos, sep) || !ScanNumber(s, pos, n2, d2)) return false;
    int p = pos;
    const bool three = ScanChar(s, p, sep) && ScanNumber(s, p, n3, d3);
    if (three) pos = p;
    const int currentYear = QDate::currentDate().year();
    int year = currentYear, month, day, yearDigits = 4;
    const TDateOrder order = DateOrder();
    if (three) {
        switch (order) {
        case TDateOrder::DMY: day = n1, month = n2, year = n3, yearDigits = d3; break;
        case TDateOrder::MDY: month = n1, day = n2, year = n3, yearDigits = d3; break;
        case TDateOrder::YMD: year = n1, month = n2, day = n3, yearDigits = d1; break;
        }
    } else if (order == TDateOrder::MDY || order == TDateOrder::YMD) {
        month = n1, day = n2;
    } else {
        day = n1, month = n2;
    }
    if (yearDigits <= 2) {
        // Two-digit years fall within 50 years before the current year and after it.
        year += currentYear / 100 * 100;
        if (year < currentYear - 50)
            year += 100;
        else if (year > currentYear + 50)
            year -= 100;
    }
    if (!QDate::isValid(year, month, day)) return false;
    date = EncodeDate(year, month, day);
    return true;
}

bool ScanTime(const QString &s, int &pos, TDateTime &time)
{
    const QChar sep = FormatSettings().TimeSeparator;
    int hour, minute = 0, second = 0, msec = 0, digits;
    if (!ScanNumber(s, pos, hour, digits) || !ScanChar(s, pos, sep) || !ScanNumber(s, pos, minute, digits))
        return false;
    int p = pos;
    if (ScanChar(s, p, sep) && ScanNumber(s, p, second, digits)) {
        pos = p;
        if (ScanChar(s, p, QLatin1Char('.')) && ScanNumber(s, p, msec, digits)) pos = p;
    }
    SkipBlanks(s, pos);
    const QString rest = s.mid(pos, 2).toUpper();
    if (rest == QLatin1String("AM") || rest == QLatin1String("PM")) {
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + (rest == QLatin1String("PM") ? 12 : 0);
        pos += 2;
    }
    if (hour > 23 || minute > 59 || second > 59 || msec > 999) return false;
    time = EncodeTime(hour, minute, second, msec);
    return true;
}

bool AtEnd(const QString &s, int pos)
{
    SkipBlanks(s, pos);
    return pos == s.size();
}

bool ParseIniDate(const QString &s, TDateTime &value)
{
    int pos = 0;
    return ScanDate(s, pos, value) && AtEnd(s, pos);
}

bool ParseIniTime(const QString &s, TDateTime &value)
{
    int pos = 0;
    return ScanTime(s, pos, value) && AtEnd(s, pos);
}

bool ParseIniDateTime(const QString &s, TDateTime &value)
{
    int pos = 0;
    TDateTime date = 0, time = 0;
    if (!ScanDate(s, pos, date)) return ParseIniTime(s, value);
    if (!AtEnd(s, pos) && !(ScanTime(s, pos, time) && AtEnd(s, pos))) return false;
    value = date < 0 ? date - time : date + time;
    return true;
}

TDateTime ReadDateValue(const QString &text, TDateTime defaultValue, bool (*convert)(const QString &, TDateTime &))
{
    TDateTime value = 0;
    return !text.isEmpty() && convert(text, value) ? value : defaultValue;
}
} // namespace

int TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, BoolToStr(value));
}

double TCustomIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue) const
{
    const QString text = ReadString(section, ident, QString());
    return text.isEmpty() ? defaultValue : StrToFloatDef(text, defaultValue);
}

void TCustomIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const QString &section, const QString &ident, TDateTime defaultValue) const
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, ParseIniDate);
}

TDateTime TCustomIniFile::ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue) const
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, ParseIniDateTime);
}

TDateTime TCustomIniFile::ReadTime(const QString &section, const QString &ident, TDateTime defaultValue) const
{
    return ReadDateValue(ReadString(section, ident, QString()), defaultValue, ParseIniTime);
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
    QStringList keys;
    ReadSection(section, keys);
    return !keys.isEmpty();
}

bool TCustomIniFile::ValueExists(const QString &section, const QString &ident) const
{
    QStringList keys;
    ReadSection(section, keys);
    return keys.contains(ident.trimmed(), Qt::CaseInsensitive);
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return ProfileReadString(FileName(), section, ident, defaultValue);
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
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
    if (const int error = EraseProfileSection(section)) RaiseWriteError(FileName(), error);
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    DeleteProfileKey(section, ident);
}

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

TMemIniFile::TMemIniFile(const QString &fileName) : TCustomIniFile(fileName)
{
    ProfileLoad(fileName, m_text);
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return m_text.ReadString(section, ident, defaultValue);
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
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
    if (const int error = ProfileSave(FileName(), m_text.Text())) RaiseWriteError(FileName(), error);
}

void TMemIniFile::GetStrings(QStringList &list) const
{
    list.clear();
    const QString text = m_text.Text();
    if (text.isEmpty()) return;
    list = text.split(QLatin1String("\r\n"));
    list.removeLast(); // after the last line end
}

void TMemIniFile::SetStrings(const QStringList &list)
{
    // Every line gets its end, so a blank last line is kept.
    m_text.SetText(list.isEmpty() ? QString() : list.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}
