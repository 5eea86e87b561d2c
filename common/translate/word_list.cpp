/*
 * Reads a separated text file into one word column per language and looks texts up across the
 * columns. The header row supplies the language names and the separator, and later lines become
 * rows at the same position in every column. A translation finds the row in the source column
 * through a case-folded hash, then takes that row from the target column. Language numbers are
 * 1-based outside the arrays, with 0 for an unknown language.
 */
#include "common/translate/word_list.h"

#include "common/translate/translate.h"
#include "common/translate/translate_errors.h"
#include "platform/text/cp1252.h"
#include "platform/ui/message_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QChar kQuote = QLatin1Char('"');

// ENGLISH and english both become English.
QString NormalizeLanguageName(const QString &name)
{
    return name.left(1).toUpper() + name.mid(1).toLower();
}
} // namespace

// Accepts CR, LF and CRLF endings, even mixed. Blank lines in between are kept as empty strings,
// but a final line break adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b".
QStringList TWordList::SplitLines(const QString &text)
{
    QStringList lines;
    QString line;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(line);
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

// A file that does not exist leaves the list empty without a message; a failure to open or load it
// is shown in a dialog and does not leave the constructor.
TWordList::TWordList(const QString &fileName)
{
    if (!QFileInfo::exists(fileName)) return;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        const QStringList lines = SplitLines(DecodeTextFile(file.readAll()));
        if (lines.isEmpty()) {
            LogTranslation(fileName + QStringLiteral(": no entries"));
            return;
        }
        LoadLines(lines);
        LogTranslation(fileName + QStringLiteral(" loaded."));
        LogTranslation(QString::number(m_langCount) + QStringLiteral(" Langs, ") + QString::number(EntryCount()) +
                       QStringLiteral(" Entries"));
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("MultiLang: ") + ExceptionClassName(e) + QStringLiteral(" in FileAccess ") +
                       fileName + QStringLiteral(": ") + ExceptionMessage(e),
                   TMsgDlgType::mtError, mbOK);
        // Loading may have stopped halfway, so everything is dropped; with a count of 0, each
        // language lookup fails cleanly.
        m_languages = {};
        m_index = {};
        m_langCount = 0;
    }
}

const TWordList::TLanguage &TWordList::Language(int index) const
{
    // Static, so the reference returned for an out-of-range index stays valid.
    static const TLanguage none;
    if (index < 1 || index > m_langCount) return none;
    return m_languages[std::size_t(index - 1)];
}

void TWordList::LoadLines(const QStringList &lines)
{
    m_languages = {};
    m_index = {};
    m_separator.clear();
    if (lines.isEmpty()) return;

    const QString &header = lines.first();
    // The first comma or semicolon decides for the whole file. With neither, the header is one
    // language name and each line is one field.
    for (const QChar c : header) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            m_separator = c;
            break;
        }
    }
    QStringList names = m_separator.isEmpty() ? QStringList{header} : header.split(m_separator);
    if (names.size() > MaxLanguages) {
        LogTranslation(QStringLiteral("Dictionary has %1 languages, only the first %2 are used")
                           .arg(names.size())
                           .arg(MaxLanguages));
        names = names.mid(0, MaxLanguages);
    }
    m_langCount = int(names.size());
    // Hand-edited headers often carry a blank after the separator; names never do.
    for (int i = 0; i < m_langCount; ++i)
        m_languages[std::size_t(i)].Name = NormalizeLanguageName(UnquoteField(names.at(i).trimmed()).trimmed());

    for (qsizetype row = 1; row < lines.size(); ++row) {
        const QStringList fields = SplitFields(lines.at(row), m_separator, m_langCount);
        // Short rows are padded with empty strings so that all columns keep equal length;
        // Translate relies on this when it uses a row found in one column to index another.
        for (int i = 0; i < m_langCount; ++i)
            m_languages[std::size_t(i)].Words.append(i < fields.size() ? fields.at(i) : QString());
    }
}

// Returns false and leaves result untouched when a language or the text is unknown. An empty
// target cell still counts as found and yields the text itself.
bool TWordList::Translate(const QString &fromLanguage, const QString &toLanguage, QString &result,
                          const QString &text) const
{
    const int from = IndexOfLanguage(fromLanguage);
    const int to = IndexOfLanguage(toLanguage);
    if (from == 0 || to == 0) return false;
    const int row = FindRow(from - 1, text);
    if (row < 0) return false;
    const QString &cell = m_languages[std::size_t(to - 1)].Words.at(row);
    result = cell.isEmpty() ? text : cell;
    return true;
}

// Builds the column's hash on the first lookup, so languages never translated from cost nothing.
// LoadLines must clear the hashes, or they would point at old rows.
int TWordList::FindRow(int column, const QString &text) const
{
    QHash<QString, int> &index = m_index[std::size_t(column)];
    const QStringList &words = m_languages[std::size_t(column)].Words;
    if (index.isEmpty() && !words.isEmpty()) {
        index.reserve(words.size());
        // Backwards, so the first of equal rows wins as in a search from the top.
        for (int row = int(words.size()) - 1; row >= 0; --row)
            index.insert(words.at(row).toCaseFolded(), row);
    }
    return index.value(text.toCaseFolded(), -1);
}

int TWordList::IndexOfLanguage(const QString &name) const
{
    if (name.isEmpty()) return 0;
    for (int i = 0; i < m_langCount; ++i) {
        const QString &own = m_languages[std::size_t(i)].Name;
        if (!own.isEmpty() && own.compare(name, Qt::CaseInsensitive) == 0) return i + 1;
    }
    return 0;
}

QString TWordList::GetLanguageName(int index) const
{
    return Language(index).Name;
}

// Inverse of UnquoteField: 5" pipe is written as "5"" pipe", and plain text stays as it is.
QString TWordList::QuoteField(const QString &text, const QString &separator)
{
    if (text.contains(kQuote)) {
        QString inner = text;
        inner.replace(kQuote, QStringLiteral("\"\""));
        return kQuote + inner + kQuote;
    }
    // A separator inside an unquoted field would split it when the file is read back.
    if (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' ') ||
                            (!separator.isEmpty() && text.contains(separator))))
        return kQuote + text + kQuote;
    return text;
}

QString TWordList::UnquoteField(const QString &text)
{
    // The size check keeps a lone quote from being taken as both the opening and the closing one.
    if (text.size() < 2 || text.front() != kQuote || text.back() != kQuote) return text;
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QStringLiteral("\"\""), QString(kQuote));
    return inner;
}

QStringList TWordList::SplitFields(const QString &line, const QString &separator, int maxFields)
{
    QStringList fields;
    if (maxFields <= 0) return fields;
    if (separator.isEmpty()) return {UnquoteField(line)};
    const QChar sep = separator.front();
    bool inside = false;
    QString field;
    for (const QChar c : line) {
        // A doubled quote flips the state twice, so it has no net effect. Quotes stay in the field
        // for UnquoteField to resolve: "a,b",c gives a,b and c.
        if (c == kQuote) inside = !inside;
        if (c == sep && !inside) {
            fields.append(UnquoteField(field));
            field.clear();
            // Surplus fields are dropped: a,b,c with maxFields 2 gives a and b.
            if (fields.size() == maxFields) return fields;
        } else {
            field += c;
        }
    }
    // The last field has no separator after it, so it is added here, even when empty: "a," gives
    // "a" and "".
    fields.append(UnquoteField(field));
    return fields;
}
