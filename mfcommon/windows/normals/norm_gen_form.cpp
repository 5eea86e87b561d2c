/*
 * Builds normal values from the stored examinations in two phases: first everything is read into
 * memory, then the statistics are computed and stored. The walk goes from patient to examination
 * to channel, and each accepted channel leaves one record. The first accepted channel fixes
 * segment count and stimulation for the run, and later ones have to match it. Rows are appended
 * only after the walk, inside one transaction, so a failure while reading does not touch the
 * normals table. Messages are processed during the walk, which is why a running flag guards the
 * buttons and the closing of the dialog.
 */
#include "mfcommon/windows/normals/norm_gen_form.h"

#include "common/controls/edge_layout.h"
#include "common/controls/named.h"
#include "common/controls/named_controls.h"
#include "common/convert/si_text.h"
#include "common/convert/time_texts.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/waits.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "common/translate/translate.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/display/fieldmap/comb_types.h"
#include "mfcommon/windows/normals/norm_db.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/table.h"
#include "platform/db/transaction.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/exceptions.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/dm1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtEndian>

#include <charconv>
#include <memory>

namespace mfwindows {

namespace {

// Channels 1 to 4 are looked at; higher bits of the channel mask are ignored.
constexpr int kChannelsTaken = 4;
// Stands in for the upper age while that field is 0, so 0 means no upper limit.
constexpr int kUnboundedAge = 200;
constexpr int kPauseMs = 50;
constexpr int kMirrorHorizontal = 0;

// The value as its shortest decimal, so that a recorded 29.7 is stored as 29.7 and not as the
// double nearest to the single.
double ShortestDouble(float Value)
{
    // Without a precision, to_chars writes the fewest digits that read back as the same float. It
    // sets no terminating zero, so the length comes from the end pointer. Widening 29.7f directly
    // would give about 29.7000008; by way of the text "29.7" the result is the double nearest to
    // 29.7.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, Value).ptr;
    return QByteArray(text, int(end - text)).toDouble();
}

// Text that is no whole number counts as 0, which is the lowest age for the first field and no
// limit for the second.
int AgeEdit(const QLineEdit &Edit)
{
    bool ok = false;
    const int value = Edit.text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Four bytes per value in little-endian order, whatever the byte order of the machine: 61 values
// give 244 bytes, with value i at offset 4 * i. Values must hold at least Count elements.
QByteArray FloatBlob(const TNormGenVector &Values, int Count)
{
    QByteArray bytes(qsizetype(Count) * 4, '\0');
    for (int i = 0; i < Count; ++i)
        qToLittleEndian(Values[size_t(i)], bytes.data() + 4 * i);
    return bytes;
}

QString LogValue(float Value)
{
    return FloatToSIText(3, double(Value));
}

} // namespace

TfmDlgNormGen::TfmDlgNormGen(TDM1 &DM1, QWidget *Parent)
    : QDialog(Parent), FDM1(DM1), FWork(std::make_unique<TScanData>()), FNormDB(std::make_unique<TNormDB>())
{
    setObjectName(QStringLiteral("fmDlgNormGen"));
    setWindowTitle(QStringLiteral("NGen"));

    lbPat = NamedLabel(this, "lbPat", QStringLiteral("_"));
    lbExam = NamedLabel(this, "lbExam", QStringLiteral("_"));
    // A long patient or examination text is cut, the dialog keeps its size.
    for (QLabel *l : {lbPat, lbExam})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Memo1 = Named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(QStringLiteral("Memo1"));
    lbFKey = NamedLabel(this, "lbFKey", QStringLiteral("Free key"));
    edFKey = NamedEdit(this, "edFKey", QStringLiteral("Zazerov Study"));
    cbMinMaxSDEV = NamedCheck(this, "cbMinMaxSDEV", QStringLiteral("Min/Max via SDev"));
    lbAge = NamedLabel(this, "lbAge", QStringLiteral("Age range"));
    edAgeFr = NamedEdit(this, "edAgeFr", QStringLiteral("0"));
    edAgeTo = NamedEdit(this, "edAgeTo", QStringLiteral("0"));
    for (QLineEdit *e : {edAgeFr, edAgeTo})
        e->setMaximumWidth(60);
    Button1 = NamedButton(this, "Button1", QStringLiteral("Generate"));
    Button2 = NamedButton(this, "Button2", QStringLiteral("Clear NDB"));
    // Return in one of the edits must not start a run or the emptying of the database.
    for (QPushButton *b : {Button1, Button2})
        b->setAutoDefault(false);
    // CollectChannel counts on this being set before the first examination is loaded.
    FWork->SetNormalized(false);

    BuildLayout();
    resize(620, 460);

    connect(Button1, &QPushButton::clicked, this, &TfmDlgNormGen::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfmDlgNormGen::Button2Click);
    InitForm(this);
}

TfmDlgNormGen::~TfmDlgNormGen()
{
    UnregisterForm(this);
}

void TfmDlgNormGen::BuildLayout()
{
    auto *labels = new QVBoxLayout;
    labels->addWidget(lbPat);
    labels->addWidget(lbExam);

    auto *controls = new QGridLayout;
    controls->addWidget(lbFKey, 0, 0);
    controls->addWidget(edFKey, 0, 1, 1, 3);
    controls->addWidget(cbMinMaxSDEV, 0, 4);
    controls->addWidget(lbAge, 1, 0);
    controls->addWidget(edAgeFr, 1, 1);
    controls->addWidget(edAgeTo, 1, 2);
    // Column 3 takes the spare width: the free key spans it, while the age edits stay narrow at
    // the left.
    controls->setColumnStretch(3, 1);
    controls->addWidget(Button1, 1, 4);
    controls->addWidget(Button2, 1, 5);

    auto *layout = new TEdgeLayout(this, 8, 6);
    layout->AddLayout(labels, TEdge::Top);
    layout->AddLayout(controls, TEdge::Bottom);
    layout->AddWidget(Memo1, TEdge::Client);
}

void TfmDlgNormGen::closeEvent(QCloseEvent *Event)
{
    // The run processes messages; closing in the middle would free the dialog under it.
    if (FRunning) {
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

// Escape arrives here without a close event, so the running flag has to be tested a second time.
void TfmDlgNormGen::reject()
{
    if (!FRunning) QDialog::reject();
}

void TfmDlgNormGen::Button1Click()
{
    Generate();
}

// Empties the whole database, not only the rows of this dialog's runs, so any answer but Yes
// leaves it alone. EmptyNDB tells of a failure through its result.
void TfmDlgNormGen::Button2Click()
{
    if (FRunning) return;
    if (ConfirmYesNo(QStringLiteral("Delete every normal value set of the normals database? This cannot be undone.")) !=
        mrYes)
        return;
    if (!FNormDB->EmptyNDB())
        ShowMessageText(TranslateText(QStringLiteral("The normals database could not be emptied; see the log.")));
}

// The flag stops re-entry and closing, and the buttons show it to the user. A way out of Generate
// that skipped the reset would leave a dialog that can no longer be closed.
void TfmDlgNormGen::SetRunning(bool Running)
{
    FRunning = Running;
    Button1->setEnabled(!Running);
    Button2->setEnabled(!Running);
}

void TfmDlgNormGen::Generate()
{
    // WaitMsProcessingMessages lets events in during the walk, so a second call can arrive while
    // the first is still on the stack.
    if (FRunning) return;
    SetRunning(true);
    std::vector<TNormGenRecord> records;
    try {
        CollectExaminations(records);
        AddLine(QStringLiteral("Records found: ") + QString::number(records.size()));
        ComputeAndStore(records);
    } catch (const std::exception &e) {
        const QString detail = QString::fromUtf8(e.what());
        WriteDebugLine(kLogDatabase, QStringLiteral("Normal generation failed: ") + detail);
        ShowErrorMessage(TranslateText(QStringLiteral("The normal values were not stored; the normals database "
                                                      "keeps the rows it had before.")),
                         detail);
    }
    // Reached after success and after a caught error alike.
    SetRunning(false);
}

void TfmDlgNormGen::AddLine(const QString &Text)
{
    Memo1->appendPlainText(Text);
}

// Puts a running number, the patient line and the check number before the text, as in "3 NAME/Chk
// 12: left". lbPat and DBProcess.CheckNo therefore have to be up to date before the call.
void TfmDlgNormGen::AddLogLine(const QString &Text)
{
    ++FLogCounter;
    AddLine(QString::number(FLogCounter) + u' ' + lbPat->text() + QStringLiteral("/Chk ") +
            QString::number(FDM1.DBProcess.CheckNo) + QStringLiteral(": ") + Text);
}

void TfmDlgNormGen::CollectExaminations(std::vector<TNormGenRecord> &Records)
{
    FAgeFrom = AgeEdit(*edAgeFr);
    FAgeTo = AgeEdit(*edAgeTo);
    // FAgeTo itself stays 0, because the rows store the limit as entered and not the substitute
    // 200.
    const int ageHigh = FAgeTo == 0 ? kUnboundedAge : FAgeTo;
    // -1 means that no channel has been accepted yet, so the first one of this run sets the
    // reference anew.
    FSegCount = -1;
    FLogCounter = 0;

    FDM1.SetCheckTypeFilter(true);
    TTable &patients = FDM1.tbPatients;
    TTable &examins = FDM1.tbExamins;
    for (patients.First(); !patients.Eof(); patients.Next()) {
        FDM1.DBProcess.PatNo = patients.FieldByName(QStringLiteral("PatNo"))->AsInteger();
        if (!FWork->LoadPatient(patients)) {
            FWork->ClearPatient();
            lbPat->setText(QStringLiteral("_"));
            // Otherwise the log line would name the last check of the patient before.
            FDM1.DBProcess.CheckNo = -1;
            AddLogLine(QStringLiteral("Laden fehlgeschlagen"));
            continue;
        }
        lbPat->setText(FWork->GetPatientLine(true, true, FDM1.Veterinary));
        for (examins.First(); !examins.Eof(); examins.Next()) {
            FDM1.DBProcess.CheckNo = examins.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
            CollectExamination(Records, ageHigh);
            // The labels and the log repaint, once per examination row.
            WaitMsProcessingMessages(kPauseMs);
        }
    }
}

// Adds up to four records, one for each accepted channel of the mask. A failed load gets a log
// line, while an examination outside the age range is passed over silently.
void TfmDlgNormGen::CollectExamination(std::vector<TNormGenRecord> &Records, int AgeHigh)
{
    TScanData &work = *FWork;
    if (!work.LoadExam(FDM1.tbExamins)) {
        AddLogLine(QStringLiteral("Laden fehlgeschlagen"));
        return;
    }
    // The age at the examination, as the analysis compares it, not the age today.
    const int age = YearsBetween(work.CreationDate, work.Patient.BDate);
    // Both ends belong to the range: with 20 to 40, the ages 20 and 40 are taken and 41 is not.
    if (age < FAgeFrom || age > AgeHigh) return;

    bool read = false;
    TTable &checks = FDM1.tbChecks;
    // One unreadable check must not end the run. Its exception goes to the debug log, and the
    // check is then treated like one that has no row.
    try {
        checks.First();
        read = checks.HasCurrentRow() && work.ReadCheck(checks);
    } catch (const std::exception &e) {
        WriteDebugLine(kLogDatabase, QStringLiteral("Normal generation, check %1: ").arg(FDM1.DBProcess.CheckNo) +
                                         QString::fromUtf8(e.what()));
    }
    if (!read) {
        AddLogLine(QStringLiteral("Laden fehlgeschlagen"));
        return;
    }
    work.Loaded = true;
    // CollectChannel copies the description of its records from this label, so the label is set
    // before the channels are taken.
    lbExam->setText(work.Patient.Name + QStringLiteral(", ") + work.Patient.CName + QStringLiteral(", ") +
                    DateToStr(work.CreationDate) + u' ' + TimeToStr(work.CreationDate));

    // Bit c - 1 stands for channel c: a mask of 5 takes channels 1 and 3.
    const uint32_t mask = work.RawData().GetChannelMask();
    for (int c = 1; c <= kChannelsTaken; ++c)
        if (mask & (1u << (c - 1))) CollectChannel(Records, c);
}

// Turns one channel into a record in left-eye order, or leaves Records unchanged when it does not
// fit the reference. Another segment count is dropped silently, another stimulation with a log
// line.
void TfmDlgNormGen::CollectChannel(std::vector<TNormGenRecord> &Records, int Channel)
{
    TScanData &work = *FWork;
    const TScanRawData &raw = work.RawData();
    work.CurrentChannel = Channel;
    work.SetAnalyseKind(0);
    // Absolute output, in volts and seconds. The record is in absolute output from its
    // creation on, so the load computed the default kinds in it already, and the readers below
    // compute the rest: a recomputation of the whole record would give the same values again.
    work.SetNormalized(false);
    const TRunStim stim{raw.GetModeCode(), int(raw.StimBlock.Device()), raw.StimBlock.ViewAngle(),
                        raw.StimBlock.Distortion()};
    // For 61 segments the centre is 61 / 2 + 1 = 31. The statistics, the mirroring and the stored
    // rows use these fields later, so they must not change before ComputeAndStore is done.
    if (FSegCount == -1) {
        FSegCount = raw.GetSegmentCount();
        FCenterSeg = FSegCount / 2 + 1;
        FResIdx = int(CombCountToRes(FSegCount));
        FStim = stim;
    }
    if (raw.GetSegmentCount() != FSegCount) return;
    // Normals of another stimulation would be offered for recordings they do not fit.
    if (stim.ModeCode != FStim.ModeCode || !NormGenDevicesMatch(stim.Device, FStim.Device)) {
        AddLogLine(QStringLiteral("skipped, other stimulation: mode $%1, device %2")
                       .arg(QString::number(stim.ModeCode, 16).toUpper().rightJustified(4, u'0'))
                       .arg(stim.Device));
        return;
    }

    TNormGenRecord record;
    record.Left = NormGenIsLeftEye(raw.GetChannelRecord(Channel).Name);
    record.SegCount = FSegCount;
    record.Descr = lbExam->text().left(kNormGenDescrLength);
    AddLogLine(record.Left ? QStringLiteral("left") : QStringLiteral("right"));
    const TRes res = TRes(FResIdx);
    for (int s = 1; s <= FSegCount; ++s) {
        // A right eye is read at the mirrored segment, so that position s of left and right eyes
        // can go into the same statistics.
        const int m = record.Left ? s : MirroredCombOf(res, kMirrorHorizontal, s);
        for (int k = 0; k < kNormGenKinds; ++k)
            record.SetValue(s, k, work.GetCombResultOfKind(Channel, m, k));
    }
    Records.push_back(std::move(record));
}

// Returns before the table is opened when there are no records. Otherwise each kind is computed
// into FLeft, written for "OS", mirrored into FRight and written for "OD". The next kind
// overwrites both, so this order has to stay.
void TfmDlgNormGen::ComputeAndStore(const std::vector<TNormGenRecord> &Records)
{
    if (Records.empty()) return;
    const int n = int(Records.size());
    FNormDB->SetActive(true);
    // A failed opening shows in Active() and is turned into an exception here, so that Generate
    // reports it.
    if (!FNormDB->Active())
        throw Exception(QStringLiteral("The normals table %1 of the database %2 cannot be opened.")
                            .arg(FNormDB->TableName(), FNormDB->DataBase()));
    TTable &table = FNormDB->TblObject();
    // The table stays open for the whole run: the transaction lives on its connection.
    const std::shared_ptr<TDatabase> database = table.Database();
    try {
        // Declared inside the try block: an exception destroys it uncommitted before the handler
        // below touches the table.
        TDbTransaction transaction(*database);
        for (int k = 0; k < kNormGenKinds; ++k) {
            ComputeNormGenStats(Records, k, FSegCount, FCenterSeg, cbMinMaxSDEV->isChecked(), FLeft);
            WriteNormalRows(k, QStringLiteral("OS"), n);
            MirrorNormGenStats(FLeft, FResIdx, FSegCount, FRight);
            WriteNormalRows(k, QStringLiteral("OD"), n);
            if (k == 0) {
                const auto descr = [&](int Index) {
                    // A negative index belongs to no record and shows as a dash.
                    return Index >= 0 ? Records[size_t(Index)].Descr : QStringLiteral("-");
                };
                AddLine(QStringLiteral("Min ampl B from ") + descr(FLeft.MinRecord) + QStringLiteral(": ") +
                        LogValue(FLeft.MinValue));
                AddLine(QStringLiteral("Max ampl B from ") + descr(FLeft.MaxRecord) + QStringLiteral(": ") +
                        LogValue(FLeft.MaxValue));
            }
        }
        transaction.Commit();
    } catch (...) {
        // A row still being appended has to be given up before the table is closed. An error from
        // Cancel is swallowed, because the first exception is the one to report.
        if (table.State() == TDataSetState::dsInsert || table.State() == TDataSetState::dsEdit) {
            try {
                table.Cancel();
            } catch (const std::exception &) {
            }
        }
        FNormDB->SetActive(false);
        throw;
    }
    FNormDB->SetActive(false);
}

// Appends four rows for one kind and eye, one per statistic. Rows already in the table are left
// alone, so a further run adds its own beside them. A kind without a descriptor writes nothing.
void TfmDlgNormGen::WriteNormalRows(int Kind, const QString &Eye, int RecordCount)
{
    const TNormGenKind *kind = NormGenKindOf(Kind);
    if (!kind) return;
    const TNormGenStats &stats = Eye == QLatin1String("OS") ? FLeft : FRight;
    // The order defines ValDef: 1 mean, 2 minimum, 3 maximum, 4 deviation. The loop counts from 1
    // and therefore reads vectors[valDef - 1].
    const TNormGenVector *vectors[] = {&stats.Mean, &stats.Min, &stats.Max, &stats.SDev};
    TTable &t = FNormDB->TblObject();
    const QString freeKey =
        NormGenFreeKey(edFKey->text(), RecordCount, t.FieldByName(QStringLiteral("FreeKey"))->Size());
    for (int valDef = 1; valDef <= 4; ++valDef) {
        t.Append();
        t.FieldByName(QStringLiteral("ID"))->SetAsString(NormGenRowId(FSegCount, Eye, valDef));
        t.FieldByName(QStringLiteral("Res"))->SetAsInteger(FSegCount);
        t.FieldByName(QStringLiteral("StimType"))->SetAsInteger(int(FStim.ModeCode));
        t.FieldByName(QStringLiteral("StimDev"))->SetAsInteger(FStim.Device);
        t.FieldByName(QStringLiteral("ViewAngle"))->SetAsFloat(ShortestDouble(FStim.ViewAngle));
        t.FieldByName(QStringLiteral("Distortion"))->SetAsFloat(ShortestDouble(FStim.Distortion));
        t.FieldByName(QStringLiteral("Channel"))->SetAsString(Eye);
        t.FieldByName(QStringLiteral("ValDef"))->SetAsInteger(valDef);
        t.FieldByName(QStringLiteral("ValType"))->SetAsInteger(kind->ValType);
        t.FieldByName(QStringLiteral("ValUnit"))->SetAsString(QLatin1String(kind->Unit));
        t.FieldByName(QStringLiteral("Sex"))->SetAsString(QString());
        t.FieldByName(QStringLiteral("AgeLow"))->SetAsInteger(FAgeFrom);
        t.FieldByName(QStringLiteral("AgeHigh"))->SetAsInteger(FAgeTo);
        t.FieldByName(QStringLiteral("FreeKey"))->SetAsString(freeKey);
        t.FieldByName(QStringLiteral("Data"))->SetAsBlob(FloatBlob(*vectors[valDef - 1], FSegCount));
        t.Post();
    }
}

} // namespace mfwindows
