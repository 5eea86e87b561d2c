/*
 * Tests what the EOG program does when it starts, driving it through OcumbraFixture: Launch brings
 * up the About window and the main form, and Finish ends that run. Some checks look at the live
 * windows, others at what is left on disk, such as the ini file, the stimulator program and the
 * standard profile. Where a test launches more than once, the files of one run are the starting
 * point of the next. The timer of the start window is not waited for; its handler is called by
 * name with Invoke.
 */
#include "common/config/general_data.h"
#include "common/ini/ini_file.h"
#include "common/plot/graph2d.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/shown_title.h"
#include "common/version/version_info.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "platform/delphi/datetime.h"
#include "platform/testkit/files.h"
#include "platform/ui/app_title.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace eogtest;

namespace {
class OcumbraStart : public OcumbraFixture
{
protected:
    void SetUp() override
    {
        OcumbraFixture::SetUp();
        // This has to come before the first Launch, which starts on the files laid out here.
        LayOutBase(SysIni());
    }

    QString EogIni(const QString &Section, const QString &Key) const
    {
        return TIniFile(EogIniPath()).ReadString(Section, Key, QStringLiteral("<none>"));
    }
};
} // namespace

// Follows the About window through both its roles: first the start window without an OK button,
// then an ordinary box with one. The state before the tick can be checked only until TimerTimer is
// invoked.
TEST_F(OcumbraStart, CreatesTheFormsInOrderAndHidesTheStartWindowOnceTheMainFormShows)
{
    Launch();
    ASSERT_TRUE(m_program->Main());
    EXPECT_FALSE(m_program->Terminated());
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("DAVIdidi EOG"));
    EXPECT_EQ(About().windowTitle(), QStringLiteral("EOG"));
    // The main window's title as set, with the patient only when there is one.
    const QString title = QStringLiteral("DAVIdidi EOG ") +
                          (Main().Session().EasyMode ? QStringLiteral("standard ") : QStringLiteral(" ")) +
                          GetShortVersion();
    // With EasyMode off two spaces stand before the version: one ends the program name, the other
    // takes the place of the mode.
    EXPECT_EQ(ShownWindowTitle(Main()), title);
    Main().Record()->Patient.Name = QStringLiteral("Smith");
    Main().Record()->Patient.CName = QStringLiteral("Anna");
    // The suffix comes from the two fields just set: Name, a comma, then CName.
    Main().UpdateCaption();
    EXPECT_EQ(ShownWindowTitle(Main()), title + QStringLiteral(" - Smith, Anna"));
    // Takes the patient out again, so that the checks below run on a record without a name.
    Main().Record()->Patient.Name.clear();
    Main().Record()->Patient.CName.clear();
    Main().UpdateCaption();
    EXPECT_TRUE(About().Ready());
    EXPECT_TRUE(About().isVisible());
    EXPECT_TRUE(About().btnOk->isHidden());
    EXPECT_EQ(Main().Forms().About, &About());
    EXPECT_EQ(Main().Forms().AmplGui, m_program->AmplGui());
    EXPECT_EQ(Main().Forms().DM1, &m_program->Database()->DM1);
    EXPECT_EQ(fmEOG(), &Main());
    EXPECT_EQ(Main().pcEOG->currentWidget(), Main().tsPrograms);
    EXPECT_EQ(Main().Session().RunState, esIdle);
    EXPECT_EQ(Main().StatusText(0), QStringLiteral("Idle"));
    // The main window shows: the next tick hides the start window, which is the About box now.
    Invoke(&About(), "TimerTimer");
    EXPECT_FALSE(About().isVisible());
    // isHidden looks at the button's own flag. isVisible would be false here in either case,
    // because the window around the button is hidden.
    EXPECT_FALSE(About().btnOk->isHidden());
    EXPECT_FALSE(About().Timer->isActive());
}

TEST_F(OcumbraStart, TheStartWindowStaysWhileTheMainFormIsNotShown)
{
    Launch();
    // Hiding the main form puts the program back in the state where the start window has nothing
    // to give way to.
    Main().hide();
    Invoke(&About(), "TimerTimer");
    EXPECT_TRUE(About().isVisible());
    // The timer must keep running, or no later tick could hide the start window.
    EXPECT_TRUE(About().Timer->isActive());
    EXPECT_TRUE(About().btnOk->isHidden());
}

TEST_F(OcumbraStart, WritesTheStimulatorProgramAtEveryStart)
{
    const QString file = Prog + QStringLiteral("/Stim/Lorvex.exe");
    const QByteArray embedded = ReadBytes(QStringLiteral(LORVEX_RESOURCE));
    // Guards the comparisons below: two empty byte arrays would be equal and prove nothing.
    ASSERT_GT(embedded.size(), 10000);
    Launch();
    EXPECT_EQ(ReadBytes(file), embedded);
    Finish();
    // A file with other content must be replaced as well, so the second Launch shows that the
    // program is written even where one exists.
    WriteBytes(file, QByteArray("an older stimulator program"));
    Launch();
    EXPECT_EQ(ReadBytes(file), embedded);
}

TEST_F(OcumbraStart, WritesTheVersionTheCallAndTheSettingsKeysBack)
{
    Launch();
    EXPECT_EQ(EogIni(QStringLiteral("Information"), QStringLiteral("VersionString")), About().lbVersion->text());
    EXPECT_NE(About().lbVersion->text(), QStringLiteral("0.0.0.0"));
    const QString called = EogIni(QStringLiteral("Information"), QStringLiteral("LastCalled"));
    // Only the date and the separator are compared, since the time that follows depends on when
    // the start read the clock.
    EXPECT_TRUE(called.startsWith(DateToStr(Clock().Now()) + QStringLiteral(", "))) << called.toStdString();
    // Read with their defaults and written back for the operator to find.
    const std::pair<const char *, const char *> keys[] = {{"Information", "OEMAbout"},
                                                          {"Controls", "IntroTicks"},
                                                          {"Debug", "SyncAtChan2"},
                                                          {"Controls", "Easy"},
                                                          {"Controls", "AutoRed"},
                                                          {"Controls", "AllowBeep"},
                                                          {"Controls", "ShowVoltagePerDegree"},
                                                          {"Controls", "AutoStartIRCam"}};
    // Runs parallel to keys by index: element 1 expects "6" for IntroTicks. A key added above
    // needs its value at the same place here.
    const char *values[] = {"", "6", "0", "0", "0", "0", "0", "0"};
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(EogIni(QLatin1String(keys[i].first), QLatin1String(keys[i].second)), QLatin1String(values[i]))
            << keys[i].second;
    // Not written: read only.
    EXPECT_EQ(EogIni(QStringLiteral("Controls"), QStringLiteral("SaccAmpl")), QStringLiteral("<none>"));
    // The window state at the end of a run decides FullScreen: a maximized window leaves 1, and
    // the next run, which ends unmaximized, must turn it back to 0.
    Main().showMaximized();
    Finish();
    EXPECT_EQ(EogIni(QStringLiteral("Settings"), QStringLiteral("FullScreen")), QStringLiteral("1"));
    Launch();
    Finish();
    EXPECT_EQ(EogIni(QStringLiteral("Settings"), QStringLiteral("FullScreen")), QStringLiteral("0"));
}

TEST_F(OcumbraStart, AnOEMPictureInsideTheProgramFolderReplacesTheMakerPanel)
{
    QImage picture(120, 40, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(Prog + QStringLiteral("/oem.bmp")));
    // This picture does exist, so when its absolute path is refused the reason is its place and
    // not a missing file.
    ASSERT_TRUE(picture.save(Root + QStringLiteral("/outside.bmp")));
    const struct
    {
        QString Value;
        bool Shown;
    } cases[] = {{QStringLiteral("oem.bmp"), true},
                 {QStringLiteral("missing.bmp"), false},
                 {QStringLiteral("../outside.bmp"), false},
                 {Root + QStringLiteral("/outside.bmp"), false}};
    for (const auto &c : cases) {
        {
            // The inner block ends the TIniFile before Launch opens the same file.
            TIniFile ini(EogIniPath());
            ini.WriteString(QStringLiteral("Information"), QStringLiteral("OEMAbout"), c.Value);
        }
        Launch();
        // Picture and panel exclude each other: for oem.bmp imgTrader shows and pnlZq is hidden,
        // for the other three values it is the reverse.
        EXPECT_EQ(!About().imgTrader->isHidden(), c.Shown) << c.Value.toStdString();
        EXPECT_EQ(About().pnlZq->isHidden(), c.Shown) << c.Value.toStdString();
        Finish();
    }
}

TEST_F(OcumbraStart, MakesTheStandardProgramAndLoadsIt)
{
    Launch();
    EXPECT_TRUE(QFileInfo::exists(Prog + QStringLiteral("/profiles/std_di.epf")));
    // Compared without regard to case, so the spelling of the file name may differ from the one on
    // disk.
    EXPECT_TRUE(Main().Record()->ProtocolFile.endsWith(QStringLiteral("std_di.epf"), Qt::CaseInsensitive));
    EXPECT_EQ(Main().lbCurrProg->text(), QStringLiteral("Standard, dilated pupils"));
    EXPECT_TRUE(Main().edProgId->text().isEmpty());
}

TEST_F(OcumbraStart, SetsUpTheCheckTableInADatabaseOfAnotherProgram)
{
    Launch();
    // Without a patient database the EOG program cannot store: loading is off.
    EXPECT_FALSE(GeneralData().DBOpen);
    EXPECT_FALSE(Main().btnDBLoad->isEnabled());
    EXPECT_FALSE(Main().btnDBService->isEnabled());
    // Another program makes the database.
    TSIROdata other;
    // A check type other than that of the EOG program makes this a database it did not create
    // itself.
    other.CheckType = QStringLiteral("RURI");
    ASSERT_TRUE(m_program->Database()->DM1.OpenDatabase(other, QStringLiteral("RURI")));
    Finish();
    // The database is looked for at the start, so only a second run can find the one just made.
    Launch();
    EXPECT_TRUE(GeneralData().DBOpen);
    EXPECT_TRUE(Main().btnDBLoad->isEnabled());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("DB opened")));
}

TEST_F(OcumbraStart, TheWindowsAreLaidOut)
{
    Launch();
    // About is still the start window here, with btnOk hidden. Its layout with the button is
    // checked where the About button opens it.
    ExpectLaidOut(About());
    ExpectLaidOut(Main());
}
