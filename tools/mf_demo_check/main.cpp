// Adds the demo multifocal check to the demo base folder for a newcomer: the patient "Demo,
// Multifocal" with one check of the mode "SOK" over 61 segments on the channels "OD" and "OS".
// It opens the database through the database module as the multifocal program does, and stores
// the check through the scan record as a recording is stored. Run by tools/make_demo.sh with
// OSTREL_REGISTRY_DIR set; when the patient is there already it adds nothing.

#include "common/config/general_data.h"
#include "common/config/system_config.h"
#include "common/dialogs/modal_runner.h"
#include "common/translate/multi_lang.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/calc/calc_library.h"
#include "mfcommon/windows/startup/main_form.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/format_settings.h"
#include "platform/ui/message_dialogs.h"
#include "records/operators/current_user.h"
#include "records/passwd/pwd_dlg.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int kResolution61 = 4;
constexpr double kFrameRate = 75;
constexpr int kSamplesPerFrame = 8;

void Report(const QString &Text)
{
    std::fprintf(stderr, "mf_demo_check: %s\n", Text.toLocal8Bit().constData());
}

double Gauss(double T, double Centre, double Width)
{
    const double x = (T - Centre) / Width;
    return std::exp(-0.5 * x * x);
}

// The first-order response at T seconds: N1 near 15 ms and P1 near 30 ms, in volts, the larger
// the nearer the centre; the second-order half is a small, later copy.
double FirstOrder(double T, int Ring)
{
    const double scale = 1.0 / (1.0 + 0.45 * (Ring - 1));
    return scale * (-0.25e-6 * Gauss(T, 0.015, 0.004) + 0.5e-6 * Gauss(T, 0.030, 0.006));
}

double SecondOrder(double T, int Ring)
{
    return 0.12 * FirstOrder(T - 0.008, Ring);
}

std::unique_ptr<TScanData> MakeDemoCheck(TModeGen &Gen)
{
    Gen.BuildModeList(*GeneralData().ProgIni, kFrameRate, -1);
    const int index = Gen.IndexOfModeName(QStringLiteral("SOK"));
    if (index < 1) return nullptr;
    Gen.SetMode(index, 61, kFrameRate);
    Gen.SetModeSamplesPerFrame(kCurrentMode, kSamplesPerFrame);
    TScanRawData raw;
    raw.SetResolution(kResolution61);
    raw.SetModeRecord(Gen.CurrentMode());
    raw.SetSyncFreq(float(kFrameRate));
    raw.SetCTime(0.08f);
    raw.SetPowerFreq(50);
    raw.SetChannelName(1, QStringLiteral("OD"));
    raw.SetChannelName(2, QStringLiteral("OS"));
    for (int c = 1; c <= 2; ++c)
        raw.SetChannelSettings(c, 1e-4f, 5, 100);
    raw.SetChannelMask(0x3);
    raw.StimBlock.SetViewAngle(30);
    raw.StimBlock.SetDistortion(1);

    // The same noise at every run, so every demo folder shows the same check.
    std::mt19937 random(20240517);
    std::normal_distribution<double> noise(0.0, 0.015e-6);
    TScanTake &take = raw.GetTake(raw.AddTake());
    // The rings round the middle as the record groups them: the field is numbered row by row.
    std::vector<int> rings(size_t(raw.GetSegmentCount()), 1);
    {
        TScanData layout;
        layout.AssignRawData(raw);
        layout.CurrentChannel = 1;
        for (int s = 1; s <= raw.GetSegmentCount(); ++s)
            rings[size_t(s - 1)] = std::max(layout.FindRingOfComb(s), 1);
    }
    const int plot = raw.GetPlotLen();
    const double period = raw.GetSamplePeriod();
    for (int c = 1; c <= 2; ++c)
        for (int s = 1; s <= raw.GetSegmentCount(); ++s) {
            std::vector<float> &curve = take.Segments[size_t(c - 1)][size_t(s - 1)];
            const int ring = rings[size_t(s - 1)];
            for (size_t i = 0; i < curve.size(); ++i) {
                const bool second = int(i) >= plot;
                const double t = double(second ? int(i) - plot : int(i)) * period;
                curve[i] = float((second ? SecondOrder(t, ring) : FirstOrder(t, ring)) + noise(random));
            }
        }
    take.Valid = true;
    raw.RebuildAverage();

    auto check = std::make_unique<TScanData>();
    check->AssignRawData(raw);
    check->Patient.Name = QStringLiteral("Demo");
    check->Patient.CName = QStringLiteral("Multifocal");
    check->Patient.BDate = EncodeDate(1971, 6, 21);
    check->Patient.Sex = QStringLiteral("F");
    check->Patient.PatKey = QStringLiteral("DEMO-MF-0001");
    check->CreationDate = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);
    return check;
}

} // namespace

int main(int argc, char **argv)
{
    // No window is shown: an offscreen screen of the size the program asks for at least.
    QTemporaryFile screen;
    if (!screen.open()) {
        Report(QStringLiteral("no temporary file for the offscreen screen"));
        return 1;
    }
    screen.write(R"({"screens": [{"name": "Demo", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96,
"logicalBaseDpi": 96, "dpr": 1}]})");
    screen.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mosquel"));
    InitFormatSettingsFromLocale();
    // The first start's questions are declined: nothing is set up that the program would not
    // set up itself.
    QStringList boxes;
    const TScopedMessageResponder responder([&boxes](const TMessageRequest &Request) {
        boxes << Request.Text;
        return (Request.Buttons & mbNo) != 0 ? int(mrNo) : int(mrOk);
    });
    const TScopedModalRunner forms([&boxes](QDialog &Dialog) {
        boxes << Dialog.objectName();
        return int(QDialog::Rejected);
    });
    const TCalculationLibraryScope calculations;
    TScopedModeGen modeGen;
    TMultiLang translator;
    InitSystemConfig(mfwindows::TfmMain::kMaxChannels, QStringLiteral("varuvoro"), QStringLiteral("SCAN"), &translator,
                     mfwindows::TfmMain::kDevMask);
    int result = 0;
    {
        // The demo database holds only made-up patients: its protection is switched off, as
        // two empty entries in the password form do, unless a password was set.
        TPwdDlg password;
        password.RegKey = QString::fromLatin1(kPasswordRegKey);
        password.RegVal = QString::fromLatin1(kPasswordRegVal);
        LoadPasswordSettings(password);
        password.LoadState();
        if (password.State == pwNone && !password.WriteStoredPassword(password.ClearPassword()))
            Report(QStringLiteral("the database password could not be switched off"));

        const TCurrentUserScope user;
        TDatabaseForms database;
        TDM1 &dm1 = database.DM1;
        TScanData working(&dm1);
        if (!GeneralData().ProgIni || !dm1.OpenDatabase(working, QString::fromLatin1(TScanData::kCheckType))) {
            Report(QStringLiteral("the demo database did not open: ") + boxes.join(QStringLiteral(" | ")));
            FreeSystemConfig();
            return 1;
        }
        std::unique_ptr<TScanData> check = MakeDemoCheck(modeGen.Gen());
        if (!check) {
            Report(QStringLiteral("the mode SOK is not in the mode list"));
            result = 1;
        } else if (dm1.FindPatientByName(*check) == TDM1::kPatientNotFound) {
            const bool asked = dm1.SaveNewWithoutAsking;
            dm1.SaveNewWithoutAsking = true;
            if (!dm1.WriteExamInDB(*check)) {
                Report(QStringLiteral("the demo check could not be stored: ") + check->LastError + QStringLiteral(" ") +
                       boxes.join(QStringLiteral(" | ")));
                result = 1;
            }
            dm1.SaveNewWithoutAsking = asked;
        }
        dm1.CloseDatabase();
    }
    FreeSystemConfig();
    return result;
}
