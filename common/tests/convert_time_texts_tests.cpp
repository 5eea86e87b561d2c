/*
 * Checks the text forms of durations, ages, typed dates and angles. Date expansion reads its field
 * order and separator from the global FormatSettings(), so those tests set a format first and the
 * fixture holds a restorer. Most age checks pass a fixed reference day, which keeps them
 * independent of the clock.
 */
#include "common/convert/time_texts.h"
#include "platform/delphi/exceptions.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/format_settings_restorer.h"

#include <gtest/gtest.h>

#include <QDate>
#include <climits>
#include <tuple>

namespace {

class ConvertTimeTexts : public ::testing::Test
{
protected:
    static void UseDateFormat(const QString &format, QChar separator)
    {
        // A slash in the format stands for DateSeparator, so the two are set together; otherwise
        // the expected text would depend on the separator left by earlier code.
        FormatSettings().ShortDateFormat = format;
        FormatSettings().DateSeparator = separator;
    }

private:
    TFormatSettingsRestorer m_settings;
};

TEST_F(ConvertTimeTexts, SecondsToClockText)
{
    // 3725 s is 1 h 2 min 5 s; without seconds the rest is cut off, not rounded, so 59 s is 00:00.
    // From 100 hours (360000 s) the two hour digits no longer suffice and # marks fill the same
    // layout. INT_MIN has no positive counterpart in int, so the magnitude can't be taken by plain
    // negation.
    const std::tuple<int, bool, QString> cases[] = {
        {3725, true, "01:02:05"}, {-3725, false, "-01:02"},   {0, true, "00:00:00"},
        {59, false, "00:00"},     {359999, true, "99:59:59"}, {360000, true, "##:##:##"},
        {360000, false, "##:##"}, {-360000, false, "-##:##"}, {INT_MIN, true, "-##:##:##"},
    };
    for (const auto &[seconds, withSeconds, text] : cases)
        EXPECT_EQ(SecondsToClockText(seconds, withSeconds), text) << seconds;
}

TEST_F(ConvertTimeTexts, YearsBetween)
{
    // Only completed years count, with the later date first; swapped dates give 0, not a negative
    // number. A birth on 29 February completes its year on 1 March when there is no leap day.
    EXPECT_EQ(YearsBetween(EncodeDate(2020, 3, 15), EncodeDate(2000, 3, 15)), 20);
    EXPECT_EQ(YearsBetween(EncodeDate(2020, 3, 14), EncodeDate(2000, 3, 15)), 19);
    EXPECT_EQ(YearsBetween(EncodeDate(2000, 1, 1), EncodeDate(2020, 1, 1)), 0);
    EXPECT_EQ(YearsBetween(EncodeDate(2021, 2, 28), EncodeDate(2020, 2, 29)), 0);
    EXPECT_EQ(YearsBetween(EncodeDate(2021, 3, 1), EncodeDate(2020, 2, 29)), 1);
    EXPECT_EQ(YearsBetween(EncodeDate(2024, 2, 29), EncodeDate(2020, 2, 29)), 4);
}

TEST_F(ConvertTimeTexts, AgeText)
{
    // Subtracting a number from a TDateTime moves it by days. Under one year the age is in days
    // with the given unit if the flag is true, otherwise "0"; from the first birthday on it is a
    // bare number of years.
    const TDateTime today = EncodeDate(2021, 6, 1);
    EXPECT_EQ(AgeText(true, "d", today - 200, today), "200 d");
    EXPECT_EQ(AgeText(true, "days", today - 364, today), "364 days");
    EXPECT_EQ(AgeText(true, "d", EncodeDate(2020, 6, 1), today), "1");
    EXPECT_EQ(AgeText(false, "d", today - 200, today), "0");
    EXPECT_EQ(AgeText(true, "d", EncodeDate(1980, 6, 2), today), "40");
    EXPECT_EQ(AgeText(true, "d", today + 3, today), "0 d"); // birth date in the future

    // These calls take no reference day, so the birth dates must be derived from the current date.
    const TDateTime now = QDateTimeToDateTime(QDateTime::currentDateTime());
    EXPECT_EQ(AgeText(true, "d", now - 200), "200 d");
    const TDateTime tenYearsAgo = QDateTimeToDateTime(QDateTime(QDate::currentDate().addYears(-10), QTime(0, 0)));
    EXPECT_EQ(AgeInYears(tenYearsAgo), 10);
}

TEST_F(ConvertTimeTexts, ExpandCompactDateDayMonthYear)
{
    UseDateFormat("dd.mm.yyyy", QLatin1Char('.'));
    // Six or eight digits are expanded; other lengths, and text already holding separators, come
    // back unchanged. Two-digit years up to 50 fall in the 2000s here, and 51 becomes 1951.
    const std::pair<QString, QString> cases[] = {
        {"010203", "01.02.2003"}, {"01022003", "01.02.2003"},
        {"311299", "31.12.1999"}, {"010250", "01.02.2050"},
        {"010251", "01.02.1951"}, {"290200", "29.02.2000"},
        {"xx0203", "01.02.2003"}, {"01ab03", "01.01.2003"}, // a field that is no number counts as 1
        {"01.02.03", "01.02.03"}, {"0102", "0102"},
        {"0102030", "0102030"},   {"", ""},
    };
    for (const auto &[text, expanded] : cases)
        EXPECT_EQ(ExpandCompactDate(text), expanded) << text.toStdString();

    // Correct length is not enough: day 32, 29 February 2001 and year 0 raise an error. So does an
    // unreadable year, unlike an unreadable day or month.
    EXPECT_THROW(ExpandCompactDate("320103"), EConvertError);
    EXPECT_THROW(ExpandCompactDate("290201"), EConvertError);
    EXPECT_THROW(ExpandCompactDate("01020000"), EConvertError);
    EXPECT_THROW(ExpandCompactDate("0102ab"), EConvertError);
}

TEST_F(ConvertTimeTexts, ExpandCompactDateFollowsTheFormatOrder)
{
    // The separator token of the format, not only the literal separator, is left out.
    UseDateFormat("dd/mm/yyyy", QLatin1Char('.'));
    EXPECT_EQ(ExpandCompactDate("010203"), "01.02.2003");

    UseDateFormat("yyyy/mm/dd", QLatin1Char('-'));
    // The digits are taken in format order, so 03 is the year here. A yyyy field still accepts two
    // digits when the text has six.
    EXPECT_EQ(ExpandCompactDate("030201"), "2003-02-01");
    EXPECT_EQ(ExpandCompactDate("20030201"), "2003-02-01");
    EXPECT_EQ(ExpandCompactDate("2003-02-01"), "2003-02-01");

    // Single-letter fields still take two digits each from the compact text.
    UseDateFormat("m/d/yyyy", QLatin1Char('/'));
    EXPECT_EQ(ExpandCompactDate("02012003"), "2/1/2003");
    EXPECT_EQ(ExpandCompactDate("020103"), "2/1/2003");
}

TEST_F(ConvertTimeTexts, AngleToDegMinText)
{
    const QString deg = QString(QChar(0x00B0));
    // Minutes are the fraction times 60, rounded, and left out when 0. For 0.9999 that is 59.99,
    // which rounds to 60 and must carry into the degrees. The sign is written once, before the
    // degrees.
    const std::pair<float, QString> cases[] = {
        {12.5f, "12" + deg + "30'"},
        {12, "12" + deg},
        {0, "0" + deg},
        {1.1f, "1" + deg + "6'"},
        {0.9999f, "1" + deg},
        {0.125f, "0" + deg + "8'"}, // 7.5 minutes to even
        {0.375f, "0" + deg + "22'"},
        {-1.5f, "-1" + deg + "30'"},
    };
    for (const auto &[degrees, text] : cases)
        EXPECT_EQ(AngleToDegMinText(degrees), text) << degrees;
}

} // namespace
