/*
 * Converts typed ini values to and from text so that floats do not depend on the process-wide
 * decimal separator. Typed writes build the text and pass it to WriteString, which in TExtInifile
 * honours the read-only flag and raises on a refused write, while TExtMemInifile changes only its
 * text in memory until UpdateFile. Typed reads fall back to the caller's default; the range
 * readers add a bounds check and the read-or-add readers a write-back. OpenExtIniFile picks the
 * path and sets the read-only flag before it hands the object out.
 */
#include "common/ini/ext_inifile.h"

#include "common/files/file_utils.h"
#include "platform/delphi/format_settings.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Shared by both classes: "," decides the separator, so files written under either Windows
// setting read back alike.
double ReadFloatText(const QString &text, double defaultValue)
{
    if (text.isEmpty()) return defaultValue;
    // The guard needs a name so that it lives until the conversion returns. "1,5" selects "," and
    // "2.5" selects ".", whatever the process-wide setting is.
    const TDecimalSeparatorGuard guard(text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char('.'));
    try {
        return StrToFloat(text);
    } catch (const EConvertError &) {
        return defaultValue;
    }
}

QString PointFloatToStr(double value)
{
    const TDecimalSeparatorGuard guard(QLatin1Char('.'));
    return FloatToStr(value);
}

QString PointFloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    const TDecimalSeparatorGuard guard(QLatin1Char('.'));
    return FloatToStrF(value, format, precision, digits);
}

// Both bounds belong to the range, and a NaN fails both comparisons and so gives the default. The
// default itself is not checked: with a range of 1 to 10 and default 0, a stored 25 returns 0.
template <typename T> T InRange(T value, T min, T max, T defaultValue)
{
    return value >= min && value <= max ? value : defaultValue;
}
} // namespace

void TExtInifile::RaiseWriteError(int error) const
{
    throw EIniFileException(Format(QStringLiteral("Unable to write to ini %s, error %d"), {FileName(), error}), error);
}

void TExtInifile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // Inherited writes such as WriteDateTime reach the file through this override, so the flag
    // holds for them as well.
    if (m_readOnly) return;
    // Goes to WriteProfileValue rather than TIniFile::WriteString, so that the message carries the
    // error number.
    if (const int error = WriteProfileValue(section, ident, value)) RaiseWriteError(error);
}

void TExtInifile::WriteInteger(const QString &section, const QString &ident, int value)
{
    if (!m_readOnly) WriteString(section, ident, IntToStr(value));
}

void TExtInifile::WriteBool(const QString &section, const QString &ident, bool value)
{
    if (!m_readOnly) WriteString(section, ident, BoolToStr(value));
}

double TExtInifile::ReadFloat(const QString &section, const QString &ident, double defaultValue) const
{
    // With an empty default a missing key looks like an empty value, and ReadFloatText turns both
    // into defaultValue.
    return ReadFloatText(ReadString(section, ident, QString()), defaultValue);
}

void TExtInifile::WriteFloat(const QString &section, const QString &ident, double value)
{
    if (!m_readOnly) WriteString(section, ident, PointFloatToStr(value));
}

void TExtInifile::EraseSection(const QString &section)
{
    if (m_readOnly) return;
    if (const int error = EraseProfileSection(section)) RaiseWriteError(error);
}

void TExtInifile::DeleteKey(const QString &section, const QString &ident)
{
    if (m_readOnly) return;
    // TIniFile::DeleteKey drops this error; here a refused delete raises.
    if (const int error = DeleteProfileKey(section, ident)) RaiseWriteError(error);
}

void TExtInifile::WriteFloatExp(const QString &section, const QString &ident, float value)
{
    if (!m_readOnly) WriteString(section, ident, PointFloatToStrF(value, TFloatFormat::ffExponent, 4, 2));
}

void TExtInifile::WriteFloatF(const QString &section, const QString &ident, double value, TFloatFormat format,
                              int precision, int digits)
{
    if (!m_readOnly) WriteString(section, ident, PointFloatToStrF(value, format, precision, digits));
}

void TExtInifile::WriteHex(const QString &section, const QString &ident, int value, int digits)
{
    // The two stars take width and precision from digits: value 255 with 4 digits gives "$00FF",
    // which ReadInteger reads back as 255.
    if (!m_readOnly) WriteString(section, ident, Format(QStringLiteral("$%*.*x"), {digits, digits, value}));
}

float TExtInifile::ReadSingleInRange(const QString &section, const QString &ident, float min, float max,
                                     float defaultValue) const
{
    // The cast gives InRange one type for all its arguments; the bounds are thus compared after
    // rounding to float.
    return InRange(float(ReadFloat(section, ident, defaultValue)), min, max, defaultValue);
}

double TExtInifile::ReadFloatInRange(const QString &section, const QString &ident, double min, double max,
                                     double defaultValue) const
{
    return InRange(ReadFloat(section, ident, defaultValue), min, max, defaultValue);
}

int TExtInifile::ReadIntegerInRange(const QString &section, const QString &ident, int min, int max,
                                    int defaultValue) const
{
    return InRange(ReadInteger(section, ident, defaultValue), min, max, defaultValue);
}

bool TExtInifile::ReadOrAddBool(const QString &section, const QString &ident, bool defaultValue)
{
    const bool value = ReadBool(section, ident, defaultValue);
    // A stored "7" with default true also counts as equal and is rewritten in the BoolToStr form.
    if (value == defaultValue && !m_readOnly) WriteBool(section, ident, value);
    return value;
}

int TExtInifile::ReadOrAddInteger(const QString &section, const QString &ident, int defaultValue)
{
    const int value = ReadInteger(section, ident, defaultValue);
    // Text that is no number reads as the default and is replaced by it; a stored "$0A" with
    // default 10 becomes "10".
    if (value == defaultValue && !m_readOnly) WriteInteger(section, ident, value);
    return value;
}

QString TExtInifile::ReadOrAddString(const QString &section, const QString &ident, const QString &defaultValue)
{
    const QString value = ReadString(section, ident, defaultValue);
    if (value == defaultValue && !m_readOnly) WriteString(section, ident, value);
    return value;
}

double TExtInifile::ReadOrAddFloat(const QString &section, const QString &ident, double defaultValue)
{
    const double value = ReadFloat(section, ident, defaultValue);
    // There is no comparison with the default here: a stored "1,5" is rewritten as "1.5", and text
    // that is no number is replaced by the default.
    if (!m_readOnly) WriteFloat(section, ident, value);
    return value;
}

double TExtMemInifile::ReadFloat(const QString &section, const QString &ident, double defaultValue) const
{
    return ReadFloatText(ReadString(section, ident, QString()), defaultValue);
}

void TExtMemInifile::WriteFloat(const QString &section, const QString &ident, double value)
{
    // Changes only the text in memory; UpdateFile must follow for the value to reach the file.
    WriteString(section, ident, PointFloatToStr(value));
}

void TExtMemInifile::WriteFloatExp(const QString &section, const QString &ident, float value)
{
    WriteString(section, ident, PointFloatToStrF(value, TFloatFormat::ffExponent, 4, 2));
}

int TExtMemInifile::ReadIntegerInRange(const QString &section, const QString &ident, int min, int max,
                                       int defaultValue) const
{
    return InRange(ReadInteger(section, ident, defaultValue), min, max, defaultValue);
}

double TExtMemInifile::ReadFloatInRange(const QString &section, const QString &ident, double min, double max,
                                        double defaultValue) const
{
    return InRange(ReadFloat(section, ident, defaultValue), min, max, defaultValue);
}

std::unique_ptr<TExtInifile> OpenExtIniFile(const QString &fileName, uint8_t flags)
{
    if (QFileInfo::exists(fileName)) {
        auto ini = std::make_unique<TExtInifile>(fileName);
        // With ofMustWrite the file is made writable first, and only a failure marks it read-only.
        // An existing file keeps its path in either case and gets no LastAccess stamp.
        ini->SetReadOnly((flags & ofMustWrite) ? !MakeWritable(fileName) : IsReadOnlyFile(fileName));
        return ini;
    }

    const QFileInfo info(fileName);
    const QString name = info.fileName();
    // Without a folder part there is nothing to create or test, so the bare name is used as it is.
    if (!fileName.contains(QLatin1Char('/'))) return std::make_unique<TExtInifile>(name);

    const QString folder = info.path();
    // The result of mkpath is not needed, since the folder is tested again below.
    if (!QFileInfo(folder).isDir() && (flags & ofCreateFolder)) QDir().mkpath(folder);
    bool readOnly = false;
    if (!QFileInfo(folder).isDir()) return std::make_unique<TExtInifile>(name);
    if (!MakeWritable(folder)) {
        // In a folder that refuses writes, ofMustWrite prefers the bare name; without it the full
        // path is kept and the object becomes read-only.
        if (flags & ofMustWrite) return std::make_unique<TExtInifile>(name);
        readOnly = true;
    }

    auto ini = std::make_unique<TExtInifile>(folder + QLatin1Char('/') + name);
    ini->SetReadOnly(readOnly);
    try {
        // The stamp doubles as a write test of the new file. When readOnly is already set,
        // WriteString returns at once and nothing is created.
        ini->WriteDateTime(QStringLiteral("Info"), QStringLiteral("LastAccess"),
                           QDateTimeToDateTime(QDateTime::currentDateTime()));
    } catch (const EIniFileException &) {
        // After a refused stamp, later writes are dropped silently instead of raising one by one.
        ini->SetReadOnly(true);
    }
    return ini;
}
