#include "platform/delphi/format_settings.h"

#include <algorithm>
#include <mutex>
#include <vector>

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

namespace {

// The first character of a locale text that is not a blank, else its first character.
QChar FirstVisible(const QString &text, QChar fallback)
{
    for (const QChar c : text)
        if (!c.isSpace()) return c;
    return text.isEmpty() ? fallback : text.at(0);
}

// Reads a Qt date or time pattern: the order of its field letters (each letter once) and
// the first separator between two fields, skipping quoted text.
void ScanPattern(const QString &pattern, const QString &fieldLetters, QString &order, QChar &separator)
{
    bool quoted = false;
    bool separatorFound = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (fieldLetters.contains(c)) {
            if (!order.contains(c)) order += c;
        } else if (!separatorFound && order.size() == 1 && !c.isLetter() && !c.isSpace() &&
                   c.category() != QChar::Other_Format) { // direction marks of right-to-left locales
            separator = c;
            separatorFound = true;
        }
    }
}

} // namespace

void InitFormatSettingsFromLocale(const QLocale &locale)
{
    TFormatSettings &settings = FormatSettings();

    QString order;
    QChar dateSeparator = QLatin1Char('/');
    ScanPattern(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("dMy"), order, dateSeparator);
    // Qt's short formats often have two-digit years: the system always writes four.
    QStringList fields;
    for (const QChar c : order) {
        if (c == QLatin1Char('d'))
            fields << QStringLiteral("dd");
        else if (c == QLatin1Char('M'))
            fields << QStringLiteral("mm");
        else
            fields << QStringLiteral("yyyy");
    }
    if (fields.size() == 3) {
        settings.ShortDateFormat = fields.join(QLatin1Char('/'));
        settings.DateSeparator = dateSeparator;
    }

    QString timeOrder;
    QChar timeSeparator = QLatin1Char(':');
    ScanPattern(locale.timeFormat(QLocale::ShortFormat), QStringLiteral("hHm"), timeOrder, timeSeparator);
    settings.TimeSeparator = timeSeparator;

    settings.DecimalSeparator = FirstVisible(locale.decimalPoint(), QLatin1Char('.'));
    settings.ThousandSeparator =
        locale.groupSeparator().isEmpty() ? QChar(QLatin1Char(',')) : locale.groupSeparator().at(0);
}

namespace {

// The guards in force, oldest first.
std::mutex g_guardsMutex;
std::vector<TDecimalSeparatorGuard *> &OpenGuards()
{
    static std::vector<TDecimalSeparatorGuard *> guards;
    return guards;
}

} // namespace

TDecimalSeparatorGuard::TDecimalSeparatorGuard(QChar separator)
{
    const std::lock_guard lock(g_guardsMutex);
    m_previous = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = separator;
    OpenGuards().push_back(this);
}

TDecimalSeparatorGuard::~TDecimalSeparatorGuard()
{
    const std::lock_guard lock(g_guardsMutex);
    std::vector<TDecimalSeparatorGuard *> &guards = OpenGuards();
    const auto self = std::find(guards.begin(), guards.end(), this);
    const auto next = self == guards.end() ? guards.end() : self + 1;
    // A guard that ends before one opened after it leaves the separator to that one, and hands
    // it what it found itself to restore.
    if (next != guards.end())
        (*next)->m_previous = m_previous;
    else
        FormatSettings().DecimalSeparator = m_previous;
    if (self != guards.end()) guards.erase(self);
}
