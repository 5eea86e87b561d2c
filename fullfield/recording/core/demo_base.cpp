/*
 * Fills a database with demo patients and writes a file of demo normals. AddDemoPatients looks up
 * each patient, and the first one it adds takes the longer path: load the program, simulate a
 * sweep for the active channels of its steps, then store the examination. Any further patient is
 * stored without one. WriteDemoNormalFile is independent of this and uses a record merely to
 * collect the normals and save them.
 */
#include "fullfield/recording/core/demo_base.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/adc/sim/sim_responses.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/exam_storage.h"
#include "fullfield/recording/core/sim_stimulus.h"
#include "platform/delphi/datetime.h"
#include "records/db/dm1.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <vector>

namespace {

struct TDemoPatient
{
    const char *Name;
    const char *CName;
    int Year, Month, Day;
    const char *Sex;
    const char *PatKey;
};

const TDemoPatient kPatients[] = {
    {"Miller", "Laura", 1978, 3, 14, "F", "DEMO-0001"},
    {"Novak", "Peter", 1962, 11, 2, "M", "DEMO-0002"},
};

// Entries keyed by the step and point a clinic would give them, in µV and ms, for adults of 18 to
// 80 years of either sex.
const char *const kDemoNormals[][8] = {
    {"DA001b", "DA 0.01 b-wave", "50", "300", "170", "60", "110", "85"},
    {"DA3a", "DA 3 a-wave", "100", "350", "220", "13", "22", "17"},
    {"DA3b", "DA 3 b-wave", "250", "650", "450", "35", "60", "48"},
    {"DA10a", "DA 10 a-wave", "150", "400", "280", "12", "20", "16"},
    {"DA10b", "DA 10 b-wave", "300", "700", "500", "33", "55", "44"},
    {"LA3a", "LA 3 a-wave", "15", "50", "30", "11", "17", "14"},
    {"LA3b", "LA 3 b-wave", "60", "200", "120", "26", "35", "30"},
    {"LA30P1", "LA 30 Hz flicker P1", "50", "150", "95", "24", "32", "28"},
    {"PERGP50", "PERG P50", "2", "8", "4.5", "45", "60", "52"},
    {"PERGN95", "PERG N95", "3", "12", "7", "80", "110", "95"},
    {"VEPP100", "VEP 60' P100", "5", "25", "12", "90", "115", "102"},
};

// One noise-free sweep of the simulated eye through each channel's amplifier band, filtered and marked
// as a recorded step is.
void RecordSimulated(TTestSet &Step)
{
    const double interval = Step.GetSampleInterval();
    // The part of the sweep before the stimulus, in samples: an offset of 20 ms at 0.5 ms per
    // sample gives 40.
    const auto pre = uint32_t(std::lround(Step.GetTimeOffset() / interval));
    for (int c = 1; c <= TTestSet::MaxChannels; ++c) {
        if (!Step.IsChannelActive(c)) continue;
        const std::vector<double> volts = SimResponse(SimStimulusOf(Step), Step.StimRate(),
                                                      uint32_t(Step.SampleCount()), interval, pre, SimBandOf(Step, c));
        // The simulation delivers doubles while AddSweep is handed floats, hence the narrowed
        // copy.
        const std::vector<float> sweep(volts.begin(), volts.end());
        Step.AddSweep(c, sweep.data());
        Step.ApplyAutoFilters(c);
    }
    // Comes after the loop, when the active channels have their filtered sweeps; markers set
    // earlier would not reflect the filtered curves.
    Step.AutoSetMarkers();
}

void SetPatient(TSIROdata &Record, const TDemoPatient &Patient)
{
    Record.Patient.Name = QString::fromUtf8(Patient.Name);
    Record.Patient.CName = QString::fromUtf8(Patient.CName);
    Record.Patient.BDate = EncodeDate(Patient.Year, Patient.Month, Patient.Day);
    Record.Patient.Sex = QString::fromLatin1(Patient.Sex);
    Record.Patient.PatKey = QString::fromLatin1(Patient.PatKey);
}

} // namespace

int AddDemoPatients(TDM1 &Module, const QString &ProgramFile)
{
    // The previous setting is put back at the end. Failures inside the loop therefore leave it by
    // break, not by return, which would skip the restoring line.
    const bool askedBefore = Module.SaveNewWithoutAsking;
    Module.SaveNewWithoutAsking = true;
    int added = 0;
    bool failed = false;
    for (const TDemoPatient &patient : kPatients) {
        TPortData record;
        // The lookup goes by the record's patient data, so these must be filled in first.
        SetPatient(record, patient);
        if (Module.FindPatientByName(record) != TDM1::kPatientNotFound) continue;
        // The counter covers this run only. If the first table entry is already stored, the second
        // one becomes the first added and gets the examination; without a program file, nobody
        // does.
        if (added > 0 || ProgramFile.isEmpty()) {
            if (!Module.WriteInDBPat(record)) {
                failed = true;
                break;
            }
        } else {
            if (!record.LoadProgramFile(ProgramFile)) {
                WriteDebugLine(kLogWorkflow, QStringLiteral("demo program not loaded: ") + ProgramFile);
                failed = true;
                break;
            }
            // Filled in again because the program was loaded into this same record; the stored
            // examination thus carries the demo patient whatever the load did to these fields.
            SetPatient(record, patient);
            // Steps are numbered from 1, and all are recorded before the single store below.
            // Storing first would save an examination without curves.
            for (int n = 1; n <= record.GetStepCount(); ++n)
                RecordSimulated(*record.GetStep(n));
            record.SetCurrentStep(1);
            if (!StoreExamination(Module, record, false)) {
                failed = true;
                break;
            }
        }
        ++added;
    }
    Module.SaveNewWithoutAsking = askedBefore;
    // A failure hides the count, but patients added before it are not removed here. The next run
    // finds them by name, skips them and tries the rest again.
    return failed ? -1 : added;
}

QString WriteDemoNormalFile(const QString &Folder)
{
    const QString path = QDir(Folder).filePath(QString::fromUtf8(kDemoNormalFileName));
    // An existing file is returned untouched, even if its content was edited, so changes to the
    // table above do not reach it.
    if (QFileInfo::exists(path)) return path;
    if (!QDir().mkpath(Folder)) return {};
    TPortData record;
    for (const auto &entry : kDemoNormals) {
        // The warning goes into each description too, so an entry still carries it when seen apart
        // from the file name.
        const QString desc =
            QString::fromUtf8(entry[1]) + QStringLiteral(" - demo normal value - not for clinical use");
        (void)record.ParseNormalEntry(
            {QString::fromLatin1(entry[0]), desc, QString::fromLatin1(entry[2]), QString::fromLatin1(entry[3]),
             QString::fromLatin1(entry[4]), QString::fromLatin1(entry[5]), QString::fromLatin1(entry[6]),
             QString::fromLatin1(entry[7]), QStringLiteral("18"), QStringLiteral("80"), QString()});
    }
    return record.SaveNormalFile(path) ? path : QString();
}
