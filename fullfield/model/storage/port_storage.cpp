// The full-field examination in the check table: one row per step, written and read by the
// record for the database module, which positions the rows.

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/model/storage/port_blobs.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/delphi/exceptions.h"
#include "platform/text/cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

using namespace PortBlobs;

namespace {

constexpr const char *kCRLF = "\r\n";

// The platform's Exception carries its text as a QString; the text of other exceptions is taken as
// UTF-8.
QString ErrorText(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E)) return e->Message();
    return QString::fromUtf8(E.what());
}

// The step of the row; tables of one-row examinations have no step field.
int StepIndexOf(const TDataSet &Checks)
{
    const TField *field = Checks.FindField(QStringLiteral("CheckIdx"));
    return field ? field->AsInteger() : 1;
}

// Every line gets a line end, the last one too. BlobToLines relies on this: {a, b} becomes "a",
// "b" and an empty tail after splitting, and the tail is removed.
QByteArray LinesToBlob(const QStringList &Lines)
{
    QString text;
    for (const QString &line : Lines)
        text += line + QLatin1String(kCRLF);
    return text.toUtf8();
}

// Rows of the original hold Windows-1252 text.
QStringList BlobToLines(const QByteArray &Bytes)
{
    // The two-character line end stands first in the pattern, so that it counts as one break and
    // not as two with an empty line between.
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = DecodeTextFile(Bytes).split(kLineEnd);
    // Just one empty tail is dropped; further blank lines at the end belong to the text.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Without a program ini the flag counts as off, so a caller that gets true may use ProgIni without
// a null check.
bool ProgIniFlag(const char *Key)
{
    TExtInifile *ini = GeneralData().ProgIni;
    return ini && GuardedReadOrAddBool(*ini, QStringLiteral("Controls"), QLatin1String(Key), false);
}

// The last component of a name taken from row data; "" when none is left that names a file.
QString SafeFileName(const QString &Name)
{
    // "x/y/prog.rpp" gives "prog.rpp", and a name ending in a slash gives "", for which callers
    // need a fallback.
    const QString name = NormalizeSlashes(Name).section(QLatin1Char('/'), -1).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

} // namespace

// The answer does not depend on the row, because ShowCheckInfo has a text for rows without the
// field as well.
bool TPortData::HasCheckInfo(TDataSet &, TDataSet &, QStringList &)
{
    return true;
}

// MemoLines is replaced in every outcome. A missing ExtractInfo field still counts as success with
// a placeholder line; only an exception gives false and sets LastError.
bool TPortData::ShowCheckInfo(TDataSet &Patients, TDataSet &Checks, QStringList &MemoLines)
{
    try {
        if (const TField *info = Checks.FindField(QStringLiteral("ExtractInfo"))) {
            MemoLines = BlobToLines(info->AsString().toUtf8());
            // The log line reads two more fields inside the same try, so an exception here
            // replaces the lines just taken with the failure text.
            WriteDebugLine(kLogDatabase, QStringLiteral("Extract text info from P/C:") +
                                             Patients.FieldByName(QStringLiteral("PatNo"))->AsString() +
                                             QLatin1Char('/') +
                                             Checks.FieldByName(QStringLiteral("CheckNo"))->AsString());
        } else {
            MemoLines = {TranslateText(QStringLiteral("not available"))};
        }
    } catch (const std::exception &e) {
        LastError = QStringLiteral("Extract check infos: ") + ErrorText(e);
        MemoLines = {QStringLiteral("Extracting check infos: Could not read from database")};
        return false;
    }
    return true;
}

// The steps themselves stay, and only their recorded content goes: samples, channel comments,
// averages, markers and manual flags. Steps count from 1.
void TPortData::ClearExamData()
{
    TSIROdata::ClearExamData();
    for (int n = 1; n <= GetStepCount(); ++n) {
        TTestSet &step = *GetStep(n);
        step.SetSampleCount(0);
        step.ChanComment.fill(QString());
        step.ClearAverages(0);
        for (auto &markers : step.Markers)
            markers.fill(0);
        for (auto &manual : step.ManualMarker)
            manual.fill(false);
    }
}

// It acts only while LoadingProgram is set, which ReadCheck does on the row of step 1. Modified is
// cleared last, so that a change flagged by the calls before it does not mark a freshly loaded
// examination as edited.
bool TPortData::FinishExamLoad()
{
    if (!LoadingProgram) return false;
    FinishProgramLoad();
    SetCurrentStep(1);
    Modified = false;
    return true;
}

// The ini is filled from the row's lines in memory, and Path only names it. Writing the text to
// disk as well is an option whose failure is logged without stopping the load.
std::unique_ptr<TExtMemInifile> TPortData::OpenBlobIni(const QString &Path, const TField &Blob)
{
    const QStringList lines = BlobToLines(Blob.AsBlob());
    if (ProgIniFlag("GenFilesOnLoad")) {
        // Names come from row data, which an imported row may carry as paths: only one name
        // component is taken, and nothing is written outside the stored program folder.
        const QString target = ResolveInsideFolder(DBProgsDir, SafeFileName(Path));
        QSaveFile file(target);
        // The tests run in order and stop at the first failure, so an empty target is never
        // opened. QSaveFile replaces the target only on commit, so a failed write leaves no
        // half-written file.
        if (target.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(LinesToBlob(lines)) < 0 ||
            !file.commit())
            WriteDebugLine(kLogDatabase, QStringLiteral("Stored text not written: ") + Path);
    }
    auto ini = std::make_unique<TExtMemInifile>(Path);
    ini->SetStrings(lines);
    return ini;
}

// A row holds one step's data but also the whole program text and the summary of all steps.
// OperationText names the section being written, so that an exception can be reported with its
// position; Modified is cleared only after a successful Post.
bool TPortData::WriteCheck(TDataSet &Checks)
{
    int n = 0;
    try {
        n = StepIndexOf(Checks);
    } catch (const std::exception &) {
        // An unreadable index becomes 0 and so ends in the range check below, with the same error
        // as a wrong number.
        n = 0;
    }
    if (n < 1 || n > GetStepCount()) {
        SetLastError(&Checks, QStringLiteral("Store Check: Invalid Step Index"));
        return false;
    }
    TTestSet &step = *GetStep(n);
    OperationText.clear();
    try {
        const auto field = [&](const char *Name) { return Checks.FieldByName(QLatin1String(Name)); };
        Checks.Edit();
        InfoLines = {TranslateText(QStringLiteral("Program: ")) + Description + QStringLiteral(" - ") + ShortName};
        QString steps = TranslateText(QStringLiteral("Steps  : "));
        for (int i = 1; i <= GetStepCount(); ++i) {
            const TTestSet &s = *GetStep(i);
            steps += QString::number(i) + QStringLiteral(": ") + s.DescModifier + QStringLiteral(" - ") + s.ShortName +
                     QStringLiteral(", ");
        }
        InfoLines << steps;
        // ShowCheckInfo later shows this text without having to load the examination.
        field("ExtractInfo")->SetAsString(InfoLines.join(QLatin1String(kCRLF)) + QLatin1String(kCRLF));

        OperationText = QStringLiteral("Program FileName");
        field("ProgFile")->SetAsString(ProgramFile);

        OperationText = QStringLiteral("Program Data");
        const QString programPath = DBProgsDir + QStringLiteral("TEMP.rpp");
        const QString stepPath = DBProgsDir + QStringLiteral("TEMP.rpt");
        const std::unique_ptr<TExtMemInifile> program = BuildProgramIni(programPath);
        if (!program) throw Exception(QStringLiteral("Program text could not be built"));
        const std::unique_ptr<TExtMemInifile> controls = step.WriteToIni(stepPath);
        if (!controls) throw Exception(QStringLiteral("Step text could not be built"));
        // The texts live in the row alone; an old file of the same name would pass for them.
        QFile::remove(programPath);
        QFile::remove(stepPath);
        QStringList lines;
        program->GetStrings(lines);
        field("Program")->SetAsBlob(LinesToBlob(lines));
        controls->GetStrings(lines);
        field("Controls")->SetAsBlob(LinesToBlob(lines));

        OperationText = QStringLiteral("Plots");
        field("PlotLen")->SetAsInteger(step.SampleCount());
        int plotCount = 0;
        field("Plots")->SetAsBlob(WritePlots(step, SaveRaw, plotCount));
        // With SaveRaw the row now holds the slot curves, the same state ReadCheck reports after
        // reading them.
        if (SaveRaw) SlotsLoaded = true;
        // WritePlots fills plotCount, so this field has to be set after the blob.
        field("PlotCount")->SetAsInteger(plotCount);

        OperationText = QStringLiteral("Diagnostic Data");
        // The blob is built before OperationText moves on, so a failure in building it is reported
        // under the earlier section name.
        const QByteArray values = WriteValues(step, TechChans);
        OperationText = QStringLiteral("Average & Cycle Count");
        field("Values")->SetAsBlob(values);
        // The sweep counts are stored per channel in the Values blob; ReadCheck uses this single
        // number only as a default beneath them.
        field("Averages")->SetAsInteger(0);

        OperationText = QStringLiteral("Artifacts");
        TField *artifacts = field("Artifacts");
        // The field's size may ask for more than the 24 bytes of counts and is then met with
        // zeros; a size of 0 still gives 24.
        artifacts->SetAsBlob(WriteArtifacts(step, std::max(artifacts->Size(), kArtifactBytes)));

        OperationText = QStringLiteral("Posting");
        Checks.Post();
    } catch (const std::exception &e) {
        SetLastError(&Checks, ErrorText(e) + QStringLiteral(", Pos: ") + OperationText);
        return false;
    }
    (void)TSIROdata::WriteCheck(Checks);
    Modified = false;
    return true;
}

// Rows must arrive with step 1 first, because that row builds the program whose steps the later
// rows fill, and the row of the last step finishes the load. An exception in any row clears the
// whole record, including steps already read.
bool TPortData::ReadCheck(TDataSet &Checks)
{
    int n = 0;
    try {
        n = StepIndexOf(Checks);
    } catch (const std::exception &) {
        n = 0;
    }
    // Only the lower bound can be tested here: on the first row the program that determines the
    // number of steps is not loaded yet. GetStep settles the upper bound later.
    if (n < 1) {
        LastError = QStringLiteral("Read Check: Invalid Step Index ") + QString::number(n);
        WriteDebugLine(kLogDatabase, LastError);
        return false;
    }
    WriteDebugLine(kLogDatabase, QStringLiteral("Loading port db record, step ") + QString::number(n));
    OperationText.clear();
    try {
        const auto field = [&](const char *Name) { return Checks.FieldByName(QLatin1String(Name)); };
        // Without it the rules of a live recording would run on the stored texts.
        (void)TSIROdata::ReadCheck(Checks);
        const bool replace = ProgIniFlag("ReplaceProgram");
        if (n == 1) {
            CreateDefaultProgram();
            LoadingProgram = true;
            OperationText = QStringLiteral("Get Program Data");
            bool read = false;
            if (replace) {
                // The pointer needs no check, since ProgIniFlag returns false when there is no
                // ini.
                const TExtInifile *progIni = GeneralData().ProgIni;
                TExtMemInifile ini(NormalizeSlashes(
                    progIni->ReadString(QStringLiteral("Information"), QStringLiteral("LastProg"), QString())));
                read = ReadProgramIni(ini);
            } else {
                // A row without a usable file name falls back to the same TEMP name that
                // WriteCheck uses.
                const QString name = SafeFileName(field("ProgFile")->AsString());
                const std::unique_ptr<TExtMemInifile> ini =
                    OpenBlobIni(DBProgsDir + (name.isEmpty() ? QStringLiteral("TEMP.rpp") : name), *field("Program"));
                read = ReadProgramIni(*ini);
            }
            if (!read) throw Exception(QStringLiteral("Program data invalid"));
        }

        OperationText = QStringLiteral("Step Data #") + QString::number(n);
        TTestSet *step = GetStep(n);
        if (!step) throw Exception(QStringLiteral("Read Check: Invalid Step Index ") + QString::number(n));
        if (replace) {
            if (!step->LoadFromFile(step->FileName))
                throw Exception(QStringLiteral("Step file not found: ") + step->FileName);
        } else {
            const QString name = SafeFileName(step->FileName);
            const std::unique_ptr<TExtMemInifile> ini =
                OpenBlobIni(DBProgsDir + (name.isEmpty() ? QStringLiteral("TEMP.rpt") : name), *field("Controls"));
            if (!step->ReadFromIni(*ini)) throw Exception(QStringLiteral("Step data invalid"));
        }
        // The short name is known only after the step's text has been read, from either source.
        SetStepName(n, step->ShortName);

        OperationText = QStringLiteral("Plots");
        const int plotLen = field("PlotLen")->AsInteger();
        if (plotLen < 1) throw Exception(QStringLiteral("Invalid sample count ") + QString::number(plotLen));
        // ReadPlots lays out the blob by the step's sample count, so the stored length must be in
        // place first. The second test catches a step that keeps another value: with 512 stored
        // and 500 kept, 2048-byte curves would be cut at 2000 bytes.
        if (plotLen != step->SampleCount()) step->SetSampleCount(plotLen);
        if (plotLen != step->SampleCount())
            throw Exception(QStringLiteral("Sample count %1 not accepted by the step").arg(plotLen));
        SlotsLoaded = ReadPlots(*step, field("Plots")->AsBlob());

        OperationText = QStringLiteral("Diagnostic Data");
        const int averages = field("Averages")->AsInteger();
        // Active channels first get the row's single average count and the others 0. Counts stored
        // in the blob then overwrite these, so the defaults last only for channels it does not
        // cover.
        ReadValues(*step, field("Values")->AsBlob(), [&] {
            OperationText = QStringLiteral("Average & Cycle Count");
            for (int c = 1; c <= TTestSet::MaxChannels; ++c)
                step->Channel(c)->SweepCount = step->IsChannelActive(c) ? averages : 0;
        });

        OperationText = QStringLiteral("Artifacts");
        ReadArtifacts(*step, field("Artifacts")->AsBlob());

        if (n == GetStepCount()) FinishExamLoad();
    } catch (const std::exception &e) {
        // The message is put together before Clear, and LastError is set after it, so that
        // resetting the record cannot wipe the reason.
        const QString text = ErrorText(e) + QStringLiteral(" at Pos: ") + OperationText;
        Clear();
        LastError = text;
        WriteDebugLine(kLogDatabase, QStringLiteral("DB Load Error: ") + text);
        return false;
    }
    return true;
}
