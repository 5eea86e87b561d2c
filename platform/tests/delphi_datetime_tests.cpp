/*
 * Checks dates and times held as a count of days, where the whole part is the day and the fraction
 * is the time of day. The tests go from encoding and decoding through writing to reading, and the
 * last one joins both ends by reading back a text that was just written. Patterns and separators
 * are shared state reached through FormatSettings(), so a test that changes them creates a
 * TFormatSettingsRestorer before its first change. The date tests preset the result variable, so
 * that a refused date can be seen to leave it alone.
 */
#include "platform/delphi/datetime.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/format_settings_restorer.h"

#include <gtest/gtest.h>

namespace {

// 2023-03-05 (a Sunday) 14:07:09.045
TDateTime Sample()
{
    // Plain addition is right because the date lies after the epoch. Before it the fraction would
    // pull the wrong way: -1.0 + 0.25 is -0.75, while 06:00 on 1899-12-29 is -1.25.
    return EncodeDate(2023, 3, 5) + EncodeTime(14, 7, 9, 45);
}

} // namespace

TEST(DelphiDateTime, DayCountsFromTheEpoch)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    // Day 0 is 30 December 1899, so 31 December is 1 and New Year's Day is 2.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    // A quarter and a half day are exact in binary and compare for equality. One second, 1 /
    // 86400, is not, hence the tolerant comparison below.
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(0, 0, 1, 0), 1.0 / 86400);

    // Before the epoch the fraction still counts forward from the start of the day.
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(DateTimeToQDateTime(2.75), QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
    // On the way back a negative day has the fraction taken away, -1 - 0.25, where day 2 has it
    // added, 2 + 0.75.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), QStringLiteral("1899-12-29 06:00"));

    const QDateTime sample(QDate(2023, 3, 5), QTime(14, 7, 9, 45));
    // The day fraction of 14:07:09.045 has no exact binary form, so equality needs the way back to
    // settle on the whole millisecond.
    EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(sample)), sample);

    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    DecodeDate(Sample(), y, m, d);
    DecodeTime(Sample(), h, n, s, z);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, z}), QList<int>({2023, 3, 5, 14, 7, 9, 45}));
    // Weekdays count from Sunday as 1 to Saturday as 7; 11 March 2023 is a Saturday.
    EXPECT_EQ(DayOfWeek(Sample()), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 3, 11)), 7);

    // A fraction a hair below the next day rounds to its midnight, not to "24:00".
    DecodeTime(EncodeDate(2023, 3, 5) + 0.9999999999, h, n, s, z);
    // The value is 8.64 microseconds short of midnight. The date must carry together with the
    // time: if only DecodeTime rounded up, the pair would read 5 March 00:00, a whole day early.
    DecodeDate(EncodeDate(2023, 3, 5) + 0.9999999999, y, m, d);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, z}), QList<int>({2023, 3, 6, 0, 0, 0, 0}));
}

TEST(DelphiDateTime, ImpossibleDatesAndTimesRaise)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    // Year 0 is refused; the formatting table below uses 1 January of year 1 as a valid date.
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    // Midnight at the end of a day has no encoding of its own: hour 24 is refused, and it has to
    // be written as 0:00 of the next day.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    // A preset that the call must not touch. April has 30 days, so the call reports failure
    // through its result and v stays -5.
    TDateTime v = -5;
    EXPECT_FALSE(TryEncodeDate(2023, 4, 31, v));
    EXPECT_EQ(v, -5);
    try {
        EncodeDate(2023, 2, 30);
        // Reached only when nothing was thrown. FAIL() returns from the test and does not throw,
        // so the handler below cannot swallow it.
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
    }
}

TEST(DelphiDateTime, FormatDateTimeTokens)
{
    TFormatSettingsRestorer restore;
    TFormatSettings &fs = FormatSettings();
    // In a pattern '/' and ':' stand for these two separators, which is why "dd/mm/yyyy" comes out
    // as 05.03.2023.
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    // The four patterns feed the short tokens: "ddddd" expands the short date, "dddddd" the long
    // date, "t" the short time, "tt" the long time, and "c" joins the short date and the long
    // time.
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    fs.ShortTimeFormat = QStringLiteral("hh:nn");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");

    const TDateTime t = Sample();
    // Five past midnight covers hour zero, which is "00" on the 24-hour clock and 12 AM on the
    // other.
    const TDateTime morning = EncodeDate(2023, 12, 25) + EncodeTime(0, 5, 0, 0);
    // Some rows depend on context. "c" drops the time when the value is exactly midnight, and an
    // empty format acts like "c". "m" is the month in "mm hh", because no hour comes before it. A
    // quoted 'am/pm' is text and leaves the 24-hour clock on, and a lone "a" is text as well.
    const struct
    {
        const char *format;
        TDateTime value;
        const char *expected;
    } cases[] = {
        {"d", t, "5"},
        {"dd", t, "05"},
        {"ddd", t, "Sun"},
        {"dddd", t, "Sunday"},
        {"ddddd", t, "05.03.2023"},
        {"dddddd", t, "Sunday, 5 March 2023"},
        {"m", t, "3"},
        {"mm", t, "03"},
        {"mmm", t, "Mar"},
        {"mmmm", t, "March"},
        {"yy", t, "23"},
        {"yyyy", t, "2023"},
        {"h", t, "14"},
        {"hh", morning, "00"},
        {"n", t, "7"},
        {"nn", t, "07"},
        {"s", t, "9"},
        {"ss", t, "09"},
        {"z", t, "45"},
        {"zzz", t, "045"},
        {"t", t, "14:07"},
        {"tt", t, "14:07:09"},
        {"c", t, "05.03.2023 14:07:09"},
        {"c", EncodeDate(2023, 3, 5), "05.03.2023"},
        {"", t, "05.03.2023 14:07:09"},
        // "m" after an hour is the minute, also across separators and literals.
        {"hh:mm", t, "14:07"},
        {"h'h'm", t, "14h7"},
        {"dd/mm/yyyy hh:mm:ss", t, "05.03.2023 14:07:09"},
        {"mm hh", t, "03 14"},
        {"yyyymmdd_hhnnss", t, "20230305_140709"},
        // 12-hour clock when an am/pm token follows the hour.
        {"h:nn am/pm", t, "2:07 pm"},
        {"h:nn AM/PM", morning, "12:05 AM"},
        {"hh a/p", t, "02 p"},
        {"h ampm", morning, "12 AM"},
        {"hh 'am/pm'", t, "14 am/pm"},
        {"a", t, "a"},
        // Literals.
        {"'Date:' yyyy", t, "Date: 2023"},
        {"\"d\"d", t, "d5"},
        {"yyyy-mm-dd", t, "2023-03-05"},
        {"yyyy x", t, "2023 x"},
        {"dd/mm/yyyy", EncodeDate(1, 1, 1), "01.01.0001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value).toStdString(), c.expected) << c.format;
}

TEST(DelphiDateTime, DateToStrAndFriendsFollowTheSettings)
{
    TFormatSettingsRestorer restore;
    // No time pattern is set here, so the 14.07.09 below also relies on the long time format in
    // force when the test starts.
    FormatSettings().ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    FormatSettings().DateSeparator = QLatin1Char('-');
    FormatSettings().TimeSeparator = QLatin1Char('.');
    EXPECT_EQ(DateToStr(Sample()), QStringLiteral("03-05-2023"));
    EXPECT_EQ(TimeToStr(Sample()), QStringLiteral("14.07.09"));
    EXPECT_EQ(DateTimeToStr(Sample()), QStringLiteral("03-05-2023 14.07.09"));
    EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 3, 5)), QStringLiteral("03-05-2023"));
    // One second past midnight is enough to bring the time back; the line above shows it left out
    // at 0:00.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2023, 3, 5) + EncodeTime(0, 0, 1, 0)), QStringLiteral("03-05-2023 00.00.01"));
    // A short date format that names itself does not recurse for ever.
    FormatSettings().ShortDateFormat = QStringLiteral("ddddd");
    EXPECT_NO_THROW(DateToStr(Sample()));
}

TEST(DelphiFormatSettings, TakenFromTheLocaleWithFourDigitYears)
{
    TFormatSettingsRestorer restore;
    const struct
    {
        QLocale locale;
        // The pattern keeps '/' in each row and the real separator has a field of its own. Swedish
        // gives "yyyy/mm/dd" with '-', which together print 2023-03-05.
        const char *shortDate;
        char dateSeparator;
        char decimal;
        char timeSeparator;
        const char *date;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "dd/mm/yyyy", '.', ',', ':', "05.03.2023"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "mm/dd/yyyy", '/', '.', ':', "03/05/2023"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/mm/yyyy", '/', '.', ':', "05/03/2023"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "yyyy/mm/dd", '-', ',', ':', "2023-03-05"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "dd/mm/yyyy", '-', ',', ':', "05-03-2023"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "dd/mm/yyyy", '.', ',', '.', "05.03.2023"},
    };
    for (const auto &c : cases) {
        // Replaces the shared settings, so it has to come before the checks and before DateToStr,
        // which reads them.
        InitFormatSettingsFromLocale(c.locale);
        const TFormatSettings &fs = FormatSettings();
        const QString name = c.locale.name();
        EXPECT_EQ(fs.ShortDateFormat, QString::fromUtf8(c.shortDate)) << name.toStdString();
        EXPECT_EQ(fs.DateSeparator, QLatin1Char(c.dateSeparator)) << name.toStdString();
        EXPECT_EQ(fs.DecimalSeparator, QLatin1Char(c.decimal)) << name.toStdString();
        EXPECT_EQ(fs.TimeSeparator, QLatin1Char(c.timeSeparator)) << name.toStdString();
        // Taken from the locale and not from the table, since some locales group with a no-break
        // space, which a plain char cannot hold portably.
        EXPECT_EQ(fs.ThousandSeparator, c.locale.groupSeparator().at(0)) << name.toStdString();
        EXPECT_EQ(DateToStr(Sample()), QString::fromUtf8(c.date)) << name.toStdString();
    }
    // Direction marks around the separators are no separators.
    InitFormatSettingsFromLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('/'));

    // The Arabic settings are still in force here, so German is loaded again before the number
    // functions are tried on the same settings.
    InitFormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(Format("%n", {1234.5}), QStringLiteral("1.234,50"));
    EXPECT_EQ(StrToFloat("2,25"), 2.25);
}

TEST(DelphiDateTime, ReadsDatesInTheShortDateOrder)
{
    TFormatSettingsRestorer restore;
    TFormatSettings &fs = FormatSettings();
    const struct
    {
        const char *shortDate;
        char separator;
        const char *text;
        bool ok;
        // Zeros in the refused rows are never encoded; EncodeDate raises for year 0.
        int year, month, day;
    } cases[] = {
        {"dd/mm/yyyy", '.', "05.03.2023", true, 2023, 3, 5},
        {"dd/mm/yyyy", '.', " 5.3.2023 ", true, 2023, 3, 5},
        {"dd/mm/yyyy", '.', "05.03.2023.", true, 2023, 3, 5},
        {"dd/mm/yyyy", '.', "5.3", true, 2025, 3, 5}, // the current year
        {"dd/mm/yyyy", '.', "12.03.90", true, 1990, 3, 12},
        {"dd/mm/yyyy", '.', "12.03.74", true, 2074, 3, 12}, // window starts at 1975
        {"dd/mm/yyyy", '.', "12.03.75", true, 1975, 3, 12},
        {"dd/mm/yyyy", '.', "12.03.0090", true, 90, 3, 12}, // four digits stand as written
        {"dd/mm/yyyy", '.', "29.02.2023", false, 0, 0, 0},
        {"dd/mm/yyyy", '.', "05/03/2023", false, 0, 0, 0},
        {"dd/mm/yyyy", '.', "05.03.2023 x", false, 0, 0, 0},
        {"dd/mm/yyyy", '.', "050323", false, 0, 0, 0},
        {"dd/mm/yyyy", '.', "", false, 0, 0, 0},
        {"mm/dd/yyyy", '/', "03/05/2023", true, 2023, 3, 5},
        {"m/d/yy", '/', "3/5", true, 2025, 3, 5},
        {"mm/dd/yyyy", '/', "13/05/2023", false, 0, 0, 0},
        {"yyyy/mm/dd", '-', "2023-03-05", true, 2023, 3, 5},
        {"yyyy/mm/dd", '-', "03-05", true, 2025, 3, 5},
    };
    for (const auto &c : cases) {
        // Each row sets both pattern and separator, so no row depends on the one before it.
        fs.ShortDateFormat = QString::fromUtf8(c.shortDate);
        fs.DateSeparator = QLatin1Char(c.separator);
        TDateTime v = -7;
        // Passing 2025 as the current year keeps the table independent of the clock. The window
        // for two-digit years opens 50 years earlier, at 1975: 75 becomes 1975 and 74 becomes
        // 2074. A text without a year, such as "5.3", takes 2025.
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), v, 2025), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, EncodeDate(c.year, c.month, c.day)) << c.text;
        } else {
            EXPECT_EQ(v, -7) << c.text;
        }
    }
    // The last row left year-first order and '-' behind, so both are set again for the calls
    // below.
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.DateSeparator = QLatin1Char('.');
    EXPECT_EQ(StrToDate("24.12.2023"), EncodeDate(2023, 12, 24));
    try {
        StrToDate("31.11.2023");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31.11.2023' is not a valid date"));
    }
}

TEST(DelphiDateTime, ReadsTimesAndDateTimes)
{
    TFormatSettingsRestorer restore;
    TFormatSettings &fs = FormatSettings();
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.DateSeparator = QLatin1Char('.');
    // A lone number is an hour. With am or pm, 12 am is 0.0 and 12 pm is 0.5, the marker may also
    // stand in front, and hour 13 is refused.
    const struct
    {
        const char *text;
        bool ok;
        TDateTime value;
    } times[] = {
        {"14:07", true, EncodeTime(14, 7, 0, 0)},
        {"14:07:09", true, EncodeTime(14, 7, 9, 0)},
        {"14:07:09.045", true, EncodeTime(14, 7, 9, 45)},
        {" 9 ", true, EncodeTime(9, 0, 0, 0)},
        {"2:30 PM", true, EncodeTime(14, 30, 0, 0)},
        {"12:00 am", true, 0.0},
        {"12:00 pm", true, 0.5},
        {"PM 1:15", true, EncodeTime(13, 15, 0, 0)},
        {"13:00 PM", false, 0},
        {"24:00", false, 0},
        {"10:60", false, 0},
        {"10:", false, 0},
        {"10:20 x", false, 0},
    };
    for (const auto &c : times) {
        TDateTime v = -7;
        EXPECT_EQ(TryStrToTime(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }

    const TDateTime day = EncodeDate(2023, 3, 5);
    const struct
    {
        const char *text;
        bool ok;
        // A text with a time alone lands on day 0, so "14:07" is just the fraction.
        TDateTime value;
    } dateTimes[] = {
        {"05.03.2023", true, day},
        {"05.03.2023 14:07:09", true, day + EncodeTime(14, 7, 9, 0)},
        {"05.03.2023  2:07 pm", true, day + EncodeTime(14, 7, 0, 0)},
        {"14:07", true, EncodeTime(14, 7, 0, 0)},
        {"29.12.1899 06:00", true, -1.25}, // the fraction counts forward before the epoch
        {"05.03.2023 25:00", false, 0},
        {"05.03.2023 14:07 x", false, 0},
    };
    for (const auto &c : dateTimes) {
        TDateTime v = -7;
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), v, 2025), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToTime("x"), EConvertError);
    EXPECT_THROW(StrToDateTime("05.03.2023 x"), EConvertError);
    // What DateTimeToStr writes, StrToDateTime reads back.
    const TDateTime sample = Sample() - EncodeTime(0, 0, 0, 45);
    // The 45 ms were taken off because the written time ends at whole seconds; with them the value
    // read back would differ.
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(sample)), sample);
}
