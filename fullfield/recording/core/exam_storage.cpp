#include "fullfield/recording/core/exam_storage.h"

#include "common/dialogs/message_routines.h"
#include "common/dialogs/wait_cursor.h"
#include "common/files/file_list.h"
#include "common/files/path_names.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"

#include <QDir>

namespace {

// A record stored without a frame frequency (below 2 Hz) takes the stimulation computer's.
constexpr float kMinFrameFrequency = 2.f;

QString FundusDescription()
{
    return QString::fromLatin1(kFundusPictureDescription);
}

// The pictures of a first store; nothing when the examination lists pictures already (an
// earlier store that failed later on may have added them).
void AddImageFolderPictures(TDM1 &Module, TPortData &Record)
{
    const QString folder = NormalizeSlashes(Record.ImageFolder);
    if (folder.isEmpty() || !QDir(folder).exists()) return;
    const int patNo = Record.GetPatNo();
    QStringList listed;
    Module.ListExamPictures(patNo, Record.CheckNo, listed);
    if (listed.isEmpty()) Module.AddExamPictures(patNo, Record.CheckNo, folder, QString(), FundusDescription());
    Module.ListExamPictures(patNo, Record.CheckNo, Record.Pictures);
}

// Pictures in the examination's image folder without rows, from a store that did not reach them.
void OfferImageFolderPictures(TDM1 &Module, TPortData &Record)
{
    if (!Record.Pictures.isEmpty()) return;
    const int patNo = Record.GetPatNo();
    const QString folder =
        IncludeBackslash(NormalizeSlashes(Module.ImageDir)) + Module.GetImageSubDir(patNo, Record.CheckNo);
    if (!QDir(folder).exists() || IsDirEmpty(folder)) return;
    const QString question = QStringLiteral("Found images of examination not stored in DB in ") +
                             QStringLiteral("\"\n\r") + folder + QStringLiteral("\", try to correct?");
    if (ConfirmYesNo(question) != mrYes) return;
    Module.AddExamPictures(patNo, Record.CheckNo, folder, QString(), FundusDescription());
    Module.ListExamPictures(patNo, Record.CheckNo, Record.Pictures);
}

} // namespace

bool StoreExamination(TDM1 &Module, TPortData &Record, bool SaveRaw)
{
    const bool wasStored = Record.Stored;
    Record.SaveRaw = SaveRaw;
    const int step = Record.CurrentStep;
    const int group = Record.CurrentGroup;
    int steps = 0;
    while (steps < Record.GetStepCount() && !Record.GetStep(steps + 1)->IsCalculated)
        ++steps;
    int failedStep = 0;
    QString error;
    {
        const TWaitCursor wait;
        if (!Module.WriteExamStepsInDB(
                Record, steps, [&Record](int N) { Record.SetCurrentStep(N); }, failedStep))
            error = Record.TakeLastError();
        if (failedStep == 0 && !wasStored) AddImageFolderPictures(Module, Record);
    }
    // A failed store leaves nothing of itself in the database; the record's data is then not
    // what the database holds, and quitting must not take it for saved.
    Record.Stored = failedStep == 0;
    Record.SetCurrentStep(step);
    Record.CurrentGroup = group;
    if (failedStep == 1)
        ShowMessageText(TranslateText(QStringLiteral("DB store operation aborted")) + QStringLiteral(": ") + error);
    else if (failedStep > 1)
        ShowMessageText(TranslateText(QStringLiteral("Error during store in step")) + QLatin1Char(' ') +
                        QString::number(failedStep) + QStringLiteral(": ") + error);
    else
        ShowTranslatedMessage(QStringLiteral("Examination saved."));
    return failedStep == 0;
}

std::unique_ptr<TPortData> LoadExamination(TDM1 &Module, const TExamLoadContext &Context)
{
    auto record = std::make_unique<TPortData>();
    record->CalcExpress = Context.CalcExpress;
    record->GanzfeldCtrl = Context.GanzfeldCtrl;
    record->ForceOfflineAveraging = Context.ForceOfflineAveraging;
    if (!Context.DBProgramDir.isEmpty()) {
        record->DBProgsDir = IncludeBackslash(NormalizeSlashes(Context.DBProgramDir));
        record->ProgramDir = record->DBProgsDir;
    }
    if (!Module.ReadFromDB(*record)) return nullptr;
    // The count of the stored steps: the last row adds the calculated steps, which have none.
    const int steps = record->GetStepCount();
    for (int n = 2; n <= steps; ++n) {
        record->SetCurrentStep(n);
        if (Module.ReadFromDBIdx(*record, n)) continue;
        LogErrorAndSave(QStringLiteral("Failed to read step ") + QString::number(n));
        // A row that failed while being read clears the record; nothing of it is left to show.
        if (!record->Loaded) return nullptr;
        record->FinishExamLoad();
        break;
    }
    record->CalcExpress = Context.CalcExpress;
    record->GanzfeldCtrl = Context.GanzfeldCtrl;
    if (record->FrameFrequency() < kMinFrameFrequency) record->SetFrameFrequency(Context.FrameFrequency);
    OfferImageFolderPictures(Module, *record);
    return record;
}
