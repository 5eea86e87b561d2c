/*
 * Tests the painted logo, the numeric edit, the coloured button, the colour grid and the opaque
 * controls. Painting is checked by drawing or grabbing into an image and comparing single pixels,
 * or by counting pixels of an exact colour where text is drawn. The edit is tested in both
 * directions, text to value and value to text, under decimal and thousand separators that are
 * shared by the process and put back by guards. Tests of keys and focus use fixtures that show a
 * window and wait until it is active.
 */
#include "common/controls/col_bit_btn.h"
#include "common/controls/color_string_grid.h"
#include "common/controls/enhanced_edit.h"
#include "common/controls/opaque_controls.h"
#include "common/controls/ostrel_logo.h"
#include "platform/delphi/format_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Draws into a mid-grey image 20 pixels larger than the logo's width, so a pixel that is still
// grey was not painted and drawing past the rectangle can be seen. The height comes from the logo
// and changes with LogoOnly.
QImage DrawnLogo(TOstrelLogo &Logo, int Width, bool Colored)
{
    QImage image(Width + 20, Width + 20, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    Logo.DrawLogo(painter, QRect(0, 0, Width, Logo.HeightForWidth(Width)), Colored);
    return image;
}

} // namespace

TEST(OstrelLogo, HeightFollowsWidth)
{
    TOstrelLogo logo;
    EXPECT_EQ(logo.width(), 100);
    EXPECT_EQ(logo.height(), 94); // round(100 x 0.9396)
    // The height passed in, 10, is ignored: round(120 x 0.9396) = 113 takes its place.
    logo.SetBounds(3, 4, 120, 10);
    EXPECT_EQ(logo.geometry(), QRect(3, 4, 120, 113));
    // Switching the name line off or on changes the height at once and keeps the width: round(120
    // x 0.8333) = 100, and back to 113 below.
    logo.SetLogoOnly(true);
    EXPECT_EQ(logo.height(), 100);
    EXPECT_EQ(logo.HeightForWidth(120), 100);
    EXPECT_EQ(logo.WidthForHeight(100), 120); // round(100 / 0.8333)
    logo.SetLogoOnly(false);
    EXPECT_EQ(logo.WidthForHeight(113), 120); // round(113 / 0.9396)
    EXPECT_EQ(logo.height(), 113);
}

TEST(OstrelLogo, VersionIsReadOnly)
{
    TOstrelLogo logo;
    // The setter leaves the value as it is; both the getter and the Qt property must still give
    // the fixed text.
    logo.SetVersion("other");
    EXPECT_EQ(logo.Version(), "ZQ TOstrelLogo v1.0");
    EXPECT_EQ(logo.property("Version").toString(), "ZQ TOstrelLogo v1.0");
}

// Width 120: box (0,0)-(119,99), h = 49, P1 (21,0), P2 (70,0), P3 (119,0), P4 (0,99),
// P5 (49,99), P6 (98,99), C (59,49); name line at rows 100..111.
TEST(OstrelLogo, DrawsTheEmblemAndTheNameLine)
{
    TOstrelLogo logo;
    logo.SetColor(clLime);
    const QImage colored = DrawnLogo(logo, 120, true);
    EXPECT_EQ(colored.pixelColor(90, 30), QColor(Qt::green)); // right triangle
    EXPECT_EQ(colored.pixelColor(37, 30), QColor(Qt::green)); // left triangle, over the band
    EXPECT_EQ(colored.pixelColor(60, 20), QColor(Qt::white)); // the band
    EXPECT_EQ(colored.pixelColor(0, 99), QColor(Qt::black));  // band outline at P4
    // Outside the slanted left side of the emblem, so the background stays.
    EXPECT_EQ(colored.pixelColor(5, 5), QColor(128, 128, 128));
    int maroon = 0, belowName = 0;
    // The scan covers the name line and the spare margin. The rectangle is 113 high and ends at
    // row 112, so any painted pixel below that means the text ran out of it.
    for (int y = 100; y < 135; ++y)
        for (int x = 0; x < 140; ++x) {
            if (colored.pixelColor(x, y) == QColor(0x80, 0, 0)) ++maroon;
            if (y > 112 && colored.pixelColor(x, y) != QColor(128, 128, 128)) ++belowName;
        }
    // A lower bound, not an exact count, because the number of fully coloured pixels depends on
    // the font and its smoothing.
    EXPECT_GT(maroon, 30);
    EXPECT_EQ(belowName, 0);

    // Without colour the triangles are white and the name is black.
    const QImage plain = DrawnLogo(logo, 120, false);
    EXPECT_EQ(plain.pixelColor(90, 30), QColor(Qt::white));
    int black = 0;
    for (int y = 100; y < 113; ++y)
        for (int x = 0; x < 120; ++x)
            if (plain.pixelColor(x, y) == QColor(Qt::black)) ++black;
    EXPECT_GT(black, 30);

    logo.SetLogoOnly(true);
    const QImage only = DrawnLogo(logo, 120, false);
    // Row 105 lies within the name line's rows 100 to 112 and must stay untouched when only the
    // emblem is drawn.
    for (int x = 0; x < 140; ++x)
        EXPECT_EQ(only.pixelColor(x, 105), QColor(128, 128, 128)) << x;
}

// --- numeric edit ---

TEST(EnhancedEdit, DefaultsOfTheForms)
{
    // Set before the edit is made, since the new edit is expected to start with the separator in
    // force at that time.
    const TDecimalSeparatorGuard system(QLatin1Char(','));
    TEnhancedEdit edit;
    EXPECT_EQ(edit.DecSeparator(), QLatin1Char(','));
    EXPECT_EQ(edit.Digits(), 2);
    EXPECT_EQ(edit.Precision(), 8);
    EXPECT_EQ(edit.Format(), efNumber);
    EXPECT_TRUE(edit.ExitOnEnterKey());
    EXPECT_TRUE(edit.GrayDisabled());
    EXPECT_EQ(edit.Alignment(), taLeftJustify);
}

struct TTextCase
{
    // System is the process-wide decimal separator and Own the one given to the edit. Where they
    // differ, the text is read with Own.
    QChar System;
    QChar Own;
    const char *Text;
    double Value;
    int ValueInt;
};

TEST(EnhancedEdit, TextGivesValue)
{
    // ValueInt cuts towards zero, so -2.75 gives -2, and stops at the largest 32-bit integer for
    // 1e20. Text that is no number, or is empty, gives 0 for both.
    const TTextCase cases[] = {
        {'.', ',', "1,5", 1.5, 1},
        {',', ',', "1,5", 1.5, 1},
        {',', '.', "1.5", 1.5, 1},
        {'.', '.', "abc", 0, 0},
        {'.', '.', "-2.75", -2.75, -2},
        {'.', '.', "", 0, 0},
        {'.', '.', "1,234.5", 1234.5, 1234},
        {'.', '.', "3e3", 3000, 3000},
        {'.', '.', "1e20", 1e20, 2147483647},
    };
    for (const TTextCase &c : cases) {
        const TDecimalSeparatorGuard system(c.System);
        TEnhancedEdit edit;
        edit.SetDecSeparator(c.Own);
        // Starts from a value of 9, so a case expecting 0 fails if the second text leaves the old
        // value in place.
        edit.setText(QStringLiteral("9"));
        edit.setText(QString::fromLatin1(c.Text));
        EXPECT_DOUBLE_EQ(edit.Value(), c.Value) << c.Text;
        EXPECT_EQ(edit.ValueInt(), c.ValueInt) << c.Text;
    }
}

// Both process-wide separators for one scope.
class TSeparatorsGuard
{
public:
    // The old separators are saved in the initializer list, before the body overwrites them. Edits
    // that should see the new ones must be made while the guard lives.
    TSeparatorsGuard(QChar Decimal, QChar Thousands)
        : m_decimal(FormatSettings().DecimalSeparator), m_thousands(FormatSettings().ThousandSeparator)
    {
        FormatSettings().DecimalSeparator = Decimal;
        FormatSettings().ThousandSeparator = Thousands;
    }
    ~TSeparatorsGuard()
    {
        FormatSettings().DecimalSeparator = m_decimal;
        FormatSettings().ThousandSeparator = m_thousands;
    }
    // A copy would put the saved separators back a second time, at the end of its own life.
    TSeparatorsGuard(const TSeparatorsGuard &) = delete;
    TSeparatorsGuard &operator=(const TSeparatorsGuard &) = delete;

private:
    QChar m_decimal;
    QChar m_thousands;
};

// A thousand separator only counts in whole groups of three as the number format writes them;
// any other text with one is no number. Written for decimal "," and thousands "."; the same
// cases hold with the two swapped.
TEST(EnhancedEdit, ThousandSeparatorOnlyInWholeGroups)
{
    // "0.250" has a group of three but fails, as the format would not write a leading zero group.
    // "1.234.5" fails on its short last group. "999.999," passes: a decimal separator may end the
    // text with no digits after it.
    const struct
    {
        const char *Text;
        double Value;
        int ValueInt;
    } cases[] = {
        {"0.25", 0, 0},
        {"1.5", 0, 0},
        {"1.2345", 0, 0},
        {"12.34,5", 0, 0},
        {"0.250", 0, 0},
        {"1.234.5", 0, 0},
        {"1..234", 0, 0},
        {".234", 0, 0},
        {"1.234,5", 1234.5, 1234},
        {"-1.234,50", -1234.5, -1234},
        {"1.234.567", 1234567, 1234567},
        {"999.999,", 999999, 999999},
        {"1,5", 1.5, 1},
        {"0,25", 0.25, 0},
    };
    for (const bool swapped : {false, true}) {
        const TSeparatorsGuard separators(swapped ? '.' : ',', swapped ? ',' : '.');
        for (const auto &c : cases) {
            QString text = QString::fromLatin1(c.Text);
            if (swapped)
                for (QChar &ch : text)
                    ch = ch == '.' ? QChar(',') : ch == ',' ? QChar('.') : ch;
            TEnhancedEdit edit;
            edit.setText(QStringLiteral("9"));
            edit.setText(text);
            EXPECT_DOUBLE_EQ(edit.Value(), c.Value) << text.toStdString();
            EXPECT_EQ(edit.ValueInt(), c.ValueInt) << text.toStdString();
        }
    }
}

TEST(EnhancedEdit, ValueGivesText)
{
    const TDecimalSeparatorGuard system(QLatin1Char('.'));
    TEnhancedEdit edit;
    // Each change of format, digits or precision below rewrites the text from the stored number,
    // not from the text shown. So 1234.5 comes back in full after it was displayed as 1235 and as
    // 1.23E+03.
    edit.SetValue(1234.5);
    EXPECT_EQ(edit.text(), "1,234.50");
    // The control's own thousand separators do not lose the value.
    EXPECT_DOUBLE_EQ(edit.Value(), 1234.5);
    EXPECT_EQ(edit.ValueInt(), 1234);
    edit.SetFormat(efFixed);
    EXPECT_EQ(edit.text(), "1234.50");
    edit.SetDigits(0);
    EXPECT_EQ(edit.text(), "1235");
    edit.SetFormat(efExponent);
    edit.SetPrecision(3);
    edit.SetDigits(2);
    // Here Precision counts the significant digits, 3, and Digits the least number of exponent
    // digits, 2.
    EXPECT_EQ(edit.text(), "1.23E+03");
    edit.SetFormat(efGeneral);
    // The general format turns to an exponent because 1234.5 has four digits before the point and
    // Precision allows three; with 8 it fits and is written plainly.
    EXPECT_EQ(edit.text(), "1.23E03"); // three significant digits
    edit.SetPrecision(8);
    EXPECT_EQ(edit.text(), "1234.5");
    edit.SetFormat(efAlpha);
    // The switch to free text clears the edit but keeps the number, and text set afterwards is not
    // read as one.
    EXPECT_EQ(edit.text(), "");
    edit.setText(QStringLiteral("7.5"));
    EXPECT_DOUBLE_EQ(edit.Value(), 1234.5); // free text has no number
}

TEST(EnhancedEdit, ValueIntPadsToDigits)
{
    TEnhancedEdit edit;
    // Digits is a minimum for integers: shorter numbers get leading zeros, longer ones are not
    // cut. The minus sign is not counted, so -7 becomes -007.
    edit.SetDigits(3);
    edit.SetValueInt(7);
    EXPECT_EQ(edit.text(), "007");
    EXPECT_EQ(edit.ValueInt(), 7);
    EXPECT_DOUBLE_EQ(edit.Value(), 7);
    edit.SetValueInt(12345);
    EXPECT_EQ(edit.text(), "12345");
    edit.SetValueInt(-7);
    EXPECT_EQ(edit.text(), "-007");
}

TEST(EnhancedEdit, EqualValueLeavesTheText)
{
    TEnhancedEdit edit;
    edit.setText(QStringLiteral("abc"));
    // "abc" already has the value 0, so setting 0 is no change and the text is not rewritten.
    // Setting an equal value therefore cannot be used to tidy up what was typed.
    edit.SetValue(0);
    edit.SetValueInt(0);
    EXPECT_EQ(edit.text(), "abc");
}

// Puts two edits in an active window, in the order in which Enter and Tab move between them. The
// window owns both, so the plain pointers are valid as long as it lives.
class EnhancedEditKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        first = new TEnhancedEdit(window.get());
        second = new TEnhancedEdit(window.get());
        layout->addWidget(first);
        layout->addWidget(second);
        window->show();
        window->activateWindow();
        // Widgets get the keyboard focus only in an active window. If the wait fails, the
        // assertion ends SetUp and the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    std::unique_ptr<QWidget> window;
    TEnhancedEdit *first = nullptr;
    TEnhancedEdit *second = nullptr;
};

TEST_F(EnhancedEditKeys, EnterMovesOnAndIsSwallowed)
{
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    QSignalSpy returned(first, &QLineEdit::returnPressed);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
    // Moving on does not replace the usual signal: returnPressed is still sent, and just once.
    EXPECT_EQ(returned.count(), 1);

    // With the option off, Enter neither moves the focus nor changes the text. Key_Enter is the
    // key on the number pad, Key_Return the main one.
    second->SetExitOnEnterKey(false);
    second->setText(QStringLiteral("5"));
    QTest::keyClick(second, Qt::Key_Enter);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(second->text(), "5");
}

TEST_F(EnhancedEditKeys, EscapeRestoresTheTextOnEntry)
{
    // Focus goes to the other edit first, so that first is really entered after its text is set;
    // Escape goes back to the text held at that moment.
    second->setFocus(Qt::TabFocusReason);
    first->setText(QStringLiteral("2.5"));
    first->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(first->selectedText(), "2.5"); // auto-select
    // The text is selected on entry, so typing replaces it and gives 99, not 2.599.
    QTest::keyClicks(first, QStringLiteral("99"));
    EXPECT_DOUBLE_EQ(first->Value(), 99);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(first->text(), "2.5");
    EXPECT_DOUBLE_EQ(first->Value(), 2.5);
}

TEST_F(EnhancedEditKeys, PasteTakesTheFirstLineOnly)
{
    // A tab ends the pasted part just as a line break does. The text goes in at the cursor,
    // between a and b; when the clipboard starts with a line break the first line is empty and
    // nothing is inserted.
    const struct
    {
        const char *Clipboard;
        const char *Expected;
    } cases[] = {{"12\nmore", "a12b"}, {"3\t4", "a3b"}, {"56", "a56b"}, {"\r\nx", "ab"}};
    first->setFocus(Qt::TabFocusReason);
    for (const auto &c : cases) {
        first->setText(QStringLiteral("ab"));
        first->setCursorPosition(1);
        QApplication::clipboard()->setText(QString::fromLatin1(c.Clipboard));
        QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(first->text(), QString::fromLatin1(c.Expected)) << c.Clipboard;
    }
}

TEST(EnhancedEdit, KeepsItsColourWhenDisabledUnlessGray)
{
    TEnhancedEdit edit;
    QPalette p = edit.palette();
    // Without a colour group, setColor sets the disabled group as well, yet the edit still shows
    // another colour there while GrayDisabled is on.
    p.setColor(QPalette::Base, QColor(255, 255, 0));
    edit.setPalette(p);
    EXPECT_NE(edit.palette().color(QPalette::Disabled, QPalette::Base), QColor(255, 255, 0));
    edit.SetGrayDisabled(false);
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Base), QColor(255, 255, 0));
    // Only the background keeps its colour; disabled text still has the application's disabled
    // text colour.
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Text),
              QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    // A palette set after the option was switched off has to reach the disabled state too.
    p = edit.palette();
    p.setColor(QPalette::Base, QColor(0, 255, 255));
    edit.setPalette(p);
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Base), QColor(0, 255, 255));
}

// --- coloured button ---

TEST(ColBitBtn, DefaultsAndLimits)
{
    TColBitBtn button;
    EXPECT_EQ(button.size(), QSize(75, 25));
    EXPECT_EQ(button.Alignment(), 4);
    EXPECT_EQ(button.BevelStyle(), bbRaised);
    EXPECT_EQ(button.BevelSize(), 2);
    EXPECT_EQ(button.Spacing(), 2);
    EXPECT_TRUE(button.GlyphMode());
    EXPECT_EQ(button.Style(), TColBtnStyle(bsCenter) | bsShowFocus | bsShowKey);
    EXPECT_TRUE(button.focusPolicy() & Qt::TabFocus);
    // Values below the limits are raised to them, not refused: a bevel is at least 1 wide, and
    // spacing at least 0.
    button.SetBevelSize(0);
    EXPECT_EQ(button.BevelSize(), 1);
    button.SetSpacing(-3);
    EXPECT_EQ(button.Spacing(), 0);

    button.SetStyle(TColBtnStyle(bsAutoSize));
    button.SetBevelSize(3);
    button.SetPicture(QImage(40, 20, QImage::Format_RGB32));
    // The automatic size is the picture plus a bevel on both sides: 40 + 2 x 3 = 46 by 20 + 2 x 3
    // = 26.
    EXPECT_EQ(button.size(), QSize(46, 26));
}

TEST(ColBitBtn, CaptionAndAccelerator)
{
    const struct
    {
        const char *Caption;
        const char *Shown;
        char Key;
    } cases[] = {
        {"&Start", "Start", 'S'}, {"St&op", "Stop", 'o'}, {"Plain", "Plain", 0}, {"A&", "A", 0}, {"&a&b", "a&b", 'a'}};
    for (const auto &c : cases) {
        QChar key;
        EXPECT_EQ(TColBitBtn::DisplayCaption(QString::fromLatin1(c.Caption), &key), QString::fromLatin1(c.Shown));
        EXPECT_EQ(key, c.Key ? QChar(QLatin1Char(c.Key)) : QChar()) << c.Caption;
    }
}

TEST(ColBitBtn, BevelColoursAreTheFacePlusMinus64)
{
    // Each channel is limited to 0..255: 200 + 64 stops at 255, and 30 - 64 at 0.
    const TColor face = QColorToTColor(QColor(100, 200, 30));
    EXPECT_EQ(TColorToQColor(TColBitBtn::LightColor(face)), QColor(164, 255, 94));
    EXPECT_EQ(TColorToQColor(TColBitBtn::DarkColor(face)), QColor(36, 136, 0));

    TColBitBtn button;
    button.SetColor(face);
    const QColor light(164, 255, 94), dark(36, 136, 0), plain(100, 200, 30);
    const struct
    {
        TBevelStyle Style;
        bool Down;
        QColor TopLeft, BottomRight;
    } cases[] = {{bbRaised, false, light, dark},
                 {bbRaised, true, dark, light},
                 {bbLowered, false, dark, light},
                 {bbLowered, true, dark, light},
                 {bbNone, false, plain, plain}};
    for (const auto &c : cases) {
        button.SetBevelStyle(c.Style);
        button.setDown(c.Down);
        // The button is 75 x 25, so with a bevel of 2 columns 0, 1, 73 and 74 belong to the edge
        // and column 2 is the first of the face.
        const QImage image = button.grab().toImage();
        EXPECT_EQ(image.pixelColor(0, 0), c.TopLeft) << c.Style << c.Down;
        EXPECT_EQ(image.pixelColor(1, 10), c.TopLeft) << c.Style << c.Down;
        EXPECT_EQ(image.pixelColor(74, 24), c.BottomRight) << c.Style << c.Down;
        EXPECT_EQ(image.pixelColor(73, 10), c.BottomRight) << c.Style << c.Down;
        EXPECT_EQ(image.pixelColor(2, 10), plain) << c.Style << c.Down; // inside a 2-pixel bevel
    }
}

TEST(ColBitBtn, GlyphAndDisabledGlyph)
{
    // Two 16 x 16 glyphs side by side; the bitmap's bottom-left colour is transparent.
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0));
    // Only the upper eight rows get a colour; the lower ones stay green, which includes the
    // bottom-left pixel that picks the transparent colour.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            picture.setPixelColor(x, y, Qt::red);
            picture.setPixelColor(16 + x, y, Qt::blue);
        }
    TColBitBtn button;
    button.SetColor(clWhite);
    button.SetPicture(picture);
    // Alignment 4: glyph at ((75 - 16) / 2, (25 - 16) / 2) = (29, 4).
    QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(29, 4), QColor(Qt::red));
    // The last red pixel of the glyph, at (29 + 15, 4 + 7); with the first one above it this fixes
    // the glyph's place and size.
    EXPECT_EQ(image.pixelColor(44, 11), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(37, 15), QColor(Qt::white)); // transparent half
    button.setEnabled(false);
    image = button.grab().toImage();
    // A disabled button draws the second glyph of the bitmap at the same place.
    EXPECT_EQ(image.pixelColor(29, 4), QColor(Qt::blue));
    button.setEnabled(true);
    button.setDown(true);
    image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(29, 4), QColor(Qt::white)); // one pixel lower when pressed
    EXPECT_EQ(image.pixelColor(29, 5), QColor(Qt::red));
}

TEST(ColBitBtn, DisabledCaptionIsEmbossed)
{
    TColBitBtn button;
    button.SetColor(QColorToTColor(QColor(128, 128, 128)));
    button.setText(QStringLiteral("WWWW"));
    // Grabs the button anew on each call, so it sees the current state. The counted area starts at
    // 3 and leaves out the bevel, whose edges on a 128 grey face have the same two colours, 192
    // and 64, as the disabled caption.
    auto count = [&button](const QColor &colour) {
        const QImage image = button.grab().toImage();
        int n = 0;
        for (int y = 3; y < 22; ++y)
            for (int x = 3; x < 72; ++x)
                if (image.pixelColor(x, y) == colour) ++n;
        return n;
    };
    EXPECT_GT(count(button.palette().color(QPalette::ButtonText)), 0);
    button.setEnabled(false);
    // The caption is drawn in both the light and the dark colour when disabled, 128 + 64 and 128 -
    // 64.
    EXPECT_GT(count(QColor(192, 192, 192)), 0);
    EXPECT_GT(count(QColor(64, 64, 64)), 0);
}

// A button with the accelerator G and an edit that can take the focus away from it, in an active
// window. The button starts with the focus, as the key tests need.
class ColBitBtnKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        button = new TColBitBtn(window.get());
        button->setText(QStringLiteral("&Go"));
        other = new TEnhancedEdit(window.get());
        layout->addWidget(button);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        button->setFocus(Qt::TabFocusReason);
    }

    std::unique_ptr<QWidget> window;
    TColBitBtn *button = nullptr;
    TEnhancedEdit *other = nullptr;
};

TEST_F(ColBitBtnKeys, ClicksOnMouseSpaceEnterAndAccelerator)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    // Press and release are sent apart, because Space clicks on release while Enter below clicks
    // on the key press.
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_TRUE(button->isDown());
    EXPECT_EQ(clicked.count(), 1); // not before Space is released
    QTest::keyRelease(button, Qt::Key_Space);
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(clicked.count(), 2);

    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_EQ(clicked.count(), 4);

    // The focus leaves the button, so the next click can only come from the accelerator.
    other->setFocus(Qt::TabFocusReason);
    // The accelerator goes through the window's shortcut map; the button clicks after showing itself pressed.
    QTest::keyClick(window->windowHandle(), Qt::Key_G, Qt::AltModifier);
    // The click arrives after a delay, so the test waits for the count, five seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&clicked] { return clicked.count() == 5; }, 5000));
}

TEST_F(ColBitBtnKeys, DisabledIgnoresEnter)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    button->setEnabled(false);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the button, whatever has the focus, so the disabled button itself has to
    // ignore the key.
    QApplication::sendEvent(button, &enter);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
}

// --- colour grid and opaque controls ---

TEST(ColorStringGrid, CellColoursBySelectionAndCallback)
{
    TColorStringGrid grid;
    grid.resize(400, 200);
    grid.SetColor(clWhite);
    grid.SetFixedColor(clSilver);
    grid.SetCells(2, 1, QStringLiteral("x"));
    EXPECT_EQ(grid.Cells(2, 1), "x");
    // A cell that was not set reads as an empty text.
    EXPECT_EQ(grid.Cells(4, 4), "");
    // Row 0 and column 0 are the fixed cells and cannot be selected.
    EXPECT_FALSE(grid.item(0, 3)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(grid.item(3, 0)->flags() & Qt::ItemIsSelectable);

    QList<std::tuple<int, int, TGridDrawState>> calls;
    // Runs for cells as they are painted and may change the brush and the font through the
    // references. It changes one cell's brush, so the other colours checked below are the grid's
    // own.
    grid.OnGetCellColor = [&calls](QObject *, int ARow, int ACol, TGridDrawState AState, QBrush &ABrush,
                                   TCellFont &AFont) {
        calls.append({ARow, ACol, AState});
        if (ARow == 3 && ACol == 3) ABrush = QBrush(Qt::red);
        AFont.setBold(true);
    };
    grid.setCurrentCell(1, 1);
    grid.selectionModel()->select(grid.model()->index(1, 1), QItemSelectionModel::ClearAndSelect);

    // Each call paints the whole viewport again, which also adds to calls. The cell's rectangle is
    // in viewport coordinates, hence the grab of the viewport and not of the grid.
    auto colourOf = [&grid](int ARow, int ACol) {
        const QImage image = grid.viewport()->grab().toImage();
        const QRect r = grid.visualRect(grid.model()->index(ARow, ACol));
        return image.pixelColor(r.left() + 5, r.bottom() - 3);
    };
    EXPECT_EQ(colourOf(3, 3), QColor(Qt::red));
    EXPECT_EQ(colourOf(0, 2), QColor(192, 192, 192));
    EXPECT_EQ(colourOf(2, 2), QColor(Qt::white));
    EXPECT_EQ(colourOf(1, 1), grid.palette().color(QPalette::Highlight));
    // The selected cell is now painted in the grid's normal colour although it is still selected.
    grid.SetSuppressSelectColor(true);
    EXPECT_EQ(colourOf(1, 1), QColor(Qt::white));

    // The loop would pass with no calls at all; the two flags make sure that a fixed and a
    // selected cell were really reported.
    bool sawFixed = false, sawSelected = false;
    for (const auto &[row, col, state] : calls) {
        EXPECT_EQ(bool(state & gdFixed), row == 0 || col == 0) << row << "," << col;
        if (state & gdFixed) sawFixed = true;
        if (row == 1 && col == 1 && (state & gdSelected)) sawSelected = true;
    }
    EXPECT_TRUE(sawFixed);
    EXPECT_TRUE(sawSelected);
}

TEST(OpaqueControls, PaintTheirOwnBackground)
{
    QWidget parent;
    TOpqLabel label(&parent);
    TOpqPanel panel(&parent);
    // With this flag Qt fills the widget's background before its paint event, so the parent does
    // not show through.
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_TRUE(panel.autoFillBackground());
}
