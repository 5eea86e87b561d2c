#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The text of one ini file with the semantics of the Windows profile functions: section and
// key names compare case-insensitively, the order of lines is kept, comments and lines that
// are neither sections nor keys survive unchanged, and a new key goes to the end of its
// section (a new section to the end of the text).
class TProfileText
{
public:
    TProfileText() = default;
    // Accepts LF and CR LF line ends.
    explicit TProfileText(const QString &text) { SetText(text); }

    void SetText(const QString &text);
    // Every line ends with CR LF.
    QString Text() const;
    void Clear() { m_lines.clear(); }
    bool IsEmpty() const { return m_lines.isEmpty(); }

    // The value trimmed, without one pair of enclosing matching quotes; false when missing.
    bool ReadValue(const QString &section, const QString &key, QString &value) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Replaces the value of the first matching key, else appends the key to its section.
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Adds an empty section at the end when none of that name exists.
    void AddSection(const QString &section);
    // Both report whether anything was removed.
    bool DeleteKey(const QString &section, const QString &key);
    bool EraseSection(const QString &section);

    // Key names of the section in file order, each once.
    QStringList ReadSection(const QString &section) const;
    // Section names in file order, each once, as first written.
    QStringList ReadSections() const;
    // "key=value" for each key of ReadSection, values as ReadString gives them.
    QStringList ReadSectionValues(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    bool SectionExists(const QString &section) const;

private:
    enum class TLineKind { Other, Section, Key };
    struct TLine
    {
        QString raw;
        TLineKind kind = TLineKind::Other;
        QString name; // section or key name, trimmed
        QString value;
    };

    static TLine ParseLine(const QString &raw);
    static QString CleanValue(const QString &text);
    // Index of the header of the first section of that name, or -1.
    int FindSection(const QString &section) const;
    // One past the last line belonging to the section whose header is at `header`.
    int SectionEnd(int header) const;
    int FindKey(int header, const QString &key) const;

    QVector<TLine> m_lines;
};
