#pragma once

#include "common/ini/ini_file.h"
#include "platform/delphi/format.h"

#include <cstdint>
#include <memory>

// Every configuration file of the system is read and written through this class: floats are
// written with "." and read with "." or ",", the read-or-add routines write the default back
// so every key the program uses stands in its file, and a read-only file takes no write at
// all. A write that the file refuses raises EIniFileException with the errno.
class TExtInifile : public TIniFile
{
public:
    explicit TExtInifile(const QString &fileName) : TIniFile(fileName) {}

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void WriteInteger(const QString &section, const QString &ident, int value) override;
    void WriteBool(const QString &section, const QString &ident, bool value) override;
    // "," as separator when the text holds a comma, else "."; the default when empty or not
    // a number.
    double ReadFloat(const QString &section, const QString &ident, double defaultValue) const override;
    // 15 significant digits with ".".
    void WriteFloat(const QString &section, const QString &ident, double value) override;
    // The read-only rule holds here too: a read-only file keeps its sections and keys.
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;

    // Exponent form, 4 significant digits, at least 2 exponent digits ("1.235E+02").
    void WriteFloatExp(const QString &section, const QString &ident, float value);
    void WriteFloatF(const QString &section, const QString &ident, double value, TFloatFormat format, int precision,
                     int digits);
    // "$" and at least `digits` upper-case hexadecimal digits.
    void WriteHex(const QString &section, const QString &ident, int value, int digits);

    // The value when min <= value <= max, else the default; nothing is written.
    float ReadSingleInRange(const QString &section, const QString &ident, float min, float max,
                            float defaultValue) const;
    double ReadFloatInRange(const QString &section, const QString &ident, double min, double max,
                            double defaultValue) const;
    int ReadIntegerInRange(const QString &section, const QString &ident, int min, int max, int defaultValue) const;

    // Each writes the result back when it equals the default (the key is missing or holds
    // the default) and the file is not read-only; strings compare case-sensitively.
    bool ReadOrAddBool(const QString &section, const QString &ident, bool defaultValue);
    int ReadOrAddInteger(const QString &section, const QString &ident, int defaultValue);
    QString ReadOrAddString(const QString &section, const QString &ident, const QString &defaultValue);
    // Always writes the value back unless read-only, so the file holds the "." form.
    double ReadOrAddFloat(const QString &section, const QString &ident, double defaultValue);

private:
    [[noreturn]] void RaiseWriteError(int error) const;

    bool m_readOnly = false;
};

// The same float rules on a file held in memory (the examination-model files); no read-only
// flag.
class TExtMemInifile : public TMemIniFile
{
public:
    explicit TExtMemInifile(const QString &fileName) : TMemIniFile(fileName) {}

    double ReadFloat(const QString &section, const QString &ident, double defaultValue) const override;
    void WriteFloat(const QString &section, const QString &ident, double value) override;
    void WriteFloatExp(const QString &section, const QString &ident, float value);
    int ReadIntegerInRange(const QString &section, const QString &ident, int min, int max, int defaultValue) const;
    double ReadFloatInRange(const QString &section, const QString &ident, double min, double max,
                            double defaultValue) const;
};

// Flags of OpenExtIniFile.
constexpr uint8_t ofCreateFolder = 1; // create the file's folder with all parents when missing
constexpr uint8_t ofMustWrite = 2;    // make the file writable, or fall back to the bare name

// Opens an ini file, deciding where it can live and whether it may be written. A new file in
// a usable folder is stamped with Info/LastAccess, which creates it.
std::unique_ptr<TExtInifile> OpenExtIniFile(const QString &fileName, uint8_t flags);
