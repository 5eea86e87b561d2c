// Storing the examination record in the database and loading one from it.

#include "fullfield/recording/session/port_session.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/core/exam_storage.h"
#include "records/db/dm1.h"

namespace {
bool ProgIniBool(const char *Key)
{
    const TExtInifile *ini = GeneralData().ProgIni;
    return ini && ini->ReadBool(QStringLiteral("Controls"), QLatin1String(Key), false);
}
} // namespace

bool TPortSession::StoreExamination()
{
    if (!m_record || !m_dm1) return false;
    // A stored record is a new examination for the run control's question again.
    if (::StoreExamination(*m_dm1, *m_record, ProgIniBool("SaveRaw"))) FAskNewExam = true;
    return m_record->Stored;
}

std::unique_ptr<TPortData> TPortSession::LoadExaminationFromDB(const QString &DBProgramDir)
{
    if (!m_dm1) return nullptr;
    TExamLoadContext context;
    context.CalcExpress = m_calcExpress.get();
    context.GanzfeldCtrl = m_g380;
    context.DBProgramDir = DBProgramDir;
    context.FrameFrequency = FStimValues.FrameFrequency;
    if (GeneralData().ProgIni)
        context.ForceOfflineAveraging =
            GeneralData().ProgIni->ReadBool(QStringLiteral("Controls"), QStringLiteral("ForceOA"), false);
    return ::LoadExamination(*m_dm1, context);
}
