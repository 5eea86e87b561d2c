// "databaselist.xml" and its dialog on temporary folders: dropped entries, the sort, the
// "Main Database" default and the dialog's refusals.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/testkit/scripted_choosers.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"
#include "records/dialogs/database_list.h"
#include "records/dialogs/db_list_form.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Fixture that points the global GeneralData() at a temporary base folder and at a working
// database folder "main" which has an ini. The tests write or omit the list file, read it back
// through ReadDatabaseList and compare nicks, paths and the current nick; the dialog test drives
// the widgets and checks the texts of the message boxes.
class DatabaseList : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone; the wrapper stops
        // here too, before m_dir is used.
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        // The copy has to be taken before the next lines overwrite the paths. TearDown puts back
        // BasePath and UserDBPath only, so a test that changes another field must restore it
        // itself.
        m_saved = GeneralData();
        GeneralData().BasePath = m_dir.filePath("base");
        QDir().mkpath(GeneralData().BasePath);
        GeneralData().UserDBPath = Db("main");
    }
    void TearDown() override
    {
        GeneralData().BasePath = m_saved.BasePath;
        GeneralData().UserDBPath = m_saved.UserDBPath;
        TempFolderTest::TearDown();
    }
    // A database folder with its ini.
    QString Db(const QString &Name)
    {
        // The ini is what makes a folder count as a database: the tests expect a folder without it
        // to be dropped from the list and refused by the dialog.
        const QString folder = m_dir.filePath(Name);
        QDir().mkpath(folder);
        WriteBytes(folder + QStringLiteral("/redivedi.ini"), "[Database]\n");
        return folder;
    }
    TGeneralData m_saved;
    TRecordingResponder m_boxes{{mrOk}};
};

TEST_F(DatabaseList, MissingOrEmptyFileGivesTheMainDatabase)
{
    // The missing file has to come first: the empty QByteArray writes nothing, while the second
    // pass leaves a file without entries behind.
    for (const QByteArray &file : {QByteArray(), QByteArray("<?xml version=\"1.0\"?><Databases/>")}) {
        if (!file.isEmpty()) WriteBytes(DatabaseListFileName(), file);
        QStringList nicks, paths;
        QString current;
        ReadDatabaseList(nicks, paths, current);
        EXPECT_EQ(nicks, QStringList{QStringLiteral("Main Database")});
        EXPECT_EQ(paths, QStringList{GeneralData().UserDBPath});
        EXPECT_EQ(current, QStringLiteral("Main Database"));
        // The preset "x" proves that the argument is overwritten: the default nick is not reported
        // here, the result is empty.
        QString nick = QStringLiteral("x");
        GetCurrentDBNick(nick);
        EXPECT_EQ(nick, QString());
    }
}

TEST_F(DatabaseList, WrittenSortedAndVanishedEntriesDropped)
{
    // Two reasons for being dropped: "gone" is never created, "plain" exists but has no ini.
    const QString vanished = m_dir.filePath("gone");
    const QString noIni = m_dir.filePath("plain");
    QDir().mkpath(noIni);
    // Nicks and paths belong together by index, so "Alpha" gets the folder in use. The stored
    // current is "zeta" on purpose, to differ from it.
    ASSERT_TRUE(WriteDatabaseList({QStringLiteral("zeta"), QStringLiteral("Alpha"), QStringLiteral("gone"),
                                   QStringLiteral("plain"), QStringLiteral("beta")},
                                  {Db("z"), GeneralData().UserDBPath, vanished, noIni, Db("b")},
                                  QStringLiteral("zeta")));
    const QString text = QString::fromUtf8(ReadBytes(DatabaseListFileName()));
    EXPECT_TRUE(text.contains(QStringLiteral("<!--Ostrel, list of available databases-->"))) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("<Nick>Alpha")), text.indexOf(QStringLiteral("<Nick>beta")));
    EXPECT_LT(text.indexOf(QStringLiteral("<Nick>beta")), text.indexOf(QStringLiteral("<Nick>zeta")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Controls>\n    <Current>zeta</Current>"))) << text.toStdString();

    QStringList nicks, paths;
    QString current;
    ReadDatabaseList(nicks, paths, current);
    EXPECT_EQ(nicks, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("zeta")}));
    EXPECT_EQ(current, QStringLiteral("Alpha")) << "the folder in use, not the stored current";
    QString nick;
    GetCurrentDBNick(nick);
    EXPECT_EQ(nick, QStringLiteral("Alpha"));
}

TEST_F(DatabaseList, DialogRefusesDuplicatesAndFoldersWithoutIni)
{
    // No list file exists yet, so the dialog starts with the one default entry for UserDBPath.
    TfmDBList dialog;
    ASSERT_EQ(dialog.cbDBList->count(), 1);
    EXPECT_EQ(dialog.mmDBList->toPlainText(),
              QStringLiteral("Main Database        (") + GeneralData().UserDBPath + QStringLiteral(")"));
    struct TCase
    {
        QString Nick;
        QString Path;
        QString Box;
    };
    const QString plain = m_dir.filePath("plain");
    QDir().mkpath(plain);
    // The first case has a valid folder, so the nick alone causes the refusal; the other two have
    // a free nick, so the path does.
    for (const TCase &c :
         {TCase{QStringLiteral("Main Database"), Db("x"), QStringLiteral("Database name already in use")},
          TCase{QStringLiteral("New"), plain, QStringLiteral("Path does not exist or seems not to be a valid db path")},
          TCase{QStringLiteral("New"), m_dir.filePath("none"),
                QStringLiteral("Path does not exist or seems not to be a valid db path")}}) {
        dialog.edNick->setText(c.Nick);
        dialog.edPath->setText(c.Path);
        dialog.btnAdd->click();
        // The boxes are not cleared between the cases, hence last().
        EXPECT_EQ(m_boxes.Texts().last(), c.Box);
        EXPECT_EQ(dialog.cbDBList->count(), 1);
    }
    TScriptedFileChooser chooser;
    // edPath still holds the path of the last refused case, so the path "second" expected below
    // can only come from this answer.
    chooser.FolderAnswers = {Db("second")};
    dialog.btnSelDir->click();
    dialog.edNick->setText(QStringLiteral("Second"));
    dialog.btnAdd->click();
    ASSERT_EQ(dialog.cbDBList->count(), 2);
    EXPECT_EQ(dialog.Paths().value(1), m_dir.filePath("second"));
    // Remove takes the selected entry.
    dialog.cbDBList->setCurrentIndex(1);
    dialog.btnRemove->click();
    EXPECT_EQ(dialog.cbDBList->count(), 1);
    EXPECT_EQ(dialog.cbDBList->itemText(0), QStringLiteral("Main Database"));
}

} // namespace
