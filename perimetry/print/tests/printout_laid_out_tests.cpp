// Every page of the perimetry printout as the printer puts it on A4 across: no text collides
// with another or leaves its frame, no curve leaves its plot; the header shows what was done.

#include "printout_fixture.h"

#include <QPainter>

using namespace printtest;

namespace {

class PrintoutLaidOut : public PrintoutFixture
{
protected:
    // Kind (or the user page Style) drawn as the printer draws it: ten pixels off the edges.
    void DrawOnA4(TPageRecorder &Page, int Kind, const QString &Style, bool Colored)
    {
        TPervanePrintout printout(W());
        QPainter painter(&Page);
        const QRect rect(10, 10, Page.width() - 20, Page.height() - 20);
        const int perCm = int(std::nearbyint(Page.Dpi() * 0.3937));
        if (Style.isEmpty())
            printout.PrintScanPage(uint8_t(Kind), C(), painter, rect, Colored, perCm);
        else
            printout.PrintUserPage(Style, C(), painter, rect, Colored, perCm);
    }
    static const TPageRecorder::TText *Find(const TPageRecorder &Page, const QString &Text)
    {
        for (const auto &t : Page.Texts())
            if (t.Text == Text) return &t;
        return nullptr;
    }
};

const char *const kPageNames[] = {"Plots",     "Raw",         "2D",           "Good/Bad",    "Segments",   "Rings",
                                  "Quadrants", "User Groups", "Amplit./PeT.", "Value Table", "Group Table"};

} // namespace

TEST_F(PrintoutLaidOut, TheHeaderShowsTheProcessingAndTheClinicDefaults)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    W().btnFilterRunClick(kStepSmooth);
    W().btnFilterRunClick(kStepMains);
    TPageRecorder page(TPageRecorder::TOrientation::Landscape);
    DrawOnA4(page, 0, QString(), true);
    const TPageRecorder::TText *label = Find(page, QStringLiteral("Filter:"));
    const TPageRecorder::TText *value = Find(page, QStringLiteral("Smooth 50Hz"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(value, nullptr) << "the processing of the channel in the header";
    EXPECT_NEAR(value->Ink.center().y(), label->Ink.center().y(), label->Ink.height());
    EXPECT_GT(value->Ink.left(), label->Ink.right());
    // Without a clinic of its own the system's placeholders stand where the clinic goes.
    EXPECT_NE(Find(page, QStringLiteral("Enter Clinic ID")), nullptr);
    EXPECT_NE(Find(page, QStringLiteral("Enter your address!")), nullptr);
}

TEST_F(PrintoutLaidOut, HeaderTextsStayInTheirCellsOnEveryPage)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    for (int kind = 0; kind < 11; ++kind) {
        SCOPED_TRACE(kPageNames[kind]);
        TPageRecorder page(TPageRecorder::TOrientation::Landscape);
        DrawOnA4(page, kind, QString(), true);
        // The header block: from the page's top to the lower edge of its frame.
        const double bottom = 10 + 0.23 * (page.height() - 20);
        std::vector<const TPageRecorder::TText *> header;
        for (const auto &t : page.Texts())
            if (t.Ink.bottom() < bottom && !t.Text.trimmed().isEmpty()) header.push_back(&t);
        ASSERT_GT(header.size(), 40u);
        for (size_t i = 0; i < header.size(); ++i) {
            const auto &t = *header[i];
            if (t.Clip) {
                EXPECT_TRUE(t.Clip->adjusted(-1, -1, 1, 1).contains(t.Ink)) << "cut: " << t.Text.toStdString();
            }
            for (size_t j = i + 1; j < header.size(); ++j)
                EXPECT_FALSE(t.Ink.adjusted(1, 1, -1, -1).intersects(header[j]->Ink))
                    << t.Text.toStdString() << " | " << header[j]->Text.toStdString();
        }
    }
}

// Every page kind in colour and in black, and every user-page style with every panel type, as a
// reader sees the sheet across A4 (the only way the printer takes the pages): nothing runs off
// the page or out of its frame, no curve leaves its plot, no two texts overlap, no picture hides
// what was drawn before it.
TEST_F(PrintoutLaidOut, EveryPageAndUserPageIsLaidOutOnA4)
{
    ASSERT_NO_FATAL_FAILURE(Record());
    // Three user groups, so that the user-group pages stack curves and colour the board.
    D().SetGroupCombs(C(), 12, TCombSet{1, 2, 3, 4, 5, 6});
    D().SetGroupCombs(C(), 13, TCombSet{20, 21, 22});
    D().SetGroupCombs(C(), 15, TCombSet{40, 41, 42, 43});
    QString ini;
    for (int style = 0; style <= 3; ++style) {
        ini += QStringLiteral("[S%1]\nStyle=%1\n").arg(style);
        // Every panel type on every style: plots, 2D, good/bad, rings, quadrants, user groups.
        for (int n = 1; n <= 6; ++n)
            ini += QStringLiteral("V%1=%2\nPT%1=Amplitude P1(b)\n").arg(n).arg((n + style - 1) % 6 + 1);
    }
    ASSERT_NO_FATAL_FAILURE(WriteUserIni(ini));
    for (const bool colored : {true, false}) {
        const QString ink = colored ? QStringLiteral(" in colour") : QStringLiteral(" in black");
        for (int kind = 0; kind < 11; ++kind) {
            TPageRecorder page(TPageRecorder::TOrientation::Landscape);
            DrawOnA4(page, kind, QString(), colored);
            ExpectPageLaidOut(page, QString::fromLatin1(kPageNames[kind]) + QStringLiteral(" page") + ink);
        }
        for (int style = 0; style <= 3; ++style) {
            TPageRecorder page(TPageRecorder::TOrientation::Landscape);
            DrawOnA4(page, 0, QStringLiteral("S%1").arg(style), colored);
            ExpectPageLaidOut(page, QStringLiteral("user page of style %1").arg(style) + ink);
        }
    }
}
