// The case-folded search columns keep the table files plain SQLite: the sqlite3 shell and
// python3's sqlite3 module check and change them, and the layer still finds what they wrote.

#include "platform/testkit/db_test.h"

#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// ExitCode stays -1 unless the program ended normally, so a run that crashed, timed out or never
// started can't pass a check for 0.
struct TToolRun
{
    int ExitCode = -1;
    QString Output;
};

// Runs the program to its end and returns its exit code with all it printed. It waits at most
// 60000 ms. A program that can't be started also ends the wait with false, so that case and a
// timeout share the "did not finish" text, completed by the reason from QProcess.
TToolRun RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // With both channels merged, an error message of the tool lands in Output. The failed check
    // then prints it, and a check on the exact output also fails on an unexpected warning.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    TToolRun run;
    // After the kill a second wait lets the process really end before the QProcess object is
    // destroyed at the return.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.Output = QStringLiteral("did not finish: ") + process.errorString();
        return run;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromUtf8(process.readAll());
    return run;
}

// Runs each statement with the sqlite3 shell or python3, stopping at the first error; the
// output of every statement that returns rows, one value a line.
TToolRun RunSql(const QString &tool, const QString &file, const QStringList &statements)
{
    // The shell takes its SQL as one argument, hence the join with semicolons. Without -bail it
    // would go on to the next statement after an error.
    if (tool == QLatin1String("sqlite3"))
        return RunTool(QStringLiteral("sqlite3"),
                       {QStringLiteral("-bail"), file, statements.join(QLatin1String(";\n"))});
    // isolation_level=None leaves the connection in autocommit mode. Otherwise the module would
    // open a transaction before the first INSERT, VACUUM would be refused inside it, and changes
    // would be lost without a commit. An SQL error raises an exception that ends the script with a
    // nonzero exit code.
    const QString script = QStringLiteral("import sqlite3, sys\n"
                                          "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                          "for s in sys.argv[2:]:\n"
                                          "    for row in c.execute(s):\n"
                                          "        print(*row)\n");
    // Under -c, sys.argv[0] is "-c" itself, so the file arrives as argv[1] and the statements
    // start at argv[2].
    return RunTool(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script, file} + statements);
}

// Starts each test with three patients written by the layer. The tests count on their numbers
// following the order of adding: Müller is 1, Smith 2 and Weiß 3.
class DbFold : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        CreatePatients();
        auto patients = NewTable("PATIENTS.DB");
        patients->Open();
        for (const char *name : {"Müller", "Smith", "Weiß"})
            AddPatient(*patients, QString::fromUtf8(name), QStringLiteral("Anna"));
    }

    // The PatNo of the row that a case-insensitive search finds, whole or as a beginning; 0
    // for none.
    int Find(const QString &name, bool partial = false)
    {
        // A table opened anew for each search reads the file as the tools left it, not rows held
        // since before their changes. Returning 0 for a miss works because the patients here have
        // numbers from 1 up.
        auto patients = NewTable("PATIENTS.DB");
        patients->Open();
        TLocateOptions options(TLocateOption::loCaseInsensitive);
        if (partial) options |= TLocateOption::loPartialKey;
        if (!patients->Locate("Name", {name}, options)) return 0;
        return patients->FieldByName("PatNo")->AsInteger();
    }

    QString Patients() const { return FilePath("PATIENTS.DB"); }
};

// The parameter is the name of the tool, which RunSql uses to choose between the shell and the
// Python script.
class DbFoldTool : public DbFold, public testing::WithParamInterface<const char *>
{
};

// The tool adds, renames and deletes rows without knowing the folding function of the layer, then
// the layer has to find the rows by their new names and no longer by the old ones. REINDEX and the
// integrity checks would fail in the tool if an index still called that function.
TEST_P(DbFoldTool, ChecksAndChangesTheFileAndTheLayerFindsTheRowsItWrote)
{
    const QString tool = QString::fromLatin1(GetParam());
    // A missing tool fails the test here with a clear message; it is not skipped.
    ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool.toStdString() << " is not installed";
    const TToolRun run =
        RunSql(tool, Patients(),
               {QStringLiteral("PRAGMA integrity_check"),
                QStringLiteral("INSERT INTO patients (PatNo, Name, CName) VALUES (10, 'ÖZTÜRK', 'Ali')"),
                QStringLiteral("UPDATE patients SET Name = 'Straße' WHERE Name = 'Müller'"),
                QStringLiteral("UPDATE patients SET Name = 'weiss', PatKey = 'K9' WHERE Name = 'Weiß'"),
                QStringLiteral("DELETE FROM patients WHERE Name = 'Smith'"), QStringLiteral("REINDEX"),
                QStringLiteral("VACUUM"), QStringLiteral("PRAGMA integrity_check")});
    EXPECT_EQ(run.ExitCode, 0) << tool.toStdString() << ": " << run.Output.toStdString();
    // Only the two integrity checks return rows, one "ok" each, so the whole output is known
    // exactly.
    EXPECT_EQ(run.Output, QStringLiteral("ok\nok\n")) << tool.toStdString();

    struct TCase
    {
        QString Name;
        bool Partial;
        int PatNo;
    };
    // Row 1 went from Müller to Straße, so "STRAßE" and the beginning "str" find it while "müller"
    // and "MÜ" find nothing. Row 3 went from Weiß to weiss: "WEISS" finds it and "weiß" doesn't,
    // because folding keeps ß apart from ss. A PatNo of 0 stands for a miss, as in Find.
    for (const TCase &c : {TCase{QStringLiteral("öztürk"), false, 10}, TCase{QStringLiteral("öz"), true, 10},
                           TCase{QStringLiteral("STRAßE"), false, 1}, TCase{QStringLiteral("str"), true, 1},
                           TCase{QStringLiteral("müller"), false, 0}, TCase{QStringLiteral("MÜ"), true, 0},
                           TCase{QStringLiteral("WEISS"), false, 3}, TCase{QStringLiteral("weiß"), false, 0},
                           TCase{QStringLiteral("smith"), false, 0}})
        EXPECT_EQ(Find(c.Name, c.Partial), c.PatNo) << tool.toStdString() << " " << c.Name.toStdString();

    // The layer's own rename to a text of the same folding keeps its folded value.
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    // Row 10 holds ÖZTÜRK as the tool inserted it. Renaming it to Öztürk changes Name, yet both
    // fold to öztürk.
    ASSERT_TRUE(patients->Locate("PatNo", {10}));
    patients->Edit();
    patients->FieldByName("Name")->SetAsString(QStringLiteral("Öztürk"));
    patients->Post();
    patients->Close();
    // The count takes in every row, so 0 means that neither the tool's rows nor the renamed one is
    // left without a folded value.
    const TToolRun blanks = RunSql(tool, Patients(),
                                   {QStringLiteral("SELECT count(*) FROM patients WHERE ostrel_fold_name IS NULL"),
                                    QStringLiteral("PRAGMA integrity_check")});
    EXPECT_EQ(blanks.Output, QStringLiteral("0\nok\n")) << tool.toStdString();
    EXPECT_EQ(Find(QStringLiteral("ÖZTÜRK")), 10) << tool.toStdString();
}

INSTANTIATE_TEST_SUITE_P(OtherTools, DbFoldTool, testing::Values("sqlite3", "python3"));

// Puts the file back into the old layout, lets the first search open it through the layer, and
// then checks three things: the rows are complete, the folded column and its index stay hidden,
// and the schema no longer calls the folding function.
TEST_F(DbFold, AFileWithTheEarlierExpressionIndexesIsConvertedOnceWithNothingLost)
{
    {
        // The layout of earlier versions: an index on the folding function of the layer.
        TDbConnection file(Patients(), TOpenMode::ReadWrite);
        // The trigger and the index have to go before the column, as SQLite refuses to drop a
        // column that they still use. Only then is the old index made, under the name the column
        // had. The row inserted last exists only in the old layout, so finding it later shows that
        // conversion also covers rows written there.
        file.Exec(QStringLiteral("DROP TRIGGER ostrel_fold_name_blank; DROP INDEX ostrel_fold_name_index; "
                                 "ALTER TABLE patients DROP COLUMN ostrel_fold_name; "
                                 "CREATE INDEX ostrel_fold_name ON patients (ostrel_fold(Name)); "
                                 "INSERT INTO patients (PatNo, Name, CName) VALUES (20, 'ÅSTRÖM', 'Eva')"));
    }
    // This search is the first to open the file in the old layout. The next one checks a row from
    // SetUp, Müller, by its beginning.
    EXPECT_EQ(Find(QStringLiteral("åström")), 20);
    EXPECT_EQ(Find(QStringLiteral("MÜ"), true), 1);

    TQuery query(&session);
    query.SetDatabaseName("REDIVEDI");
    query.SetSQL("select * from patients order by PatNo");
    query.Open();
    // Three patients from SetUp and the one inserted in the old layout.
    EXPECT_EQ(query.RecordCount(), 4);
    EXPECT_EQ(query.FindField("ostrel_fold_name"), nullptr) << "the folded column is no field";
    QStringList names;
    for (query.First(); !query.Eof(); query.Next())
        names << query.FieldByName("Name")->AsString() + QLatin1Char('/') + query.FieldByName("CName")->AsString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Müller/Anna"), QStringLiteral("Smith/Anna"),
                                  QStringLiteral("Weiß/Anna"), QStringLiteral("ÅSTRÖM/Eva")}));
    query.Close();
    auto patients = NewTable("PATIENTS.DB");
    patients->Open();
    // The index on the folded column is not offered among the table's index names either.
    EXPECT_FALSE(patients->GetIndexNames().join(' ').contains("ostrel"));
    patients->Close();

    // The second statement looks for schema entries that still call the function and should return
    // no row. The open parenthesis in the pattern keeps the column and index named
    // ostrel_fold_name from matching.
    const TToolRun run = RunSql(QStringLiteral("sqlite3"), Patients(),
                                {QStringLiteral("PRAGMA integrity_check"),
                                 QStringLiteral("SELECT name FROM sqlite_master WHERE sql LIKE '%ostrel_fold(%'"),
                                 QStringLiteral("SELECT ostrel_fold_name FROM patients WHERE PatNo = 20"),
                                 QStringLiteral("PRAGMA schema_version")});
    ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    const QStringList lines = run.Output.split('\n');
    // Three lines of output and the empty text after the last line break make four: "ok", the
    // folded name, the schema version, "". An old index left behind would add a line and stop the
    // test before the wrong lines are compared.
    ASSERT_EQ(lines.size(), 4) << run.Output.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ok"));
    EXPECT_EQ(lines[1], QStringLiteral("åström"));
    // Once: opening the converted file again changes its schema no more.
    EXPECT_EQ(Find(QStringLiteral("åström")), 20);
    const TToolRun again = RunSql(QStringLiteral("sqlite3"), Patients(), {QStringLiteral("PRAGMA schema_version")});
    // SQLite changes schema_version with each change of the schema, so an equal number proves that
    // the search in between altered nothing. split() took the line break off, so it is added
    // again.
    EXPECT_EQ(again.Output, lines[2] + QLatin1Char('\n'));
}

} // namespace
