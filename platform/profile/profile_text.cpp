/*
 * Splits an ini text into lines, classes each as section, key or other, and answers lookups by
 * scanning that list from the top. A line keeps its raw text beside the parsed name and value, and
 * Text() writes only the raw part, so an edit builds its line through ParseLine to keep both in
 * step. A lookup finds the section header first, then the key before the next header; the indexes
 * hold only until a line is inserted or removed.
 */
#include "platform/profile/profile_text.h"

namespace {
bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ContainsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

bool IsBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}
} // namespace

void TProfileText::SetText(const QString &text)
{
    m_lines.clear();
    // The text "a CR LF b CR LF" splits into "a CR", "b CR" and an empty part. Without dropping
    // that last part, the text would gain an empty line at each load and save. An empty text gives
    // no lines.
    QStringList parts = text.split(QLatin1Char('\n'));
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast(); // the line end of the last line
    m_lines.reserve(parts.size());
    for (QString &part : parts) {
        if (part.endsWith(QLatin1Char('\r'))) part.chop(1);
        m_lines.append(ParseLine(part));
    }
}

QString TProfileText::Text() const
{
    QString out;
    for (const TLine &line : m_lines) {
        out += line.raw;
        out += QLatin1String("\r\n");
    }
    return out;
}

TProfileText::TLine TProfileText::ParseLine(const QString &raw)
{
    TLine line;
    line.raw = raw;
    const QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return line;
    if (t.startsWith(QLatin1Char('['))) {
        // Only the text up to the first "]" is the name. A line such as "[a=b" has no "]" and
        // stays Other; it is not tried as a key.
        const int end = t.indexOf(QLatin1Char(']'));
        if (end > 0) {
            line.kind = TLineKind::Section;
            line.name = t.mid(1, end - 1).trimmed();
        }
        return line;
    }
    // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c". A line that starts
    // with "=" has no name and stays Other.
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        const QString key = t.left(eq).trimmed();
        if (!key.isEmpty()) {
            line.kind = TLineKind::Key;
            line.name = key;
            line.value = CleanValue(t.mid(eq + 1));
        }
    }
    return line;
}

QString TProfileText::CleanValue(const QString &text)
{
    const QString v = text.trimmed();
    // The size check keeps a lone quote from counting as both ends. Spaces inside the quotes
    // survive: "' x '" gives " x ".
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

int TProfileText::FindSection(const QString &section) const
{
    const QString name = section.trimmed();
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == TLineKind::Section && SameName(m_lines[i].name, name)) return i;
    return -1;
}

int TProfileText::SectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != TLineKind::Section)
        ++i;
    return i;
}

// `header` must be a valid index from FindSection. When a key stands twice, the first one counts.
int TProfileText::FindKey(int header, const QString &key) const
{
    const QString name = key.trimmed();
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[i].kind == TLineKind::Key && SameName(m_lines[i].name, name)) return i;
    return -1;
}

// Leaves `value` untouched when it returns false.
bool TProfileText::ReadValue(const QString &section, const QString &key, QString &value) const
{
    const int header = FindSection(section);
    if (header < 0) return false;
    const int line = FindKey(header, key);
    if (line < 0) return false;
    value = m_lines[line].value;
    return true;
}

QString TProfileText::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QString value;
    // A key that is present but empty gives an empty string, not the default.
    return ReadValue(section, key, value) ? value : defaultValue;
}

void TProfileText::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A line break in a value would split the line and could forge keys or sections.
    QString flat = value;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));

    int header = FindSection(section);
    if (header < 0) {
        AddSection(section);
        // AddSection has just appended the header as the last line.
        header = m_lines.size() - 1;
    }
    const int existing = FindKey(header, key);
    if (existing >= 0) {
        // Keeps the spelling of the name already in the file; spaces around the old "=" are not
        // kept.
        m_lines[existing] = ParseLine(m_lines[existing].name + QLatin1Char('=') + flat);
        return;
    }
    // The new key goes behind the last key, not behind trailing blanks or comments. With the
    // header at 0, a key at 1, a blank at 2 and the next header at 3, it is inserted at 2. A
    // section without keys takes it right below its header.
    int at = header + 1;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[i].kind == TLineKind::Key) at = i + 1;
    m_lines.insert(at, ParseLine(key.trimmed() + QLatin1Char('=') + flat));
}

void TProfileText::AddSection(const QString &section)
{
    if (FindSection(section) >= 0) return;
    if (!m_lines.isEmpty() && !IsBlank(m_lines.last().raw)) m_lines.append(TLine());
    m_lines.append(ParseLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
}

// Looks only into the first section of that name, whereas EraseSection removes all of them.
bool TProfileText::DeleteKey(const QString &section, const QString &key)
{
    const int header = FindSection(section);
    if (header < 0) return false;
    bool removed = false;
    // Every duplicate goes, so no hidden older value comes to light.
    for (int line = FindKey(header, key); line >= 0; line = FindKey(header, key)) {
        m_lines.remove(line);
        removed = true;
    }
    return removed;
}

bool TProfileText::EraseSection(const QString &section)
{
    bool removed = false;
    // Searches again after each removal, since a later section of the same name would otherwise
    // become the first and show its keys.
    for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
        m_lines.remove(header, SectionEnd(header) - header);
        removed = true;
    }
    return removed;
}

QStringList TProfileText::ReadSection(const QString &section) const
{
    QStringList keys;
    const int header = FindSection(section);
    if (header < 0) return keys;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[i].kind == TLineKind::Key && !ContainsName(keys, m_lines[i].name)) keys.append(m_lines[i].name);
    return keys;
}

QStringList TProfileText::ReadSections() const
{
    QStringList sections;
    for (const TLine &line : m_lines)
        if (line.kind == TLineKind::Section && !ContainsName(sections, line.name)) sections.append(line.name);
    return sections;
}

QStringList TProfileText::ReadSectionValues(const QString &section) const
{
    QStringList values;
    for (const QString &key : ReadSection(section))
        values.append(key + QLatin1Char('=') + ReadString(section, key, QString()));
    return values;
}

bool TProfileText::ValueExists(const QString &section, const QString &key) const
{
    QString value;
    return ReadValue(section, key, value);
}

bool TProfileText::SectionExists(const QString &section) const
{
    return FindSection(section) >= 0;
}
