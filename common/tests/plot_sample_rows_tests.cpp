/*
 * Exercises the row-wise side of the plot: writing and reading one value per channel at a time,
 * moving the write position, clearing a channel from a given sample, and backing up captions.
 * Sample and channel numbers start at 1, while the array passed for a row starts at 0, so element
 * 0 belongs to channel 1. The sample tests share a four-sample fixture, where the write position
 * runs from 1 to 5 and 5 means the plot is full. The caption tests build their own plot and check
 * both stored text and rendered pixels.
 */
#include "common/plot/graph2d.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An empty sample reads back as positive infinity, so the sign test keeps negative infinity from
// passing as empty.
bool Empty(float v)
{
    return std::isinf(v) && v > 0;
}

TGraph2D::TSample Sample(float a, float b, float c)
{
    TGraph2D::TSample s{};
    // The filler makes a leak visible: if a disabled channel stored its element, it would read
    // back as 99 or the third argument instead of empty.
    s.fill(99.0f);
    s[0] = a;
    s[1] = b;
    s[2] = c;
    return s;
}

// A plot of four samples with channels 1 and 2 enabled.
struct PlotSampleRows : ::testing::Test
{
    PlotSampleRows()
    {
        g.SetSampleCount(4);
        g.SetChanEnabled(1, true);
        g.SetChanEnabled(2, true);
    }
    TGraph2D g;
};

TEST_F(PlotSampleRows, AddSampleStoresEnabledChannelsAndAdvances)
{
    g.SetWriteIndex(1);
    g.AddSample(Sample(1, 2, 3));
    g.AddSample(Sample(4, 5, 6));
    EXPECT_EQ(g.WriteIndex(), 3);
    EXPECT_EQ(g.GetValue(1, 1), 1.0f);
    EXPECT_EQ(g.GetValue(2, 1), 2.0f);
    EXPECT_EQ(g.GetValue(1, 2), 4.0f);
    EXPECT_TRUE(Empty(g.GetValue(3, 1))); // channel 3 is disabled
    TGraph2D::TSample read{};
    g.GetSample(2, read);
    EXPECT_EQ(read[0], 4.0f);
    EXPECT_EQ(read[1], 5.0f);
    EXPECT_TRUE(Empty(read[2]));
    EXPECT_TRUE(Empty(read[31]));
}

TEST_F(PlotSampleRows, AddSamplePastTheEndEmptiesOrWraps)
{
    for (const bool rollOver : {false, true}) {
        SCOPED_TRACE(rollOver);
        g.SetRollOver(rollOver);
        g.ClearAll();
        for (int i = 1; i <= 4; ++i)
            g.AddSample(Sample(float(i), 0, 0));
        // Filling the last sample leaves the position at count + 1. The wrap waits for the next
        // AddSample, which writes sample 1 and moves on to 2.
        EXPECT_EQ(g.WriteIndex(), 5);
        g.AddSample(Sample(7, 0, 0));
        EXPECT_EQ(g.WriteIndex(), 2);
        EXPECT_EQ(g.GetValue(1, 1), 7.0f);
        // Roll-over keeps the older sweep behind the write position; a new sweep does not.
        if (rollOver)
            EXPECT_EQ(g.GetValue(1, 2), 2.0f);
        else
            EXPECT_TRUE(Empty(g.GetValue(1, 2)));
    }
}

TEST_F(PlotSampleRows, SetSampleMovesTheWritePositionBehindIt)
{
    g.SetSample(3, Sample(0.5f, -0.5f, 0));
    EXPECT_EQ(g.WriteIndex(), 4);
    EXPECT_EQ(g.GetValue(1, 3), 0.5f);
    EXPECT_EQ(g.GetValue(2, 3), -0.5f);
    // 5 is a legal write position in a four-sample plot but not a legal sample to store into.
    EXPECT_THROW(g.SetSample(5, Sample(0, 0, 0)), std::exception);
    TGraph2D::TSample read{};
    EXPECT_THROW(g.GetSample(0, read), std::exception);
}

TEST_F(PlotSampleRows, SetWriteIndexBackwardsEmptiesOnlyWithoutRollOver)
{
    const float ones[4] = {1, 1, 1, 1};
    for (const bool rollOver : {false, true}) {
        SCOPED_TRACE(rollOver);
        g.SetRollOver(rollOver);
        // Refilling both channels in each pass leaves the write position at 5, so the move to 2
        // below goes backwards.
        g.SetValues(1, 1, 4, ones);
        g.SetValues(2, 1, 4, ones);
        g.SetWriteIndex(2);
        EXPECT_EQ(g.WriteIndex(), 2);
        EXPECT_EQ(g.GetValue(1, 1), 1.0f);
        // Without roll-over, samples from the new position on are emptied in every enabled
        // channel, here 2 to 4, while sample 1 stays.
        EXPECT_EQ(Empty(g.GetValue(1, 2)), !rollOver);
        EXPECT_EQ(Empty(g.GetValue(2, 4)), !rollOver);
        // Forwards never empties.
        g.SetValues(1, 1, 4, ones);
        g.SetWriteIndex(1);
        g.SetWriteIndex(5);
        EXPECT_EQ(g.WriteIndex(), 5);
    }
    EXPECT_THROW(g.SetWriteIndex(0), std::exception);
    EXPECT_THROW(g.SetWriteIndex(6), std::exception);
}

TEST_F(PlotSampleRows, ClearChanFromClearsOneChannel)
{
    const float ones[4] = {1, 1, 1, 1};
    g.SetValues(1, 1, 4, ones);
    g.SetValues(2, 1, 4, ones);
    // The last argument picks the fill: true writes zeros, false leaves the samples empty. Either
    // way the shared write position moves to the start sample, even though channel 2 keeps its
    // data.
    g.ClearChanFrom(1, 3, true);
    EXPECT_EQ(g.WriteIndex(), 3);
    EXPECT_EQ(g.GetValue(1, 2), 1.0f);
    EXPECT_EQ(g.GetValue(1, 3), 0.0f);
    EXPECT_EQ(g.GetValue(1, 4), 0.0f);
    EXPECT_EQ(g.GetValue(2, 4), 1.0f);
    g.ClearChanFrom(2, 1, false);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(Empty(g.GetValue(2, i)));
    EXPECT_EQ(g.WriteIndex(), 1);
    EXPECT_THROW(g.ClearChanFrom(1, 5, true), std::exception);
}

TEST(PlotCaptions, SaveAndRestoreTheSixCornerCaptions)
{
    TGraph2D g;
    g.RestoreCaptions(); // nothing kept yet: nothing happens
    EXPECT_EQ(g.GetCaption(0), QString());
    // Captions 0 to 5 take part in save and restore; 6 and 7 are set too, to show that they stay
    // out of it.
    for (int i = 0; i <= 7; ++i)
        g.SetCaption(i, QStringLiteral("c%1").arg(i), clWhite, 8);
    g.SaveCaptions(true);
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(g.GetCaption(i), QString());
    EXPECT_EQ(g.GetCaption(6), QStringLiteral("c6")); // the middle captions are not kept
    g.SetCaption(1, QStringLiteral("Ratio: 1.8"), clWhite, 20);
    g.RestoreCaptions();
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(g.GetCaption(i), QStringLiteral("c%1").arg(i));
    // A second save replaces the backup; without Clear the captions stay.
    g.SetCaption(0, QStringLiteral("new"), clWhite, 8);
    g.SaveCaptions(false);
    EXPECT_EQ(g.GetCaption(0), QStringLiteral("new"));
    g.SetCaption(0, QStringLiteral("other"), clWhite, 8);
    g.RestoreCaptions();
    EXPECT_EQ(g.GetCaption(0), QStringLiteral("new"));
}

TEST(PlotCaptions, AClearedCaptionComesBackInItsOwnColour)
{
    TGraph2D g;
    g.resize(240, 120);
    g.SetCaption(1, QStringLiteral("Right"), clRed, 20);
    g.SetCaption(2, QString(), clWhite, 8);
    g.ClearCaption(2); // an empty caption stays empty
    g.ClearCaption(9); // outside the captions: nothing happens
    g.SaveCaptions(false);
    g.ClearCaption(1);
    EXPECT_EQ(g.GetCaption(1), QString());
    // Grabs the widget anew on each call, so the count reflects the captions at that moment. The
    // thresholds leave some room for antialiased edges, yet white text fails them on green and
    // blue.
    const auto redPixels = [&g] {
        const QImage image = g.grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++n;
            }
        return n;
    };
    // Zero here shows that nothing else in the plot is drawn in red, so the pixels counted after
    // the restore must come from the caption.
    EXPECT_EQ(redPixels(), 0);
    g.RestoreCaptions();
    EXPECT_EQ(g.GetCaption(1), QStringLiteral("Right"));
    EXPECT_GT(redPixels(), 20);
}

} // namespace
