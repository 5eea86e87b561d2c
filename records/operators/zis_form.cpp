/*
 * Fetches one patient's data over a shared folder: an empty request file named after the ID goes
 * in, and the code polls for an answer file of the same name. The folder is settled once in the
 * constructor, then each click runs RunQuery, which fills the public result fields only after the
 * answer has passed all its checks. A filled PatID closes the dialog as accepted; otherwise it
 * stays open for another try. Messages are processed during the wait, so m_querying locks out a
 * second query and closing until the first has ended.
 */
#include "records/operators/zis_form.h"

#include "common/config/general_data.h"
#include "common/dialogs/form_placement.h"
#include "common/dialogs/message_routines.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "platform/wait/wait.h"
#include "records/operators/cis_record.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Ten steps of 500 ms bound the wait for an answer at about 5 seconds.
constexpr int kWaitStepMs = 500;
constexpr int kWaitSteps = 10;

const QString kConnectionError = QStringLiteral("Connection error");

// The size test keeps the root folder: "/data/x//" becomes "/data/x", but "/" stays "/".
QString WithoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Creates the empty request file. A link in its place is refused rather than followed, so the
// request never reaches a file outside the exchange folder.
bool CreateEmptyFile(const QString &path)
{
    // O_TRUNC empties a request left from before, and O_NOFOLLOW makes the open fail when the last
    // part of the path is a link. The mode 0666 is still narrowed by the process's umask.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void ShowConnectionError(const QString &detail)
{
    ShowErrorMessage(kConnectionError, detail);
}
} // namespace

TfmZIS::TfmZIS(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmZIS"));
    setWindowTitle(QStringLiteral("Retrieve patient data from central system"));

    lbPatID = new QLabel(QStringLiteral("Enter Patient ID:"), this);
    lbPatID->setObjectName(QStringLiteral("lbPatID"));
    edPatID = new QLineEdit(this);
    edPatID->setObjectName(QStringLiteral("edPatID"));
    lbPatID->setBuddy(edPatID);
    btnExchg = new QPushButton(QStringLiteral("Start query"), this);
    btnExchg->setObjectName(QStringLiteral("btnExchg"));
    btnExchg->setDefault(true);
    lbXDir = new QLabel(this);
    lbXDir->setObjectName(QStringLiteral("lbXDir"));

    auto *query = new QHBoxLayout;
    query->addWidget(lbPatID);
    query->addWidget(edPatID, 1);
    query->addWidget(btnExchg);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(query);
    layout->addWidget(lbXDir);

    connect(btnExchg, &QPushButton::clicked, this, &TfmZIS::btnExchgClick);

    InitForm(this);
    FormCreate();
}

TfmZIS::~TfmZIS()
{
    UnregisterForm(this);
}

// Without a system configuration m_exchangeDir stays empty, which RunQuery later reports as a
// missing directory.
void TfmZIS::FormCreate()
{
    if (TExtInifile *ini = GeneralData().SysIni)
        m_exchangeDir = WithoutTrailingSlashes(
            NormalizeSlashes(ini->ReadOrAddString(QStringLiteral("CIS"), QStringLiteral("Directory"), QString())));
    lbXDir->setText(TranslateText(QStringLiteral("Exchange directory: ")) + m_exchangeDir);
}

void TfmZIS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CenterOnScreen(this);
}

// Escape and the window's close box both arrive here, so this one test covers both.
void TfmZIS::reject()
{
    if (!m_querying) QDialog::reject();
}

// Runs at the start of each query, so a failed one leaves PatID empty instead of showing the
// patient of an earlier query.
void TfmZIS::ClearResult()
{
    PatID.clear();
    PatName.clear();
    PatFirstName.clear();
    PatSex.clear();
    PatBirthDate = 0;
}

void TfmZIS::btnExchgClick()
{
    // The wait below processes messages; a second click meanwhile must not start another query.
    if (m_querying) return;
    m_querying = true;
    btnExchg->setEnabled(false);
    // The dialog can be destroyed while RunQuery processes messages. The guarded pointer is null
    // then, and no member may be touched any more.
    QPointer<TfmZIS> self(this);
    RunQuery();
    if (!self) return;
    m_querying = false;
    btnExchg->setEnabled(true);
    if (!PatID.isEmpty()) done(QDialog::Accepted);
}

void TfmZIS::RunQuery()
{
    ClearResult();
    const QString dir = m_exchangeDir;
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        ShowConnectionError(TranslateText(QStringLiteral("Exchange directory does not exist: ")) + dir);
        return;
    }
    const QString id = edPatID->text().trimmed();
    // The ID becomes part of two file names, so it is checked before a path is built from it.
    if (!IsSafeCisPatientID(id)) {
        ShowErrorMessage(QStringLiteral("Invalid patient ID"),
                         TranslateText(QStringLiteral(
                             "Enter 1 to 7 letters, digits, \"-\" or \"_\" (no blanks, no other characters): ")) +
                             edPatID->text());
        return;
    }

    // With the folder "/xchg" and the ID "12345" the files are "/xchg/12345.req" and
    // "/xchg/12345.pat".
    const QString base = dir + QLatin1Char('/') + id;
    const QString requestFile = base + QStringLiteral(".req");
    const QString answerFile = base + QStringLiteral(".pat");
    WriteDebugLine(kLogWorkflow, QStringLiteral("CIS: query in ") + dir);
    if (!CreateEmptyFile(requestFile)) {
        ShowConnectionError(TranslateText(QStringLiteral("unable to create file: ")) + requestFile);
        return;
    }

    QPointer<TfmZIS> self(this);
    // The answer is looked for before each step, so the wait ends within one step of its arrival.
    // As each step processes messages, the dialog has to be checked for destruction after it.
    for (int i = 0; i < kWaitSteps && !QFileInfo::exists(answerFile); ++i) {
        WaitProcessingMessages(kWaitStepMs, [] { return false; });
        if (!self) return;
    }
    // The request is withdrawn after a timeout as well as after an answer.
    QFile::remove(requestFile);

    if (!QFileInfo::exists(answerFile)) {
        ShowConnectionError(TranslateText(QStringLiteral("Response timeout, got no patient file")));
        return;
    }

    QByteArray record;
    bool readOk = false;
    // Only a plain file is read: a pipe in its place would block the program.
    if (QFileInfo(answerFile).isFile()) {
        QFile file(answerFile);
        if (file.open(QIODevice::ReadOnly)) {
            // At most one record's length is read, so an oversized file cannot fill the memory;
            // what follows the record is ignored.
            record = file.read(CisRecordSize);
            readOk = file.error() == QFileDevice::NoError;
        }
    }
    // Removed before the result of the read is judged, so that an unreadable answer does not stay
    // behind for the next query of this ID.
    QFile::remove(answerFile);
    if (!readOk) {
        ShowConnectionError(TranslateText(QStringLiteral("unable to read file: ")) + answerFile);
        return;
    }
    // An empty answer says no more than a short one.
    if (record.size() < CisRecordSize) {
        ShowConnectionError(TranslateText(QStringLiteral("Patient does not exist (check ID number)!")));
        return;
    }

    TCisPatient patient;
    if (!ParseCisRecord(record, patient)) {
        ShowConnectionError(TranslateText(QStringLiteral("Wrong file contents!")));
        return;
    }
    // Another patient than the one asked for is never taken over.
    if (patient.PatID != id) {
        ShowConnectionError(TranslateText(QStringLiteral("Patient ")) + patient.Name + QStringLiteral(", ") +
                            patient.FirstName + TranslateText(QStringLiteral(" found, correct ID is: ")) +
                            patient.PatID);
        return;
    }
    // The results are set only here, after the length, the contents and the ID have been checked,
    // so callers never see a partly filled patient.
    PatID = patient.PatID;
    PatName = patient.Name;
    PatFirstName = patient.FirstName;
    PatSex = patient.Sex;
    PatBirthDate = patient.BirthDate;
}
