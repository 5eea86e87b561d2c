#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/files/dir_copy.h"
#include "common/files/dir_delete.h"
#include "common/files/file_chooser.h"
#include "common/files/file_list.h"
#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/files/sel_files_form.h"
#include "common/files/text_log.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"
#include "platform/paths/paths.h"
#include "platform/testkit/files.h"
#include "platform/ui/message_dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// Owner, group and other bits; the "user" bits of QFileDevice depend on who runs the test.
constexpr int kModeBits = 0x7077;

// Gives a marker text instead of an empty array when the file can't be opened, so a comparison
// tells an absent file from an existing one of 0 bytes.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// src/a.txt (3 bytes), src/empty.dat (0), src/.hidden (1), src/sub/b.txt (5),
// src/sub/deeper/c.TXT (2).
class FolderFixture : public ::testing::Test
{
protected:
    // Runs before each test of the fixture. No folder is made explicitly here, so the tests count
    // on WriteBytes to create the missing parents. The sizes add up to 3 + 0 + 1 + 5 + 2 = 11, the
    // total that the listing tests expect; adding a file here changes those totals and the counts
    // in the copy tests.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        src = tmp.path() + QStringLiteral("/src");
        WriteBytes(src + QStringLiteral("/a.txt"), "abc");
        WriteBytes(src + QStringLiteral("/empty.dat"), "");
        WriteBytes(src + QStringLiteral("/.hidden"), "h");
        WriteBytes(src + QStringLiteral("/sub/b.txt"), "bbbbb");
        WriteBytes(src + QStringLiteral("/sub/deeper/c.TXT"), "cc");
    }

    // Turns a listing into a name-to-size map so that tests don't depend on the order in which the
    // file system returns entries. A name listed twice collapses into one entry, so duplicates
    // don't show up in these comparisons.
    static std::map<QString, qint64> AsMap(const TFileList &list)
    {
        std::map<QString, qint64> m;
        for (const auto &e : list)
            m[e.Name] = e.Size;
        return m;
    }

    // Its destructor removes the folder with its contents. Tests put their targets beside src in
    // this folder, so those go as well.
    QTemporaryDir tmp;
    QString src;
};

// Answers the file dialogs from a script and records what they were asked.
class TScriptedChooser : public TFileChooser
{
public:
    // Returns one state per line in the order of the lines, because the caller can match answers
    // to files only by position.
    QList<bool> SelectFiles(const QStringList &lines) override
    {
        shownLines = lines;
        QList<bool> states;
        for (const QString &line : lines)
            states << pick(line);
        return states;
    }
    // Records the start folder before overwriting it, since the same parameter carries the
    // question in and the answer out. An empty folderAnswer plays the cancelled dialog: the result
    // is false and the caller's folder stays as it was.
    bool SelectFolder(const QString &title, QString &folder) override
    {
        folderTitle = title;
        folderStart = folder;
        if (folderAnswer.isEmpty()) return false;
        folder = folderAnswer;
        return true;
    }
    // An openAnswer that was never set is an empty string, which stands for a dialog closed
    // without a choice.
    QString SelectOpenFile(const QString &initialDir, const QString &qtFilter) override
    {
        openDir = initialDir;
        openFilter = qtFilter;
        return openAnswer;
    }

    // Decides each line's check mark. By default nothing is checked, so a test that wants files
    // copied through the selection has to set its own rule.
    std::function<bool(const QString &)> pick = [](const QString &) { return false; };
    QStringList shownLines;
    QString folderTitle, folderStart, folderAnswer, openDir, openFilter, openAnswer;
};
} // namespace

TEST(FileNames, TextRoutines)
{
    // Fields count from 1. Index 0 and an index past the last field both give an empty string, the
    // same result as for a field that is really empty, so callers can't tell these cases apart.
    EXPECT_EQ(GetCommaField(QStringLiteral("a,b,c"), 1), QStringLiteral("a"));
    EXPECT_EQ(GetCommaField(QStringLiteral("a,b,c"), 2), QStringLiteral("b"));
    EXPECT_EQ(GetCommaField(QStringLiteral("a,b,c"), 3), QStringLiteral("c"));
    EXPECT_EQ(GetCommaField(QStringLiteral("a,b"), 4), QString());
    EXPECT_EQ(GetCommaField(QStringLiteral("a,b"), 0), QString());
    EXPECT_EQ(GetCommaField(QStringLiteral("a,,c"), 2), QString());
    // A later field is cut to 1000 characters, while the first field, checked below, comes back
    // with its full 1200.
    EXPECT_EQ(GetCommaField(QStringLiteral("a,") + QString(1200, QLatin1Char('x')), 2),
              QString(1000, QLatin1Char('x')));
    EXPECT_EQ(GetCommaField(QString(1200, QLatin1Char('y')) + QStringLiteral(",b"), 1).size(), 1200);

    // The text between the brackets is trimmed. A closing bracket that stands before the opening
    // one, or is absent, gives an empty string.
    EXPECT_EQ(ExtractBracketText(QStringLiteral("Amplifier ( A2 ) x")), QStringLiteral("A2"));
    EXPECT_EQ(ExtractBracketText(QStringLiteral("x) (y")), QString());
    EXPECT_EQ(ExtractBracketText(QStringLiteral("(open")), QString());

    // Positions are 1-based, and the search includes the start position itself. In "ab-cd;e" a
    // search from 4 starts at "c", past the "-" at 3, and finds ";" at 6. The result 0 means that
    // no delimiter follows or that the start lies past the end.
    EXPECT_EQ(FindDelimiter(QStringLiteral("ab cd"), 1), 3);
    EXPECT_EQ(FindDelimiter(QStringLiteral("ab-cd;e"), 4), 6);
    EXPECT_EQ(FindDelimiter(QStringLiteral("a,b"), 2), 2);
    EXPECT_EQ(FindDelimiter(QStringLiteral("abc"), 1), 0);
    EXPECT_EQ(FindDelimiter(QStringLiteral("a b"), 5), 0);

    EXPECT_TRUE(IsBlankText(QString()));
    EXPECT_TRUE(IsBlankText(QStringLiteral("   ")));
    EXPECT_FALSE(IsBlankText(QStringLiteral(" a ")));

    QString s;
    // The first call meets an empty string and must add no separator, otherwise the result would
    // begin with ", ".
    AppendWithSeparator(s, QStringLiteral("a"), QStringLiteral(", "));
    AppendWithSeparator(s, QStringLiteral("b"), QStringLiteral(", "));
    EXPECT_EQ(s, QStringLiteral("a, b"));
}

TEST(FileNames, ValidNamesAndTrailingSeparators)
{
    EXPECT_EQ(MakeValidFileName(QStringLiteral("a:b?c")), QStringLiteral("a_b_c"));
    // Each of the nine forbidden characters becomes one underscore; runs are not merged, so the
    // length stays the same.
    EXPECT_EQ(MakeValidFileName(QStringLiteral("\\/|*\"?:<>x.txt")), QStringLiteral("_________x.txt"));
    for (const QChar c : QStringLiteral("\\/|*\"?:<>"))
        EXPECT_FALSE(IsValidFileName(QStringLiteral("a") + c + QStringLiteral("b"))) << QString(c).toStdString();
    EXPECT_TRUE(IsValidFileName(QStringLiteral("Müller, A. (1).xml")));

    // An empty path stays empty: adding a separator would turn "no path" into the root folder.
    struct Case
    {
        const char *in, *out;
    } cases[] = {{"", ""},
                 {"/data/x", "/data/x/"},
                 {"/data/x/", "/data/x/"},
                 {"C:\\x\\", "C:\\x\\"}, // a stored path's trailing "\" is a separator already
                 {"x", "x/"}};
    for (const auto &c : cases) {
        // Both forms run over the same table, one returning the new path and the other changing
        // its argument, so they can't drift apart.
        EXPECT_EQ(IncludeBackslash(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        QString p = QString::fromUtf8(c.in);
        AddBackslash(p);
        EXPECT_EQ(p, QString::fromUtf8(c.out)) << c.in;
    }
    EXPECT_TRUE(GetWindowsDir().endsWith(QLatin1Char('/')));
    EXPECT_EQ(GetModulePath(), ProgramFileName());
}

TEST(FileNames, ControlCharactersAreReplacedLikeTheOtherUnsafeOnes)
{
    // Only the control character itself is replaced. In the escape sequence "\x1b[2J" the
    // printable "[2J" stays, and 0x7f and 0x85 count as control characters too, while accented
    // letters pass unchanged.
    struct Case
    {
        QString in, out;
    } cases[] = {{QStringLiteral("Doe") + QChar(0) + QStringLiteral("John.pdf"), QStringLiteral("Doe_John.pdf")},
                 {QStringLiteral("a\tb\nc\rd.xml"), QStringLiteral("a_b_c_d.xml")},
                 {QStringLiteral("x\x1b[2Jy"), QStringLiteral("x_[2Jy")},
                 {QStringLiteral("del\x7f") + QChar(0x85) + QStringLiteral("z"), QStringLiteral("del__z")},
                 {QStringLiteral("M\u00fcller \u00e9 1"), QStringLiteral("M\u00fcller \u00e9 1")}};
    for (const auto &c : cases) {
        const QString made = MakeValidFileName(c.in);
        EXPECT_EQ(made, c.out) << c.in.toStdString();
        EXPECT_EQ(made.size(), c.in.size()); // nothing cut off at a NUL
        EXPECT_TRUE(IsValidFileName(made)) << made.toStdString();
        // Ties the two functions together: a name is valid exactly when making it valid changes
        // nothing.
        EXPECT_EQ(IsValidFileName(c.in), c.in == c.out) << c.in.toStdString();
    }
}

TEST(FileNames, CdRomPathsAreThoseOnOpticalFileSystems)
{
    // A mount table in the layout of /proc/mounts: device, mount point, file system type, options.
    // A space inside a mount point is written there as the octal escape \040 and has to be decoded
    // before it is compared with a path.
    const QString mounts = QStringLiteral("/dev/sda1 / ext4 rw,relatime 0 0\n"
                                          "/dev/sr0 /media/cd\\040rom iso9660 ro,nosuid 0 0\n"
                                          "/dev/sr1 /mnt/dvd udf ro 0 0\n"
                                          "/dev/sdb1 /mnt/dvd/inner ext4 rw 0 0\n");
    // The deepest mount point that holds the path decides: /mnt/dvd/inner/f lies on the ext4 mount
    // inside the udf one and is no CD path. A mount point matches only whole path components, so
    // /mnt/dvdx is not below /mnt/dvd.
    struct Case
    {
        const char *path;
        bool cd;
    } cases[] = {{"/media/cd rom/x.txt", true},
                 {"/media/cd rom", true},
                 {"/media/cd romx/a", false},
                 {"/mnt/dvd", true},
                 {"/mnt/dvd/a/b", true},
                 {"/mnt/dvdx/a", false},
                 {"/mnt/dvd/inner/f", false},
                 {"/home/user/a.txt", false},
                 {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsCdRomPathInMounts(QString::fromUtf8(c.path), mounts), c.cd) << c.path;
    EXPECT_FALSE(IsCdRomPath(QDir::tempPath()));
}

TEST_F(FolderFixture, ListFilesFollowsTheSearchAttributes)
{
    // Starts at a value no listing can produce, which shows that the function sets the total
    // itself.
    qint64 total = -1;
    const QString s = src + QLatin1Char('/');
    // The first flag chooses bare names instead of full paths, the second one descends into
    // subfolders. Folders are listed with size -1, but this is not added to the total, which stays
    // at the 11 bytes of the files.
    const TFileList all = ListFiles(src, QStringLiteral("*.*"), faAnyFile, false, true, total);
    EXPECT_EQ(total, 11);
    const std::map<QString, qint64> expected{
        {s + ".hidden", 1},   {s + "a.txt", 3},       {s + "empty.dat", 0},       {s + "sub", -1},
        {s + "sub/b.txt", 5}, {s + "sub/deeper", -1}, {s + "sub/deeper/c.TXT", 2}};
    EXPECT_EQ(AsMap(all), expected);
    // A folder comes before its own entries.
    int sub = -1, inSub = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].Name == s + "sub") sub = i;
        if (all[i].Name == s + "sub/deeper/c.TXT") inSub = i;
    }
    EXPECT_LT(sub, inSub);

    // Without descending, the folder "sub" is left out as well, even though faAnyFile would admit
    // it. The total is 3 + 0 + 1 = 4 and replaces the earlier 11 instead of adding to it.
    TFileList top = ListFiles(src, QStringLiteral("*"), faAnyFile, true, false, total);
    EXPECT_EQ(AsMap(top), (std::map<QString, qint64>{{".hidden", 1}, {"a.txt", 3}, {"empty.dat", 0}}));
    EXPECT_EQ(total, 4);

    // With no attributes asked for, hidden files and folders are excluded. As "sub" is not
    // accepted, the walk doesn't enter it either, so b.txt is not listed in spite of the recursive
    // flag.
    const TFileList plain = ListFiles(src, QStringLiteral("*.*"), 0, false, true, total);
    EXPECT_EQ(AsMap(plain), (std::map<QString, qint64>{{s + "a.txt", 3}, {s + "empty.dat", 0}}));

    // Here faDirectory selects folders alone, without the ordinary files, so there are no bytes to
    // count and the total is 0.
    const TFileList folders = ListFiles(src, QStringLiteral("*.*"), faDirectory, false, true, total);
    EXPECT_EQ(AsMap(folders), (std::map<QString, qint64>{{s + "sub", -1}, {s + "sub/deeper", -1}}));
    EXPECT_EQ(total, 0);

    // Masks ignore case; as on the original file system they apply to folders too.
    const TFileList txt = ListFiles(src + QStringLiteral("\\"), QStringLiteral("*.TXT"), faAnyFile, false, true, total);
    // "sub" doesn't match *.TXT, so the walk never enters it and c.TXT is not found although its
    // own name matches.
    EXPECT_EQ(AsMap(txt), (std::map<QString, qint64>{{s + "a.txt", 3}}));

    EXPECT_TRUE(ListFiles(QString(), QStringLiteral("*.*"), faAnyFile, false, true, total).isEmpty());
}

TEST_F(FolderFixture, ListingDoesNotEnterLinkedFolders)
{
    // The link points at a folder that contains the link itself. Following it would list the same
    // files again at each level, so it may appear as an entry of size -1 but must not be entered.
    ASSERT_TRUE(QFile::link(src, src + QStringLiteral("/sub/loop")));
    qint64 total = 0;
    const std::map<QString, qint64> m = AsMap(ListFiles(src, QStringLiteral("*.*"), faAnyFile, false, true, total));
    EXPECT_EQ(m.at(src + QStringLiteral("/sub/loop")), -1);
    EXPECT_EQ(m.count(src + QStringLiteral("/sub/loop/a.txt")), 0u);
    EXPECT_EQ(total, 11);
}

TEST_F(FolderFixture, PlainFileNamesAndEmptyFolders)
{
    QStringList names{QStringLiteral("old")};
    // The last flag keeps the names already in the list. The result is the length of the list
    // afterwards, not the number of files added: "old" plus two files gives 3. The hidden file is
    // left out.
    EXPECT_EQ(ListFilesToStrings(src, QStringLiteral("*.*"), names, true), 3);
    EXPECT_EQ(names, (QStringList{"old", "a.txt", "empty.dat"}));
    EXPECT_EQ(ListFilesToStrings(src, QStringLiteral("*.dat"), names, false), 1);
    EXPECT_EQ(names, QStringList{"empty.dat"});

    // Only files count for IsDirEmpty: a folder that holds nothing but subfolders is reported as
    // empty, and so is one that doesn't exist. True therefore doesn't mean that the folder exists
    // or has no entries.
    QDir().mkpath(tmp.path() + QStringLiteral("/onlysub/inner"));
    EXPECT_TRUE(IsDirEmpty(tmp.path() + QStringLiteral("/onlysub")));
    EXPECT_FALSE(IsDirEmpty(src + QStringLiteral("/sub")));
    EXPECT_TRUE(IsDirEmpty(tmp.path() + QStringLiteral("/missing")));
}

TEST_F(FolderFixture, CopyDirTreeCopiesTheTopFilesIncludingEmptyOnes)
{
    // Neither /out nor /out/dst exists yet, so the copy has to create the whole chain of folders.
    const QString dst = tmp.path() + QStringLiteral("/out/dst");
    EXPECT_EQ(CopyDirTree(src, dst, faAnyFile), 3);
    EXPECT_EQ(ReadFile(dst + QStringLiteral("/a.txt")), QByteArray("abc"));
    EXPECT_EQ(ReadFile(dst + QStringLiteral("/.hidden")), QByteArray("h"));
    // A file of size 0 is copied too.
    ASSERT_TRUE(QFileInfo::exists(dst + QStringLiteral("/empty.dat")));
    EXPECT_EQ(QFileInfo(dst + QStringLiteral("/empty.dat")).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/sub")));
}

TEST_F(FolderFixture, CopiesKeepTheSourcePermissionsAndTime)
{
    const QString shared = src + QStringLiteral("/a.txt");
    const QString locked = src + QStringLiteral("/empty.dat");
    const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    const auto ro = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(shared, rw));
    ASSERT_TRUE(QFile::setPermissions(locked, ro));
    {
        // setFileTime works only on an open file. The date lies far in the past so that a copy
        // stamped with the current time can't pass by chance.
        QFile f(src + QStringLiteral("/.hidden"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2019, 4, 2), QTime(8, 30), Qt::UTC), QFileDevice::FileModificationTime));
    }

    const QString dst = tmp.path() + QStringLiteral("/dst");
    // Starts as true so that the check below proves that the call clears the flag.
    bool failed = true;
    // The three flags before the last argument are: keep existing targets, descend into
    // subfolders, and let the user select the files.
    EXPECT_EQ(CopyDirTreeEx(src, dst, QStringLiteral("*.*"), faAnyFile, 0, {}, false, false, false, failed), 3);
    EXPECT_FALSE(failed);
    // The search attributes (faAnyFile holds faReadOnly) never become the copies' attributes.
    EXPECT_FALSE(IsReadOnlyFile(dst + QStringLiteral("/a.txt")));
    // The mask drops the "user" bits before comparing, as these describe the rights of the running
    // account and not the stored mode.
    EXPECT_EQ(QFileInfo(dst + QStringLiteral("/a.txt")).permissions() & kModeBits, rw);
    EXPECT_TRUE(IsReadOnlyFile(dst + QStringLiteral("/empty.dat")));
    EXPECT_EQ(QFileInfo(dst + QStringLiteral("/empty.dat")).permissions() & kModeBits, ro);
    EXPECT_EQ(QFileInfo(dst + QStringLiteral("/.hidden")).lastModified().toUTC(),
              QDateTime(QDate(2019, 4, 2), QTime(8, 30), Qt::UTC));
}

TEST_F(FolderFixture, RecursiveCopyReportsProgressByBytes)
{
    const QString dst = tmp.path() + QStringLiteral("/dst");
    QList<std::pair<int, int>> calls; // userData, percent
    QStringList names;
    bool failed = true;
    const int n = CopyDirTreeEx(
        src, dst, QStringLiteral("*.*"), faAnyFile, 42,
        [&](int userData, int percent, const QString &name) {
            calls.append({userData, percent});
            names << name;
        },
        false, true, false, failed);
    EXPECT_EQ(n, 7); // two folders and five files
    EXPECT_FALSE(failed);
    EXPECT_EQ(ReadFile(dst + QStringLiteral("/sub/deeper/c.TXT")), QByteArray("cc"));
    // Progress is reported once for each of the five files; the two folders are counted in the
    // result but give no call.
    ASSERT_EQ(calls.size(), 5);
    for (const auto &c : calls)
        EXPECT_EQ(c.first, 42);
    EXPECT_EQ(calls.last().second, 100);
    // Neighbouring values may be equal, because an empty file adds no bytes to the progress.
    for (int i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].second, calls[i - 1].second);
    EXPECT_TRUE(names.contains(QStringLiteral("c.TXT")));
    EXPECT_TRUE(names.contains(QStringLiteral("empty.dat")));

    // Only empty files: no division by a zero total.
    QTemporaryDir zero;
    WriteBytes(zero.path() + QStringLiteral("/z1"), "");
    QList<int> percents;
    CopyDirTreeEx(
        zero.path(), dst + QStringLiteral("/z"), QStringLiteral("*.*"), faAnyFile, 0,
        [&](int, int percent, const QString &) { percents << percent; }, false, false, false, failed);
    EXPECT_EQ(percents, QList<int>{100});
}

TEST_F(FolderFixture, FolderCopiesLeaveTheIniLayersLockFilesBehind)
{
    // The files left behind have a leading dot, a name in the middle and the ending ".lock".
    // "x.lock" lacks the dot, ".lock" has nothing in between and ".lockx" ends differently, so
    // these three are ordinary files and are copied.
    const struct
    {
        const char *Name;
        bool Copied;
    } cases[] = {
        {".a.txt.lock", false}, {"sub/.prog.rpp.lock", false}, {"x.lock", true}, {".lock", true}, {".lockx", true},
    };
    for (const auto &c : cases)
        WriteBytes(src + QLatin1Char('/') + QLatin1String(c.Name), "l");
    for (const bool select : {false, true}) {
        SCOPED_TRACE(select);
        TScriptedChooser chooser;
        // Checks each line offered, so in the selecting pass a lock file absent from the target
        // was held back by the copy routine and not by the choice.
        chooser.pick = [](const QString &) { return true; };
        const TScopedFileChooser scope(chooser);
        const QString dst = tmp.path() + (select ? QStringLiteral("/chosen") : QStringLiteral("/all"));
        bool failed = true;
        (void)CopyDirTreeEx(src, dst, QStringLiteral("*.*"), faAnyFile, 0, {}, false, true, select, failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(ReadFile(dst + QStringLiteral("/sub/b.txt")), QByteArray("bbbbb"));
        for (const auto &c : cases)
            EXPECT_EQ(QFileInfo::exists(dst + QLatin1Char('/') + QLatin1String(c.Name)), c.Copied) << c.Name;
        for (const QString &line : chooser.shownLines)
            EXPECT_FALSE(line.contains(QLatin1String(".txt.lock"))) << "not offered either";
    }
}

TEST_F(FolderFixture, SelectionCopiesOnlyTheCheckedFiles)
{
    TScriptedChooser chooser;
    // The trailing space comes from the padding of the line. It makes the match stop at the end of
    // the path, so a longer name that begins with "sub/b.txt" would not be checked.
    chooser.pick = [](const QString &line) { return line.startsWith(QStringLiteral("sub/b.txt ")); };
    const TScopedFileChooser scope(chooser);

    const QString dst = tmp.path() + QStringLiteral("/dst");
    bool failed = true;
    // The target is passed with a trailing backslash, which must be taken as a separator and not
    // become part of the folder's name.
    const int n = CopyDirTreeEx(src, dst + QStringLiteral("\\"), QStringLiteral("*.*"), faAnyFile, 0, {}, false, true,
                                true, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(n, 3); // the two folders stay, one file was checked
    ASSERT_EQ(chooser.shownLines.size(), 7);
    for (const QString &line : chooser.shownLines) {
        // "%-20s (%s)": the relative path padded to 20 characters, then the time in brackets.
        EXPECT_EQ(line.indexOf(QStringLiteral(" (")), std::max<qsizetype>(20, line.indexOf(QLatin1Char(' '))))
            << line.toStdString();
        EXPECT_TRUE(line.endsWith(QLatin1Char(')')));
    }
    // "a.txt" has 5 characters and is followed by 15 spaces, which brings the column to 20 before
    // " (".
    EXPECT_TRUE(chooser.shownLines.contains(
        QStringLiteral("a.txt               ") + QStringLiteral(" (") +
        DateTimeToStr(QDateTimeToDateTime(QFileInfo(src + QStringLiteral("/a.txt")).lastModified())) +
        QLatin1Char(')')));
    EXPECT_EQ(ReadFile(dst + QStringLiteral("/sub/b.txt")), QByteArray("bbbbb"));
    // Folders are made whether or not their line was checked, so "deeper" exists although its only
    // file was not copied.
    EXPECT_TRUE(QFileInfo(dst + QStringLiteral("/sub/deeper")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/empty.dat")));
    EXPECT_FALSE(QFileInfo::exists(dst + QStringLiteral("/sub/deeper/c.TXT")));
}

TEST_F(FolderFixture, ExistingTargetsAreKeptReplacedOrProtected)
{
    const QString dst = tmp.path() + QStringLiteral("/dst");
    WriteBytes(dst + QStringLiteral("/a.txt"), "old");
    WriteBytes(dst + QStringLiteral("/empty.dat"), "locked");
    // Makes the existing target read-only, the case that a replacing copy must report instead of
    // overwriting.
    QFile::setPermissions(dst + QStringLiteral("/empty.dat"), QFileDevice::ReadOwner);

    bool failed = true;
    // Keeping existing targets is not a failure, not even for the read-only one: skipped files
    // leave the flag false.
    CopyDirTreeEx(src, dst, QStringLiteral("*.*"), faAnyFile, 0, {}, true, false, false, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ReadFile(dst + QStringLiteral("/a.txt")), QByteArray("old"));

    CopyDirTreeEx(src, dst, QStringLiteral("*.*"), faAnyFile, 0, {}, false, false, false, failed);
    EXPECT_TRUE(failed); // the read-only target was not replaced, the rest was copied
    EXPECT_EQ(ReadFile(dst + QStringLiteral("/a.txt")), QByteArray("abc"));
    EXPECT_EQ(ReadFile(dst + QStringLiteral("/empty.dat")), QByteArray("locked"));

    // Both paths name the same file in different spellings. The copy has to notice this
    // beforehand, as opening the target for writing would empty the source.
    EXPECT_FALSE(CopyOneFile(src + QStringLiteral("/a.txt"), src + QStringLiteral("/../src/a.txt"), false));
    EXPECT_EQ(ReadFile(src + QStringLiteral("/a.txt")), QByteArray("abc"));
    EXPECT_FALSE(CopyOneFile(src + QStringLiteral("/missing"), dst + QStringLiteral("/m"), false));
}

TEST_F(FolderFixture, DeleteDirTreeRefusesEverythingOutsideTheRoots)
{
    const QString base = tmp.path() + QStringLiteral("/base");
    const QString tree = base + QStringLiteral("/tree");
    const QString outside = tmp.path() + QStringLiteral("/outside");
    WriteBytes(tree + QStringLiteral("/f.txt"), "f");
    WriteBytes(tree + QStringLiteral("/.h"), "h");
    WriteBytes(tree + QStringLiteral("/d/e/g.txt"), "g");
    WriteBytes(outside + QStringLiteral("/keep.txt"), "keep");
    // A read-only file inside the tree must not keep the later deletion from succeeding.
    QFile::setPermissions(tree + QStringLiteral("/f.txt"), QFileDevice::ReadOwner);
    // Three links lead out of the tree or stand in for it: one to a folder, one to a file, and one
    // placed directly below the root. Deleting may remove the links but must leave keep.txt behind
    // them.
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/d/toOutside")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), tree + QStringLiteral("/keepLink")));
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/linkedTree")));

    SetDeleteRoots({});
    EXPECT_FALSE(DeleteDirTree(tree)); // nothing registered: nothing may go
    EXPECT_TRUE(QFileInfo(tree).isDir());

    // A root may be given with a trailing backslash. From here on only what lies strictly below
    // one of the two roots may be deleted.
    SetDeleteRoots({base + QStringLiteral("\\"), tmp.path() + QStringLiteral("/operator")});
    // The refused paths include blank ones, the roots themselves in several spellings, their
    // parent, and paths that leave the root through ".." or through a link. linkedTree/sub looks
    // as if it were below base but leads to the outside folder, so comparing the path text alone
    // would not be enough.
    for (const QString &refused :
         {QString(), QStringLiteral("  "), QStringLiteral("/"), base, base + QStringLiteral("/"),
          base + QStringLiteral("\\"), base + QStringLiteral("/."), outside, tree + QStringLiteral("/../../outside"),
          base + QStringLiteral("/linkedTree/sub"), tmp.path() + QStringLiteral("/operator"), tmp.path()}) {
        EXPECT_FALSE(IsDeletableTree(refused)) << refused.toStdString();
        EXPECT_FALSE(DeleteDirTree(refused)) << refused.toStdString();
    }
    EXPECT_TRUE(QFileInfo(tree + QStringLiteral("/f.txt")).exists());

    EXPECT_TRUE(DeleteDirTree(tree));
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(ReadFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));

    // A link named as the tree goes, its target stays.
    EXPECT_TRUE(DeleteDirTree(base + QStringLiteral("/linkedTree")));
    EXPECT_FALSE(QFileInfo(base + QStringLiteral("/linkedTree")).isSymLink());
    EXPECT_EQ(ReadFile(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(base).isDir());
    // A missing folder below a valid root gives false: true is kept for something that was really
    // removed.
    EXPECT_FALSE(DeleteDirTree(base + QStringLiteral("/missing")));
    SetDeleteRoots({});
}

TEST_F(FolderFixture, DeleteDirFilesLeavesSubFolders)
{
    // Three files are removed, the hidden one included, and the result is still 0, so it must not
    // be read as the number of deleted files.
    EXPECT_EQ(DeleteDirFiles(src), 0);
    EXPECT_TRUE(QDir(src).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(ReadFile(src + QStringLiteral("/sub/b.txt")), QByteArray("bbbbb"));
    EXPECT_EQ(DeleteDirFiles(QString()), 0);
}

TEST(FileUtils, EnsureDirExistsAsksBeforeCreating)
{
    QTemporaryDir tmp;
    const QString missing = tmp.path() + QStringLiteral("/new/folder");
    {
        // The scripted answer is No. An existing folder gives 0 without a question; the missing
        // one gives 1 after one question and is not created.
        TRecordingResponder answers({mrNo});
        EXPECT_EQ(EnsureDirExists(tmp.path()), 0);
        EXPECT_TRUE(answers.Requests().isEmpty());
        EXPECT_EQ(EnsureDirExists(missing), 1);
        ASSERT_EQ(answers.Requests().size(), 1);
        EXPECT_EQ(answers.Requests()[0].Text,
                  QStringLiteral("Directory not found - try to create \"") + missing + QStringLiteral(" ?"));
        EXPECT_EQ(answers.Requests()[0].Type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(answers.Requests()[0].Buttons, TMsgDlgButtons(mbYes | mbNo));
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    {
        TRecordingResponder answers({mrYes});
        EXPECT_EQ(EnsureDirExists(missing), 0);
        EXPECT_TRUE(QFileInfo(missing).isDir());
        EXPECT_EQ(answers.Requests().size(), 1);
    }
    {
        // An ordinary file stands where a parent folder would be needed, so the creation fails for
        // every user, the superuser included. Two answers are scripted because the failure message
        // follows the confirmation.
        WriteBytes(tmp.path() + QStringLiteral("/plain"), "x");
        const QString impossible = tmp.path() + QStringLiteral("/plain/sub");
        TRecordingResponder answers({mrYes, mrOk});
        EXPECT_EQ(EnsureDirExists(impossible), 1);
        ASSERT_EQ(answers.Requests().size(), 2);
        EXPECT_EQ(answers.Requests()[1].Text, QStringLiteral("Creation of directory failed: ") + impossible);
    }
}

TEST(FileUtils, ReadOnlyAndMakeWritable)
{
    QTemporaryDir tmp;
    const QString f = tmp.path() + QStringLiteral("/f");
    WriteBytes(f, "x");
    EXPECT_FALSE(IsReadOnlyFile(f));
    EXPECT_TRUE(MakeWritable(f));
    // A missing file is neither read-only nor can it be made writable, so both functions return
    // false.
    EXPECT_FALSE(MakeWritable(tmp.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(IsReadOnlyFile(tmp.path() + QStringLiteral("/missing")));

    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_TRUE(IsReadOnlyFile(f));
    // The superuser passes permission checks that stop others, so the outcome depends on who runs
    // the test, and each case needs its own expectations.
    if (::geteuid() == 0) {
        // To the superuser a protected file stays protected.
        EXPECT_FALSE(MakeWritable(f));
        EXPECT_TRUE(IsReadOnlyFile(f));
        // Its owner, an ordinary user, may clear the mark.
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0);
        // QTemporaryDir creates its folder for the owner alone. Without this change the ordinary
        // user could not reach the file inside it.
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
        // Giving up superuser rights can't be undone within a process, so it happens in a child
        // and the test run keeps its own rights.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to change first, since after setuid the process no longer has the
            // right to change it. Exit code 100 separates a failed switch of user from a failed
            // check, which gives 1. _exit ends the child without running destructors, so it
            // doesn't remove the parent's temporary folder.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
            ::_exit(MakeWritable(f) && !IsReadOnlyFile(f) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no valid exit code, so this is checked before the code is
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "could not become an ordinary user";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_TRUE(MakeWritable(f));
    }
    EXPECT_FALSE(IsReadOnlyFile(f));
}

TEST(TextLog, EnsureTrailingCRLF)
{
    // The expected values fit one rule: CRLF is added unless the 1-based position of the first
    // CRLF, or 0 if there is none, equals the length minus 1. For "ab\r\n" this is 3 = 4 - 1,
    // unchanged; for "a\r\nb\r\n" it is 2 against 5, so another one is added; for "a" it is 0 = 1
    // - 1, unchanged.
    struct Case
    {
        const char *in, *out;
    } cases[] = {{"a", "a"},
                 {"ab", "ab\r\n"},
                 {"ab\r\n", "ab\r\n"},
                 {"\r\n", "\r\n"},
                 {"", "\r\n"},
                 {"a\r\nb", "a\r\nb\r\n"},
                 {"a\r\nb\r\n", "a\r\nb\r\n\r\n"},
                 {"ab\n", "ab\n\r\n"}};
    for (const auto &c : cases)
        EXPECT_EQ(EnsureTrailingCRLF(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TextLog, AppendsWithTheClocksTime)
{
    QTemporaryDir tmp;
    // A fixed clock makes the time stamps predictable: 13:45:07 is written as 134507.
    TTestClock clock(EncodeDate(2024, 3, 1) + EncodeTime(13, 45, 7, 0));
    const TScopedClock scope(clock);
    const QString log = tmp.path() + QStringLiteral("/except.log");

    AppendToExceptLog(log, QStringLiteral("boom"), true, true);
    // Advances by 1000 milliseconds, so the next stamped entry ends in 08 instead of 07.
    clock.Advance(1000);
    // The two flags ask for the time stamp and for the line end. With both off the text is written
    // bare, so the next entry follows on the same line. Text is stored as UTF-8, where "ü" takes
    // the two bytes C3 BC.
    AppendToExceptLog(log, QString::fromUtf8("Müller"), false, false);
    AppendToExceptLog(log, QStringLiteral("x"), true, false);
    EXPECT_EQ(ReadFile(log), QByteArray("20240301_134507: boom\r\nM\xC3\xBCller20240301_134508: x"));

    // Never raises, even where the file cannot be written.
    AppendToExceptLog(tmp.path() + QStringLiteral("/missing/except.log"), QStringLiteral("lost"), true, true);
    // Opening the stream directly does raise for the same missing folder, so the silence above
    // comes from AppendToExceptLog.
    EXPECT_THROW(OpenAppendStream(tmp.path() + QStringLiteral("/missing/x.log")), Exception);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteTextToStream(buffer, QStringLiteral("line")));
    EXPECT_EQ(buffer.data(), QByteArray("line\r\n"));
}

TEST(TextLog, DefaultLogLiesInTheWritableProgramFolder)
{
    const QString log = WritableProgramDir() + QStringLiteral("/except.log");
    const bool existed = QFileInfo::exists(log);
    // The milliseconds make the text differ between runs, so an entry left by an earlier run can't
    // satisfy the check.
    const QString marker = QStringLiteral("marker %1").arg(QDateTime::currentMSecsSinceEpoch());
    // An empty file name selects the default log. This is the real log in the program folder, so
    // the test compares only its end and deletes the file only if it wasn't there before.
    AppendToExceptLog(QString(), marker, false, true);
    EXPECT_TRUE(ReadFile(log).endsWith((marker + QStringLiteral("\r\n")).toUtf8()));
    if (!existed) QFile::remove(log);
}

TEST(SelFilesForm, ButtonsCheckAndUncheckEveryLine)
{
    TfmSelFiles form;
    EXPECT_EQ(form.objectName(), QStringLiteral("fmSelFiles"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Files"));
    // The controls are looked up by object name, so renaming one in the form makes the lookup
    // return null and stops the test at the assertion below.
    auto *list = form.findChild<QListWidget *>(QStringLiteral("clbFiles"));
    auto *all = form.findChild<QPushButton *>(QStringLiteral("btnSelAll"));
    auto *none = form.findChild<QPushButton *>(QStringLiteral("btnDeselAll"));
    ASSERT_TRUE(list && all && none);
    EXPECT_EQ(list->size(), QSize(533, 369));
    EXPECT_EQ(all->text(), QStringLiteral("Select all"));
    EXPECT_EQ(none->text(), QStringLiteral("Deselect all"));
    QStringList buttons;
    for (const auto *b : form.findChildren<QPushButton *>())
        buttons << b->text();
    EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
    EXPECT_EQ(buttons.size(), 3);

    // New lines start unchecked. CheckedStates follows the order of the lines, so the mark set on
    // index 1 must come back as the second value.
    form.SetLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(form.CheckedStates(), (QList<bool>{false, false, false}));
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(form.CheckedStates(), (QList<bool>{false, true, false}));
    all->click();
    EXPECT_EQ(form.CheckedStates(), (QList<bool>{true, true, true}));
    none->click();
    EXPECT_EQ(form.CheckedStates(), (QList<bool>{false, false, false}));
}

TEST(FileDialogs, FolderAndFileDialogsGoThroughTheChooser)
{
    TScriptedChooser chooser;
    const TScopedFileChooser scope(chooser);

    QString folder = QStringLiteral("/start");
    // The chooser has no answer yet and so acts as cancelled: the result is false and the start
    // folder stays.
    EXPECT_FALSE(SelectFolderDialog(folder));
    EXPECT_EQ(folder, QStringLiteral("/start"));
    EXPECT_EQ(chooser.folderTitle, QStringLiteral("Select directory"));
    chooser.folderAnswer = QStringLiteral("/chosen");
    EXPECT_TRUE(SelectFolderDialog(folder));
    EXPECT_EQ(folder, QStringLiteral("/chosen"));

    QString file = QStringLiteral("stale");
    // A start folder that doesn't exist is replaced by the default one, and an empty filter by one
    // that shows all files. The unanswered dialog also clears "stale", unlike the folder dialog,
    // which keeps the old value.
    SelectFileDialog(QStringLiteral("/no/such/folder"), QString(), file);
    EXPECT_EQ(file, QString());
    EXPECT_EQ(chooser.openDir, DefaultChooserFolder());
    EXPECT_EQ(chooser.openFilter, QStringLiteral("All Files (*)"));

    QTemporaryDir tmp;
    chooser.openAnswer = QStringLiteral("/x/y.txt");
    SelectFileDialog(tmp.path(), QStringLiteral("Text files|*.txt;*.log|All|*.*"), file);
    EXPECT_EQ(file, QStringLiteral("/x/y.txt"));
    EXPECT_EQ(chooser.openDir, tmp.path());
    // The filter is translated from pairs separated by "|" with masks separated by ";" to Qt's
    // form with masks in brackets and ";;" between the entries. "*.*" becomes "*", which also
    // matches names without a dot.
    EXPECT_EQ(chooser.openFilter, QStringLiteral("Text files (*.txt *.log);;All (*)"));
}

TEST(FileDialogs, AFirstDialogOpensInTheBaseFolderThenWhereTheLastChoiceWasMade)
{
    // Only an empty value or a bare name is completed, with the last folder if there is one and
    // otherwise with the base folder. A value that already names a folder wins over both, and
    // backslashes are turned into slashes.
    struct Case
    {
        const char *Initial, *Last, *Expected;
    } cases[] = {
        {"", "", "/srv/siro"},
        {"", "/home/op/out", "/home/op/out"},
        {"Doe_John.csv", "", "/srv/siro/Doe_John.csv"}, // a bare proposed name
        {"Doe_John.csv", "/home/op/out", "/home/op/out/Doe_John.csv"},
        {"/data/pdf", "/home/op/out", "/data/pdf"}, // a folder the caller names
        {"/data/pdf/Doe.pdf", "", "/data/pdf/Doe.pdf"},
        {"\\data\\pdf", "", "/data/pdf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ChooserStartPath(QString::fromUtf8(c.Initial), QString::fromUtf8(c.Last), QStringLiteral("/srv/siro")),
            QString::fromUtf8(c.Expected))
            << c.Initial << " | " << c.Last;

    // The base path is shared by the whole program, so it is saved here and put back at the end
    // for the tests that follow.
    const QString saved = GeneralData().BasePath;
    QTemporaryDir base;
    GeneralData().BasePath = base.path();
    EXPECT_EQ(DefaultChooserFolder(), base.path());
    GeneralData().BasePath = base.path() + QStringLiteral("/missing");
    // A base path that doesn't exist falls back to the user's home folder and not to the program's
    // own folder.
    EXPECT_EQ(DefaultChooserFolder(), QDir::homePath());
    EXPECT_NE(DefaultChooserFolder(), ProgramDir());
    GeneralData().BasePath = saved;
}

TEST_F(FolderFixture, NamesResolveOnlyInsideTheirFolder)
{
    // The link points at the parent of src, so the same link can lead back into the folder or out
    // of it, depending on what follows.
    ASSERT_TRUE(QFile::link(tmp.path(), src + QStringLiteral("/sub/up")));
    // A name is judged by where it ends up, not by whether it contains ".." or a link:
    // "sub/../a.txt" is accepted, "sub/../../outside.txt" is not. The file need not exist yet, as
    // "new/later.ini" shows. Absolute paths are refused, drive letters included.
    struct
    {
        const char *name;
        const char *inside; // expected path below src, or nullptr for a refused name
    } cases[] = {{"a.txt", "a.txt"},
                 {"sub\\b.txt", "sub/b.txt"},
                 {"sub/../a.txt", "a.txt"},
                 {"new/later.ini", "new/later.ini"},
                 {"", nullptr},
                 {"/etc/passwd", nullptr},
                 {"C:\\siro\\pos.ini", nullptr},
                 {"../outside.txt", nullptr},
                 {"sub/../../outside.txt", nullptr},
                 {"sub/up/src/a.txt", "sub/up/src/a.txt"}, // the link leads back inside
                 {"sub/up/other.txt", nullptr}};           // ... or out of it
    for (const auto &c : cases) {
        // An accepted name returns with ".." and backslashes tidied but with links left as
        // written: "sub/up/src/a.txt" is not shortened to "a.txt". An empty result means refused,
        // so callers must check for it before using the path.
        const QString got = ResolveInsideFolder(src, QString::fromUtf8(c.name));
        if (c.inside)
            EXPECT_EQ(got, src + QLatin1Char('/') + QString::fromUtf8(c.inside)) << c.name;
        else
            EXPECT_TRUE(got.isEmpty()) << c.name << " gave " << got.toStdString();
    }
}
