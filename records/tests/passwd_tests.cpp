// The database password lock: the stored form, the protection states and both dialogs, on a
// registry store of the test's own.

#include "common/dialogs/modal_runner.h"
#include "common/testkit/click_visible.h"
#include "platform/registry/registry.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/registry_values.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"
#include "records/passwd/passwd_form.h"
#include "records/passwd/password_scramble.h"
#include "records/passwd/pwd_dlg.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Exercises the password lock from the scramble functions up to the modal dialogs, on settings
// that SetUp gives anew to every fixture test. A test plants a scrambled value with Store, runs
// Execute with 0 to check a password or with 1 to set one, and plays the operator in a modal
// runner's callback, mostly through Answer. The outcome is then read from the dialog's result,
// from the State left in the lock object and from the registry through StoredPlain. The runner has
// to be in scope before Execute is called, because its callback supplies the dialog's answer.
const QString kKey = QString::fromLatin1(kPasswordRegKey);

class PasswordTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion leaves just the function it stands in, so without this wrapper SetUp
        // would go on after a failure in the base class.
        ASSERT_NO_FATAL_FAILURE(TempFolderTest::SetUp());
        dialog.RegKey = kKey;
        // Store and StoredRaw use the same key and the same value name, so helpers and dialog meet
        // on one registry value. Change the three places together.
        dialog.RegVal = QStringLiteral("Design");
        // The three special passwords must differ from each other and from the user passwords in
        // the tests, because the state is told by which of them the stored text equals: Init-1
        // loads as pwNone, Clear-1 as pwCleared.
        dialog.SetMasterPassword(QStringLiteral("Master-1"));
        dialog.SetInitPassword(QStringLiteral("Init-1"));
        dialog.SetClearPassword(QStringLiteral("Clear-1"));
    }

    // Writes past the dialog, so that a test can begin from any stored password without first
    // running Execute(1).
    static void Store(const QString &plain)
    {
        WriteRegValue(TRegistryRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("Design"), ScramblePassword(plain));
    }

    static QString StoredRaw()
    {
        // The marker keeps a missing value apart from an empty one, which is what scrambling an
        // empty password gives.
        return RegValue(TRegistryRoot::HKEY_CURRENT_USER, kKey, QStringLiteral("Design"), QStringLiteral("<none>"));
    }

    static QString StoredPlain()
    {
        const QString raw = StoredRaw();
        // The marker is passed on as it is. Unscrambling would stop at its first pair, which is no
        // hex number, and turn "nothing stored" into an empty password.
        return raw == QLatin1String("<none>") ? raw : UnscramblePassword(raw);
    }

    // The base class, and with it m_dir, is constructed before the members, so the path can be
    // used here. Standing before dialog, the registry scope is also set up first and taken down
    // last.
    TScopedRegistryDir m_registry{m_dir.filePath("reg")};
    TPwdDlg dialog;
};

// Types each entry into the dialog and presses Enter in its edit, as the operator would; the
// dialog's result once it ended, or -1 when it is still open.
struct TEntry
{
    QString Password;
    QString Confirm; // only typed when the confirmation line shows
};

// An entry takes one Enter in a check and two when the confirmation line shows. Several entries
// play an operator who is asked again within the same dialog.
int Answer(QDialog &d, const QList<TEntry> &entries, QStringList *captions = nullptr)
{
    // A cast to a reference throws when some other dialog was opened, so the test fails here
    // rather than working on the wrong form.
    auto &form = dynamic_cast<TfmPasswd &>(d);
    if (captions) *captions << form.windowTitle();
    // A new QDialog already reports 0, the same as Rejected, so "not ended yet" needs a value of
    // its own.
    d.setResult(-1);
    for (const TEntry &entry : entries) {
        form.edPasswd->setText(entry.Password);
        QTest::keyClick(form.edPasswd, Qt::Key_Return);
        // Both conditions count: a check shows no confirmation line, and a dialog that ended on
        // the first Enter must not get further keys.
        if (form.ConfirmVisible() && d.result() == -1) {
            EXPECT_TRUE(form.edConfirm->text().isEmpty()) << "Enter in the password edit empties the confirmation";
            form.edConfirm->setText(entry.Confirm);
            QTest::keyClick(form.edConfirm, Qt::Key_Return);
        }
        // Differing inputs leave the result at -1, and the next entry is typed. Once a result is
        // set, the rest of the list is left alone.
        if (d.result() != -1) break;
    }
    return d.result();
}

TEST(PasswordScramble, RoundTripsAndWritesTwoHexDigitsPerCharacter)
{
    // The texts run from empty through repeated characters up to the limit of 255. With two digits
    // for a character, the 10 characters of "Secret 42!" become 20 digits.
    for (const QString &plain : {QString(), QStringLiteral("a"), QStringLiteral("Secret 42!"),
                                 QStringLiteral("aaaaaaaaaaaaaaaa"), QStringLiteral("x").repeated(255)}) {
        const QString stored = ScramblePassword(plain);
        EXPECT_EQ(stored.size(), 2 * plain.size()) << plain.toStdString();
        EXPECT_EQ(stored, stored.toUpper());
        for (const QChar c : stored)
            EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c));
        EXPECT_EQ(UnscramblePassword(stored), plain);
    }
    // The running key makes equal characters differ, and the text is no plain hex dump.
    const QString same = ScramblePassword(QStringLiteral("aaaa"));
    EXPECT_NE(same.mid(0, 2), same.mid(2, 2));
    EXPECT_NE(same, QString::fromLatin1(QByteArray("aaaa").toHex().toUpper()));
    // Cut to 255 characters.
    EXPECT_EQ(ScramblePassword(QStringLiteral("y").repeated(300)).size(), 510);
    // The cut shows on the way back as well: 45 of the 300 characters are gone.
    EXPECT_EQ(UnscramblePassword(ScramblePassword(QStringLiteral("y").repeated(300))),
              QStringLiteral("y").repeated(255));
    // Any text round-trips, not only single-byte characters.
    EXPECT_EQ(UnscramblePassword(ScramblePassword(QStringLiteral("Grüße €"))), QStringLiteral("Grüße €"));
    // A damaged value ends at its first pair that is no number.
    const QString two = ScramblePassword(QStringLiteral("ab"));
    // left(2) keeps the pair that stands for a, and ZZ takes the place of the pair for b.
    EXPECT_EQ(UnscramblePassword(two.left(2) + QStringLiteral("ZZ")), QStringLiteral("a"));
    // Two characters give four digits, so the 7 is half a pair and is ignored.
    EXPECT_EQ(UnscramblePassword(two + QStringLiteral("7")), QStringLiteral("ab"));
}

TEST_F(PasswordTest, SettersKeepTheScrambledForms)
{
    // Comparing with a second call works because ScramblePassword gives the same digits for the
    // same text every time. A random part in the scrambling would break these checks.
    EXPECT_EQ(dialog.EncryptedMaster(), ScramblePassword(QStringLiteral("Master-1")));
    EXPECT_EQ(dialog.EncryptedInit(), ScramblePassword(QStringLiteral("Init-1")));
    EXPECT_EQ(dialog.EncryptedClear(), ScramblePassword(QStringLiteral("Clear-1")));
}

TEST_F(PasswordTest, LoadStateFollowsTheStoredValue)
{
    // A missing value is no failure: LoadState still returns true and sets pwNone.
    EXPECT_TRUE(dialog.LoadState());
    EXPECT_EQ(dialog.State, pwNone) << "nothing stored";
    const struct
    {
        QString Stored;
        uint8_t State;
    } cases[] = {
        {QStringLiteral("Master-1"), pwMaster},
        {QStringLiteral("Clear-1"), pwCleared},
        {QStringLiteral("Init-1"), pwNone},
        {QStringLiteral("hello"), pwUser},
    };
    for (const auto &c : cases) {
        Store(c.Stored);
        // None of the expected states is 99, so a LoadState that left State untouched could not
        // pass on the value of the row before.
        dialog.State = 99;
        EXPECT_TRUE(dialog.LoadState());
        EXPECT_EQ(dialog.State, c.State) << c.Stored.toStdString();
    }
}

TEST_F(PasswordTest, CheckDialogPaths)
{
    // The master password gets in with nothing stored and also over a user password. A stored
    // Clear-1 accepts a wrong entry, a stored Init-1 the empty one. Case counts: "User pw" against
    // "user pw" ends with mrCancel, while a wrong entry with nothing stored ends with mrAbort.
    const struct
    {
        QString Stored; // empty: nothing stored
        QString Typed;
        int Result;
        uint8_t State;
    } cases[] = {
        {QString(), QStringLiteral("Master-1"), mrOk, pwMaster},
        {QString(), QStringLiteral("anything"), mrAbort, pwEntry},
        {QStringLiteral("Clear-1"), QStringLiteral("anything"), mrOk, pwCleared},
        {QStringLiteral("Init-1"), QString(), mrOk, pwNone},
        {QStringLiteral("user pw"), QStringLiteral("user pw"), mrOk, pwUser},
        {QStringLiteral("user pw"), QStringLiteral("User pw"), mrCancel, pwEntry},
        {QStringLiteral("user pw"), QStringLiteral("Master-1"), mrOk, pwMaster},
    };
    for (const auto &c : cases) {
        // Removing the key clears the value of the previous row, which the rows with nothing
        // stored would otherwise find.
        DeleteRegKey(TRegistryRoot::HKEY_CURRENT_USER, kKey);
        if (!c.Stored.isEmpty()) Store(c.Stored);
        int result = 0;
        QStringList captions;
        // Execute returns just a bool, which cannot tell mrCancel from mrAbort, so the callback
        // keeps the dialog's exact result on its way through.
        TScopedModalRunner runner([&](QDialog &d) { return result = Answer(d, {{c.Typed, {}}}, &captions); });
        TRecordingResponder boxes;
        EXPECT_EQ(dialog.Execute(0), c.Result == mrOk) << c.Stored.toStdString() << " / " << c.Typed.toStdString();
        EXPECT_EQ(result, c.Result) << c.Stored.toStdString() << " / " << c.Typed.toStdString();
        EXPECT_EQ(dialog.State, c.State) << c.Stored.toStdString() << " / " << c.Typed.toStdString();
        EXPECT_EQ(captions, QStringList{QStringLiteral("Password Required")});
        EXPECT_TRUE(boxes.Requests().isEmpty());
        EXPECT_EQ(StoredPlain(), c.Stored.isEmpty() ? QStringLiteral("<none>") : c.Stored) << "a check stores nothing";
    }
}

TEST_F(PasswordTest, CheckWithoutMasterPasswordNeverTakesAnEmptyEntryForIt)
{
    // An empty master password means that there is none. Without that rule the empty entry typed
    // below would equal it and pass as pwMaster.
    dialog.SetMasterPassword(QString());
    EXPECT_FALSE(dialog.HasMasterPassword());
    Store(QStringLiteral("user pw"));
    TScopedModalRunner runner([&](QDialog &d) { return Answer(d, {{QString(), {}}}); });
    EXPECT_FALSE(dialog.Execute(0));
    EXPECT_EQ(dialog.State, pwEntry);
    EXPECT_FALSE(dialog.IsMasterPassword(QString()));
}

TEST_F(PasswordTest, NewPasswordDialogPaths)
{
    // An empty new password is stored as the Clear text, which later loads as pwCleared. Typing
    // the master password succeeds too, but leaves "old" in the store.
    const struct
    {
        QString Typed;
        QString Stored; // plain text in the store afterwards
        uint8_t State;
    } cases[] = {
        {QStringLiteral("new one"), QStringLiteral("new one"), pwUser},
        {QString(), QStringLiteral("Clear-1"), pwCleared},
        {QStringLiteral("Master-1"), QStringLiteral("old"), pwMaster},
    };
    for (const auto &c : cases) {
        Store(QStringLiteral("old"));
        QStringList captions;
        TScopedModalRunner runner([&](QDialog &d) { return Answer(d, {{c.Typed, c.Typed}}, &captions); });
        TRecordingResponder boxes;
        EXPECT_TRUE(dialog.Execute(1)) << c.Typed.toStdString();
        EXPECT_EQ(dialog.State, c.State) << c.Typed.toStdString();
        EXPECT_EQ(StoredPlain(), c.Stored) << c.Typed.toStdString();
        EXPECT_EQ(captions, QStringList{QStringLiteral("Enter and confirm new password")});
        EXPECT_TRUE(boxes.Requests().isEmpty());
    }
    // Two empty entries switch the protection off for the next start.
    Store(QStringLiteral("old"));
    {
        TScopedModalRunner runner([&](QDialog &d) { return Answer(d, {{QString(), QString()}}); });
        ASSERT_TRUE(dialog.Execute(1));
    }
    // Derives the state again from the registry, as a new start would, in place of the one Execute
    // left behind.
    dialog.LoadState();
    EXPECT_EQ(dialog.State, pwCleared);
}

TEST_F(PasswordTest, DifferingInputsAreAskedAgainAndCancelKeepsTheOldPassword)
{
    Store(QStringLiteral("old"));
    TRecordingResponder boxes;
    {
        TScopedModalRunner runner([&](QDialog &d) {
            // One run of the dialog takes both entries: abc and abd raise the warning and leave it
            // open, then xyz typed twice ends it.
            return Answer(
                d, {{QStringLiteral("abc"), QStringLiteral("abd")}, {QStringLiteral("xyz"), QStringLiteral("xyz")}});
        });
        EXPECT_TRUE(dialog.Execute(1));
    }
    // Fatal on purpose, since at(0) below needs an element.
    ASSERT_EQ(boxes.Requests().size(), 1);
    EXPECT_EQ(boxes.Requests().at(0).Text, QStringLiteral("Inputs are not identical, re-enter!"));
    EXPECT_EQ(boxes.Requests().at(0).Caption, QStringLiteral("Warning"));
    EXPECT_EQ(boxes.Requests().at(0).Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(StoredPlain(), QStringLiteral("xyz"));

    // After a mismatch both edits are empty and the password edit has the focus.
    {
        TScopedModalRunner runner([&](QDialog &d) {
            auto &form = dynamic_cast<TfmPasswd &>(d);
            // The single entry is a mismatch, so Answer comes back with the dialog still open and
            // the edits can be looked at before Cancel ends it.
            Answer(d, {{QStringLiteral("abc"), QStringLiteral("abd")}});
            EXPECT_TRUE(form.edPasswd->text().isEmpty());
            EXPECT_TRUE(form.edConfirm->text().isEmpty());
            QTest::mouseClick(form.btnCancel, Qt::LeftButton);
            return d.result();
        });
        EXPECT_FALSE(dialog.Execute(1));
    }
    EXPECT_EQ(StoredPlain(), QStringLiteral("xyz"));
    EXPECT_EQ(dialog.State, pwEntry);
}

TEST_F(PasswordTest, EscapeEndsTheDialogAsCancel)
{
    TScopedModalRunner runner([&](QDialog &d) {
        // The key goes to the dialog itself, where QDialog turns Escape into a reject, and not to
        // an edit as in Answer.
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    EXPECT_FALSE(dialog.Execute(0));
}

TEST_F(PasswordTest, DialogShowsTheConfirmationLineOnlyForANewPassword)
{
    TfmPasswd form(dialog);
    EXPECT_EQ(form.objectName(), QStringLiteral("fmPasswd"));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.edPasswd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.edConfirm->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.lbConfirm->text(), QStringLiteral("Confirm Password:"));
    form.SetMode(0);
    // The form is not shown in this test, so isVisible would be false in both modes. isHidden
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(form.edConfirm->isHidden());
    EXPECT_TRUE(form.lbConfirm->isHidden());
    form.SetMode(1);
    EXPECT_FALSE(form.edConfirm->isHidden());
    EXPECT_FALSE(form.lbConfirm->isHidden());
}

TEST_F(PasswordTest, AFailedWriteEndsWithAbortAndKeepsThePreviousPassword)
{
    Store(QStringLiteral("old"));
    const QString hive = RegistryHiveFile(TRegistryRoot::HKEY_CURRENT_USER);
    // A folder in place of the hive file: every write fails, for root too.
    const QByteArray saved = ReadBytes(hive);
    ASSERT_TRUE(QFile::remove(hive));
    // The file has to be removed first, because a folder cannot be made under a name that a file
    // still holds.
    ASSERT_TRUE(QDir().mkpath(hive));
    int result = 0;
    {
        TScopedModalRunner runner([&](QDialog &d) {
            return result = Answer(d, {{QStringLiteral("new"), QStringLiteral("new")}});
        });
        EXPECT_FALSE(dialog.Execute(1));
    }
    // The two inputs agree, so mrAbort stems from the failed write and is distinct from the
    // operator's cancel.
    EXPECT_EQ(result, mrAbort);
    EXPECT_EQ(dialog.State, pwEntry);
    ASSERT_TRUE(QDir(hive).removeRecursively());
    WriteBytes(hive, saved);
    EXPECT_EQ(StoredPlain(), QStringLiteral("old"));
}

TEST_F(PasswordTest, TheStoredValueLivesInAFileOnlyItsUserCanRead)
{
    ASSERT_TRUE(dialog.WriteStoredPassword(QStringLiteral("pw")));
    const QString hive = RegistryHiveFile(TRegistryRoot::HKEY_CURRENT_USER);
    // The mask 077 keeps the bits of group and others: mode 0600 gives 0, while 0644 would give
    // 044.
    EXPECT_EQ(FileMode(hive) & 077, 0);
    // A store that others can read is made private before the next write.
    SetFileMode(hive, 0644);
    ASSERT_TRUE(dialog.WriteStoredPassword(QStringLiteral("pw2")));
    EXPECT_EQ(FileMode(hive), 0600);
    EXPECT_FALSE(ReadBytes(hive).contains("pw2"));
    QString read;
    EXPECT_TRUE(dialog.ReadStoredPassword(read));
    EXPECT_EQ(read, QStringLiteral("pw2"));
}

TEST_F(PasswordTest, ALinkInPlaceOfTheStoreIsReplacedNotWrittenThrough)
{
    // This first write makes the hive file exist, so that it can be removed and a link put under
    // its name.
    ASSERT_TRUE(dialog.WriteStoredPassword(QStringLiteral("pw")));
    const QString hive = RegistryHiveFile(TRegistryRoot::HKEY_CURRENT_USER);
    const QString other = m_dir.filePath("other.ini");
    WriteBytes(other, "[Elsewhere]\r\nkept=1\r\n");
    SetFileMode(other, 0644);
    const QByteArray otherBytes = ReadBytes(other);
    ASSERT_TRUE(QFile::remove(hive));
    ASSERT_TRUE(QFile::link(other, hive));

    ASSERT_TRUE(dialog.WriteStoredPassword(QStringLiteral("pw2")));
    // Content and mode of the link's target stay as they were, while the path of the store now
    // holds a private file of its own.
    EXPECT_EQ(ReadBytes(other), otherBytes);
    EXPECT_EQ(FileMode(other), 0644);
    EXPECT_FALSE(QFileInfo(hive).isSymLink());
    EXPECT_EQ(FileMode(hive), 0600);
    QString read;
    EXPECT_TRUE(dialog.ReadStoredPassword(read));
    EXPECT_EQ(read, QStringLiteral("pw2"));
    EXPECT_EQ(RegValue(TRegistryRoot::HKEY_CURRENT_USER, QStringLiteral("Elsewhere"), QStringLiteral("kept"),
                       QStringLiteral("<none>")),
              QStringLiteral("1"))
        << "the keys the link showed carry over";
}

TEST_F(PasswordTest, SettingsComeFromTheMachineStore)
{
    TPwdDlg fresh;
    LoadPasswordSettings(fresh);
    EXPECT_FALSE(fresh.HasMasterPassword()) << "no Master value: no master password";
    // Even without machine values Init and Clear are filled, and differently. If they were equal,
    // a stored value could not be told as pwNone or pwCleared.
    EXPECT_FALSE(fresh.InitPassword().isEmpty());
    EXPECT_FALSE(fresh.ClearPassword().isEmpty());
    EXPECT_NE(fresh.InitPassword(), fresh.ClearPassword());

    // The settings live under the same key as the password but in the machine root, whereas the
    // password itself is kept under the current user.
    TRegistry machine(TRegistryRoot::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(kKey, true));
    ASSERT_TRUE(machine.WriteString(QStringLiteral("Master"), QStringLiteral("M")));
    ASSERT_TRUE(machine.WriteString(QStringLiteral("Init"), QStringLiteral("I")));
    ASSERT_TRUE(machine.WriteString(QStringLiteral("Clear"), QStringLiteral("C")));
    LoadPasswordSettings(fresh);
    EXPECT_EQ(fresh.MasterPassword(), QStringLiteral("M"));
    EXPECT_EQ(fresh.InitPassword(), QStringLiteral("I"));
    EXPECT_EQ(fresh.ClearPassword(), QStringLiteral("C"));
}

} // namespace

TEST_F(PasswordTest, OKButtonShowsAndConfirmsAsEnterDoes)
{
    Store(QStringLiteral("user pw"));
    struct Case
    {
        int Mode;
        const char *Password, *Confirm;
        bool Result;
        const char *Stored;
    };
    // The store is filled once before the loop, so the order matters: the first two rows need
    // "user pw", which the last one replaces.
    const Case cases[] = {{0, "user pw", "", true, "user pw"},
                          {0, "wrong", "", false, "user pw"},
                          {1, "new pw", "new pw", true, "new pw"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Password);
        TScopedModalRunner runner([&](QDialog &d) {
            auto &form = dynamic_cast<TfmPasswd &>(d);
            // Serves as in Answer: a click that ended nothing would return -1 and not pass for a
            // cancel.
            d.setResult(-1);
            d.show();
            form.edPasswd->setText(QString::fromLatin1(c.Password));
            form.edConfirm->setText(QString::fromLatin1(c.Confirm));
            EXPECT_TRUE(ClickVisible(form.btnOK));
            return d.result();
        });
        EXPECT_EQ(dialog.Execute(c.Mode), c.Result);
        EXPECT_EQ(StoredPlain(), QString::fromLatin1(c.Stored));
    }
}
