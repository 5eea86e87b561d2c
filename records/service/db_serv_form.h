#pragma once

#include "records/dialogs/db_std_form.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class TDMBatch;
class TSIROdata;

// "Database Maintenance": the standard database dialog with a menu for the transfers to and
// from the transfer database, its drive or folder, the checks and rebuilds, the database list
// and selector, the XML export, statistics and the database password.
class TfmDBServ : public TfmDBStd
{
    Q_OBJECT

public:
    TfmDBServ(TDM1 &Module, TDMBatch &Batch, QWidget *Parent = nullptr);
    ~TfmDBServ() override;

    // The examination record of the dialog (owned).
    void SetRecord(std::unique_ptr<TSIROdata> Record);
    TSIROdata *Record() const { return m_record.get(); }

    // The transfer kinds of the menu commands.
    enum class TTransfer { Exam, Patient, Database };

    [[nodiscard]] bool PrepareTransferDatabase();
    [[nodiscard]] bool CheckImportSource();
    // Item: a drive-list entry; nullptr re-applies the current transfer drive.
    void SetTransferDrive(QAction *Item);
    void BuildDatabaseSelector();
    void BeginBusy();
    void EndBusy();

    QMenuBar *mmMain;
    QMenu *miFile;
    QAction *miClose;
    QMenu *miDatabase;
    QMenu *miExportDatabase;
    QAction *miExportDBToDrive;
    QMenu *miExportDBDrives;
    QMenu *miImportDatabase;
    QAction *miImportDBFromDrive;
    QMenu *miImportDBDrives;
    QAction *miExportDBTo;
    QAction *miExpDateFilter;
    QAction *miImportDBFrom;
    QAction *miCheckDatabase;
    QAction *miReconstruct;
    QAction *miSetTransferDir;
    QMenu *miDBSelector;
    QAction *miManageDBList;
    QAction *miSaveDBSelection;
    QAction *miXMLExport;
    QAction *miStatistics;
    QMenu *miPatient;
    QMenu *miExportPatient;
    QAction *miExportPatToDrive;
    QMenu *miExportPatDrives;
    QMenu *miImportPatient;
    QAction *miImportPatFromDrive;
    QMenu *miImportPatDrives;
    QAction *miExportPatTo;
    QAction *miImportPatFrom;
    QMenu *miExamins;
    QMenu *miExportExam;
    QAction *miExportExamToDrive;
    QMenu *miExportExamDrives;
    QMenu *miImportExam;
    QAction *miImportExamFromDrive;
    QMenu *miImportExamDrives;
    QAction *miExportExamTo;
    QAction *miImportExamFrom;
    QAction *miClearExportDB;
    QMenu *miDisplay;
    QAction *miDisplayPatients;
    QAction *miDisplayPatExams;
    QMenu *miPassword;
    QAction *miPwdChange;
    QAction *miPwdInit;
    QAction *miAbout;
    QMenu *miTools;
    QAction *miChangeDatabase;
    QAction *miCreateDatabase;
    QAction *miClearDatabase;

public slots:
    void miCloseClick();
    void ExportToDrive(TTransfer Kind);
    void ImportFromDrive(TTransfer Kind);
    void DriveItemClick(QAction *Item, bool Export, TTransfer Kind);
    void ExportToFolder(TTransfer Kind);
    void ImportFromFolder(TTransfer Kind);
    void miSetTransferDirClick();
    void miExpDateFilterClick();
    void miCheckDatabaseClick();
    void miReconstructClick();
    void DatabaseSelectorClick(int Index);
    void miManageDBListClick();
    void miSaveDBSelectionClick();
    void miXMLExportClick();
    void miStatisticsClick();
    void miDisplayPatientsClick();
    void miDisplayPatExamsClick();
    void miPwdChangeClick();
    void miPwdInitClick();
    void miAboutClick();
    void miChangeDatabaseClick();
    void miCreateDatabaseClick();
    void miClearDatabaseClick();
    void btnDisplayFormClick();
    void btnDisplayTableClick();
    void FormActivate() override;

private:
    void BuildMenu();
    void FormCreate();
    QMenu *DriveList(QMenu *Parent, const char *Name, bool Export, TTransfer Kind);
    QString TransferFolder() const;
    // The listed drive holding Folder (the longest mount point that is a prefix of it).
    QString DriveOf(const QString &Folder) const;
    QString LastExchangeFolder() const;
    // Runs Transfer with the transfer alias on a folder the operator picks, and puts the alias
    // back after; true when nothing was picked.
    bool WithChosenTransferFolder(const QString &Caption, const std::function<bool()> &Transfer);
    void ApplyTransferDriveCaptions();

    TDMBatch &m_batch;
    std::unique_ptr<TSIROdata> m_record;
    QStringList m_nicks;
    QStringList m_paths;
    QString m_currentNick;
    QList<QMenu *> m_exportDriveLists;
    QList<QMenu *> m_importDriveLists;
    QList<QAction *> m_toDriveItems;
    QList<QAction *> m_fromDriveItems;
};
