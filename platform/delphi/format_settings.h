#pragma once

#include <QChar>
#include <QString>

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
};

TFormatSettings &FormatSettings();

// Switches the process-wide decimal separator for one scope and always restores it.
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
