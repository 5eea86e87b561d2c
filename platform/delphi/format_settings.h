#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <array>

// The process-wide number and date settings that every formatting helper reads.
// Date and time formats use the original runtime's tokens (d, m, yyyy, h, n, s, z).
struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dd mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    // Two-digit years read as the 100 years starting this many years before the current one.
    int TwoDigitYearCenturyWindow = 50;
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // The names stay English whatever the locale: printouts and files carry them.
    std::array<QString, 12> ShortMonthNames{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                            QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                            QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                            QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    std::array<QString, 12> LongMonthNames{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    // Sunday first, as the original runtime counts the days of the week.
    std::array<QString, 7> ShortDayNames{QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                                         QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                                         QStringLiteral("Sat")};
    std::array<QString, 7> LongDayNames{
        QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
};

TFormatSettings &FormatSettings();

// Takes the short date format (day, month and year in the locale's order, always "dd", "mm"
// and "yyyy" with "/" standing for DateSeparator), the date, time, decimal and thousand
// separators from the locale. Called once at start; the other settings stay as they are.
void InitFormatSettingsFromLocale(const QLocale &locale = QLocale::system());

// Switches the process-wide decimal separator for one scope and always restores it. Guards
// that overlap may end in any order: once the last of them ends, the separator is the one the
// first of them found.
class TDecimalSeparatorGuard
{
public:
    explicit TDecimalSeparatorGuard(QChar separator);
    ~TDecimalSeparatorGuard();
    TDecimalSeparatorGuard(const TDecimalSeparatorGuard &) = delete;
    TDecimalSeparatorGuard &operator=(const TDecimalSeparatorGuard &) = delete;

private:
    QChar m_previous;
};
