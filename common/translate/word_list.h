#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

// The loaded dictionary: one column of texts per language, all columns row-aligned, so row r
// of every column holds the same text in each language.
class TWordList
{
public:
    static constexpr int MaxLanguages = 16;

    struct TLanguage
    {
        QString Name;
        QStringList Words; // one entry per dictionary line, in file order
    };

    // Loads the file when it exists; a load error leaves no languages.
    explicit TWordList(const QString &fileName);

    // "," or ";", empty when the header has neither.
    const QString &Separator() const { return m_separator; }
    // MaxLanguages before a file is read, 0 after a load error.
    int LangCount() const { return m_langCount; }
    // Dictionary lines below the header.
    int EntryCount() const { return int(m_languages[0].Words.size()); }
    // 1-based; an empty language beyond LangCount.
    const TLanguage &Language(int index) const;

    // Fills the columns from the file's lines: the header first, then one text per language.
    void LoadLines(const QStringList &lines);

    // The ToLanguage text of the first row whose FromLanguage text equals Text ignoring case;
    // an empty cell stands for the text itself. False when a language or the text is unknown.
    [[nodiscard]] bool Translate(const QString &fromLanguage, const QString &toLanguage, QString &result,
                                 const QString &text) const;

    bool HasLanguage(const QString &name) const { return IndexOfLanguage(name) > 0; }
    // 1-based, case-insensitive, 0 when absent.
    int IndexOfLanguage(const QString &name) const;
    QString GetLanguageName(int index) const;

    // A text holding a double quote is enclosed in double quotes with each inner one doubled;
    // a text beginning or ending with a blank, or holding the separator, is enclosed; any
    // other stays as it is.
    static QString QuoteField(const QString &text, const QString &separator = QString());
    // The inverse: a field of two or more characters in double quotes loses them, and each
    // doubled double quote inside becomes one.
    static QString UnquoteField(const QString &text);
    // At most maxFields fields, split at separators outside double quotes, each unquoted; the
    // rest of a longer line is dropped.
    static QStringList SplitFields(const QString &line, const QString &separator, int maxFields);
    // Lines as the runtime's string lists take them: CR LF, LF or CR ends a line, and a break
    // at the very end opens no further line.
    static QStringList SplitLines(const QString &text);

private:
    // Row of the first case-insensitive match in a column, built on first use (the columns
    // never change after loading).
    int FindRow(int column, const QString &text) const;

    QString m_separator;
    int m_langCount = MaxLanguages;
    std::array<TLanguage, MaxLanguages> m_languages;
    mutable std::array<QHash<QString, int>, MaxLanguages> m_index;
};
