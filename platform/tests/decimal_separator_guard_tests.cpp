// The scoped switch of the process-wide decimal separator when guards overlap.

#include "platform/delphi/format_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

TEST(DecimalSeparatorGuard, OverlappingGuardsEndedInAnyOrderRestoreTheFirstSign)
{
    const QChar saved = FormatSettings().DecimalSeparator;
    const std::array<QChar, 3> signs{QLatin1Char(','), QLatin1Char(';'), QLatin1Char('#')};
    std::array<int, 3> order{0, 1, 2};
    do {
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        std::array<std::optional<TDecimalSeparatorGuard>, 3> guards;
        for (size_t i = 0; i < guards.size(); ++i)
            guards[i].emplace(signs[i]);
        const std::string trace = std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
        for (const int ended : order) {
            guards[size_t(ended)].reset();
            // The newest guard still in force decides; none left: the sign found at first.
            QChar expected = QLatin1Char('.');
            for (size_t i = 0; i < guards.size(); ++i)
                if (guards[i]) expected = signs[i];
            EXPECT_EQ(FormatSettings().DecimalSeparator, expected) << trace << " after " << ended;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    FormatSettings().DecimalSeparator = saved;
}

TEST(DecimalSeparatorGuard, NestedGuardRestoresWhatItFound)
{
    const QChar saved = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    {
        const TDecimalSeparatorGuard outer(QLatin1Char(','));
        // A sign set directly while the outer guard holds comes back after the inner one.
        FormatSettings().DecimalSeparator = QLatin1Char('x');
        {
            const TDecimalSeparatorGuard inner(QLatin1Char(';'));
            EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(';'));
        }
        EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('x'));
    }
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    FormatSettings().DecimalSeparator = saved;
}
