#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>

class QBuffer;
class QCheckBox;
class QFile;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TDM1;
class TSIROdata;
class TXmlExportWriter;
struct TPatientData;

// The XML export dialog on the module's working database, with Record as its scratch record.
void ShowXMLExport(TDM1 &Module, TSIROdata &Record);

// The text a plain-text memo holds after taking these lines: joined by line feeds, every line
// break ("\r\n", "\r", U+2028, U+2029) a line feed and a no-break space a blank. Written as the
// examination's information without laying out a memo for every examination.
QString MemoText(const QStringList &Lines);

// Resets a patient part of an export to a cleared record.
void ClearPatientData(TPatientData &Patient);

// The name part of a per-patient archive: characters a file name cannot hold ("/", "\",
// control characters and :*?"<>|) become "_", and a name that is empty, "." or ".." is "_".
QString ArchiveNamePart(const QString &Name);

// "Redivedi XML Export": writes the patients of the working database with their examinations
// of the program's check type into ".qvx" archives (a ZIP of "export.xml" and "export.bin") in
// the folder XMLExport of the base folder, all in one or one per patient.
class TfmDlgXMLExport : public QDialog
{
    Q_OBJECT

public:
    TfmDlgXMLExport(TDM1 &Module, QWidget *Parent = nullptr);
    ~TfmDlgXMLExport() override;

    // The record each examination is loaded into (the opener's).
    TSIROdata *Record = nullptr;

    QLabel *lbPat;
    QProgressBar *pbDet;
    QProgressBar *pbTot;
    QPlainTextEdit *Memo1;
    QPushButton *Button1;
    QPlainTextEdit *mmHidden;
    QCheckBox *cbPerPat;

    void RunExport();
    // The folder of the archives.
    static QString ExportFolder();

public slots:
    void Button1Click();

private:
    // The declaration and the open root and patients elements of a new document.
    void StartDocument();
    bool ExportPatient();
    // True when the examination was written.
    bool ExportExam();
    void AppendBlock(const QString &Name);
    [[nodiscard]] bool FinishArchive(const QString &Name);
    [[nodiscard]] bool OpenDataFile();
    void CloseDataFile();
    void Log(const QString &Line);
    void FlushLog();
    // The log and the meters shown, about every tenth of a second unless Now.
    void ShowProgress(bool Now);

    TDM1 &m_module;
    QString m_version;
    QString m_tempFolder;
    std::unique_ptr<TXmlExportWriter> m_xml;
    std::unique_ptr<QFile> m_data;
    std::unique_ptr<QBuffer> m_block;
    qint64 m_dataOffset = 0;
    QStringList m_pendingLog;
    QString m_info;
    QElapsedTimer m_shown;
};
