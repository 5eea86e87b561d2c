// Adds the demo multifocal check to the demo base folder for a newcomer: the patient "Demo,
// Multifocal" with one check of the mode "SOK" over 61 segments on the channels "OD" and "OS",
// a normal eye's field recorded on the monitor.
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
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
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

// A normal eye's field: the response density (per square degree) falls from the centre to a
// third at ring 5, and the peaks come a little later outside.
double RingDensity(int Ring)
{
    return 1.0 / (1.0 + 0.5 * (Ring - 1));
}

// The first-order response at T seconds of a segment of Ring whose area is Area times the
// centre's: N1 near 15 ms and P1 near 30 ms, in volts, 0.5 µV P1 in the centre.
double FirstOrder(double T, int Ring, double Area)
{
    const double scale = RingDensity(Ring) * Area;
    const double later = 0.0007 * (Ring - 1);
    return scale * (-0.25e-6 * Gauss(T, 0.015 + later / 2, 0.004) + 0.5e-6 * Gauss(T, 0.030 + later, 0.006));
}

double SecondOrder(double T, int Ring, double Area)
{
    return 0.12 * FirstOrder(T - 0.008, Ring, Area);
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
    if (const mfwindows::TMfStimKind *monitor = mfwindows::FindMfStimKind(QStringLiteral("Monitor Hexagons")))
        raw.StimBlock.SetDevice(monitor->Flag);

    // The same noise at every run, so every demo folder shows the same check.
    std::mt19937 random(20240517);
    std::normal_distribution<double> noise(0.0, 0.015e-6);
    TScanTake &take = raw.GetTake(raw.AddTake());
    // The rings and the segment areas of the field as the analysis window lays it out.
    const int count = raw.GetSegmentCount();
    std::vector<int> rings(size_t(count), 1);
    std::vector<double> areas(size_t(count), 1.0);
    {
        TCombView layout;
        layout.SetCombType(ct2D);
        layout.SetResolution(TRes(kResolution61));
        layout.SetAngleEnd(raw.StimBlock.ViewAngle());
        layout.SetDistortion(raw.StimBlock.Distortion());
        layout.resize(400, 400);
        for (int r = 1; r <= 6; ++r) {
            const TCombSet members = layout.GetRingCombs(r);
            for (int s = 1; s <= count; ++s)
                if (members.Contains(s)) rings[size_t(s - 1)] = r;
        }
        const double centre = layout.GetCombArea((count + 1) / 2);
        for (int s = 1; s <= count; ++s)
            if (centre > 0) areas[size_t(s - 1)] = layout.GetCombArea(s) / centre;
    }
    const int plot = raw.GetPlotLen();
    const double period = raw.GetSamplePeriod();
    for (int c = 1; c <= 2; ++c)
        for (int s = 1; s <= count; ++s) {
            std::vector<float> &curve = take.Segments[size_t(c - 1)][size_t(s - 1)];
            const int ring = rings[size_t(s - 1)];
            const double area = areas[size_t(s - 1)];
            for (size_t i = 0; i < curve.size(); ++i) {
                const bool second = int(i) >= plot;
                const double t = double(second ? int(i) - plot : int(i)) * period;
                curve[i] = float((second ? SecondOrder(t, ring, area) : FirstOrder(t, ring, area)) + noise(random));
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
    InitSystemConfig(MosquelIdentity().MaxChannels, MosquelIdentity().IniBaseName, MosquelIdentity().ModuleName,
                     &translator, MosquelIdentity().DevMask);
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
