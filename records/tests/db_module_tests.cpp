// The database module on temporary operator folders: the control file, the aliases, the open
// sequence with its password, version and rebuild paths, the table primitives, and the
// database messages with their report stream and error log.

#include "common/config/general_data.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/testkit/ini_values.h"
#include "platform/clock/clock.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/testkit/db_tables.h"
#include "platform/testkit/registry_values.h"
#include "platform/ui/message_dialogs.h"
#include "records/catalogue/prototype_database.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/db_messages.h"
#include "records/db/dm1.h"
#include "records/db/logical_drives.h"
#include "records/exam/siro_data.h"
#include "records/passwd/passwd_form.h"
#include "records/passwd/password_scramble.h"
#include "records/testkit/catalogue_variant.h"
#include "records/testkit/db_module_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs TDM1 against operator folders built below a temporary directory and judges it by what it
// leaves behind: session aliases, table states, message boxes, the control file and the error log.
// A test prepares its files first, then creates the boxes, then the module, because constructing
// the module already reads or writes the control file and sets the aliases. Where only the
// messages of the open count, the boxes are cleared between construction and OpenDatabase. The
// hooks on the module stand in for the rebuild and the dialogs. The closing tests call the message
// functions and the drive list without a module.
const QString kKey = QString::fromLatin1(kPasswordRegKey);

// The box text of a system text: its CR line breaks shown as line breaks.
QString Box(QString text)
{
    // Changes only its own by-value copy. The error log keeps the carriage returns, so expected
    // log entries are compared without passing through here, while expected box texts need it.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Lists plain files only, sorted without regard to case, so an expected list has to follow that
// order: EXAMINS.DB, normals.db, PATIENTS.DB, picts.db. A folder that does not exist gives an
// empty list.
QStringList FileNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names;
}

// Adds the password state, the module factory and the table builders to the shared fixture.
// Modules are locals of the test bodies, so they are gone before TearDown puts the global settings
// back.
class DM1Test : public DbModuleFixture
{
protected:
    // The base part has to run first: it redirects the registry directory and stores the machine's
    // passwords. Storing the user's password before that would write outside the temporary folder.
    void SetUp() override
    {
        DbModuleFixture::SetUp();
        // Protection off unless a test sets it up otherwise.
        StorePassword(QStringLiteral("Clear-9"));
    }

    // Sets what the module finds as the user's password. A null string removes the whole key,
    // which is the state of a machine where nothing was ever stored; an empty but non-null string
    // would be scrambled and written like any other. The machine's passwords lie under another
    // root and are not touched.
    static void StorePassword(const QString &plain)
    {
        if (plain.isNull()) {
            DeleteRegKey(TRegistryRoot::HKEY_CURRENT_USER, kKey);
            return;
        }
        WriteReg(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Design"), ScramblePassword(plain));
    }

    // The constructor works on the folder in GeneralData().UserDBPath, so whatever a test wants
    // found there must exist before this call. The title is set afterwards; it appears in the
    // version question and also decides what a No to that question means.
    std::unique_ptr<TDM1> Module()
    {
        auto module = std::make_unique<TDM1>();
        module->AppTitle = QStringLiteral("DAVIdidi");
        return module;
    }

    QString Proto() const { return D + QStringLiteral("/Redivedi.pro"); }

    // Builds the change that CreateCatalogueVariant applies to a table's field list. The name is
    // captured by value because the returned function outlives the argument. The match is exact,
    // including case, and a name that is not in the list leaves the fields as they are.
    static std::function<void(TFieldDefs &)> Without(const QString &name)
    {
        return [name](TFieldDefs &fields) { fields.removeIf([&](const TFieldDef &f) { return f.Name == name; }); };
    }

    // A working database of the catalogue's tables, every one of them current.
    void MakeWorkingDatabase()
    {
        // Builds the tables straight from the catalogue, so no prototype database is needed
        // beforehand, and the open finds its tables in place instead of having to fill the folder.
        QDir().mkpath(Work());
        for (const TCatalogueTable &table : CatalogueTables())
            CreateCatalogueTable(Work(), table.FileName);
    }

    // Counts through a table of its own, so the filter and the master link of the module's tables
    // cannot reduce the result.
    static int RowCount(const QString &folder, const QString &name)
    {
        return TFolderTable(folder, name)->RecordCount();
    }

    // The module keeps the address of this record, not a copy, as Record() shows. As a member it
    // outlives the modules made in the test bodies.
    TSIROdata record;
};

// Starts with no operator folder at all and follows one start through: control file, prototype,
// working tables, aliases, open tables. A second start on the same folder then has to be silent,
// which shows that the first one left nothing half done.
TEST_F(DM1Test, FreshFolderGetsControlFileDatabasesAndPreparedTables)
{
    TBoxes boxes;
    auto dm = Module();
    const QString ini = D + QStringLiteral("/redivedi.ini");
    // Checked before OpenDatabase, because the control file is the constructor's work.
    ASSERT_TRUE(QFileInfo(ini).isFile());
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));

    EXPECT_EQ(boxes.Texts(),
              (QStringList{QStringLiteral("Create INI-File for database: \"") + D + QStringLiteral("/redivedi.ini\""),
                           QStringLiteral("Image DB table created o.k.")}));
    EXPECT_EQ(boxes.Requests().at(0).Caption, QStringLiteral("Information"));
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtInformation);
    // The entries are compared as a whole, so an extra key fails as surely as a missing one.
    // Settings without a value are still written, which is why NetworkDrive, NetFileDir and Server
    // appear with nothing after the equals sign.
    EXPECT_EQ(IniEntries(ini), (QStringList{
                                   QStringLiteral("Control/ToolsActive=1"),
                                   QStringLiteral("Database/Date=14.07.1999"),
                                   QStringLiteral("Database/Version=1.6.3.3"),
                                   QStringLiteral("Directories/ImageDir=") + D + QStringLiteral("/Images"),
                                   QStringLiteral("Drives/NetworkDrive="),
                                   QStringLiteral("NetWork/NetFileDir="),
                                   QStringLiteral("NetWork/Server="),
                               }));
    EXPECT_TRUE(QFileInfo(D + QStringLiteral("/Images")).isDir());
    EXPECT_EQ(dm->ImageDir, D + QStringLiteral("/Images"));

    // Only asks that each catalogue table is present, with its exact spelling; other files in the
    // prototype folder do not disturb the test.
    const QStringList prototype = FileNames(Proto());
    for (const TCatalogueTable &table : CatalogueTables())
        EXPECT_TRUE(prototype.contains(table.FileName)) << table.FileName.toStdString();
    EXPECT_EQ(RowCount(Proto(), QStringLiteral("PATIENTS.DB")), 1) << "the reference patient";
    EXPECT_EQ(FileNames(Work()),
              (QStringList{QStringLiteral("EXAMINS.DB"), QStringLiteral("normals.db"), QStringLiteral("PATIENTS.DB"),
                           QStringLiteral("picts.db"), QStringLiteral("rplots.db"), QStringLiteral("rtcm.db"),
                           QStringLiteral("Ruri.db"), QStringLiteral("Scan.db")}));
    // The working tables start empty: the patient counted in the prototype just above must not
    // come along when the working folder is filled.
    EXPECT_EQ(RowCount(Work(), QStringLiteral("PATIENTS.DB")), 0);

    // Aliases below the database folder; the network alias reaches the working tables.
    const QStringList folders = {QStringLiteral("Redivedi"),     QStringLiteral("Redivedi.cpy"),
                                 QStringLiteral("Redivedi.bak"), QStringLiteral("Redivedi.pro"),
                                 QStringLiteral("Redivedi.tmp"), QStringLiteral("Redivedi")};
    // Compares by position, so the folder list has to follow the order of AliasList and hold at
    // least kAliasCount entries. The last entry repeats the first because the network alias leads
    // to the same folder as the working one.
    for (int i = 0; i < kAliasCount; ++i)
        EXPECT_EQ(Session().GetAliasPath(dm->AliasList.at(i)), D + QLatin1Char('/') + folders.at(i))
            << dm->AliasList.at(i).toStdString();
    EXPECT_TRUE(Session().AliasReadOnly(QStringLiteral("REDIVEDI_PRO")));

    EXPECT_EQ(dm->DBProcess.State, psOpen);
    EXPECT_EQ(dm->DBProcess.CheckType, QStringLiteral("RURI"));
    EXPECT_EQ(dm->tbChecks.TableName(), QStringLiteral("Ruri.db"));
    EXPECT_TRUE(dm->tbPatients.Active());
    EXPECT_TRUE(dm->tbExamins.Active());
    EXPECT_TRUE(dm->tbChecks.Active());
    EXPECT_TRUE(dm->tbPicts.Active());
    EXPECT_TRUE(dm->tbRPlots.Active());
    EXPECT_EQ(dm->Record(), &record);
    EXPECT_TRUE(ExceptEntries().isEmpty()) << ExceptEntries().join(QLatin1Char('|')).toStdString();

    // The next start finds everything in place and says nothing.
    dm.reset();
    // The boxes of the first start must go, or the check for silence below would see them.
    boxes.Clear();
    dm = Module();
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

// Feeds a control file that mixes valid settings, outdated keys and gaps, and checks what is read
// from it as well as what is written back.
TEST_F(DM1Test, ControlFileKeepsThePictureFolderAndDropsOldAliases)
{
    QDir().mkpath(D);
    // The odd case is deliberate: the module must use this file under its own spelling and not
    // create a second one beside it.
    const QString ini = D + QStringLiteral("/ReDiVeDi.INI");
    const QString pictures = m_dir.filePath("pictures");
    WriteBytes(ini, QStringLiteral("[Aliases]\r\nREDIVEDI=C:\\old\r\n[Directories]\r\nImageDir=%1\r\nOld=1\r\n"
                                   "[Drives]\r\nNetworkDrive=n:\r\nExportDrive=/media/stick\r\nStale=1\r\n"
                                   "[NetWork]\r\nServer=srv\r\n[Control]\r\nToolsActive=0\r\n")
                        .arg(pictures)
                        .toUtf8());
    TBoxes boxes;
    // The second round reads what the first one wrote. It fails if the rewriting loses a setting
    // or changes it again on every start.
    for (int start = 0; start < 2; ++start) {
        auto dm = Module();
        ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
        EXPECT_EQ(dm->ImageDir, pictures);
        EXPECT_EQ(dm->NetworkDrive, QStringLiteral("N:"));
        EXPECT_EQ(dm->Server, QStringLiteral("srv"));
        EXPECT_EQ(dm->TransferDrive, QStringLiteral("/media/stick"));
        EXPECT_FALSE(dm->ToolsActive);
        EXPECT_EQ(dm->DatabaseIniFileName(), ini) << "found whatever its case";
        // No drive letters here: the network alias is the working folder.
        EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI_NET")), Work());
    }
    EXPECT_FALSE(QFileInfo::exists(D + QStringLiteral("/redivedi.ini")));
    EXPECT_TRUE(QFileInfo(pictures).isDir());
    // Aliases, Old and Stale are gone, Date, Version and NetFileDir have been added, and n: has
    // become N:. The picture folder, the export drive, the server and ToolsActive=0 keep the
    // values from the input.
    EXPECT_EQ(IniEntries(ini), (QStringList{
                                   QStringLiteral("Control/ToolsActive=0"),
                                   QStringLiteral("Database/Date=14.07.1999"),
                                   QStringLiteral("Database/Version=1.6.3.3"),
                                   QStringLiteral("Directories/ImageDir=") + pictures,
                                   QStringLiteral("Drives/ExportDrive=/media/stick"),
                                   QStringLiteral("Drives/NetworkDrive=N:"),
                                   QStringLiteral("NetWork/NetFileDir="),
                                   QStringLiteral("NetWork/Server=srv"),
                               }));
}

// On a file system that distinguishes case, an existing folder has to be adopted as it is spelled.
// Otherwise the aliases would point to new folders next to the ones that hold the data.
TEST_F(DM1Test, AliasFoldersOfAnotherCaseKeepTheirSpelling)
{
    ASSERT_TRUE(EnsurePrototypeDatabase(D + QStringLiteral("/redivedi.pro")));
    QDir().mkpath(D + QStringLiteral("/REDIVEDI"));
    TBoxes boxes;
    auto dm = Module();
    EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI_PRO")), D + QStringLiteral("/redivedi.pro"));
    EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI")), D + QStringLiteral("/REDIVEDI"));
    // No folder of this name exists in any spelling, so the alias takes the default one.
    EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI_TMP")), D + QStringLiteral("/Redivedi.tmp"));
    // The working folder exists but is empty, and the open fills it. A folder that holds files but
    // not the tables is treated differently, as WorkingFolderWithoutItsTablesIsDamaged shows.
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
    EXPECT_FALSE(QFileInfo::exists(D + QStringLiteral("/Redivedi.pro"))) << "no second prototype";
    EXPECT_TRUE(QFileInfo::exists(D + QStringLiteral("/REDIVEDI/PATIENTS.DB")));
}

// Shows how the check type decides which tables are opened. EOG and CS share rtcm.db, ALL opens
// the examinations without a check table, and NON opens the patients alone. The type is accepted
// in any case and kept in capitals.
TEST_F(DM1Test, CheckTypesSelectTheirTables)
{
    const struct
    {
        QString Type;
        QString Table; // empty: no check table opened
        bool Examins;
    } cases[] = {
        {QStringLiteral("eog"), QStringLiteral("rtcm.db"), true},
        {QStringLiteral("SCAN"), QStringLiteral("Scan.db"), true},
        {QStringLiteral("Ruri"), QStringLiteral("Ruri.db"), true},
        {QStringLiteral("cs"), QStringLiteral("rtcm.db"), true},
        {QStringLiteral("ALL"), QString(), true},
        {QStringLiteral("non"), QString(), false},
    };
    TBoxes boxes;
    for (const auto &c : cases) {
        // Each type needs a new module, because OpenDatabase also returns true on a database that
        // is already open, and that would prove nothing about the type.
        auto dm = Module();
        ASSERT_TRUE(dm->OpenDatabase(record, c.Type)) << c.Type.toStdString();
        EXPECT_EQ(dm->DBProcess.CheckType, c.Type.toUpper());
        EXPECT_TRUE(dm->tbPatients.Active());
        EXPECT_EQ(dm->tbExamins.Active(), c.Examins) << c.Type.toStdString();
        // The examinations are filtered exactly when a check table is selected. With ALL they are
        // open and unfiltered, with NON they are not open.
        EXPECT_EQ(dm->tbExamins.Filtered(), !c.Table.isEmpty()) << c.Type.toStdString();
        EXPECT_EQ(dm->tbChecks.Active(), !c.Table.isEmpty()) << c.Type.toStdString();
        if (!c.Table.isEmpty()) {
            EXPECT_EQ(dm->tbChecks.TableName(), c.Table);
        }
    }
}

TEST_F(DM1Test, UnknownCheckTypeEndsTheOpenWithItsName)
{
    TBoxes boxes;
    auto dm = Module();
    // Drops the constructor's messages, such as the one about the new control file, so that the
    // count below covers the open alone.
    boxes.Clear();
    EXPECT_FALSE(dm->OpenDatabase(record, QStringLiteral("xyz")));
    ASSERT_EQ(boxes.Requests().size(), 1);
    EXPECT_EQ(boxes.Requests().at(0).Text, QStringLiteral("Open: Unknown checktype \"XYZ\"!"));
    EXPECT_EQ(boxes.Requests().at(0).Caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtError);
    EXPECT_EQ(dm->DBProcess.State, psClosed);
}

// Makes one table at a time outdated and answers No. The open has to end closed, with one question
// and one log entry that name the versions found.
TEST_F(DM1Test, OlderWorkingTablesGetTheVersionQuestionAndErrorLog)
{
    // The placeholder takes the versions found, in the order patients, examinations, check table.
    // A 1.5 in the patient table therefore reads 1.5 - 1.6 - 1.6.
    const QString question = QStringLiteral(
        "DAVIdidi requires a new version of database.\rPresent Version:  %1\rRequired Version: 1.6 - 1.6 - 1.6\rThe "
        "reconstruction of database is strictly recommended. No data will be lost.\rDo you want to update the "
        "database?");
    const struct
    {
        QString Table;
        std::function<void(TFieldDefs &)> Change;
        QString Present;
    } cases[] = {
        {QStringLiteral("PATIENTS.DB"), TableVersion(QStringLiteral("1.5")), QStringLiteral("1.5 - 1.6 - 1.6")},
        {QStringLiteral("EXAMINS.DB"), Without(QStringLiteral("TableVersion")), QStringLiteral("1.6 - 0 - 1.6")},
        {QStringLiteral("Ruri.db"), TableVersion(QStringLiteral("1.6.0.1")), QStringLiteral("1.6 - 1.6 - 1.6.0.1")},
    };
    for (const auto &c : cases) {
        // Each round starts from nothing. The error log lies beside the operator folder, not in
        // it, so it has to be removed separately or the entries of earlier rounds would be counted
        // too.
        QDir(D).removeRecursively();
        QFile::remove(m_dir.filePath("exceptlog.txt"));
        MakeWorkingDatabase();
        CreateCatalogueVariant(Work(), c.Table, c.Change);
        TBoxes boxes({mrNo});
        auto dm = Module();
        boxes.Clear();
        EXPECT_FALSE(dm->OpenDatabase(record, QStringLiteral("RURI"))) << c.Table.toStdString();
        ASSERT_EQ(boxes.Requests().size(), 1) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.Requests().at(0).Text, Box(question.arg(c.Present)));
        EXPECT_EQ(boxes.Requests().at(0).Caption, QStringLiteral("Warning"));
        EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(boxes.Requests().at(0).Buttons, TMsgDlgButtons(mbYes | mbNo));
        // The log entry has its own wording and keeps the carriage returns, unlike the box. The
        // whole list is compared, so a second entry would fail the test.
        EXPECT_EQ(ExceptEntries(),
                  QStringList{QStringLiteral("DB Exception Msg: Error version check\rPresent Version "
                                             "(process tables): ") +
                              c.Present + QStringLiteral("\rRequired Version (application): 1.6 - 1.6 - 1.6")});
        EXPECT_EQ(dm->DBProcess.State, psClosed);
        EXPECT_FALSE(dm->tbPatients.Active());
    }
}

// Follows the version question to each of its ends. Whether the open goes on depends on the
// answer, on whether a rebuild hook is set, on what the hook returns and on the program's title.
TEST_F(DM1Test, VersionQuestionAnswers)
{
    // Yes without a rebuild, Yes with a rebuild that fails, Yes with one that works, No in the
    // database tool.
    const struct
    {
        int Answer;
        int Hook; // -1 none, 0 fails, 1 brings the table up to date
        QString Title;
        bool Opens;
        QStringList After; // boxes after the question
    } cases[] = {
        {mrYes,
         -1,
         QStringLiteral("DAVIdidi"),
         false,
         {QStringLiteral("Reconstruction of database is not available in this program!")}},
        {mrYes, 0, QStringLiteral("DAVIdidi"), false, {}},
        {mrYes, 1, QStringLiteral("DAVIdidi"), true, {}},
        {mrNo, -1, QStringLiteral("REDIVEDI"), true, {}},
    };
    for (const auto &c : cases) {
        QDir(D).removeRecursively();
        MakeWorkingDatabase();
        CreateCatalogueVariant(Work(), QStringLiteral("PATIENTS.DB"), TableVersion(QStringLiteral("1.5")));
        TBoxes boxes({c.Answer});
        auto dm = Module();
        // The title matters for the No case: with REDIVEDI the open goes on with the old tables,
        // while the same answer under DAVIdidi ends it, as the test before this one shows.
        dm->AppTitle = c.Title;
        QStringList calls;
        // With -1 the hook stays unset, which is what leads to the message that reconstruction is
        // not available.
        if (c.Hook >= 0)
            dm->Hooks.Reconstruct = [&, hook = c.Hook](TSIROdata &r, const QString &type) {
                // The type handed over is recorded for the check below: the rebuild is asked for
                // ALL, although the database is being opened for RURI only.
                calls << type;
                EXPECT_EQ(&r, &record);
                EXPECT_FALSE(dm->tbPatients.Active()) << "the working tables are closed for the rebuild";
                EXPECT_FALSE(dm->tbPicts.Active());
                if (hook == 0) return false;
                // Puts a current patient table in place of the 1.5 one, so that the tables are up
                // to date when the open goes on after the hook returns true.
                QFile::remove(Work() + QStringLiteral("/PATIENTS.DB"));
                CreateCatalogueTable(Work(), QStringLiteral("PATIENTS.DB"));
                return true;
            };
        boxes.Clear();
        EXPECT_EQ(dm->OpenDatabase(record, QStringLiteral("RURI")), c.Opens) << c.Hook << c.Title.toStdString();
        EXPECT_EQ(dm->DBProcess.State, c.Opens ? psOpen : psClosed);
        EXPECT_EQ(dm->tbChecks.Active(), c.Opens);
        EXPECT_EQ(calls, c.Hook >= 0 ? QStringList{QStringLiteral("ALL")} : QStringList());
        ASSERT_GE(boxes.Requests().size(), 1);
        EXPECT_TRUE(boxes.Requests().at(0).Text.startsWith(c.Title + QStringLiteral(" requires a new version")));
        // Skips the question itself. A rebuild that fails and one that works are both followed by
        // no further box here, unlike the rebuild of damaged tables, which reports its success.
        EXPECT_EQ(boxes.Texts().mid(1), c.After) << c.Hook;
    }
}

// Combines current and outdated tables in the prototype and the working database. An outdated
// prototype alone only warns; it stops the open when the working tables need it for a rebuild.
// Each block ends its module and its boxes before the next one changes the files.
TEST_F(DM1Test, ReferenceDatabaseOutOfDate)
{
    const QString stale = QStringLiteral(
        "Your reference database \"REDIVEDI_PRO\" is not up to date or damaged.\rWithout reference database the "
        "system will operate properly, but you can not execute various database operations!");
    // A current working database opens with the warning.
    MakeWorkingDatabase();
    // The complete prototype has to be there first; the variant then replaces a single table, so
    // the version is the only thing wrong with it.
    ASSERT_TRUE(EnsurePrototypeDatabase(Proto()));
    CreateCatalogueVariant(Proto(), QStringLiteral("EXAMINS.DB"), TableVersion(QStringLiteral("1.5")));
    {
        TBoxes boxes;
        auto dm = Module();
        boxes.Clear();
        EXPECT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
        EXPECT_EQ(boxes.Texts(), QStringList{Box(stale)});
        EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtWarning);
    }
    // A prototype whose check table alone differs counts as current for "ALL".
    CreateCatalogueVariant(Proto(), QStringLiteral("EXAMINS.DB"), TableVersion(QStringLiteral("1.6")));
    // Only the check table is old now. Opening for ALL selects no check table and stays silent,
    // while opening for RURI compares this one and brings the warning back.
    CreateCatalogueVariant(Proto(), QStringLiteral("Ruri.db"), TableVersion(QStringLiteral("1.4")));
    {
        TBoxes boxes;
        auto dm = Module();
        boxes.Clear();
        EXPECT_TRUE(dm->OpenDatabase(record, QStringLiteral("ALL")));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI"))) << "already open";
    }
    {
        TBoxes boxes;
        auto dm = Module();
        boxes.Clear();
        EXPECT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
        EXPECT_EQ(boxes.Texts(), QStringList{Box(stale)});
    }
    // Both out of date: nothing to rebuild from.
    CreateCatalogueVariant(Work(), QStringLiteral("Ruri.db"), TableVersion(QStringLiteral("1.5")));
    {
        // The opens before this one may have written to the log, and the count at the end of the
        // block is meant for this open alone.
        QFile::remove(m_dir.filePath("exceptlog.txt"));
        // The prepared Yes is never used: the box offers only OK, so it is answered with OK and no
        // rebuild is started.
        TBoxes boxes({mrYes});
        auto dm = Module();
        boxes.Clear();
        EXPECT_FALSE(dm->OpenDatabase(record, QStringLiteral("RURI")));
        EXPECT_EQ(boxes.Texts(),
                  QStringList{Box(QStringLiteral(
                      "DAVIdidi requires a new version of database and there is no reference database to reconstruct "
                      "it.\rWithout database the system will operate properly, but you can not save or load data!\r"
                      "Present Version:  1.6 - 1.6 - 1.5\rRequired Version: 1.6 - 1.6 - 1.6\r"))});
        EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(boxes.Requests().at(0).Buttons, TMsgDlgButtons(mbOK));
        EXPECT_EQ(ExceptEntries().size(), 1);
    }
}

// A working folder that holds something other than the tables must be reported and left alone,
// because filling it could mix new tables with someone's files.
TEST_F(DM1Test, WorkingFolderWithoutItsTablesIsDamaged)
{
    QDir().mkpath(Work());
    WriteBytes(Work() + QStringLiteral("/notes.txt"), "kept");
    TBoxes boxes;
    auto dm = Module();
    boxes.Clear();
    EXPECT_FALSE(dm->OpenDatabase(record, QStringLiteral("RURI")));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("The database seems to be damaged, the system will operate "
                                                        "properly, but you can not save or load data!")});
    EXPECT_EQ(FileNames(Work()), QStringList{QStringLiteral("notes.txt")}) << "a folder in use is never filled";
    const QStringList log = ExceptEntries();
    ASSERT_FALSE(log.isEmpty());
    // The patient table is the first to be missed. The text of the underlying error follows after
    // the carriage return, so only the beginning is compared.
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("DB Exception Msg: OpenDBPat: \"REDIVEDI\" table of patients\r")))
        << log.at(0).toStdString();
}

// Covers tables that pass the version check but cannot be opened afterwards. The first round
// declines the rebuild and the second accepts it.
TEST_F(DM1Test, TablesThatFailToOpenAreOfferedForRebuildAndOpenedAgain)
{
    MakeWorkingDatabase();
    const QString damaged =
        Box(QStringLiteral("Your database \"REDIVEDI\" may be damaged.\rWithout database the system will operate "
                           "properly, but you can not save or load data!\rDo you want to reconstruct the database?"));
    // The intact table is kept in memory, so that both the rebuild hook and the clean-up of the
    // first round can put it back.
    const QByteArray ruri = ReadBytes(Work() + QStringLiteral("/Ruri.db"));
    for (const int answer : {int(mrNo), int(mrYes)}) {
        TBoxes boxes({answer});
        auto dm = Module();
        // The check table goes between the version check and the opening of the tables.
        int setUps = 0;
        dm->Hooks.SetUpBatchProcesses = [&](const QString &type, const QString &table) {
            EXPECT_EQ(type, QStringLiteral("RURI"));
            EXPECT_EQ(table, QStringLiteral("Ruri.db"));
            // Removes the table on the first call only. The open runs this hook again after the
            // rebuild, and a second removal would make the repeated open fail as well.
            if (++setUps == 1) QFile::remove(Work() + QStringLiteral("/Ruri.db"));
        };
        int rebuilds = 0;
        dm->Hooks.Reconstruct = [&](TSIROdata &, const QString &) {
            ++rebuilds;
            WriteBytes(Work() + QStringLiteral("/Ruri.db"), ruri);
            return true;
        };
        QFile::remove(m_dir.filePath("exceptlog.txt"));
        boxes.Clear();
        EXPECT_EQ(dm->OpenDatabase(record, QStringLiteral("RURI")), answer == mrYes);
        if (answer == mrNo) {
            EXPECT_EQ(boxes.Texts(), QStringList{damaged});
            EXPECT_EQ(rebuilds, 0);
            EXPECT_FALSE(dm->tbPatients.Active()) << "tables opened so far are closed again";
            EXPECT_FALSE(dm->tbExamins.Active());
            // The patients and examinations had opened by then, so the one entry names the check
            // table as the cause.
            const QStringList log = ExceptEntries();
            ASSERT_EQ(log.size(), 1);
            EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("DB Exception Msg: OpenDBCheck: \"REDIVEDI\" table of "
                                                            "checks\r")))
                << log.at(0).toStdString();
            // Nothing was rebuilt in this round, so the table is put back by hand. Without it the
            // second round would already fail at the version check.
            WriteBytes(Work() + QStringLiteral("/Ruri.db"), ruri);
        } else {
            EXPECT_EQ(boxes.Texts(), (QStringList{damaged, QStringLiteral("Reconstruction successful!")}));
            EXPECT_EQ(rebuilds, 1);
            EXPECT_EQ(setUps, 2) << "the open starts again";
            EXPECT_TRUE(dm->tbChecks.Active());
        }
    }
}

// Checks which password states bring the offer, the dialog or a refusal, and what is stored
// afterwards. The tables are current throughout, so the password alone decides whether the open
// succeeds.
TEST_F(DM1Test, PasswordStatesAtOpen)
{
    const QString offer = Box(QStringLiteral(
        "To protect database contents the use of a password is recommended.\rDo you want to enter a password for "
        "further use now?\rNote: Input of 2x empty password disables password protection.\rSet a new password if "
        "desired in DB service menu."));
    const QString wrong = Box(QStringLiteral("Password is wrong.\rUse of database is not permitted!"));
    // Returns a dialog script that holds its own copies of the texts. The confirmation field is
    // looked at only after Return in the first one, since it shows just when a new password is
    // being set. The cast by reference throws if some other dialog appears.
    auto type = [](const QString &password, const QString &confirm) {
        return [=](QDialog &d) {
            auto &form = dynamic_cast<TfmPasswd &>(d);
            form.edPasswd->setText(password);
            QTest::keyClick(form.edPasswd, Qt::Key_Return);
            if (form.ConfirmVisible()) {
                form.edConfirm->setText(confirm);
                QTest::keyClick(form.edConfirm, Qt::Key_Return);
            }
            return d.result();
        };
    };
    // A typed text of "-" means that no dialog may appear. Clear-9 opens without a word. With
    // nothing stored, or Init-9, the offer comes: No leaves things as they are, Yes with "secret"
    // stores it, and Yes with an empty password twice stores Clear-9, which ends the protection.
    // With "secret" stored, both it and Master-9 open the database and neither changes the stored
    // value. A wrong guess is refused.
    const struct
    {
        QString Stored; // null: nothing stored
        int Answer;     // to the offer
        QString Typed;
        bool Opens;
        QStringList Boxes;
        QString StoredAfter;
    } cases[] = {
        {QStringLiteral("Clear-9"), mrNo, QStringLiteral("-"), true, {}, QStringLiteral("Clear-9")},
        {QString(), mrNo, QStringLiteral("-"), true, {offer}, QString()},
        {QStringLiteral("Init-9"), mrYes, QStringLiteral("secret"), true, {offer}, QStringLiteral("secret")},
        {QString(), mrYes, QString(), true, {offer}, QStringLiteral("Clear-9")},
        {QStringLiteral("secret"), mrNo, QStringLiteral("secret"), true, {}, QStringLiteral("secret")},
        {QStringLiteral("secret"), mrNo, QStringLiteral("Master-9"), true, {}, QStringLiteral("secret")},
        {QStringLiteral("secret"), mrNo, QStringLiteral("guess"), false, {wrong}, QStringLiteral("secret")},
        {QStringLiteral("Master-9"), mrNo, QStringLiteral("guess"), false, {wrong}, QStringLiteral("Master-9")},
    };
    MakeWorkingDatabase();
    for (const auto &c : cases) {
        // Sets the state anew for each case, because the case before may have stored a password of
        // its own.
        StorePassword(c.Stored);
        TBoxes boxes({c.Answer});
        auto dm = Module();
        int dialogs = 0;
        TScopedModalRunner runner([&](QDialog &d) {
            ++dialogs;
            return type(c.Typed, c.Typed)(d);
        });
        boxes.Clear();
        EXPECT_EQ(dm->OpenDatabase(record, QStringLiteral("RURI")), c.Opens) << c.Stored.toStdString();
        EXPECT_EQ(boxes.Texts(), c.Boxes) << c.Stored.toStdString();
        EXPECT_EQ(dialogs, c.Typed == QLatin1String("-") ? 0 : 1) << c.Stored.toStdString();
        QString stored;
        dm->PwdDlg.ReadStoredPassword(stored);
        // QString treats null and empty as equal, so the case in which nothing is stored passes
        // with either result.
        EXPECT_EQ(stored, c.StoredAfter) << c.Stored.toStdString();
        if (!c.Opens) {
            EXPECT_FALSE(dm->tbPatients.Active());
        }
    }
}

// The version checks fill process records of their own. Their results must stay readable after the
// open, but the table pointers must be null, so that nobody reaches tables that served the check
// only.
TEST_F(DM1Test, VersionChecksLeaveTheirRecordsWithoutTables)
{
    TBoxes boxes;
    auto dm = Module();
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("EOG")));
    for (const TDBProcess *p : {&dm->WorkCheckProcess, &dm->ProtoCheckProcess}) {
        EXPECT_EQ(p->CheckType, QStringLiteral("EOG"));
        EXPECT_EQ(p->CheckTableName, QStringLiteral("rtcm.db"));
        EXPECT_EQ(p->PatVersion, QStringLiteral("1.6"));
        EXPECT_EQ(p->ExamVersion, QStringLiteral("1.6"));
        EXPECT_EQ(p->CheckVersion, QStringLiteral("1.6"));
        EXPECT_EQ(p->Patients, nullptr);
        EXPECT_EQ(p->Checks, nullptr);
    }
    EXPECT_EQ(dm->WorkCheckProcess.Alias, QStringLiteral("REDIVEDI"));
    EXPECT_EQ(dm->ProtoCheckProcess.Alias, QStringLiteral("REDIVEDI_PRO"));
    EXPECT_EQ(dm->CopyCheckProcess.Alias, QStringLiteral("REDIVEDI_CPY"));
    // A missing transfer database reads as version "0" and no patient table.
    EXPECT_FALSE(dm->ReadTableVersions(dm->CopyCheckProcess));
    EXPECT_EQ(dm->CopyCheckProcess.PatVersion, QStringLiteral("0"));
    EXPECT_EQ(dm->CopyCheckProcess.CheckVersion, QStringLiteral("0"));
    TTable missing;
    missing.SetDatabaseName(QStringLiteral("REDIVEDI"));
    missing.SetTableName(QStringLiteral("NOPE.DB"));
    // A table that does not exist reads as "0", the same value as a table without its version
    // column, so callers need only one test for not current.
    EXPECT_EQ(dm->ReadTableVersion(missing), QStringLiteral("0"));
}

// A folder in the file's place makes the writing fail even for a user whom file permissions do not
// stop.
TEST_F(DM1Test, UnwritableControlFileIsReportedAndTheOpenGoesOn)
{
    QDir().mkpath(D + QStringLiteral("/redivedi.ini")); // a folder where the file belongs
    TBoxes boxes;
    auto dm = Module();
    // Not cleared beforehand, because the constructor reports this. The box names the folder,
    // while the log entry below names the file.
    EXPECT_TRUE(boxes.Texts().contains(QStringLiteral("Error writing sirobase control file to dir: ") + D))
        << boxes.Texts().join(QLatin1Char('|')).toStdString();
    const QStringList log = ExceptEntries();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("DB Exception Msg: Error writing sirobase control file: ") + D +
                                     QStringLiteral("/redivedi.ini\r")))
        << log.at(0).toStdString();
    EXPECT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
}

// The file holds an outdated section and lacks the version entries, so a writable one would be
// rewritten. As it is read-only, its bytes must stay the same and its settings must still be used.
TEST_F(DM1Test, ReadOnlyControlFileStaysAsItIs)
{
    QDir().mkpath(D);
    const QString ini = D + QStringLiteral("/redivedi.ini");
    const QByteArray text =
        "[Aliases]\r\nREDIVEDI=C:\\old\r\n[Directories]\r\nImageDir=" + QFile::encodeName(m_dir.filePath("pics")) +
        "\r\n";
    WriteBytes(ini, text);
    SetFileMode(ini, 0444);
    TBoxes boxes;
    auto dm = Module();
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
    EXPECT_EQ(ReadBytes(ini), text);
    EXPECT_EQ(dm->ImageDir, m_dir.filePath("pics"));
    // The complete list shows that the skipped rewriting is silent, unlike the failed one in the
    // test before.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Image DB table created o.k.")});
}

// Adds the missing column to a picture table that already holds a row, and checks that the row
// survives and that the second start finds nothing left to do.
TEST_F(DM1Test, OldPictureTableGetsItsExaminationColumn)
{
    MakeWorkingDatabase();
    CreateCatalogueVariant(Work(), QStringLiteral("picts.db"), Without(QStringLiteral("Checkno")));
    {
        // Uses a session of its own, so the alias OLD never reaches the module's session. The
        // block ends before the module starts, which closes the table for the update.
        TSession session;
        session.SetAliasPath(QStringLiteral("OLD"), Work());
        TTable picts(&session);
        picts.SetDatabaseName(QStringLiteral("OLD"));
        picts.SetTableName(QStringLiteral("picts.db"));
        picts.Open();
        picts.Append();
        picts.FieldByName(QStringLiteral("PatNo"))->SetAsInteger(7);
        picts.FieldByName(QStringLiteral("Path"))->SetAsString(QStringLiteral("0000_0100/7/direct/a.jpg"));
        picts.Post();
    }
    TBoxes boxes;
    for (int start = 0; start < 2; ++start) {
        auto dm = Module();
        boxes.Clear();
        ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
        EXPECT_EQ(boxes.Texts(),
                  start == 0 ? QStringList{QStringLiteral("Image table updated successfully")} : QStringList());
        ASSERT_TRUE(dm->tbPicts.Active());
        ASSERT_NE(dm->tbPicts.FindField(QStringLiteral("Checkno")), nullptr);
        // The update has to bring the index along with the column.
        EXPECT_TRUE(dm->tbPicts.GetIndexNames().contains(QStringLiteral("ByCheck")));
        EXPECT_EQ(dm->tbPicts.RecordCount(), 1);
        EXPECT_EQ(dm->tbPicts.FieldByName(QStringLiteral("Path"))->AsString(),
                  QStringLiteral("0000_0100/7/direct/a.jpg"));
    }
}

// Takes one database through closing, reopening and clearing, and carries its rows from step to
// step, so the order of the sections matters. It ends with the failures of clearing when tables
// are missing.
TEST_F(DM1Test, CloseReopenAndClear)
{
    MakeWorkingDatabase();
    TBoxes boxes;
    TTestClock clock(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0));
    TScopedClock clockScope(clock);
    auto dm = Module();
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
    dm->tbPatients.Append();
    dm->tbPatients.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Smith"));
    dm->tbPatients.Post();
    dm->tbExamins.Append();
    dm->tbExamins.FieldByName(QStringLiteral("CheckType"))->SetAsString(QStringLiteral("RURI"));
    dm->tbExamins.Post();
    // The number is not set here; it comes from the posted row and is compared again after the
    // database is reopened.
    const int checkNo = dm->tbExamins.FieldByName(QStringLiteral("CheckNo"))->AsInteger();
    dm->tbChecks.Append();
    dm->tbChecks.FieldByName(QStringLiteral("CheckIdx"))->SetAsInteger(1);
    dm->tbChecks.Post();
    // Only CheckIdx was set on the new row. CheckNo has to come from the current examination
    // through the master link.
    EXPECT_EQ(dm->tbChecks.FieldByName(QStringLiteral("CheckNo"))->AsInteger(), checkNo) << "detail of the exam";
    {
        // Puts rows into the check tables that RURI does not open, because clearing has to empty
        // these as well. A separate session keeps the module's tables out of it.
        TSession session;
        session.SetAliasPath(QStringLiteral("W"), Work());
        for (const QString &name : {QStringLiteral("rtcm.db"), QStringLiteral("Scan.db")}) {
            TTable other(&session);
            other.SetDatabaseName(QStringLiteral("W"));
            other.SetTableName(name);
            other.Open();
            other.Append();
            other.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(99);
            other.Post();
        }
    }

    // Closing a positioned database notes the time of use on its patient and examination.
    const TDateTime use = EncodeDate(2024, 6, 1) + EncodeTime(12, 0, 0, 0);
    // The state is set by hand in place of positioning on a patient. The time differs from the
    // test clock's 6 May, so finding 1 June at 12:00 in LastCheck proves that the value comes from
    // DBProcess.Now.
    dm->DBProcess.State = psPositioned;
    dm->DBProcess.Now = use;
    EXPECT_TRUE(dm->CloseDatabase());
    EXPECT_EQ(dm->DBProcess.State, psClosed);
    EXPECT_FALSE(dm->tbPatients.Active());
    EXPECT_FALSE(dm->tbExamins.Active());
    EXPECT_FALSE(dm->tbChecks.Active());
    EXPECT_EQ(dm->DBProcess.PatNo, -1);
    EXPECT_TRUE(dm->CloseDatabase()) << "closed already";

    // Takes no arguments: the check type and the record are those of the earlier open. The process
    // record then follows the current rows again, after the patient number was -1 while closed.
    EXPECT_TRUE(dm->ReopenDatabase());
    EXPECT_EQ(dm->DBProcess.State, psOpen);
    EXPECT_FALSE(dm->ReopenDatabase()) << "open already";
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("LastCheck"))->AsDateTime(), use);
    EXPECT_EQ(dm->tbExamins.FieldByName(QStringLiteral("LastCheck"))->AsDateTime(), use);
    EXPECT_EQ(dm->DBProcess.PatNo, dm->tbPatients.FieldByName(QStringLiteral("PatNo"))->AsInteger());
    EXPECT_EQ(dm->DBProcess.CheckNo, checkNo);
    EXPECT_EQ(dm->DBProcess.CheckIdx, 1);

    // An open, unpositioned database closes without touching its rows.
    dm->DBProcess.Now = use + 1;
    EXPECT_TRUE(dm->CloseDatabase());
    EXPECT_TRUE(dm->ReopenDatabase());
    // After a reopen the state is psOpen, not psPositioned, so the later time set above was not
    // written.
    EXPECT_EQ(dm->tbPatients.FieldByName(QStringLiteral("LastCheck"))->AsDateTime(), use);

    QStringList shown;
    int hidden = 0;
    dm->Hooks.ShowDBMessage = [&](const QString &text) { shown << text; };
    dm->Hooks.HideDBMessage = [&] { ++hidden; };
    EXPECT_TRUE(dm->ClearDatabase());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Clearing of database in process!")});
    // The message has to be taken down exactly once, or it would stay on the screen after the
    // clearing.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(dm->DBProcess.State, psOpen);
    // The program's own check table is open again, not the last one cleared.
    EXPECT_EQ(dm->tbChecks.TableName(), QStringLiteral("Ruri.db"));
    EXPECT_EQ(dm->DBProcess.CheckTableName, QStringLiteral("Ruri.db"));
    EXPECT_EQ(dm->DBProcess.CheckType, QStringLiteral("RURI"));
    EXPECT_TRUE(dm->tbChecks.Active());
    // Includes rtcm.db and Scan.db, whose rows were added from outside, which shows that clearing
    // goes beyond the check table in use.
    for (const QString &name : {QStringLiteral("PATIENTS.DB"), QStringLiteral("EXAMINS.DB"), QStringLiteral("Ruri.db"),
                                QStringLiteral("rtcm.db"), QStringLiteral("Scan.db")})
        EXPECT_EQ(RowCount(Work(), name), 0) << name.toStdString();
    EXPECT_TRUE(ExceptEntries().isEmpty()) << ExceptEntries().join(QLatin1Char('|')).toStdString();

    // A check table that cannot be opened is logged; the others are emptied all the same.
    ASSERT_TRUE(dm->CloseDatabase());
    ASSERT_TRUE(QFile::remove(Work() + QStringLiteral("/Scan.db")));
    EXPECT_FALSE(dm->ClearProcessTables(dm->DBProcess));
    // The log was empty until here, so its first entry is the cause, the table that could not be
    // opened, and its last one is the summary from the clearing.
    const QStringList log = ExceptEntries();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), QStringLiteral("DB Exception Msg: ClearDB: Can not open database \"REDIVEDI\"."));
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("DB Exception Msg: OpenDBCheck: \"REDIVEDI\" table of checks\r")))
        << log.first().toStdString();

    TTable missing;
    missing.SetDatabaseName(QStringLiteral("REDIVEDI"));
    missing.SetTableName(QStringLiteral("NOPE.DB"));
    EXPECT_FALSE(dm->EmptyTable(missing));
    EXPECT_TRUE(
        ExceptEntries().last().startsWith(QStringLiteral("DB Exception Msg: EmptyTable: \"NOPE.DB\" tables\r")));
}

// Goes to a new folder, back again, and then to an impossible one. The path in the global data,
// the alias, the system configuration and the open tables have to agree after each move, with the
// configuration changing only when the switch is to be remembered.
TEST_F(DM1Test, SwitchDatabaseRemembersTheFolderAndFallsBackOnFailure)
{
    TBoxes boxes;
    auto dm = Module();
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
    // This folder does not exist yet; the switch creates it along with its control file and
    // database.
    const QString other = m_dir.filePath("other/db");
    EXPECT_TRUE(dm->SwitchDatabase(other, true));
    EXPECT_EQ(GeneralData().UserDBPath, other);
    EXPECT_TRUE(GeneralData().DBOpen);
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("Controls"), QStringLiteral("DBPath"), QString()), other);
    EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI")), other + QStringLiteral("/Redivedi"));
    EXPECT_EQ(dm->DBProcess.CheckType, QStringLiteral("RURI"));
    EXPECT_EQ(dm->tbChecks.TableName(), QStringLiteral("Ruri.db"));
    EXPECT_TRUE(dm->tbChecks.Active());
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/redivedi.ini")));

    // Without Remember the configuration keeps its folder.
    EXPECT_TRUE(dm->SwitchDatabase(D, false));
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("Controls"), QStringLiteral("DBPath"), QString()), other);
    // Makes the other folder both current and remembered again, so the failure below has a
    // definite state to return to.
    ASSERT_TRUE(dm->SwitchDatabase(other, true));

    // A folder that cannot be used: the old one comes back, open.
    WriteBytes(m_dir.filePath("file"), "not a folder");
    // The parent of this path is a plain file, so the folder cannot be created, whatever the
    // permissions.
    const QString bad = m_dir.filePath("file/db");
    boxes.Clear();
    EXPECT_FALSE(dm->SwitchDatabase(bad, true));
    EXPECT_TRUE(boxes.Texts().contains(QStringLiteral("Unable to switch to database: ") + bad))
        << boxes.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(GeneralData().UserDBPath, other);
    EXPECT_EQ(m_sysIni->ReadString(QStringLiteral("Controls"), QStringLiteral("DBPath"), QString()), other);
    EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI")), other + QStringLiteral("/Redivedi"));
    EXPECT_EQ(dm->DBProcess.State, psOpen);
    EXPECT_TRUE(dm->tbChecks.Active());
    EXPECT_TRUE(GeneralData().DBOpen) << "the old database is there to use";
}

// The dialog is played by a hook that sets the alias or its path directly. ChangeAlias closes the
// database around it, and has to restore both when the dialog is cancelled or the new place cannot
// be opened.
TEST_F(DM1Test, ChangeAliasThroughItsDialog)
{
    MakeWorkingDatabase();
    TBoxes boxes;
    auto dm = Module();
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("RURI")));
    // A complete copy of the working tables, needed at the end as a place that really can be
    // opened.
    const QString copy = m_dir.filePath("copy");
    QDir().mkpath(copy);
    for (const QString &name : FileNames(Work()))
        ASSERT_TRUE(QFile::copy(Work() + QLatin1Char('/') + name, copy + QLatin1Char('/') + name));

    // Without the dialog nothing changes.
    EXPECT_FALSE(dm->ChangeAlias());
    EXPECT_EQ(dm->DBProcess.State, psOpen);

    // Cancel, and a path the tables cannot be opened from, restore the old alias and path.
    for (const QString &path : {QString(), m_dir.filePath("empty")}) {
        // A null path stands for Cancel. Otherwise both the working alias and the path of
        // REDIVEDI_BAK are changed and OK is returned, so the failure shows only when the tables
        // are opened from the empty folder.
        dm->Hooks.ShowAliasDialog = [&] {
            EXPECT_EQ(dm->DBProcess.State, psClosed) << "the dialog runs while the database is closed";
            if (path.isEmpty()) return int(mrCancel);
            QDir().mkpath(path);
            dm->SetWorkingAlias(QStringLiteral("REDIVEDI_BAK"));
            EXPECT_TRUE(dm->SetAliasPath(QStringLiteral("REDIVEDI_BAK"), path));
            return int(mrOk);
        };
        EXPECT_FALSE(dm->ChangeAlias());
        EXPECT_EQ(dm->WorkingAlias(), QStringLiteral("REDIVEDI"));
        EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI")), Work());
        EXPECT_EQ(dm->DBProcess.State, psOpen);
        // The tables have to carry the old alias again as well; restoring the working alias alone
        // would leave them pointing to REDIVEDI_BAK.
        EXPECT_EQ(dm->tbPatients.DatabaseName(), QStringLiteral("REDIVEDI"));
    }

    // Keeps the alias name and moves only its path, so the change can succeed. A refused path
    // returns 0, which is not OK.
    dm->Hooks.ShowAliasDialog = [&] { return dm->SetAliasPath(QStringLiteral("REDIVEDI"), copy) ? int(mrOk) : 0; };
    EXPECT_TRUE(dm->ChangeAlias());
    EXPECT_EQ(Session().GetAliasPath(QStringLiteral("REDIVEDI")), copy);
    EXPECT_EQ(dm->DBProcess.State, psOpen);
    EXPECT_TRUE(dm->tbChecks.Active());
}

TEST_F(DM1Test, AliasErrorsAreLogged)
{
    TBoxes boxes;
    auto dm = Module();
    EXPECT_EQ(dm->GetAliasPath(QStringLiteral("NOPE")), QString());
    // An empty directory is refused. This call and the one before leave one log entry each, in the
    // order of the calls.
    EXPECT_FALSE(dm->SetAliasPath(QStringLiteral("NOPE"), QString()));
    const QStringList log = ExceptEntries();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("DB Exception Msg: GetAliasPath: \"NOPE\"\r")));
    EXPECT_TRUE(
        log.at(1).startsWith(QStringLiteral("DB Exception Msg: SetAlias NOPE: Directory \"\" is not clear!\r")));
    EXPECT_TRUE(dm->InitPasswd());
}

// With a stream set, nothing may wait for an operator: questions return Yes at once, and the texts
// go to the stream with the caption in front.
TEST(DBMessages, WithAReportStreamEveryMessageIsALineAndQuestionsAreYes)
{
    QTemporaryDir dir;
    SetExceptLogFileName(dir.filePath("exceptlog.txt"));
    QBuffer report;
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    TRecordingResponder boxes;
    {
        TScopedDBReportStream stream(&report);
        EXPECT_EQ(DBReportStream(), &report);
        DBError(QStringLiteral("e1"));
        DBWarning(QStringLiteral("w1"));
        DBInfo(QStringLiteral("i1"));
        EXPECT_EQ(DBAskWarning(QStringLiteral("q1")), mrYes);
        EXPECT_EQ(DBConfirm(QStringLiteral("c1")), mrYes);
        EXPECT_EQ(DBMessageBox(QStringLiteral("m1"), QStringLiteral("Own"), dbYesNo), mrYes);
        DBLogException(QStringLiteral("x1"));
    }
    // The scope puts the stream back to none, so later messages are boxes again.
    EXPECT_EQ(DBReportStream(), nullptr);
    EXPECT_EQ(report.data(), QByteArray("Error: e1\r\nWarning: w1\r\nInfo: i1\r\nWarning: q1\r\nConfirmation: c1\r\n"
                                        "Own: m1\r\nException: x1\r\n"));
    EXPECT_TRUE(boxes.Requests().isEmpty());
    // Exceptions go to the stream in place of the log, so the log file is never created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("exceptlog.txt")));
    // The log name is shared by the whole program; left set, it would point into the deleted
    // folder and break the check of the default name in another test.
    SetExceptLogFileName(QString());
}

TEST(DBMessages, WithoutAStreamTheyAreBoxes)
{
    // The answers are used up in the order of the boxes: three OKs for the plain messages, then No
    // and Yes for the questions, which have to come back as the return values.
    TRecordingResponder boxes({mrOk, mrOk, mrOk, mrNo, mrYes});
    // The carriage return in this text is there to check that the box shows it as a line break.
    DBError(QStringLiteral("one\rtwo"));
    DBWarning(QStringLiteral("w"));
    DBInfo(QStringLiteral("i"));
    EXPECT_EQ(DBAskWarning(QStringLiteral("q")), mrNo);
    EXPECT_EQ(DBConfirm(QStringLiteral("c")), mrYes);
    const struct
    {
        QString Text;
        QString Caption;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
    } expected[] = {
        {QStringLiteral("one\ntwo"), QStringLiteral("Error"), TMsgDlgType::mtError, mbOK},
        {QStringLiteral("w"), QStringLiteral("Warning"), TMsgDlgType::mtWarning, mbOK},
        {QStringLiteral("i"), QStringLiteral("Information"), TMsgDlgType::mtInformation, mbOK},
        {QStringLiteral("q"), QStringLiteral("Warning"), TMsgDlgType::mtWarning, mbYes | mbNo},
        {QStringLiteral("c"), QStringLiteral("Confirmation"), TMsgDlgType::mtConfirmation, mbYes | mbNo},
    };
    ASSERT_EQ(boxes.Requests().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(boxes.Requests().at(i).Text, expected[i].Text) << i;
        EXPECT_EQ(boxes.Requests().at(i).Caption, expected[i].Caption) << i;
        EXPECT_EQ(boxes.Requests().at(i).Type, expected[i].Type) << i;
        EXPECT_EQ(boxes.Requests().at(i).Buttons, expected[i].Buttons) << i;
    }
}

// Fixes the format of the log: a time stamp, the prefix, the text and CR LF. A single CR inside a
// message is kept, so only CR LF marks the end of an entry.
TEST(DBMessages, LogExceptionAppendsTimeStampedLinesToTheErrorLog)
{
    // Holds only while no test leaves its own log name behind, which is why each of them resets it
    // at its end.
    EXPECT_EQ(ExceptLogFileName(), WritableProgramDir() + QStringLiteral("/exceptlog.txt"));
    QTemporaryDir dir;
    SetExceptLogFileName(dir.filePath("exceptlog.txt"));
    TTestClock clock(EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0));
    TScopedClock scope(clock);
    DBLogException(QStringLiteral("OpenDBPat: \"REDIVEDI\" table of patients\rno file"));
    // Moves the clock by 61000 milliseconds, so 07:08:09 becomes 07:09:10 and both minutes and
    // seconds change in the second stamp.
    clock.Advance(61000);
    DBLogException(QStringLiteral("second"));
    EXPECT_EQ(ReadBytes(dir.filePath("exceptlog.txt")),
              QByteArray("20240506_070809: DB Exception Msg: OpenDBPat: \"REDIVEDI\" table of patients\rno file\r\n"
                         "20240506_070910: DB Exception Msg: second\r\n"));
    SetExceptLogFileName(QString());
    EXPECT_EQ(ExceptLogFileName(), WritableProgramDir() + QStringLiteral("/exceptlog.txt"));
}

TEST(LogicalDrives, MountPointsOfTheRootAndTheMediaFolders)
{
    // Written as the system's mount table: device, mount point, type, options. A space in a mount
    // point is escaped as \040 and has to be decoded. Of these lines only the root and the mounts
    // below /media, /mnt and /run/media count; /media itself, /run and /home do not, and the
    // repeated stick is listed once.
    const QString mounts = QStringLiteral("sysfs /sys sysfs rw 0 0\n"
                                          "proc /proc proc rw 0 0\n"
                                          "/dev/sda1 / ext4 rw 0 0\n"
                                          "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
                                          "//srv/share /mnt/share cifs rw 0 0\n"
                                          "/dev/sdc1 /run/media/anna/DISK exfat rw 0 0\n"
                                          "/dev/sda2 /home ext4 rw 0 0\n"
                                          "tmpfs /run tmpfs rw 0 0\n"
                                          "tmpfs /media tmpfs rw 0 0\n"
                                          "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n");
    // The entry put in beforehand shows that the function adds to the list and does not clear it.
    QStringList list{QStringLiteral("kept")};
    ListLogicalDrivesFrom(mounts, list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("/"), QStringLiteral("/media/usb stick"),
                                 QStringLiteral("/mnt/share"), QStringLiteral("/run/media/anna/DISK")}));
    // The root gives an empty prefix, so that appending a slash and a name yields /name and not
    // //name. For the same reason the trailing slash of /media/usb/ is removed.
    EXPECT_EQ(DrivePrefix(QStringLiteral("/")), QString());
    EXPECT_EQ(DrivePrefix(QString()), QString());
    EXPECT_EQ(DrivePrefix(QStringLiteral("/media/usb/")), QStringLiteral("/media/usb"));

    QStringList system;
    // Reads the real machine, where only the root can be relied on, so nothing else is checked.
    ASSERT_TRUE(ListLogicalDrives(system));
    EXPECT_TRUE(system.contains(QStringLiteral("/")));
}

} // namespace
