/*
 * Exports the patients and their examinations into .qvx archives, either one for the whole run or
 * one per patient. RunExport walks the patient table; ExportPatient and ExportExam load the rows
 * into the shared Record and write them to m_xml. AppendBlock puts protocol and examination bytes
 * into a side file and notes only their size and offset in the XML, so document and data file must
 * be started and finished as a pair, which FinishArchive zips. Log lines wait in m_pendingLog
 * until FlushLog shows them, mostly through the throttled ShowProgress.
 */
#include "records/export/xml_export_form.h"

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/dialogs/modal_runner.h"
#include "common/files/dir_delete.h"
#include "common/translate/translate.h"
#include "common/version/version_info.h"
#include "common/xml/patient_export_record.h"
#include "common/xml/xml_protocol.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/delphi/datetime.h"
#include "platform/delphi/delphi_math.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/exam/siro_data.h"
#include "records/export/xml_export_writer.h"
#include "records/export/zip_helper.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These names serve both for the files in the temporary folder and for the list handed to the zip
// helper, so the two uses must stay in step.
const QString kXmlName = QStringLiteral("export.xml");
const QString kBinName = QStringLiteral("export.bin");
// The declaration converts nothing by itself: the bytes of the document have to be in the encoding
// it names.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
// How often a long export shows its log and lets the window repaint.
constexpr qint64 kShowIntervalMs = 100;
// The breed of a veterinary record that was never entered.
const QString kFieldNotAvailable = QStringLiteral("(Field n/a)");
} // namespace

// Joins the lines with "\n" and brings the other line and paragraph marks to the same form. Each
// input character yields at most one output character, so the reserved size suffices.
QString MemoText(const QStringList &Lines)
{
    QString text = Lines.join(QLatin1Char('\n'));
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\r':
            // Skips the second half of a "\r\n" pair so that it gives one line break; a lone "\r"
            // gives one as well.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            out.append(QLatin1Char('\n'));
            break;
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // frame marks of a text document
        case 0xFDD1: out.append(QLatin1Char('\n')); break;
        case QChar::Nbsp: out.append(QLatin1Char(' ')); break;
        default: out.append(QChar(c));
        }
    }
    return out;
}

void ClearPatientData(TPatientData &Patient)
{
    Patient = TPatientData();
}

// Makes a text usable as part of a file name by replacing control characters and characters that
// Windows forbids, one for one: "A/B:C" becomes "A_B_C".
QString ArchiveNamePart(const QString &Name)
{
    QString part = Name;
    for (QChar &c : part)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // An empty part and the two directory names "." and ".." would not make a file name of their
    // own, so each becomes "_".
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) part = QStringLiteral("_");
    return part;
}

// The dialog borrows Record and loads patient after patient into it, so after an export the caller
// must not expect its former contents there.
void ShowXMLExport(TDM1 &Module, TSIROdata &Record)
{
    TfmDlgXMLExport dialog(Module, QApplication::activeWindow());
    dialog.Record = &Record;
    RunModal(dialog);
}

// The widgets have the dialog as parent and are freed with it. mmHidden is never shown here;
// RunExport fills it with the last examination summary.
TfmDlgXMLExport::TfmDlgXMLExport(TDM1 &Module, QWidget *Parent) : QDialog(Parent), m_module(Module)
{
    setObjectName(QStringLiteral("fmDlgXMLExport"));
    setWindowTitle(QStringLiteral("Redivedi XML Export"));
    auto *layout = new QVBoxLayout(this);
    lbPat = Named(new QLabel(this), "lbPat");
    pbDet = Named(new QProgressBar(this), "pbDet");
    pbTot = Named(new QProgressBar(this), "pbTot");
    Memo1 = Named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Button1 = Named(new QPushButton(QStringLiteral("Run XML export"), this), "Button1");
    mmHidden = Named(new QPlainTextEdit(this), "mmHidden");
    mmHidden->hide();
    cbPerPat = Named(new QCheckBox(QStringLiteral("Patient based export (one file per patient)"), this), "cbPerPat");
    layout->addWidget(lbPat);
    layout->addWidget(pbDet);
    layout->addWidget(pbTot);
    layout->addWidget(Memo1, 1);
    layout->addWidget(cbPerPat);
    layout->addWidget(Button1);
    layout->addWidget(mmHidden);
    resize(560, 420);
    connect(Button1, &QPushButton::clicked, this, &TfmDlgXMLExport::Button1Click);
    InitForm(this);
}

TfmDlgXMLExport::~TfmDlgXMLExport()
{
    UnregisterForm(this);
}

QString TfmDlgXMLExport::ExportFolder()
{
    return QDir(GeneralData().BasePath).filePath(QStringLiteral("XMLExport"));
}

void TfmDlgXMLExport::Button1Click()
{
    // ShowProgress processes events while the export runs; an enabled button would let a second
    // click start RunExport inside the first one, on the same members.
    Button1->setEnabled(false);
    RunExport();
    Button1->setEnabled(true);
}

void TfmDlgXMLExport::Log(const QString &Line)
{
    m_pendingLog.append(Line);
}

void TfmDlgXMLExport::FlushLog()
{
    if (m_pendingLog.isEmpty()) return;
    // One append of many lines lays the memo out once instead of once per line.
    Memo1->appendPlainText(m_pendingLog.join(QLatin1Char('\n')));
    m_pendingLog.clear();
}

void TfmDlgXMLExport::ShowProgress(bool Now)
{
    // An invalid timer counts as due, so the first call of a run shows at once. Later calls within
    // 100 ms return without showing anything and their log lines stay pending, unless Now is set.
    if (!Now && m_shown.isValid() && m_shown.elapsed() < kShowIntervalMs) return;
    FlushLog();
    QApplication::processEvents();
    m_shown.start();
}

// Starts an empty data file, closing any earlier one. The offset returns to 0 because the offsets
// in the XML count from the start of this file. On failure m_data is null again.
bool TfmDlgXMLExport::OpenDataFile()
{
    CloseDataFile();
    m_data = std::make_unique<QFile>(QDir(m_tempFolder).filePath(kBinName));
    m_dataOffset = 0;
    if (m_data->open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
    Log(QStringLiteral("Can not create ") + m_data->fileName() + QStringLiteral(": ") + m_data->errorString());
    m_data.reset();
    return false;
}

// May be called repeatedly, or with no file open.
void TfmDlgXMLExport::CloseDataFile()
{
    if (m_data) m_data->close();
    m_data.reset();
}

// Leaves both elements open so that the patients can be written into them; EndAll in FinishArchive
// closes them.
void TfmDlgXMLExport::StartDocument()
{
    m_xml->StartDocument(kDeclaration);
    m_xml->StartElement(u"ZQDBEXP");
    m_xml->StartElement(u"Patients");
}

// Prepares the temporary folder, walks the patients, archives and cleans up. A failure to create
// the folder or the single data file ends the run before any patient is read.
void TfmDlgXMLExport::RunExport()
{
    if (!Record) return;
    m_tempFolder = QDir(ExportFolder()).filePath(QStringLiteral("tmpf$"));
    if (QFileInfo::exists(m_tempFolder) && !DeleteDirTree(m_tempFolder))
        Log(QStringLiteral("Can not delete ") + m_tempFolder);
    if (!QDir().mkpath(m_tempFolder)) {
        FlushLog();
        DBError(TranslateFormat(QStringLiteral("Can not create the folder \"%s\"."), {m_tempFolder}));
        return;
    }
    Memo1->clear();
    m_pendingLog.clear();
    // Forgets the time of an earlier run so that the first progress call is not held back.
    m_shown.invalidate();
    m_info.clear();
    m_version = GetFullVersion();
    m_block = std::make_unique<QBuffer>();
    m_block->open(QIODevice::ReadWrite);
    // Read once, because the check box can still be clicked while events are processed, and the
    // whole run must follow one mode.
    const bool perPatient = cbPerPat->isChecked();
    bool exported = false;
    if (!perPatient && !OpenDataFile()) {
        FlushLog();
        return;
    }
    m_xml = std::make_unique<TXmlExportWriter>(3);
    if (!perPatient) StartDocument();
    pbDet->setValue(0);

    TTable &patients = m_module.tbPatients;
    // Needed for the progress bar only: if the query fails, the count stays 0, the bar is not
    // advanced and the export goes on.
    int count = 0;
    try {
        TQuery query;
        query.SetDatabaseName(patients.DatabaseName());
        // The table name without its folder and last extension, in lower case: "Patients.db" gives
        // "patients".
        query.SetSQL(QStringLiteral("select count(*) as cnt from ") +
                     QFileInfo(patients.TableName()).completeBaseName().toLower());
        query.Open();
        count = query.FieldByName(QStringLiteral("cnt"))->AsInteger();
    } catch (const Exception &e) {
        DBLogException(QStringLiteral("XML export: ") + e.Message());
    }
    m_module.SetCheckTypeFilter(true);
    const QString type = Record->GetCheckType().trimmed();
    try {
        int n = 0;
        // n counts the rows passed, including patients that are not exported. It ends the archive
        // name, which keeps two patients of the same name apart within a run.
        for (patients.First(); !patients.Eof(); patients.Next(), ++n) {
            if (perPatient) {
                // Without a data file the whole walk stops, not just this patient.
                if (!OpenDataFile()) break;
                StartDocument();
                // Each patient decides anew whether there is something to archive; a success of
                // the patient before must not carry over.
                exported = false;
            }
            if (ExportPatient()) exported = true;
            if (perPatient) {
                if (exported) {
                    // Type "EOG", name "A/B" and n = 4 give "export_EOG_A_B_4.qvx".
                    const QString name = QStringLiteral("export_") + type + QLatin1Char('_') +
                                         ArchiveNamePart(Record->Patient.Name) + QLatin1Char('_') + QString::number(n) +
                                         QStringLiteral(".qvx");
                    (void)FinishArchive(name);
                } else {
                    CloseDataFile();
                }
            }
            // n is zero-based, hence n + 1: the first of four patients brings the bar to 25.
            if (count > 0) pbDet->setValue(int(Round(double(n + 1) * 100.0 / count)));
            ShowProgress(false);
        }
    } catch (const Exception &e) {
        // The exception ends the walk but not the method: in single-file mode patients already
        // exported are still archived, and the clean-up below runs.
        DBLogException(QStringLiteral("XML export: ") + e.Message());
    }
    if (!perPatient) {
        if (exported)
            (void)FinishArchive(QStringLiteral("dbexport_") + type + QStringLiteral(".qvx"));
        else
            CloseDataFile();
    }
    m_xml.reset();
    m_block.reset();
    // The file is closed before its folder is removed, since Windows refuses to delete a file that
    // is held open.
    CloseDataFile();
    if (!DeleteDirTree(m_tempFolder)) Log(QStringLiteral("Can not delete ") + m_tempFolder);
    mmHidden->setPlainText(m_info);
    ShowProgress(true);
}

// Writes the current patient row with its examinations and returns true when at least one was
// written. It sets no filter on tbExamins, so that table must already be limited to this patient.
bool TfmDlgXMLExport::ExportPatient()
{
    TTable &patients = m_module.tbPatients;
    TTable &examins = m_module.tbExamins;
    lbPat->setText(patients.FieldByName(QStringLiteral("Name"))->AsString());
    examins.First();
    if (examins.Eof()) return false;
    if (!Record->LoadPatient(patients)) {
        Log(TranslateText(QStringLiteral("error in patient record")) + QStringLiteral(": ") +
            patients.FieldByName(QStringLiteral("Name"))->AsString());
        return false;
    }
    const bool veterinary = m_module.Veterinary;
    const QString line = Record->GetPatientLine(true, true, veterinary);
    lbPat->setText(line);
    Log(QStringLiteral("Export patient: ") + line);

    const TPatient &p = Record->Patient;
    TPatientData data;
    ClearPatientData(data);
    data.Patno = p.PatNo;
    data.Name = p.Name;
    data.FName = p.CName;
    data.BDate = p.BDate;
    data.ID = p.PatKey;
    // Exactly one character is exported, a blank when the sex is not given.
    data.Sex = p.Sex.isEmpty() ? QStringLiteral(" ") : p.Sex.left(1);
    data.Insur = p.Assurance;
    if (veterinary) {
        data.Owner = p.CName;
        // The placeholder is a text for display, so it is exported as an empty breed.
        data.Breed = p.Breed == kFieldNotAvailable ? QString() : p.Breed;
    }
    // Taken before the patient element is opened, so that the Rewind below removes the element
    // with everything in it.
    const TXmlExportWriter::TMark before = m_xml->Mark();
    // The prefix is needed because an XML element name cannot start with a digit.
    m_xml->StartElement(QString(QStringLiteral("Pat_") + QString::number(data.Patno)));
    WritePatientNode(*m_xml, data, veterinary);
    m_xml->StartElement(u"binary");
    m_xml->StartElement(u"media");
    m_xml->WriteInteger(u"size", 0);
    m_xml->EndElement();
    m_xml->EndElement();
    m_xml->StartElement(u"Examinations");
    bool any = false;
    for (; !examins.Eof(); examins.Next())
        if (ExportExam()) any = true;
    m_xml->EndElement();
    m_xml->EndElement();
    // A patient whose examinations were all skipped leaves no element behind.
    if (!any) m_xml->Rewind(before);
    return any;
}

// Loads patient, header and all check rows before the first element is written; every refusal
// therefore leaves both XML and data file untouched.
bool TfmDlgXMLExport::ExportExam()
{
    TTable &examins = m_module.tbExamins;
    TTable &checks = m_module.tbChecks;
    // Taken from the table row, not from Record, so the log can name the examination even when
    // loading fails.
    const QString created = DateTimeToStr(examins.FieldByName(QStringLiteral("CreationDate"))->AsDateTime());
    if (!Record->LoadPatient(m_module.tbPatients) || !Record->LoadExam(examins)) {
        Log(QStringLiteral("  Load error examination ") + created);
        return false;
    }
    bool loaded = true;
    bool anyRow = false;
    // The first row that cannot be read ends the loop and rejects the whole examination, so no
    // partly loaded one is exported.
    for (checks.First(); loaded && !checks.Eof(); checks.Next()) {
        anyRow = true;
        loaded = Record->ReadCheck(checks);
    }
    if (!loaded) {
        Log(QStringLiteral("  Load error examination ") + created);
        return false;
    }
    // An examination without check rows, or one whose rows left the record marked empty, is logged
    // as skipped and not as an error.
    if (!anyRow || Record->Empty) {
        Log(QStringLiteral("  Skipping Export examination ") + created);
        return false;
    }
    Log(QStringLiteral("  Export examination ") + created);
    QStringList info;
    Record->ShowCheckInfo(examins, checks, info);
    m_info = MemoText(info);

    m_xml->StartElement(QString(QStringLiteral("Exam_") + QString::number(Record->CheckNo)));
    m_xml->WriteInteger(u"chkno", Record->CheckNo);
    m_xml->WriteText(u"pfile", Record->GetExamCode());
    m_xml->WriteText(u"class", Record->CheckClass);
    m_xml->WriteText(u"ctype", Record->CheckType);
    m_xml->WriteText(u"organ", Record->ExamSystem);
    m_xml->WriteInteger(u"norml", 0);
    m_xml->WriteText(u"normc", QString());
    m_xml->WriteText(u"clinn", Record->Clinic);
    m_xml->WriteText(u"clina", Record->Address);
    // Short and full name are joined as "short:full"; without a short name the field stays empty
    // even if a full name is present.
    m_xml->WriteText(u"opera", Record->OperatorShort.isEmpty()
                                   ? QString()
                                   : Record->OperatorShort + QLatin1Char(':') + Record->Operator);
    m_xml->WriteDateTime(u"credt", Record->CreationDate);
    m_xml->WriteDateTime(u"moddt", Record->ChangeDate);
    m_xml->WriteText(u"reslt", Record->Diagnosis);
    m_xml->WriteText(u"einfo", m_info);
    m_xml->WriteText(u"version", m_version);
    m_xml->StartElement(u"binary");
    // The buffer is shared by both blocks and all examinations. It is emptied and rewound before
    // each use; otherwise bytes of the block before could end up in this one.
    m_block->buffer().clear();
    m_block->seek(0);
    Record->WriteProtocolStream(*m_block);
    AppendBlock(QStringLiteral("proto"));
    m_block->buffer().clear();
    m_block->seek(0);
    Record->WriteDataStream(*m_block);
    AppendBlock(QStringLiteral("edata"));
    m_xml->StartElement(u"media");
    m_xml->WriteInteger(u"size", 0);
    m_xml->EndElement();
    m_xml->EndElement();
    m_xml->EndElement();
    return true;
}

// Notes a block's size and offset in the XML and appends its bytes to the data file. A "proto" of
// 120 bytes at offset 0 is followed by "edata" at offset 120. An empty block gets no element at
// all, as when a record class writes nothing to the stream.
void TfmDlgXMLExport::AppendBlock(const QString &Name)
{
    const QByteArray &bytes = m_block->buffer();
    if (bytes.isEmpty() || !m_data) return;
    m_xml->StartElement(Name);
    m_xml->WriteInteger(u"size", bytes.size());
    // Counted here: asking the file for its size would flush its buffer at every block.
    m_xml->WriteInteger(u"offs", m_dataOffset);
    m_xml->EndElement();
    m_dataOffset += bytes.size();
    if (m_data->write(bytes) != bytes.size())
        Log(QStringLiteral("Can not write ") + m_data->fileName() + QStringLiteral(": ") + m_data->errorString());
}

// Completes the document, saves it beside the data file and zips both into the export folder. The
// result is false when writing, the folder check or zipping fails; the log then reports the
// failure.
bool TfmDlgXMLExport::FinishArchive(const QString &Name)
{
    // The elements still open must be closed before the bytes are taken, or the document would be
    // cut off.
    m_xml->EndAll();
    const QByteArray &bytes = m_xml->Bytes();
    QFile xml(QDir(m_tempFolder).filePath(kXmlName));
    const bool xmlWritten = xml.open(QIODevice::WriteOnly | QIODevice::Truncate) && xml.write(bytes) == bytes.size();
    xml.close();
    // Closing writes out what is still buffered, so the zip helper finds the data file complete.
    CloseDataFile();
    const QString folder = ExportFolder();
    const QString archive = QDir(folder).filePath(Name);
    // The name carries the patient's name: it must still lie directly in the export folder.
    const bool inside = QFileInfo(archive).absolutePath() == QFileInfo(folder).absoluteFilePath();
    bool saved = false;
    if (xmlWritten && inside) {
        ShowProgress(true); // the log so far stays readable behind a failure's box
        TZipHelper zip;
        saved = zip.ZipFolder(m_tempFolder, archive, QString(), {kXmlName, kBinName}, pbTot, pbDet);
    }
    Log((saved ? QStringLiteral("Saving export file done: ") : QStringLiteral("Saving export file failed: ")) + Name);
    // Clears the files for the next archive. The folder itself is still needed in per-patient
    // mode, where OpenDataFile creates the next data file in it.
    DeleteDirFiles(m_tempFolder);
    return saved;
}
