#pragma once

#include "platform/delphi/datetime.h"
#include "platform/delphi/exceptions.h"
#include "platform/profile/profile_text.h"

#include <QString>
#include <QStringList>

// A write to an ini file that did not reach the file. ErrorCode is the errno, 0 when unknown.
class EIniFileException : public Exception
{
public:
    explicit EIniFileException(QString message, int errorCode = 0)
        : Exception(std::move(message)), m_errorCode(errorCode)
    {
    }
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

// The ini-file base of the component framework: typed values on top of the string access
// that each kind of file supplies. Integers are decimal or "$" hexadecimal, booleans "1"/"0",
// dates in the process-wide short date format.
class TCustomIniFile
{
public:
    explicit TCustomIniFile(QString fileName) : m_fileName(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    virtual QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const = 0;
    virtual void WriteString(const QString &section, const QString &ident, const QString &value) = 0;
    // Decimal or "$"/"0x" hexadecimal; the default when missing or not a number.
    virtual int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    virtual void WriteInteger(const QString &section, const QString &ident, int value);
    // "0" is false, any other integer true; the default when missing or not a number.
    virtual bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    virtual void WriteBool(const QString &section, const QString &ident, bool value);
    // With the process-wide decimal separator.
    virtual double ReadFloat(const QString &section, const QString &ident, double defaultValue) const;
    virtual void WriteFloat(const QString &section, const QString &ident, double value);
    virtual TDateTime ReadDate(const QString &section, const QString &ident, TDateTime defaultValue) const;
    virtual TDateTime ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue) const;
    virtual TDateTime ReadTime(const QString &section, const QString &ident, TDateTime defaultValue) const;
    virtual void WriteDate(const QString &section, const QString &ident, TDateTime value);
    virtual void WriteDateTime(const QString &section, const QString &ident, TDateTime value);
    virtual void WriteTime(const QString &section, const QString &ident, TDateTime value);

    // As the framework has it: a section exists when it holds at least one key.
    virtual bool SectionExists(const QString &section) const;
    virtual bool ValueExists(const QString &section, const QString &ident) const;
    // Each of these clears `strings` first.
    virtual void ReadSection(const QString &section, QStringList &strings) const = 0;
    virtual void ReadSections(QStringList &strings) const = 0;
    virtual void ReadSectionValues(const QString &section, QStringList &strings) const = 0;
    virtual void EraseSection(const QString &section) = 0;
    virtual void DeleteKey(const QString &section, const QString &ident) = 0;
    virtual void UpdateFile() = 0;

private:
    QString m_fileName;
};

// Works directly on the file through the profile functions: every read sees the file as it
// stands and every write reaches it at once. A bare file name lives in the system profile
// folder.
class TIniFile : public TCustomIniFile
{
public:
    explicit TIniFile(const QString &fileName) : TCustomIniFile(fileName) {}

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const override;
    // Raises EIniFileException "Unable to write to %s" when the file refuses the write.
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    bool ValueExists(const QString &section, const QString &ident) const override;
    void ReadSection(const QString &section, QStringList &strings) const override;
    void ReadSections(QStringList &strings) const override;
    void ReadSectionValues(const QString &section, QStringList &strings) const override;
    // Raises EIniFileException "Unable to write to %s" when the file refuses the change.
    void EraseSection(const QString &section) override;
    // A refused delete passes silently, as in the framework.
    void DeleteKey(const QString &section, const QString &ident) override;
    // Nothing is cached, so there is nothing to flush.
    void UpdateFile() override {}

protected:
    // The errno of a refused change, 0 on success.
    [[nodiscard]] int WriteProfileValue(const QString &section, const QString &ident, const QString &value);
    [[nodiscard]] int EraseProfileSection(const QString &section);
    [[nodiscard]] int DeleteProfileKey(const QString &section, const QString &ident);
};

// The whole file held in memory, with the same section and key rules; nothing reaches the
// file until UpdateFile.
class TMemIniFile : public TCustomIniFile
{
public:
    // Loads the file when it exists (UTF-8, else Windows-1252).
    explicit TMemIniFile(const QString &fileName);

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    bool ValueExists(const QString &section, const QString &ident) const override;
    void ReadSection(const QString &section, QStringList &strings) const override;
    void ReadSections(QStringList &strings) const override;
    void ReadSectionValues(const QString &section, QStringList &strings) const override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    // Writes the whole text; raises EIniFileException "Unable to write to %s" on failure.
    void UpdateFile() override;

    void Clear() { m_text.Clear(); }
    // The lines of the file as they would be written.
    void GetStrings(QStringList &list) const;
    // Replaces the content by the lines of `list`, parsed as a file.
    void SetStrings(const QStringList &list);

private:
    TProfileText m_text;
};
