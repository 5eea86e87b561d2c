/*
 * Checks DeletableImageFile on real files and links: a path qualifies only if it names an existing
 * file that, with links and ".." resolved, lies directly in the given folder.
 */
#include "imaging/takeover/image_files.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// --- The deletion rule ------------------------------------------------------------------

class DeletableImageFiles : public TempFolderTest
{
};

TEST_F(DeletableImageFiles, OnlyTheFolderOwnFilesQualify)
{
    const QString folder = Path(QStringLiteral("shots"));
    WriteText(folder + QStringLiteral("/S01.jpg"), QStringLiteral("x"));
    WriteText(folder + QStringLiteral("/sub/S02.jpg"), QStringLiteral("x"));
    WriteText(Path(QStringLiteral("S03.jpg")), QStringLiteral("x"));
    // By name this link lies in the folder, but it resolves to S03.jpg one level above.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("S03.jpg")), folder + QStringLiteral("/S04.jpg")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/S01.jpg"), folder + QStringLiteral("/S05.jpg")));
    struct Case
    {
        QString File;
        QString Folder;
        bool Deletable;
    };
    // A file in a sub folder is refused although it lies below the folder. An empty folder name
    // refuses even an existing file, and the last case refuses a directory although it lies
    // directly in its parent.
    const Case cases[] = {
        {folder + QStringLiteral("/S01.jpg"), folder, true},
        {folder + QStringLiteral("/sub/../S01.jpg"), folder, true},
        {folder + QStringLiteral("/S05.jpg"), folder, true}, // a link that stays inside
        {folder + QStringLiteral("/sub/S02.jpg"), folder, false},
        {Path(QStringLiteral("S03.jpg")), folder, false},
        {folder + QStringLiteral("/S04.jpg"), folder, false}, // a link that leads out
        {folder + QStringLiteral("/S09.jpg"), folder, false}, // missing
        {folder + QStringLiteral("/S01.jpg"), QString(), false},
        {folder, Path(QString()), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeletableImageFile(c.File, c.Folder), c.Deletable)
            << c.File.toStdString() << " in " << c.Folder.toStdString();
}

} // namespace
