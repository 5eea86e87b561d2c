// The EOG check table set up in a database that another program made.

#include "eog_fixture.h"

#include "common/files/file_list.h"
#include "eog/storage/check_table.h"
#include "platform/testkit/env_guard.h"
#include "records/catalogue/prototype_database.h"
#include "records/catalogue/table_catalogue.h"
#include "records/db/dm1.h"
#include "records/testkit/open_db_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace eogtest;

namespace {

// The tests compare whole texts with these two, both in the message box and in the error argument
// of CreateTableFromPrototype, so a change of wording has to be made here too.
const QString kProtoMissing = QStringLiteral("DB Startup error: proto db does not exist");
const QString kIniMissing = QStringLiteral("DB Startup error: sirobase ini not found");

// Sets up a database as another program would have left it and lets EnsureCheckTable add the EOG
// table. The table file rtcm.db can be in three places: the dbproto folder beside the program, the
// prototype of the database and the working folder. The control file registers it by type and file
// name.
class EOGCheckTable : public OpenDbFixture
{
protected:
    void SetUp() override
    {
        // The base must be ready first, as the paths below build on it. A fatal failure in there
        // would only end the base's SetUp, so it is passed on here.
        ASSERT_NO_FATAL_FAILURE(OpenDbFixture::SetUp());
        ASSERT_TRUE(QDir().mkpath(Program()));
    }

    // Only this folder is made in SetUp. Its dbproto subfolder is not, so that tests can tell
    // whether EnsureCheckTable created it.
    QString Program() const { return m_dir.filePath(QStringLiteral("prog")); }
    QString Proto() const { return D + QStringLiteral("/Redivedi.pro"); }
    QString Ini() const { return D + QStringLiteral("/redivedi.ini"); }

    // The working tables and the prototype of a program without the EOG table, with the
    // control file's text.
    void MakeForeignDatabase(const QByteArray &IniText)
    {
        ASSERT_TRUE(QDir().mkpath(Work()));
        for (const TCatalogueTable &table : CatalogueTables())
            if (table.FileName.compare(QStringLiteral("rtcm.db"), Qt::CaseInsensitive) != 0)
                CreateCatalogueTable(Work(), table.FileName);
        ASSERT_TRUE(EnsurePrototypeDatabase(Proto()));
        // The prototype was just made whole, the EOG table included, so that file is taken out
        // again. The ASSERT also proves that it had been there under this name.
        ASSERT_TRUE(QFile::remove(Proto() + QStringLiteral("/rtcm.db")));
        WriteBytes(Ini(), IniText);
    }

    // Opens the control file anew on each call and so sees what was last written to it. A missing
    // key gives an empty string.
    QString IniValue(const QString &Key) const
    {
        return TExtInifile(Ini()).ReadString(QStringLiteral("Tables"), Key, QString());
    }

    // Points the code under test at the folder that Program() names. Members of the base are
    // constructed before this one, so m_dir can be used here, and the variable is set before SetUp
    // runs.
    TEnvGuard m_program{"OSTREL_PROGRAM_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("prog")))};
};

TEST_F(EOGCheckTable, ATableIsSetUpInTheDatabaseOfAnotherProgramAndOpens)
{
    // Entries come in numbered pairs of CheckType and CheckTable. 1 and 2 are taken, so the new
    // pair must become number 3 and the others stay as they are.
    ASSERT_NO_FATAL_FAILURE(MakeForeignDatabase("[Tables]\nCheckType1=RURI\nCheckTable1=Ruri.db\n"
                                                "CheckType2=SCAN\nCheckTable2=Scan.db\n"));
    TEOGData record;
    ASSERT_TRUE(record.EnsureCheckTable(QStringLiteral("EOG")));
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // The prototype beside the program was made from the catalogue.
    EXPECT_TRUE(QFileInfo(Program() + QStringLiteral("/dbproto/rtcm.db")).isFile());
    EXPECT_TRUE(QFileInfo(Proto() + QStringLiteral("/rtcm.db")).isFile());
    EXPECT_TRUE(QFileInfo(Work() + QStringLiteral("/rtcm.db")).isFile());
    EXPECT_EQ(IniValue(QStringLiteral("CheckType1")), QStringLiteral("RURI"));
    EXPECT_EQ(IniValue(QStringLiteral("CheckType2")), QStringLiteral("SCAN"));
    EXPECT_EQ(IniValue(QStringLiteral("CheckType3")), QStringLiteral("EOG"));
    EXPECT_EQ(IniValue(QStringLiteral("CheckTable3")), QStringLiteral("rtcm.db"));

    // A second call finds everything in place and changes nothing.
    const QByteArray ini = ReadBytes(Ini());
    ASSERT_TRUE(record.EnsureCheckTable(QStringLiteral("EOG")));
    EXPECT_EQ(ReadBytes(Ini()), ini);

    const TScopedChannelCount channels(2);
    dm = std::make_unique<TDM1>();
    dm->AppTitle = QStringLiteral("DAVIdidi EOG");
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("EOG"))) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(dm->tbChecks.TableName().toLower(), QStringLiteral("rtcm.db"));
    dm->SaveNewWithoutAsking = true;
    record.Patient.Name = QStringLiteral("Smith");
    record.Patient.CName = QStringLiteral("Anna");
    record.Patient.BDate = EncodeDate(1980, 5, 2);
    record.Patient.Sex = QStringLiteral("F");
    EXPECT_TRUE(dm->WriteInDB(record, 1)) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(dm->tbChecks.RecordCount(), 1);
    dm.reset(); // before the record it holds
}

// The type "eog" in pair 2 counts as EOG: that pair gets the type in capitals and the new table
// name, and no pair 3 is added.
TEST_F(EOGCheckTable, ARegistrationOfTheTypeInAnyCaseIsRewrittenInPlace)
{
    // Names of a file system that ignores case.
    ASSERT_NO_FATAL_FAILURE(MakeForeignDatabase("[Tables]\nCheckType1=RURI\nCheckTable1=Ruri.db\n"
                                                "CheckType2=eog\nCheckTable2=old.db\n"));
    // The control file and the patients table now have names that differ in case from the ones
    // used elsewhere, so on a file system that heeds case they are found only by a search that
    // ignores it.
    ASSERT_TRUE(QFile::rename(Ini(), D + QStringLiteral("/REDIVEDI.INI")));
    ASSERT_TRUE(QFile::rename(Work() + QStringLiteral("/PATIENTS.DB"), Work() + QStringLiteral("/Patients.Db")));
    TEOGData record;
    ASSERT_TRUE(record.EnsureCheckTable(QStringLiteral("EOG")));
    // IniValue reads the lower case name, which was renamed away, so the file is opened here by
    // its new name.
    TExtInifile ini(D + QStringLiteral("/REDIVEDI.INI"));
    const QString tables = QStringLiteral("Tables");
    EXPECT_EQ(ini.ReadString(tables, QStringLiteral("CheckType2"), QString()), QStringLiteral("EOG"));
    EXPECT_EQ(ini.ReadString(tables, QStringLiteral("CheckTable2"), QString()), QStringLiteral("rtcm.db"));
    EXPECT_FALSE(ini.ValueExists(tables, QStringLiteral("CheckType3")));
    // A second control file under the usual name would mean that the existing one had not been
    // recognised.
    EXPECT_FALSE(QFileInfo::exists(Ini()));
}

TEST_F(EOGCheckTable, ExistingTableFilesAreNeverCopiedOver)
{
    ASSERT_NO_FATAL_FAILURE(MakeForeignDatabase("[Tables]\n"));
    // A table of more than one file: the working folder has its ".db" and lacks the ".px".
    ASSERT_TRUE(EnsurePrototypeTable(Program() + QStringLiteral("/dbproto/"), QStringLiteral("rtcm.db")));
    // Makes a table of two files in the source. The contents are plain markers, which is enough to
    // see which file was copied where.
    WriteBytes(Program() + QStringLiteral("/dbproto/rtcm.px"), "index");
    WriteBytes(Work() + QStringLiteral("/RTCM.DB"), "the clinic's own");
    WriteBytes(Proto() + QStringLiteral("/rtcm.px"), "old index");

    TEOGData record;
    ASSERT_TRUE(record.EnsureCheckTable(QStringLiteral("EOG")));
    EXPECT_EQ(ReadBytes(Work() + QStringLiteral("/RTCM.DB")), QByteArray("the clinic's own"));
    // One file of the table is enough for the working folder to be left alone: neither the missing
    // ".px" nor a second ".db" in lower case may appear beside the clinic's file. The prototype
    // below is instead completed file by file.
    EXPECT_FALSE(QFileInfo::exists(Work() + QStringLiteral("/rtcm.px")));
    EXPECT_FALSE(QFileInfo::exists(Work() + QStringLiteral("/rtcm.db")));
    // The prototype lacked the table: its ".db" comes, its own ".px" stays.
    EXPECT_EQ(ReadBytes(Proto() + QStringLiteral("/rtcm.db")),
              ReadBytes(Program() + QStringLiteral("/dbproto/rtcm.db")));
    EXPECT_EQ(ReadBytes(Proto() + QStringLiteral("/rtcm.px")), QByteArray("old index"));
    // There were no pairs in the control file, so numbering starts at 1. The table is registered
    // even though nothing was copied to the working folder.
    EXPECT_EQ(IniValue(QStringLiteral("CheckType1")), QStringLiteral("EOG"));
}

TEST_F(EOGCheckTable, AMissingOrEmptyPrototypeFolderIsLeftToTheDatabaseModule)
{
    ASSERT_NO_FATAL_FAILURE(MakeForeignDatabase("[Tables]\n"));
    ASSERT_TRUE(QDir(Proto()).removeRecursively());
    TEOGData record;
    ASSERT_TRUE(record.EnsureCheckTable(QStringLiteral("EOG")));
    EXPECT_FALSE(QFileInfo::exists(Proto()));

    // The same holds for a folder that exists but is empty. A single rtcm.db put in there would
    // leave a prototype that is no longer empty and yet lacks the other tables.
    ASSERT_TRUE(QDir().mkpath(Proto()));
    ASSERT_TRUE(record.EnsureCheckTable(QStringLiteral("EOG")));
    EXPECT_TRUE(IsEmptyFolder(Proto()));

    // The module builds the whole prototype, the EOG table with it.
    const TScopedChannelCount channels(2);
    dm = std::make_unique<TDM1>();
    ASSERT_TRUE(dm->OpenDatabase(record, QStringLiteral("EOG"))) << boxes.Texts().join('|').toStdString();
    EXPECT_TRUE(dm->ProtoAvailable());
    dm.reset();
}

// The patients table is looked for before anything is written: the control file, the working
// folder and the program's dbproto must all be untouched. The call fails without a message box,
// unlike when the control file is missing.
TEST_F(EOGCheckTable, WithoutAPatientsTableNothingIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(MakeForeignDatabase("[Tables]\nCheckType1=RURI\n"));
    ASSERT_TRUE(QFile::remove(Work() + QStringLiteral("/PATIENTS.DB")));
    const QByteArray ini = ReadBytes(Ini());
    TEOGData record;
    EXPECT_FALSE(record.EnsureCheckTable(QStringLiteral("EOG")));
    EXPECT_EQ(ReadBytes(Ini()), ini);
    EXPECT_FALSE(QFileInfo::exists(Work() + QStringLiteral("/rtcm.db")));
    EXPECT_FALSE(QFileInfo::exists(Program() + QStringLiteral("/dbproto")));
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // Nor without a database folder at all.
    GeneralData().UserDBPath.clear();
    EXPECT_FALSE(record.EnsureCheckTable(QStringLiteral("EOG")));
    EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(EOGCheckTable, WithoutTheControlFileTheBoxSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(MakeForeignDatabase("[Tables]\n"));
    ASSERT_TRUE(QFile::remove(Ini()));
    TEOGData record;
    EXPECT_FALSE(record.EnsureCheckTable(QStringLiteral("EOG")));
    // Exactly one box, and the missing control file is noticed before the table is copied, so no
    // unregistered table is left in the working folder.
    EXPECT_EQ(boxes.Texts(), QStringList{kIniMissing});
    EXPECT_FALSE(QFileInfo::exists(Work() + QStringLiteral("/rtcm.db")));
}

// Run as a user who may not write the program folder: the superuser may write anywhere, so a
// child process drops to "nobody" first. The result is the child's exit code.
int RunUnprivileged(const std::function<int()> &Body)
{
    // Without superuser rights the file modes already apply, so Body runs in this process.
    if (::geteuid() != 0) return Body();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    // The child works on a copy of the memory, so message boxes and failed expectations in it do
    // not reach the parent; Body has to report through its return value, which must fit an exit
    // code of 0 to 255. _exit ends the child without running destructors or exit handlers, which
    // would otherwise clean up files the parent still uses.
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. 100 is
        // none of the codes that the Body below returns.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(Body());
    }
    int status = 0;
    // A child that was ended by a signal has no exit code and counts as -1, just like a failed
    // fork or wait.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(EOGCheckTable, WithoutAPrototypeThatCanBeMadeTheBoxSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(MakeForeignDatabase("[Tables]\n"));
    const QByteArray ini = ReadBytes(Ini());
    // The other user has to get through the outer folder to reach the database. The program folder
    // is then made readable only, so dbproto cannot be created in it.
    SetFileMode(m_dir.path(), 0755);
    SetFileMode(Program(), 0555);
    // The codes tell the failures apart: 1 if the table was set up after all, 2 if the box texts
    // are not the expected one, 0 if all is as it should be.
    const int result = RunUnprivileged([&] {
        TEOGData record;
        if (record.EnsureCheckTable(QStringLiteral("EOG"))) return 1;
        return boxes.Texts() == QStringList{kProtoMissing} ? 0 : 2;
    });
    // Write permission comes back before the checks, so that the folder can be emptied when the
    // test ends, even if one of them fails.
    SetFileMode(Program(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(QFileInfo::exists(Program() + QStringLiteral("/dbproto")));
    EXPECT_EQ(ReadBytes(Ini()), ini);
    EXPECT_FALSE(QFileInfo::exists(Work() + QStringLiteral("/rtcm.db")));
}

TEST(EOGPrototypeTable, ErrorTextsNameWhatIsMissing)
{
    QTemporaryDir dir;
    // A leftover text must be replaced by the new error, not kept or added to.
    QString error = QStringLiteral("stale");
    // The target folder has no control file either, so getting the prototype's text shows that the
    // prototype is checked first.
    CreateTableFromPrototype(dir.filePath(QStringLiteral("none/")), dir.path(), QStringLiteral("rtcm"),
                             QStringLiteral("EOG"), error);
    EXPECT_EQ(error, kProtoMissing);
    ASSERT_TRUE(EnsurePrototypeTable(dir.filePath(QStringLiteral("proto/")), QStringLiteral("rtcm.db")));
    // Now the prototype exists, and the check moves on to the "db" folder, which was never made
    // and so holds no control file.
    CreateTableFromPrototype(dir.filePath(QStringLiteral("proto/")), dir.filePath(QStringLiteral("db")),
                             QStringLiteral("rtcm"), QStringLiteral("EOG"), error);
    EXPECT_EQ(error, kIniMissing);
    // Only catalogue tables can be made.
    EXPECT_FALSE(EnsurePrototypeTable(dir.filePath(QStringLiteral("proto/")), QStringLiteral("other.db")));
}

} // namespace
