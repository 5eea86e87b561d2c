/*
 * Runs TMultiLang against a small dictionary in a temporary folder and checks what it translates,
 * what it records as missing and which files it reads and writes. Most tests call the fixture's
 * Open, which installs the translator globally, so that the free functions TranslateText and
 * TranslateFormat reach it, and then compare MissingList. Misses gather in memory and reach the
 * disk when the translator is destroyed, so a test that reads the file has to close the translator
 * first. The remaining tests use no fixture: one runs with no translator installed, the other
 * calls the static split and join helpers directly.
 */
#include "common/translate/multi_lang.h"

#include "common/translate/translate.h"
#include "platform/delphi/exceptions.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "translate_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// MissingList begins with this header line even when nothing was missed, so an expected list
// without misses is this one string and not an empty list.
const QString kHeader = QStringLiteral("English;German;French");
}

TEST_F(TranslatorTest, OpenDictionaryInGerman)
{
    auto translator = std::make_unique<TMultiLang>();
    // Called directly and not through Open, which would replace the derived miss file name before
    // FailFileName could be checked.
    translator->OpenDictionary(m_ini.get(), QStringLiteral("German"));
    EXPECT_TRUE(translator->Enabled());
    EXPECT_EQ(translator->CurrentLanguage(), QStringLiteral("German"));
    EXPECT_EQ(translator->BaseLanguage(), QStringLiteral("English"));
    EXPECT_EQ(translator->LanguageCount(), 3);
    EXPECT_EQ(translator->MissingList(), QStringList{kHeader});
    // Each program's German misses have a file of their own beside the system configuration.
    EXPECT_EQ(translator->FailFileName(), m_dir.path() + QStringLiteral("/dictfail__german_") +
                                              QFileInfo(ProgramFileName()).completeBaseName() + QStringLiteral(".csv"));
    // The dictionary's path stands in the configuration.
    EXPECT_EQ(m_ini->ReadString(QStringLiteral("Language"), QStringLiteral("Dict"), QString()), m_dictPath);
    // No miss: nothing is written when the translator ends.
    translator->SetFailFileName(m_failPath);
    translator.reset();
    EXPECT_FALSE(QFileInfo::exists(m_failPath));
}

// Where the misses go: beside the configuration, a bare-named one in the profile folder, and
// the user's data folder when the configuration's folder is protected (for the superuser too).
TEST_F(TranslatorTest, MissesFileBesideTheConfigurationUnlessItsFolderIsProtected)
{
    const QString program = QFileInfo(ProgramFileName()).completeBaseName();
    const QString name = QStringLiteral("dictfail__french_") + program + QStringLiteral(".csv");
    // Both folders are redirected into the temporary directory before the first configuration is
    // opened, so neither the bare-named file nor the fallback touches the user's real folders.
    const TEnvGuard config("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    const TEnvGuard data("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    const QString profile = m_dir.filePath(QStringLiteral("config/Ostrel"));
    const QString base = m_dir.filePath(QStringLiteral("base"));
    ASSERT_TRUE(QDir().mkpath(profile));
    ASSERT_TRUE(QDir().mkpath(base));
    // The two folders get identical files, so a difference in the resulting path can come only
    // from where the configuration lies.
    for (const QString &folder : {profile, base}) {
        ASSERT_TRUE(QFile::copy(m_dictPath, folder + QStringLiteral("/dict.csv")));
        WriteBytes(folder + QStringLiteral("/diroduro.ini"), "[Languages]\r\n1=English\r\n2=French\r\n");
    }

    // Every call opens a new configuration and translator, so the folder's current mode is looked
    // at again. The language check shows that the dictionary was really opened before its miss
    // file name is used.
    const auto failFileOf = [](const QString &iniName) {
        TExtInifile ini(iniName);
        TMultiLang translator;
        translator.OpenDictionary(&ini, QStringLiteral("French"));
        EXPECT_EQ(translator.CurrentLanguage(), QStringLiteral("French")) << iniName.toStdString();
        return translator.FailFileName();
    };
    EXPECT_EQ(failFileOf(base + QStringLiteral("/diroduro.ini")), base + QLatin1Char('/') + name);
    EXPECT_EQ(failFileOf(QStringLiteral("diroduro.ini")), profile + QLatin1Char('/') + name);

    SetFileMode(base, 0555);
    const QString fallback = failFileOf(base + QStringLiteral("/diroduro.ini"));
    // Write permission comes back before the checks, because the temporary directory has to delete
    // the files in this folder when the test ends.
    SetFileMode(base, 0755);
    EXPECT_EQ(fallback, m_dir.filePath(QStringLiteral("data/Ostrel/")) + program + QLatin1Char('/') + name);
    // No miss was recorded, so the folder exists because the translator prepared it along with the
    // name, not because a file was written there.
    EXPECT_TRUE(QFileInfo(QFileInfo(fallback).path()).isDir());
}

TEST_F(TranslatorTest, TextsAndNonTexts)
{
    Open(QStringLiteral("German"));
    struct Case
    {
        const char *text;
        const char *expected;
    };
    // Case does not matter in a lookup, so "STOP" finds the row of "Stop". Texts without real
    // words, such as "-12", "$1F" or a lone letter, come back exactly as given.
    const Case cases[] = {
        {"Stop", "Anhalten"},
        {"STOP", "Anhalten"},
        {"Patient", "Patient"}, // empty German cell
        {"Yes; No", "Ja; Nein"},
        {"5", "5"},
        {"-12", "-12"},
        {"$1F", "$1F"},
        {"x", "x"},
        {"12.5 %", "12.5 %"},
        {"", ""},
        {"→ ←", "→ ←"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslateText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // None of them is a miss.
    EXPECT_EQ(m_translator->MissingList(), QStringList{kHeader});
}

TEST_F(TranslatorTest, MissesRecordedOnceAndWrittenAtTheEnd)
{
    Open(QStringLiteral("German"));
    // Six lookups leave one row: the first records the text, and the other five, three of them in
    // capitals, match it without regard to case. Each call still returns the spelling it was
    // given.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TranslateText(QStringLiteral("Unknown text")), QStringLiteral("Unknown text"));
        EXPECT_EQ(TranslateText(QStringLiteral("UNKNOWN TEXT")), QStringLiteral("UNKNOWN TEXT"));
    }
    TranslateText(QStringLiteral("Grüße, \"Bediener\""));
    TranslateText(QStringLiteral("a; b"));
    // From another language the text stands in that language's column.
    m_translator->TranslateBetween(QStringLiteral("Unbekannt"), QStringLiteral("German"), QStringLiteral("French"));

    // A row has one field per language in header order, so an English miss is followed by two
    // empty fields and a German one stands between two separators. A text that holds the separator
    // is quoted, so "a; b" reads back as one field.
    const QStringList expected{kHeader, QStringLiteral("Unknown text;;"),
                               QStringLiteral("_\"Grüße, \"\"Bediener\"\"\";;"), QStringLiteral("\"a; b\";;"),
                               QStringLiteral(";Unbekannt;")};
    EXPECT_EQ(m_translator->MissingList(), expected);

    Close();
    const QByteArray bytes = ReadBytes(m_failPath);
    // Compared as raw bytes because encoding and line ends are part of the format: UTF-8 without a
    // byte order mark, and CRLF after every row, the last one included.
    EXPECT_EQ(bytes, (expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(m_failPath).constData(), &st), 0);
    // The mask drops the file type bits; what remains lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Close does not call SetTranslator, so the destructor itself must clear the global pointer;
    // otherwise later calls would use a destroyed object.
    EXPECT_EQ(Translator(), nullptr);
}

TEST_F(TranslatorTest, MultiLineTexts)
{
    Open(QStringLiteral("German"));
    // Each line is looked up on its own: the first has no row and stays, the second is translated.
    // A text broken with CRLF comes back with a CRLF after its last line too, though the source
    // had none there.
    EXPECT_EQ(TranslateText(QStringLiteral("First line\r\nSecond line")),
              QStringLiteral("First line\r\nZweite Zeile\r\n"));
    // The miss is the single line without a row, not the whole two-line text.
    EXPECT_EQ(m_translator->MissingList(), (QStringList{kHeader, QStringLiteral("First line;;")}));
    // Broken with LF alone, the text keeps its shape; an empty line is no miss.
    EXPECT_EQ(TranslateText(QStringLiteral("Stop\n\nSecond line")), QStringLiteral("Anhalten\n\nZweite Zeile"));
    EXPECT_EQ(m_translator->MissingList().size(), 2);
}

TEST_F(TranslatorTest, LanguageSwitch)
{
    TMultiLang &translator = Open(QStringLiteral("German"));
    int changes = 0;
    QObject::connect(&translator, &TMultiLang::OnLangChange, [&](TMultiLang *sender) {
        EXPECT_EQ(sender, &translator);
        ++changes;
    });
    // A language the dictionary lacks leaves the current one in place and sends no signal.
    translator.SetLang(QStringLiteral("Spanish"));
    EXPECT_EQ(translator.CurrentLanguage(), QStringLiteral("German"));
    EXPECT_EQ(changes, 0);
    // The name is matched without regard to case, and CurrentLanguage then reports the
    // dictionary's spelling. Choosing the same language again below sends no second signal.
    translator.SetLang(QStringLiteral("french"));
    EXPECT_EQ(translator.CurrentLanguage(), QStringLiteral("French"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(TranslateText(QStringLiteral("Stop")), QStringLiteral("Arrêter"));
    translator.SetLang(QStringLiteral("French"));
    EXPECT_EQ(changes, 1);
    translator.SetLang(QStringLiteral("English"));
    // In the base language the text is its own translation, so it is returned without being
    // recorded as a miss.
    EXPECT_EQ(TranslateText(QStringLiteral("Stop")), QStringLiteral("Stop"));
    EXPECT_EQ(translator.MissingList(), QStringList{kHeader});
}

TEST_F(TranslatorTest, MissingDictionaryIsCreatedFromTheLanguageList)
{
    ASSERT_TRUE(QFile::remove(m_dictPath));
    TMultiLang &translator = Open(QStringLiteral("German"));
    // The created header ends with a separator, yet the count below stays 3: the empty field after
    // it is not a language.
    EXPECT_EQ(ReadBytes(m_dictPath), QByteArray("English;German;French;\r\n"));
    EXPECT_TRUE(translator.Enabled());
    EXPECT_EQ(translator.LanguageCount(), 3);
    EXPECT_EQ(translator.CurrentLanguage(), QStringLiteral("German"));
    EXPECT_EQ(TranslateText(QStringLiteral("Stop")), QStringLiteral("Stop"));
    // The new dictionary has no rows, so even a common word is now a miss.
    EXPECT_EQ(translator.MissingList(), (QStringList{kHeader, QStringLiteral("Stop;;")}));
}

TEST_F(TranslatorTest, NewConfigurationGetsTheDefaultLanguages)
{
    ASSERT_TRUE(QFile::remove(m_dictPath));
    WriteBytes(m_iniPath, "[Languages]\r\n2=Dutch\r\n");
    // SetUp built its object from the earlier file, so a new one has to read the rewritten text.
    m_ini = std::make_unique<TExtInifile>(m_iniPath);
    TMultiLang &translator = Open(QStringLiteral("German"));
    QStringList keys;
    m_ini->ReadSection(QStringLiteral("Languages"), keys);
    // The lone entry 2=Dutch does not survive: the defaults fill keys 1 to 4, and the header
    // written below has German in second place.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(m_ini->ReadString(QStringLiteral("Languages"), QStringLiteral("4"), QString()),
              QStringLiteral("Spanish"));
    EXPECT_EQ(m_ini->ReadString(QStringLiteral("Language"), QStringLiteral("Language"), QString()),
              QStringLiteral("English"));
    EXPECT_EQ(ReadBytes(m_dictPath), QByteArray("English;German;French;Spanish;\r\n"));
    // German was asked for and stands in the new header, yet a new configuration starts in the
    // language just stored in it, English.
    EXPECT_EQ(translator.CurrentLanguage(), QStringLiteral("English"));
}

TEST_F(TranslatorTest, EmptyHeaderLeavesTheTranslatorDisabled)
{
    // The first line is the header. A blank one names no language, so the row after it cannot be
    // used.
    WriteBytes(m_dictPath, "\r\nStop;Anhalten\r\n");
    TMultiLang &translator = Open(QStringLiteral("German"));
    EXPECT_FALSE(translator.Enabled());
    EXPECT_EQ(translator.CurrentLanguage(), QStringLiteral("English"));
    EXPECT_EQ(TranslateText(QStringLiteral("Stop")), QStringLiteral("Stop"));
    // Arguments are still filled in while the translator is disabled, so callers need not ask
    // Enabled first.
    EXPECT_EQ(TranslateFormat(QStringLiteral("%d of %d"), {1, 2}), QStringLiteral("1 of 2"));
}

TEST_F(TranslatorTest, DictionaryFoundWhateverItsSpelling)
{
    ASSERT_TRUE(QFile::rename(m_dictPath, m_dir.filePath(QStringLiteral("DICT.CSV"))));
    // The stored path names a folder of another system. The file is found beside the configuration
    // by its name alone, in whatever case.
    WriteBytes(m_iniPath, "[Languages]\r\n1=English\r\n[Language]\r\nDict=C:\\siro\\dict.csv\r\n");
    m_ini = std::make_unique<TExtInifile>(m_iniPath);
    Open(QStringLiteral("German"));
    // This configuration lists only English; German works because the dictionary's own header has
    // it.
    EXPECT_EQ(TranslateText(QStringLiteral("Stop")), QStringLiteral("Anhalten"));
}

TEST(TranslateWithoutTranslator, TextsPassUnchanged)
{
    SetTranslator(nullptr);
    EXPECT_EQ(TranslateText(QStringLiteral("Stop")), QStringLiteral("Stop"));
    EXPECT_EQ(TranslateFormat(QStringLiteral("%d of %d"), {1, 2}), QStringLiteral("1 of 2"));
    // Without arguments the format is handed back unfilled and does not fail for want of values.
    EXPECT_EQ(TranslateFormat(QStringLiteral("%d of %d")), QStringLiteral("%d of %d"));
    // With no translator installed, both form calls must accept a null form.
    InitForm(nullptr);
    UnregisterForm(nullptr);
}

TEST_F(TranslatorTest, FormatTranslation)
{
    TMultiLang &translator = Open(QStringLiteral("German"));
    struct Case
    {
        const char *expected;
        QString result;
    };
    // The calls run while this table is built, so the translator must be open by now. "%5.2f" pads
    // 3.14159 to " 3.14", which gives "Wert:" two blanks before the number.
    const Case cases[] = {
        // The German template names %B before %A.
        {"2 von 1", TranslateFormat(QStringLiteral("%d of %d"), {1, 2})},
        {"Wert:  3.14", TranslateFormat(QStringLiteral("Value: %5.2f"), {3.14159})},
        {"Wert: abc", TranslateFormat(QStringLiteral("value: %s"), {"abc"})},
        // No entry: as plain formatting, "%%" gives one "%".
        {"100% done 5", TranslateFormat(QStringLiteral("100%% done %d"), {5})},
        // Specifiers alone hold no words.
        {" 1.00", TranslateFormat(QStringLiteral("%5.2f"), {1.0})},
        // "%C" of the German template names no specifier: the plain format.
        {"Broken 7", TranslateFormat(QStringLiteral("Broken %d"), {7})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, QString::fromUtf8(c.expected));
    // A missed format is recorded as its template, with "%d" turned into "%A" and "%%" kept
    // doubled. Neither the bare "%5.2f" nor the format that fell back to plain formatting adds a
    // row.
    EXPECT_EQ(translator.MissingList(), (QStringList{kHeader, QStringLiteral("100%% done %A;;")}));

    // A missing argument fails as plain formatting does.
    EXPECT_THROW(TranslateFormat(QStringLiteral("%d of %d"), {1}), EConvertError);

    // The format itself, for a later Format with the arguments in their own order.
    const QString fmt = TranslateFormat(QStringLiteral("%d of %-3d"));
    // The indexes count from 0, and each specifier keeps its own width when it moves: "-3d"
    // belongs to the second argument and now comes first.
    EXPECT_EQ(fmt, QStringLiteral("%1:-3d von %0:d"));
    // The 2 is left-aligned in three places, "2" and two blanks, followed by the blank before
    // "von".
    EXPECT_EQ(Format(fmt, {1, 2}), QStringLiteral("2   von 1"));
    EXPECT_EQ(TranslateFormat(QStringLiteral("Broken %d")), QStringLiteral("Broken %d"));
    // A "*" width takes an argument of its own; such a format comes back untouched.
    EXPECT_EQ(TranslateFormat(QStringLiteral("%*d of %d")), QStringLiteral("%*d of %d"));
}

TEST(TranslateFormatParts, SplitAndJoin)
{
    QString templ;
    std::vector<TArgEntry> entries = TMultiLang::SplitFormat(QStringLiteral("%-5d%% of %8.3f, %s."), templ);
    EXPECT_EQ(templ, QStringLiteral("%A%% of %B, %C."));
    // Literals and specifiers alternate, and a literal stands at both ends even when it is empty,
    // so three specifiers give four literals and seven entries.
    ASSERT_EQ(entries.size(), 7u);
    const char *specifiers[] = {"", "%-5d", "", "%8.3f", "", "%s", ""};
    const char *literals[] = {"", "", "% of ", "", ", ", "", "."};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].IsSpec, i % 2 == 1) << i;
        EXPECT_EQ(entries[i].Specifier, QString::fromUtf8(specifiers[i])) << i;
        if (!entries[i].IsSpec) {
            EXPECT_EQ(entries[i].Text, QString::fromUtf8(literals[i])) << i;
        }
    }
    // Fills the specifier entries with formatted text: "42   ", "   2.500" and "x". JoinFormat
    // then places them by letter, A for the first, whatever their order in the template.
    TMultiLang::FormatEntries(entries, {42, 2.5, "x"});
    EXPECT_EQ(TMultiLang::JoinFormat(QStringLiteral("%C: %B %% %A"), entries), QStringLiteral("x:    2.500 % 42   "));
    // Three specifiers own the letters A to C, so "%D" is out of range, and a lower-case letter is
    // refused as well.
    EXPECT_THROW(TMultiLang::JoinFormat(QStringLiteral("%D"), entries), ERangeError);
    EXPECT_THROW(TMultiLang::JoinFormat(QStringLiteral("%a"), entries), ERangeError);
    // Two arguments cannot fill three specifiers.
    EXPECT_THROW(TMultiLang::FormatEntries(entries, {1, 2.0}), ERangeError);

    // 27 specifiers run out of placeholder letters.
    EXPECT_THROW(
        TMultiLang::SplitFormat(QString(27, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("%d")), templ),
        ERangeError);
}
