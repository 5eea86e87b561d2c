/*
 * Covers the start of the program: what it takes from switches and the ini file, which windows it
 * makes and shows, and when it ends instead. A test prepares files, ini text or the date format
 * first, calls Launch, and then looks at the windows, boxes, log and ini values. Dialogs are
 * answered by handlers, which OnForm has to register under the form's name before the step that
 * opens the dialog. Tests that launch several times call Finish after each run and put shared
 * state such as the log back.
 */
#include "common/controls/ostrel_logo.h"
#include "common/ini/ini_file.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/shown_title.h"
#include "common/version/version_info.h"
#include "perimetry/analysis/comb_info_form.h"
#include "perimetry/tests/pervane_fixture.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/app_title.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace perimetry;

namespace {

class PervaneStart : public PervaneFixture
{
};

} // namespace

TEST_F(PervaneStart, SwitchesAreReadInAnyCase)
{
    struct TCase
    {
        QStringList Arguments;
        bool ScanMsgLink;
        bool Locked;
        bool SLO;
        QStringList Logged;
    };
    // UseScanMsgLink is the one switch that is on by default: "synccmds" turns it off, while the
    // others are turned on by their argument. "--other" and "TEST" stand for arguments the program
    // does not know.
    const TCase cases[] = {
        {{}, true, false, false, {}},
        {{"lock", "synccmds", "zqslo", "--other", "TEST"},
         false,
         true,
         true,
         // The test screen is 1024 high: enough for the scanning-laser option.
         {"Param: LOCKED", "Param: Force new msg format (Stim V4)", "Param: ZQ SLO"}},
        {{"ZqSlo"}, true, false, true, {"Param: ZQ SLO"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        // Cleared for each case, as a line left by the case before could otherwise satisfy the
        // search in the log.
        ResetDebugLog();
        GeneralData().LogMask = 0x1FFFF;
        Launch(c.Arguments);
        const TProgramSwitches &switches = ProgramSwitches();
        EXPECT_EQ(switches.UseScanMsgLink, c.ScanMsgLink);
        EXPECT_EQ(switches.Locked, c.Locked);
        EXPECT_EQ(switches.SLOOption, c.SLO);
        for (const QString &line : c.Logged)
            EXPECT_TRUE(LogTexts().contains(line)) << line.toStdString();
        // Nothing said about the other arguments.
        EXPECT_EQ(OwnBoxes(), QStringList());
        EXPECT_EQ(ApplicationTitle(), QStringLiteral("VUDOroro vaZIR"));
        ClearBoxes();
        Finish();
    }
}

TEST_F(PervaneStart, RecordsVersionCallTimeAndTheAnalysisWindowsTitle)
{
    Launch();
    const QString version = Main().lbVersion->text();
    EXPECT_TRUE(version.endsWith(QLatin1Char(')'))) << version.toStdString();
    EXPECT_EQ(IniValue(QStringLiteral("Information"), QStringLiteral("VersionString")), version);
    // The date, hour and minute are expected as fixed values and only the seconds are left open,
    // so this relies on the clock the test runs under, not on the real time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^01/01/2000, 00:00:\\d\\d$"))
                    .match(IniValue(QStringLiteral("Information"), QStringLiteral("LastCalled")))
                    .hasMatch())
        << IniValue(QStringLiteral("Information"), QStringLiteral("LastCalled")).toStdString();
    EXPECT_FALSE(Main().lbConfig->text().isEmpty());
    EXPECT_EQ(Main().windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(Main().lbTitleA->text(), QStringLiteral("mfVEP"));
    EXPECT_TRUE(Analysis().Title().startsWith(QStringLiteral("VUDOroro vaZIR ")));
    EXPECT_TRUE(Analysis().Title().endsWith(QStringLiteral(" - Analyse Window")));
    EXPECT_EQ(ShownWindowTitle(Analysis()),
              QStringLiteral("VUDOroro vaZIR ") + GetShortVersion() + QStringLiteral(" - Patient and Test Data File"));
    // The patient shows in the recording window, never in this one's title.
    Analysis().Data().Patient.Name = QStringLiteral("Doe");
    // Until this call the window shows the "Patient and Test Data File" title checked above.
    // Afterwards the shown title is windowTitle(), which begins with Title().
    Analysis().UpdateCaption();
    EXPECT_EQ(ShownWindowTitle(Analysis()), Analysis().windowTitle());
    EXPECT_TRUE(Analysis().windowTitle().startsWith(Analysis().Title())) << Analysis().windowTitle().toStdString();
    EXPECT_FALSE(Analysis().windowTitle().contains(QStringLiteral("Doe")));
    // The first start adds the analysis window's keys.
    EXPECT_EQ(IniValue(QStringLiteral("Controls"), QStringLiteral("LatencyDelta")), QStringLiteral("0.1"));
    EXPECT_EQ(IniValue(QStringLiteral("Display"), QStringLiteral("SLOreversion")), QStringLiteral("0"));
}

TEST_F(PervaneStart, FormsComeAfterThePaintAndTheStartUpWindowHidesForTheAnalysisWindow)
{
    perimetry::TPervaneProgram &program = Launch();
    EXPECT_TRUE(program.PaintedBeforeDatabase());
    ASSERT_TRUE(program.Database());
    ASSERT_TRUE(program.Measure());
    EXPECT_TRUE(program.Measure()->windowTitle().endsWith(QStringLiteral(" - Recording Window")));
    ASSERT_TRUE(program.CombInfo());
    EXPECT_EQ(program.CombInfo()->windowTitle(), QStringLiteral("Segment ?"));
    EXPECT_FALSE(program.CombInfo()->isVisible());
    EXPECT_TRUE(Analysis().isVisible());
    EXPECT_TRUE(Analysis().DatabaseAvailable());
    // isVisibleTo tells whether the button would show if its window did, so the check does not
    // depend on the window itself being visible.
    EXPECT_FALSE(Main().btnOk->isVisibleTo(&Main()));
    // The timer turns the start-up window into the About box.
    ASSERT_TRUE(QMetaObject::invokeMethod(&Main(), "TimerTimer"));
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(Main().btnOk->isVisibleTo(&Main()));
    EXPECT_FALSE(Main().Timer->isActive());
    // Registered before About1 is triggered. The button must be visible to be clicked, and the
    // result is then the dialog's own; if the click fails the handler answers Rejected, so the
    // dialog still ends.
    OnForm(QStringLiteral("fmMain"), [](QDialog &Dialog) {
        return ClickVisible(Dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))) ? Dialog.result()
                                                                                      : int(QDialog::Rejected);
    });
    EXPECT_TRUE(TriggerAction(Analysis().menuBar(), QStringLiteral("About1")));
    EXPECT_EQ(Forms(), QStringList{QStringLiteral("fmMain")});
}

TEST_F(PervaneStart, AnOemPictureTakesThePlaceOfTheMakerPanel)
{
    QImage picture(300, 140, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(Prog + QStringLiteral("/partner.bmp")));
    ASSERT_TRUE(QDir().mkpath(Prog + QStringLiteral("/sub")));
    // This copy and the one in Root are good pictures, so when they are refused it is for the path
    // in the value and not for their content. Only a plain file name in the program's folder is
    // taken.
    ASSERT_TRUE(picture.save(Prog + QStringLiteral("/sub/partner.bmp")));
    ASSERT_TRUE(picture.save(Root + QStringLiteral("/x.bmp")));
    WriteText(Prog + QStringLiteral("/broken.bmp"), QStringLiteral("no picture"));
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The logo file is good and named in every case, so whether the analysis window shows it
    // depends on OEMAbout alone.
    ASSERT_TRUE(logo.save(Prog + QStringLiteral("/logo.bmp")));
    struct TCase
    {
        QString Value;
        bool Shown;
    };
    const TCase cases[] = {{"partner.bmp", true}, {"broken.bmp", false},      {"missing.bmp", false},
                           {"../x.bmp", false},   {"sub/partner.bmp", false}, {"", false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        ResetDebugLog();
        // Written before Launch, since the picture is chosen during the start.
        WriteText(ProgIni(),
                  QStringLiteral("[Information]\nOEMAbout=") + c.Value + QStringLiteral("\nOEMLogo=logo.bmp\n"));
        Launch();
        TfmMain &main = Main();
        EXPECT_EQ(main.imgTrader->isVisibleTo(&main), c.Shown);
        EXPECT_EQ(main.pnlZq->isVisibleTo(&main), !c.Shown);
        EXPECT_EQ(ProgramSwitches().OemBranding, c.Shown);
        // The analysis window shows the partner's logo only with the branding.
        EXPECT_EQ(Analysis().imgOEMLogo->isVisibleTo(&Analysis()), c.Shown);
        EXPECT_EQ(Analysis().OstrelLogo1->isVisibleTo(&Analysis()), !c.Shown);
        if (c.Shown) {
            EXPECT_EQ(main.imgTrader->size(), picture.size());
            // The window has to grow with the picture: at least 300 pixels for it, the width of
            // the OK button and 24 more.
            EXPECT_GE(main.width(), picture.width() + main.btnOk->sizeHint().width() + 24);
            EXPECT_TRUE(main.rect().contains(main.imgTrader->geometry()));
        } else if (!c.Value.isEmpty()) {
            // The name and why it was not read.
            const QStringList log = LogTexts().filter(QStringLiteral("OEMAbout \"") + c.Value + QStringLiteral("\""));
            EXPECT_EQ(log.size(), 1) << LogTexts().join(QLatin1Char('\n')).toStdString();
        }
        Finish();
        // The switch outlives the run, so it is put back for the next case and for the tests that
        // follow.
        ProgramSwitches().OemBranding = false;
    }
}

TEST_F(PervaneStart, ATwoDigitYearRefusesTheStart)
{
    const QString saved = FormatSettings().ShortDateFormat;
    // The format settings are shared by the whole test program. They are changed only around
    // Launch and restored before the first check, so a failing check cannot leave the two-digit
    // year behind.
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yy");
    Launch();
    FormatSettings().ShortDateFormat = saved;
    EXPECT_TRUE(Boxes().contains(
        QStringLiteral("Y2K-Warning: \r\rCorrect short date format in system settings to 4-digit-year!")));
    EXPECT_TRUE(m_program->Terminated());
    EXPECT_TRUE(Main().Created());
    // The keys were written before the check; the forms are made all the same.
    EXPECT_NE(IniValue(QStringLiteral("Information"), QStringLiteral("VersionString")), QStringLiteral("<none>"));
    EXPECT_TRUE(m_program->Database());
    EXPECT_TRUE(m_program->Analysis());
    EXPECT_FALSE(Analysis().isVisible());
}

TEST_F(PervaneStart, AnEmptyStartOffersTheStartSelectorOnceAndItsLastAnswerEnds)
{
    Launch();
    TfmAnalysis &window = Analysis();
    QTabWidget *pages = window.pcView;
    // Without data the "no data" page is the only tab that shows; the loop compares each page's
    // visibility with whether it is that page.
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(pages->isTabVisible(i), pages->widget(i) == window.tsNoData) << pages->tabText(i).toStdString();
    EXPECT_EQ(window.lbNotLoaded->text(), QStringLiteral("Data not loaded"));
    EXPECT_FALSE(window.Save1->isEnabled());
    EXPECT_FALSE(window.Print1->isEnabled());
    EXPECT_TRUE(window.Load1->isEnabled());
    // Answers the start selector with its terminate button, which is what sets Terminated below.
    // The handler must be in place before the timer tick that opens the dialog.
    OnForm(QStringLiteral("fmDecide"), [](QDialog &Dialog) {
        return ClickVisible(Dialog.findChild<QPushButton *>(QStringLiteral("btnTerminate"))) ? Dialog.result()
                                                                                             : int(QDialog::Accepted);
    });
    EXPECT_TRUE(StartSelectorArmed);
    // The selector opens on a tick of this timer while StartSelectorArmed is set. The second tick
    // shows that it is offered once: Forms() still holds a single entry.
    window.SecTimerTimer();
    window.SecTimerTimer();
    EXPECT_EQ(Forms(), QStringList{QStringLiteral("fmDecide")});
    EXPECT_TRUE(m_program->Terminated());
}

TEST_F(PervaneStart, WindowsAreLaidOut)
{
    Launch();
    ExpectLaidOut(Main());
    ExpectLaidOut(*m_program->Measure());
    ExpectLaidOut(Analysis());
}

TEST_F(PervaneStart, TheMakersNameShowsTheChangeLog)
{
    Launch();
    QString caption, text;
    // The texts are copied out while the dialog is open, since its widgets are only at hand inside
    // the handler. An absent Memo1 leaves the text empty and fails the last check.
    OnForm(QStringLiteral("fmTextBox"), [&](QDialog &Dialog) {
        caption = Dialog.windowTitle();
        if (auto *memo = Dialog.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))) text = memo->toPlainText();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(ClickVisible(Main().Label1));
    EXPECT_EQ(caption, QStringLiteral("Application changelog"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Pervane change log"))) << text.toStdString();
}
