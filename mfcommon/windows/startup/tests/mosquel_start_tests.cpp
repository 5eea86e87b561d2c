/*
 * Starts the program inside the test process with varying switches, ini contents, files and date
 * formats, and checks what each start leaves behind: titles, switches, ini entries, log lines,
 * message boxes and the stimulator file. A test prepares its files and settings first, because
 * Launch reads them, and then inspects the result through Main(), GeneralData(), MfSwitches() and
 * m_program. Where one test starts the program several times, Finish ends each run before the next
 * Launch.
 */
#include "common/ini/ini_file.h"
#include "common/testkit/laid_out.h"
#include "common/testkit/shown_title.h"
#include "common/version/version_info.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/startup/tests/mosquel_fixture.h"
#include "platform/delphi/format_settings.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/ui/app_title.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mfwindows;

namespace {

class MosquelStart : public MosquelFixture
{
protected:
    QString IniValue(const QString &File, const QString &Section, const QString &Key) const
    {
        const TIniFile ini(File);
        return ini.ReadString(Section, Key, QStringLiteral("<none>"));
    }
};

} // namespace

// Runs the program once per table row and compares everything the switches decide. The rows
// combine switches on purpose, to show which one wins when two of them compete.
TEST_F(MosquelStart, CommandLineChoosesIniModesSwitchesAndNames)
{
    struct TCase
    {
        QStringList Arguments;
        // Base name of the program ini. A study switch takes precedence over an operating mode
        // here: STUDY_MN with ERG uses varuvoro_study, while the ERG bit 0x1000000 is still set.
        QString IniBase;
        uint32_t OpBits;
        uint8_t StudyMode;
        bool Locked;
        bool Visucam;
        bool Hra2;
        // Expected to be false only in the row that passes SyncCmds.
        bool ScanMsgLink;
        // Only study modes 1 and 2 add a suffix to the name; modes 3 and 4 keep the plain one.
        QString LongName;
        // Only the ERG bit narrows the title. The rows with VEP or LED keep the combined text.
        QString Title;
    };
    const QString science = QStringLiteral("VARUvoro Science");
    const QString both = QStringLiteral("Multifocal ERG/VEP");
    const TCase cases[] = {
        // The first operating-mode switch wins, in any case.
        {{"erg", "vep"}, "varuvoro_erg", 0x1000000, 0, false, false, false, true, science, "Multifocal ERG"},
        {{"VEP", "STUDY_N"},
         "varuvoro_study",
         0x2000000,
         2,
         false,
         false,
         false,
         true,
         science + " /normals for study",
         both},
        // In a study mode the program ini's lock replaces the switch.
        {{"LOCK", "STUDY_C"}, "varuvoro_study", 0, 1, false, false, false, true, science + " /study", both},
        // Imaging is not allowed in a study mode.
        {{"STUDY_MC", "VISUCAM", "HRA2"}, "varuvoro_study", 0, 3, false, false, false, true, science, both},
        {{"LED"}, "varuvoro", 0x4000000, 0, false, false, false, true, science, both},
        {{"lock", "SyncCmds", "visucam", "hra2", "--unknown"},
         "varuvoro",
         0,
         0,
         true,
         true,
         true,
         false,
         science,
         both},
        {{"STUDY_MN", "ERG"}, "varuvoro_study", 0x1000000, 4, false, false, false, true, science, "Multifocal ERG"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        // The log checks below count entries, so each row has to begin with an empty log.
        ResetDebugLog();
        // The switches are logged before the configuration brings its own mask.
        GeneralData().LogMask = 0x1FFFF;
        Launch(c.Arguments);
        const TMfSwitches &switches = MfSwitches();
        EXPECT_EQ(Main().IniBaseName(), c.IniBase);
        EXPECT_TRUE(QFileInfo::exists(ProgIni(c.IniBase)));
        ASSERT_TRUE(GeneralData().ProgIni);
        // canonicalFilePath gives an empty string for a file that does not exist, so two missing
        // files would compare equal. The existence check above rules that out.
        EXPECT_EQ(QFileInfo(GeneralData().ProgIni->FileName()).canonicalFilePath(),
                  QFileInfo(ProgIni(c.IniBase)).canonicalFilePath());
        EXPECT_EQ(Main().OpModeBits(), c.OpBits);
        // Also shows that the bits of VEP and LED are not mistaken for the ERG bit.
        EXPECT_EQ(IsMfOpModeSet(0x1000000), c.OpBits == 0x1000000);
        EXPECT_EQ(switches.StudyMode, c.StudyMode);
        EXPECT_EQ(switches.LockedMode, c.Locked);
        EXPECT_EQ(switches.UseVisucam, c.Visucam);
        EXPECT_EQ(switches.UseHra2, c.Hra2);
        EXPECT_EQ(switches.UseScanMsgLink, c.ScanMsgLink);
        EXPECT_EQ(switches.ProgramLongName, c.LongName);
        EXPECT_EQ(Main().lbTitleA->text(), c.Title);
        EXPECT_EQ(Main().lbTitleB->text(), c.Title);
        EXPECT_EQ(ApplicationTitle(), QStringLiteral("VARUvoro"));
        const QStringList log = LogTexts();
        // Every argument is logged as it was typed, even one without effect, such as the losing
        // "vep" of the first row or "--unknown".
        for (const QString &argument : c.Arguments)
            EXPECT_TRUE(log.contains(QStringLiteral("Param: ") + argument)) << argument.toStdString();
        // STUDY_MC is the only study row that also asks for imaging, so the message is expected
        // once there and nowhere else.
        EXPECT_EQ(log.count(QStringLiteral("SLO, HRA and VISUCAM reset: not allowed in study mode")),
                  c.StudyMode == 3 ? 1 : 0);
        // The ini holds an explicit 0 after a study start. In the row with LOCK and STUDY_C this
        // shows that the switch is not written into the file either.
        if (c.StudyMode != 0) {
            EXPECT_EQ(IniValue(ProgIni(c.IniBase), QStringLiteral("Study"), QStringLiteral("Lock")),
                      QStringLiteral("0"));
        }
        // Nothing but the greeting, which finds no stimulation computer here.
        EXPECT_EQ(BoxesBesideTheGreeting(), QStringList());
        ClearBoxes();
        Finish();
    }
}

// The counterpart of the LOCK and STUDY_C row above: here the ini says 1 and no switch is given,
// and the lock is on. The file has to carry the study base name, because STUDY_C makes the program
// read that one.
TEST_F(MosquelStart, StudyLockComesFromTheProgramIni)
{
    WriteText(ProgIni(QStringLiteral("varuvoro_study")), QStringLiteral("[Study]\nLock=1\n"));
    Launch({QStringLiteral("STUDY_C")});
    EXPECT_TRUE(MfSwitches().LockedMode);
}

TEST_F(MosquelStart, RecordsVersionAndCallTimeAndAddsThePartnerKey)
{
    Launch();
    const QString version = Main().lbVersion->text();
    EXPECT_TRUE(version.endsWith(QLatin1Char(')'))) << version.toStdString();
    EXPECT_EQ(IniValue(ProgIni(), QStringLiteral("Information"), QStringLiteral("VersionString")), version);
    // The stepping clock starts on 1 January 2000; date in the short date format, time in the
    // long time format.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^01/01/2000, 00:00:\\d\\d$"))
                    .match(IniValue(ProgIni(), QStringLiteral("Information"), QStringLiteral("LastCalled")))
                    .hasMatch())
        << IniValue(ProgIni(), QStringLiteral("Information"), QStringLiteral("LastCalled")).toStdString();
    EXPECT_EQ(IniValue(ProgIni(), QStringLiteral("Information"), QStringLiteral("OEMAbout")), QString());
    EXPECT_FALSE(Main().lbConfig->text().isEmpty());
}

TEST_F(MosquelStart, TheAnalysisWindowShowsItsTitleAloneWithOrWithoutAPatient)
{
    Launch();
    TfmAnalysis &analysis = *m_program->Analysis();
    const QString title =
        QStringLiteral("VARUvoro Science ") + GetFullVersion() + QStringLiteral(" - Patient and exam. data file");
    EXPECT_EQ(ShownWindowTitle(analysis), title);
    // The name is put straight into the record, so the caption has to be recomputed before it can
    // be compared again.
    analysis.Data().Patient.Name = QStringLiteral("Doe");
    analysis.Data().Patient.CName = QStringLiteral("Jane");
    analysis.UpdateWindowCaption();
    EXPECT_EQ(ShownWindowTitle(analysis), title);
}

// Covers three starts: no stimulator program prepared by the test, an outdated one, and a target
// folder that cannot be used.
TEST_F(MosquelStart, WritesTheStimulatorProgramAtEveryStartAndSaysNothingWhenItCannot)
{
    const QString file = Prog + QStringLiteral("/Stim/danvik.exe");
    const QByteArray embedded = ReadBytes(QStringLiteral(DANVIK_RESOURCE));
    // Guards the comparisons below, which would prove nothing if the reference file were empty or
    // cut short.
    ASSERT_GT(embedded.size(), 10000);
    Launch();
    EXPECT_EQ(ReadBytes(file), embedded);
    EXPECT_EQ(DanvikResource(), embedded);
    // The owner may write, everybody may read, and no execute bit is set.
    EXPECT_EQ(FileMode(file), 0644);
    Finish();
    // Different content already in place must be replaced, so a start that only filled in a
    // missing file would fail here.
    WriteBytes(file, QByteArray("an older stimulator program"));
    Launch();
    EXPECT_EQ(ReadBytes(file), embedded);
    Finish();

    // A file where the folder should be: nothing is written, nothing said, the start goes on.
    ASSERT_TRUE(QDir(Prog + QStringLiteral("/Stim")).removeRecursively());
    WriteText(Prog + QStringLiteral("/Stim"), QStringLiteral("not a folder"));
    ClearBoxes();
    Launch();
    EXPECT_EQ(BoxesBesideTheGreeting(), QStringList());
    EXPECT_TRUE(QFileInfo(Prog + QStringLiteral("/Stim")).isFile());
    // The analysis window exists, so the failed write did not stop the start.
    EXPECT_TRUE(m_program->Analysis());
}

// The ini names the picture, and only a readable image in the program folder replaces the panel.
// The other rows try a file that is no image, a missing file and a path that leads out of the
// folder; each must leave the maker panel in place.
TEST_F(MosquelStart, APartnerPictureTakesThePlaceOfTheMakerPanel)
{
    QImage picture(300, 140, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(Prog + QStringLiteral("/partner.png")));
    WriteText(Prog + QStringLiteral("/broken.png"), QStringLiteral("no picture"));
    struct TCase
    {
        QString Value;
        bool Shown;
    };
    const TCase cases[] = {
        {"partner.png", true}, {"broken.png", false}, {"missing.png", false}, {"../partner.png", false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        WriteText(ProgIni(), QStringLiteral("[Information]\nOEMAbout=") + c.Value + QStringLiteral("\n"));
        Launch();
        TfmMain &main = Main();
        // isVisibleTo asks whether the widget would show if the main window did, so the result
        // does not depend on that window being open at this moment.
        EXPECT_EQ(main.imgTrader->isVisibleTo(&main), c.Shown);
        EXPECT_EQ(main.pnlZq->isVisibleTo(&main), !c.Shown);
        if (c.Shown) {
            // The picture is shown unscaled, at 300x140 pixels, and the window has to grow around
            // it. The height must reach at least 148 pixels below the picture's top edge: 140 for
            // the picture and 8 for the margin.
            EXPECT_EQ(main.imgTrader->size(), picture.size());
            // Room for the picture and the Close button beside it.
            EXPECT_GE(main.width(), picture.width() + main.btnOk->sizeHint().width() + 24);
            EXPECT_GE(main.height(), main.imgTrader->y() + picture.height() + 8);
            const QRect inside = main.rect();
            EXPECT_TRUE(inside.contains(main.imgTrader->geometry())) << main.width() << "x" << main.height();
        }
        Finish();
    }
}

TEST_F(MosquelStart, AShortDateFormatWithoutTheCenturyRefusesTheStart)
{
    // The format settings are shared by the whole process. They are put back right after Launch,
    // before any expectation, so later tests start with the usual format.
    const QString saved = FormatSettings().ShortDateFormat;
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yy");
    Launch();
    FormatSettings().ShortDateFormat = saved;
    EXPECT_TRUE(Boxes().contains(
        QStringLiteral("Application requires short date format in system settings to be changed into 4-digit-year!")));
    EXPECT_TRUE(m_program->Terminated());
    EXPECT_TRUE(Main().Created());
    // The start ends at the refusal: no About window, no further form, no stimulator tried.
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(m_program->Database());
    EXPECT_FALSE(m_program->Analysis());
    EXPECT_FALSE(m_program->Measure());
    // Compares the full list, not the one without the greeting: the refusal must be the only box,
    // so even the greeting may not appear.
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral(
                  "Application requires short date format in system settings to be changed into 4-digit-year!")});
}

// Uses a plain start without switches, so the layout is checked with the texts that Launch itself
// has filled in.
TEST_F(MosquelStart, TheStartUpWindowIsLaidOut)
{
    Launch();
    ExpectLaidOut(Main());
}
