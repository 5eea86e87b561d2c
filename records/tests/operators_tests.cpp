/*
 * Tests the operator label, the current user read from users.ini, the fixed-width patient record,
 * and the dialog that fetches such a record through an exchange folder. The dialog tests tie the
 * parts together: MakeRecord builds the bytes, TClinicPeer writes them as the answer to a request
 * file, and TfmZIS reads them. Peer and dialog share one test clock, which the peer's timer moves
 * while events are processed. The exchange folder has to be configured before a form is created.
 */
#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/config_ini_scope.h"
#include "platform/clock/clock.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/text/cp1252.h"
#include "platform/ui/message_dialogs.h"
#include "platform/wait/wait.h"
#include "records/operators/cis_record.h"
#include "records/operators/current_user.h"
#include "records/operators/zis_form.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A sign that is a dot, blank or empty means no operator: the label is then a single blank and the
// description is dropped, as with "Nobody".
TEST(OperatorLabel, Rules)
{
    struct Case
    {
        QString Short, Desc, Expected;
    };
    const Case cases[] = {
        {"AB", "Anna Berg", "AB : Anna Berg"}, // short sign left-aligned in three characters
        {"A", "Al", "A  : Al"},
        {"ABCD", "Long", "ABCD: Long"}, // a longer sign is not cut
        {".", "Nobody", " "},
        {"   ", "Blank", " "},
        {"", "", " "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatUserLabel(c.Short, c.Desc), c.Expected) << c.Short.toStdString();
}

// Points the global base path at an empty temporary folder, so that each test sees just the users
// file it writes itself. The path is shared by the whole process and is therefore put back
// afterwards.
class CurrentUser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        m_savedBase = GeneralData().BasePath;
        GeneralData().BasePath = m_base.path();
    }
    void TearDown() override { GeneralData().BasePath = m_savedBase; }

    void WriteUsers(const QString &name, const QByteArray &text) { WriteBytes(m_base.filePath(name), text); }

    QTemporaryDir m_base;
    QString m_savedBase;
};

// The getters answer from the file only between opening and closing. Before and after the scope
// they give empty texts, and the label falls back to a single blank.
TEST_F(CurrentUser, ReadsCurrentSectionWhileOpen)
{
    WriteUsers("users.ini", "[Current]\nShort=MK\nDesc=Maria Kern\n");
    EXPECT_EQ(GetCurrentUserShort(), "");
    EXPECT_EQ(GetCurrentUserLabel(), " ");
    {
        TCurrentUserScope scope;
        EXPECT_EQ(GetCurrentUserShort(), "MK");
        EXPECT_EQ(GetCurrentUserDesc(), "Maria Kern");
        EXPECT_EQ(GetCurrentUserLabel(), "MK : Maria Kern");
    }
    EXPECT_EQ(GetCurrentUserDesc(), "");
}

// Opening is counted: after two calls of InitCurrentUser the first FreeCurrentUser leaves the user
// readable, and the second closes it.
TEST_F(CurrentUser, SharedOpenLastsUntilLastUserFrees)
{
    WriteUsers("users.ini", "[Current]\nShort=.\nDesc=Nobody\n");
    InitCurrentUser();
    InitCurrentUser();
    FreeCurrentUser();
    EXPECT_EQ(GetCurrentUserDesc(), "Nobody");
    EXPECT_EQ(GetCurrentUserLabel(), " ");
    FreeCurrentUser();
    EXPECT_EQ(GetCurrentUserDesc(), "");
    // The count must stop at zero. If it fell to -1, the next InitCurrentUser would merely bring
    // it back to 0 and the description would stay empty.
    FreeCurrentUser(); // one too many changes nothing
    InitCurrentUser();
    EXPECT_EQ(GetCurrentUserDesc(), "Nobody");
    FreeCurrentUser();
}

// The file is found under its upper-case name and opened without write access. Mode and bytes must
// be unchanged afterwards, and no second file in lower case may appear beside it.
TEST_F(CurrentUser, ProtectedFileIsReadAsItStands)
{
    WriteUsers("USERS.INI", "[Current]\nShort=JS\nDesc=Jo Sand\n");
    const QString path = m_base.filePath("USERS.INI");
    SetFileMode(path, 0444);
    const QByteArray before = ReadBytes(path);
    {
        TCurrentUserScope scope;
        EXPECT_EQ(GetCurrentUserLabel(), "JS : Jo Sand");
    }
    EXPECT_EQ(FileMode(path), 0444);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(QFileInfo::exists(m_base.filePath("users.ini")));
}

TEST_F(CurrentUser, MissingFileIsNeverCreated)
{
    {
        TCurrentUserScope scope;
        EXPECT_EQ(GetCurrentUserShort(), "");
        EXPECT_EQ(GetCurrentUserLabel(), " ");
    }
    // Hidden entries are listed too, so a leftover lock or temporary file would also fail the
    // test.
    EXPECT_EQ(QDir(m_base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The defaults form a valid record, so a test changes just the field it is about.
struct TRecordFields
{
    QString Tag = "PAL";
    QString ID = "1234567";
    QString Name = "Muster";
    QString Name2;
    QString Day = "07", Month = "03", Year = "1961";
    QString Sex = "M";
    QString FirstName = "Hans";
};

// Overwrites bytes in place. The text is encoded before it is cut, so the width counts bytes, and
// as many bytes are replaced as are put in, which keeps the record length and all later offsets.
// "Muster" at offset 32 fills bytes 32 to 37 and leaves the rest of its 30 blank.
void Put(QByteArray &record, int offset, int width, const QString &text)
{
    const QByteArray bytes = EncodeWindows1252(text).left(width);
    record.replace(offset, bytes.size(), bytes);
}

// 256 blank-padded bytes laid out as the clinic system writes them.
QByteArray MakeRecord(const TRecordFields &f)
{
    // Offsets count from 0. A blank separates most fields, for example byte 23 between the tag (20
    // to 22) and the identifier (24 to 30). The trailer starts at 122 and has 134 bytes, which
    // ends the record at exactly 256.
    QByteArray r(CisRecordSize, ' ');
    Put(r, 0, 20, "HDR0000000000000001");
    Put(r, 20, 3, f.Tag);
    Put(r, 24, 7, f.ID);
    Put(r, 32, 30, f.Name);
    Put(r, 63, 30, f.Name2);
    Put(r, 94, 2, f.Day);
    Put(r, 96, 1, ".");
    Put(r, 97, 2, f.Month);
    Put(r, 99, 1, ".");
    Put(r, 100, 4, f.Year);
    Put(r, 105, 1, f.Sex);
    Put(r, 107, 15, f.FirstName);
    Put(r, 122, 134, "TRAILER");
    return r;
}

// Covers how the parser joins names, maps the sex and treats bad dates, then the two reasons for
// refusing a record: a wrong length and a wrong tag.
TEST(CisRecord, Fields)
{
    struct Case
    {
        const char *What;
        TRecordFields Fields;
        QString Name, Sex;
        TDateTime Birth;
    };
    TRecordFields joined;
    joined.Name = "Meier";
    joined.Name2 = "Schulz";
    TRecordFields secondOnly;
    secondOnly.Name = "";
    secondOnly.Name2 = "Schulz";
    TRecordFields female;
    female.Sex = "V";
    // Parts that are not numbers are replaced one by one: day 1, month 1, year 1900.
    TRecordFields noNumbers;
    noNumbers.Day = "xx";
    noNumbers.Month = "";
    noNumbers.Year = "yyyy";
    // Here all parts are numbers but 31 February does not exist. The record is still accepted,
    // with a birth date of 0 instead of the defaults.
    TRecordFields impossible;
    impossible.Day = "31";
    impossible.Month = "02";
    TRecordFields blankInName;
    blankInName.Name = "van Dyk"; // ends at the first blank
    const Case cases[] = {
        {"two family names", joined, "Meier-Schulz", "M", EncodeDate(1961, 3, 7)},
        {"second name alone", secondOnly, "Schulz", "M", EncodeDate(1961, 3, 7)},
        {"V is F", female, "Muster", "F", EncodeDate(1961, 3, 7)},
        {"defaults", noNumbers, "Muster", "M", EncodeDate(1900, 1, 1)},
        {"impossible date", impossible, "Muster", "M", 0},
        {"blank ends a field", blankInName, "van", "M", EncodeDate(1961, 3, 7)},
    };
    for (const Case &c : cases) {
        TCisPatient p;
        ASSERT_TRUE(ParseCisRecord(MakeRecord(c.Fields), p)) << c.What;
        EXPECT_EQ(p.Name, c.Name) << c.What;
        EXPECT_EQ(p.Sex, c.Sex) << c.What;
        EXPECT_EQ(p.BirthDate, c.Birth) << c.What;
        EXPECT_EQ(p.FirstName, "Hans") << c.What;
        EXPECT_EQ(p.PatID, "1234567") << c.What;
    }
    TCisPatient p;
    // One byte short of the full 256 is already refused.
    EXPECT_FALSE(ParseCisRecord(MakeRecord({}).left(255), p));
    TRecordFields wrongTag;
    wrongTag.Tag = "PAX";
    EXPECT_FALSE(ParseCisRecord(MakeRecord(wrongTag), p));
}

// Plays the clinic system on the exchange folder: it answers each request file with an answer
// file of the same name, once the test clock has passed AnswerAfterMs since the request
// appeared. Every tick moves the test clock on, so the dialog's waits run out quickly.
class TClinicPeer : public QObject
{
public:
    // The timer fires only while events are processed on this thread, so the peer works during the
    // dialog's waits and stands still otherwise. The clock is held by reference and must outlive
    // the peer.
    TClinicPeer(TTestClock &clock, QString dir) : m_clock(clock), m_dir(std::move(dir))
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start();
    }

    // Forgets the requests seen, before the next query.
    void Reset(std::optional<QByteArray> answer, qint64 answerAfterMs = 0)
    {
        Answer = std::move(answer);
        AnswerAfterMs = answerAfterMs;
        Requests.clear();
        m_pending.clear();
    }

    std::optional<QByteArray> Answer; // none: the clinic system never answers
    qint64 AnswerAfterMs = 0;
    QStringList Requests; // names of the request files seen

private:
    void Tick()
    {
        for (const QString &name : QDir(m_dir).entryList({"*.req"}, QDir::Files | QDir::System)) {
            // A request file can lie in the folder for many ticks. Just its first sighting sets
            // m_seenAt; renewing it on each tick would keep the elapsed time at 0, and a delayed
            // answer would never be due.
            if (Requests.contains(name)) continue;
            Requests.append(name);
            m_pending = QFileInfo(name).completeBaseName() + ".pat";
            m_seenAt = m_clock.NowMs();
        }
        // A late answer is written even when the request has gone meanwhile.
        if (Answer && !m_pending.isEmpty() && m_clock.NowMs() - m_seenAt >= AnswerAfterMs) {
            WriteBytes(m_dir + "/" + m_pending, *Answer);
            // One answer per Reset. Without this the next tick would write the file again after
            // the dialog had removed it.
            Answer.reset();
        }
        // Comes after the check, so a request with no delay is answered in the tick that first
        // sees it. With a delay of 1200 ms it takes 24 further ticks of 50 ms, if nothing else
        // moves the clock.
        m_clock.Advance(50);
    }

    TTestClock &m_clock;
    QString m_dir;
    QTimer m_timer;
    QString m_pending;
    qint64 m_seenAt = 0;
};

// Gives each test its own exchange folder, a test clock and a running peer. Until a test calls
// Reset the peer has no answer and just moves the clock on.
class CisExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // Deep enough that a faulty "../" escape still lands inside the temporary folder.
        m_dir = m_tmp.filePath("site/exchange/cis");
        ASSERT_TRUE(QDir().mkpath(m_dir));
        // Configured with a trailing slash, while the form is expected to report the folder
        // without one.
        UseExchangeDir(m_dir + "/");
        // Always someone who moves the clock on, so no wait can hang a test.
        m_peer = std::make_unique<TClinicPeer>(m_clock, m_dir);
    }
    void TearDown() override { m_sysScope.reset(); }

    void UseExchangeDir(const QString &dir)
    {
        // Calling this again ends the previous scope before the new one starts, so the two
        // overrides never nest.
        m_sysScope.emplace(&TGeneralData::SysIni, m_tmp.filePath("diroduro.ini"),
                           "[CIS]\nDirectory=" + dir.toUtf8() + "\n");
    }

    // Every file and folder below the temporary folder, relative to it.
    QStringList AllEntries() const
    {
        QStringList entries;
        QDirIterator it(m_tmp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(QDir(m_tmp.path()).relativeFilePath(it.next()));
        // The iterator promises no order, and the lists taken before and after a query are
        // compared element by element.
        entries.sort();
        return entries;
    }

    QStringList ExchangeFiles() const
    {
        return QDir(m_dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // Types the identifier and runs one query, as a click on "Start query".
    void Query(TfmZIS &form, const QString &id)
    {
        // The click runs the whole exchange before it returns, so callers can check the form's
        // result and the folder right away.
        form.edPatID->setText(id);
        form.btnExchg->click();
    }

    static QString ConnectionError(const QString &detail) { return "Connection error\nError message: " + detail; }

    // The order matters, as members are destroyed from last to first: the peer goes before the
    // clock it refers to, and the temporary folder goes last.
    QTemporaryDir m_tmp;
    QString m_dir;
    std::optional<TScopedConfigIni> m_sysScope;
    TTestClock m_clock;
    TScopedClock m_clockScope{m_clock};
    std::unique_ptr<TClinicPeer> m_peer;
};

// Follows a record through the whole exchange: the blanks around the typed identifier are dropped
// from the request name, the umlauts survive the single-byte encoding, and V arrives as F. Both
// the request and the answer file are gone at the end.
TEST_F(CisExchange, GoodRecordIsTakenOver)
{
    TRecordFields f;
    f.Name = "M\u00fcller";
    f.Sex = "V";
    f.FirstName = "J\u00fcrgen";
    TClinicPeer &peer = *m_peer;
    peer.Reset(MakeRecord(f), 1200);
    TRecordingResponder responder;
    TfmZIS form;
    EXPECT_EQ(form.ExchangeDir(), m_dir);
    EXPECT_EQ(form.lbXDir->text(), "Exchange directory: " + m_dir);

    Query(form, " 1234567 ");
    EXPECT_EQ(responder.Texts(), QStringList());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(peer.Requests, QStringList{"1234567.req"});
    EXPECT_EQ(form.PatID, "1234567");
    EXPECT_EQ(form.PatName, "M\u00fcller");
    EXPECT_EQ(form.PatFirstName, "J\u00fcrgen");
    EXPECT_EQ(form.PatSex, "F");
    EXPECT_EQ(form.PatBirthDate, EncodeDate(1961, 3, 7));
    EXPECT_EQ(ExchangeFiles(), QStringList());
    // A disabled button ignores click(), so a form that left it disabled could not run another
    // query.
    EXPECT_TRUE(form.btnExchg->isEnabled());
}

// Whatever goes wrong, the dialog shows exactly one message, is not accepted, keeps its patient
// fields empty and leaves the folder empty. This holds even for the other patient, whose record is
// readable but carries a different identifier.
TEST_F(CisExchange, FailuresTakeNothingOverAndCleanUp)
{
    TRecordFields wrongTag;
    wrongTag.Tag = "PAT";
    TRecordFields otherPatient;
    otherPatient.ID = "7654321";
    struct Case
    {
        const char *What;
        std::optional<QByteArray> Answer;
        QString Detail;
    };
    // An empty answer and no answer differ: the first makes the peer write a file of zero bytes,
    // the second makes it write nothing, so the dialog runs into its timeout.
    const Case cases[] = {
        {"short answer", MakeRecord({}).left(100), "Patient does not exist (check ID number)!"},
        {"empty answer", QByteArray(""), "Patient does not exist (check ID number)!"},
        {"wrong tag", MakeRecord(wrongTag), "Wrong file contents!"},
        {"no answer", std::nullopt, "Response timeout, got no patient file"},
        {"other patient", MakeRecord(otherPatient), "Patient Muster, Hans found, correct ID is: 7654321"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const qint64 start = m_clock.NowMs();
        TClinicPeer &peer = *m_peer;
        peer.Reset(c.Answer);
        TRecordingResponder responder;
        TfmZIS form;
        Query(form, "1234567");
        EXPECT_EQ(responder.Texts(), QStringList{ConnectionError(c.Detail)});
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.PatID, "");
        EXPECT_EQ(form.PatName, "");
        EXPECT_EQ(peer.Requests, QStringList{"1234567.req"});
        EXPECT_EQ(ExchangeFiles(), QStringList());
        if (!c.Answer) {
            // Ten waits of 500 ms on the clock, each overshooting by at most one tick.
            EXPECT_GE(m_clock.NowMs() - start, 5000);
            EXPECT_LE(m_clock.NowMs() - start, 5500);
        }
    }
}

TEST_F(CisExchange, LateAnswerIsReadByTheNextQuery)
{
    TClinicPeer &peer = *m_peer;
    // 6000 ms lies beyond the roughly 5000 ms the dialog waits, so the answer arrives after the
    // query has failed.
    peer.Reset(MakeRecord({}), 6000);
    TRecordingResponder responder;
    TfmZIS form;
    Query(form, "1234567");
    EXPECT_EQ(responder.Texts(), QStringList{ConnectionError("Response timeout, got no patient file")});
    EXPECT_TRUE(WaitProcessingMessages(60000, [&] { return QFileInfo::exists(m_dir + "/1234567.pat"); }));
    EXPECT_EQ(ExchangeFiles(), QStringList{"1234567.pat"});

    // The peer has already spent its answer, so this query can succeed only by reading the file
    // left behind. The message count stays at 1, the timeout of the first query.
    Query(form, "1234567");
    EXPECT_EQ(responder.Texts().size(), 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.PatName, "Muster");
    EXPECT_EQ(ExchangeFiles(), QStringList());
}

TEST_F(CisExchange, UnsafeIdentifierIsRefusedWithoutAnyFile)
{
    TClinicPeer &peer = *m_peer;
    peer.Reset(MakeRecord({}));
    // Taken from the top of the temporary folder, not just the exchange folder, so that a file
    // written through "../x" would show up as well.
    const QStringList before = AllEntries();
    // Besides path parts, the list has an identifier of eight characters, one over the limit, a
    // letter outside ASCII, and blanks or a line break in the middle.
    const QString ids[] = {"../x",  "../../etc/x", "a/b",  "/tmp/x",  "12345678", "",   "   ",
                           "12 34", "x.y",         "ab*c", "\u00e41", "a\\b",     "..", "x\ny"};
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        TRecordingResponder responder;
        TfmZIS form;
        Query(form, id);
        // Fatal on purpose, because the next line reads the first text and needs it to exist.
        ASSERT_EQ(responder.Texts().size(), 1);
        EXPECT_TRUE(responder.Texts()[0].startsWith("Invalid patient ID\nError message: Enter 1 to 7 letters"));
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(AllEntries(), before);
    }
    EXPECT_EQ(peer.Requests, QStringList());
}

// A link with the name of the request file already points to a file outside the folder. Opening it
// for writing would overwrite the target, so the dialog must report that it cannot create the
// request and leave "keep me" intact.
TEST_F(CisExchange, RequestNeverFollowsALinkOutOfTheFolder)
{
    const QString outside = m_tmp.filePath("outside.txt");
    WriteBytes(outside, "keep me");
    ASSERT_TRUE(QFile::link(outside, m_dir + "/1234567.req"));
    TRecordingResponder responder;
    TfmZIS form;
    Query(form, "1234567");
    EXPECT_EQ(responder.Texts(), QStringList{ConnectionError("unable to create file: " + m_dir + "/1234567.req")});
    EXPECT_EQ(ReadBytes(outside), "keep me");
}

// Tries a folder that is not there and an unset path. Both give the same message, ending in the
// configured value, and the query must not create the folder itself.
TEST_F(CisExchange, MissingExchangeFolder)
{
    for (const QString &dir : {m_tmp.filePath("none"), QString()}) {
        SCOPED_TRACE(dir.toStdString());
        UseExchangeDir(dir);
        TRecordingResponder responder;
        TfmZIS form;
        Query(form, "1234567");
        EXPECT_EQ(responder.Texts(), QStringList{ConnectionError("Exchange directory does not exist: " + dir)});
        EXPECT_FALSE(QFileInfo::exists(m_tmp.filePath("none")));
    }
}

} // namespace
