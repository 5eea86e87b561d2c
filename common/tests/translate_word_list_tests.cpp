/*
 * Checks how TWordList reads a dictionary and answers lookups, using fixture files and lines
 * handed straight to LoadLines. The first line names the languages and settles the separator;
 * every later line becomes a row with one word per language, so a translation finds the text in
 * one column and returns the cell of the same row in another. Languages count from 1, and an index
 * of 0 means that there is no such language. The static quoting helpers are tested in both
 * directions, because a written field has to read back as the same text.
 */
#include "common/translate/word_list.h"

#include "platform/ui/message_dialogs.h"
#include "translate_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TranslateWordList, SemicolonHeaderNamesAndExtraFields)
{
    const TWordList list(TranslateFixture(QStringLiteral("dict.csv")));
    EXPECT_EQ(list.Separator(), QStringLiteral(";"));
    ASSERT_EQ(list.LangCount(), 3);
    EXPECT_EQ(list.GetLanguageName(1), QStringLiteral("English"));
    EXPECT_EQ(list.GetLanguageName(2), QStringLiteral("German"));
    EXPECT_EQ(list.GetLanguageName(3), QStringLiteral("French"));
    // One past the last language gives an empty name, not an error.
    EXPECT_EQ(list.GetLanguageName(4), QString());
    EXPECT_EQ(list.IndexOfLanguage(QStringLiteral("GERMAN")), 2);
    EXPECT_EQ(list.IndexOfLanguage(QStringLiteral("Spanish")), 0);
    // An empty name is not taken as a match for a language.
    EXPECT_FALSE(list.HasLanguage(QString()));
    // 26 lines below the header, every column row-aligned.
    EXPECT_EQ(list.EntryCount(), 26);
    // Equal column lengths are what lookups rest on: the row found in one column is used as the
    // index into another.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(list.Language(i).Words.size(), 26);

    QString result;
    // The fourth field of the line is beyond the three languages and dropped.
    ASSERT_TRUE(
        list.Translate(QStringLiteral("English"), QStringLiteral("French"), result, QStringLiteral("Open file")));
    EXPECT_EQ(result, QStringLiteral("Ouvrir le fichier"));
    ASSERT_TRUE(
        list.Translate(QStringLiteral("English"), QStringLiteral("German"), result, QStringLiteral("Open file")));
    EXPECT_EQ(result, QStringLiteral("Datei öffnen"));
}

TEST(TranslateWordList, LookupRules)
{
    const TWordList list(TranslateFixture(QStringLiteral("dict.csv")));
    struct Case
    {
        const char *from;
        const char *to;
        const char *text;
        bool found;
        const char *result;
    };
    // The source can be any column, as German to French shows. An empty target cell still counts
    // as found, unlike an unknown language or a text without a row.
    const Case cases[] = {
        {"English", "German", "Stop", true, "Anhalten"},
        {"english", "GERMAN", "sToP", true, "Anhalten"}, // first of two rows, case ignored
        {"German", "French", "anhalten", true, "Arrêter"},
        {"English", "German", "Yes; No", true, "Ja; Nein"}, // quoted separator
        {"English", "German", "Say \"Hi\"", true, "Sag \"Hallo\""},
        {"English", "French", "Say \"Hi\"", true, "Say \"Hi\""}, // empty cell: the text itself
        {"English", "German", "Patient", true, "Patient"},
        {"English", "German", " Blank ", true, " Leer "}, // blanks stay
        {"English", "German", "Blank", false, ""},
        {"English", "Spanish", "Stop", false, ""},
        {"Klingon", "German", "Stop", false, ""},
        {"English", "German", "Nothing like it", false, ""},
    };
    for (const Case &c : cases) {
        // A fresh marker for every case keeps an earlier answer from passing as this one. After a
        // failed lookup its content is left unchecked.
        QString result = QStringLiteral("unchanged");
        const bool found =
            list.Translate(QString::fromUtf8(c.from), QString::fromUtf8(c.to), result, QString::fromUtf8(c.text));
        EXPECT_EQ(found, c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.text;
        }
    }
}

TEST(TranslateWordList, CommaSeparatedWindowsFile)
{
    const TWordList list(TranslateFixture(QStringLiteral("dict_comma_cp1252.csv")));
    EXPECT_EQ(list.Separator(), QStringLiteral(","));
    ASSERT_EQ(list.LangCount(), 2);
    QString result;
    // The comma inside the quoted field is text, so the phrase is found whole.
    ASSERT_TRUE(list.Translate(QStringLiteral("English"), QStringLiteral("German"), result, QStringLiteral("Yes, No")));
    EXPECT_EQ(result, QStringLiteral("Ja, Nein"));
    // This matches only if the "ö" in the file was decoded to the same character as the one
    // written here.
    ASSERT_TRUE(
        list.Translate(QStringLiteral("German"), QStringLiteral("English"), result, QStringLiteral("Datei öffnen")));
    EXPECT_EQ(result, QStringLiteral("Open file"));
}

TEST(TranslateWordList, HeaderForms)
{
    // A file that does not exist leaves the maximum number of columns, all nameless. The same
    // object is then loaded three times, and each load replaces the separator, the languages and
    // the words.
    TWordList list(QStringLiteral("/nonexistent/dict.csv"));
    EXPECT_EQ(list.LangCount(), TWordList::MaxLanguages);
    EXPECT_EQ(list.GetLanguageName(1), QString());

    // No separator: one language, each line one text (a comma in it is no separator).
    list.LoadLines({QStringLiteral("ENGLISH"), QStringLiteral("Yes; No, maybe")});
    EXPECT_EQ(list.Separator(), QString());
    ASSERT_EQ(list.LangCount(), 1);
    // Names are brought to one form: a capital first letter and the rest in lower case.
    EXPECT_EQ(list.GetLanguageName(1), QStringLiteral("English"));
    EXPECT_EQ(list.Language(1).Words, QStringList{QStringLiteral("Yes; No, maybe")});

    // The first separator decides; blanks around names go; a short line is filled up.
    list.LoadLines({QStringLiteral("english, german;x, \"french\""), QStringLiteral("Stop,Halt")});
    EXPECT_EQ(list.Separator(), QStringLiteral(","));
    ASSERT_EQ(list.LangCount(), 3);
    // The comma came first in the header and became the separator, so the semicolon stays inside
    // the name.
    EXPECT_EQ(list.GetLanguageName(2), QStringLiteral("German;x"));
    EXPECT_EQ(list.GetLanguageName(3), QStringLiteral("French"));
    // "Stop,Halt" has two fields for three languages; the third column gets an empty string so
    // that its rows stay level with the others.
    EXPECT_EQ(list.Language(3).Words, QStringList{QString()});

    // At most 16 languages; the rest of the header and of each line is dropped.
    QStringList names, words;
    // Two more than the limit of 16, so Lang17 and Lang18 must vanish from the header and their
    // words from the row.
    for (int i = 1; i <= 18; ++i) {
        names << QStringLiteral("Lang%1").arg(i);
        words << QStringLiteral("word%1").arg(i);
    }
    list.LoadLines({names.join(u';'), words.join(u';')});
    ASSERT_EQ(list.LangCount(), 16);
    EXPECT_EQ(list.GetLanguageName(16), QStringLiteral("Lang16"));
    EXPECT_EQ(list.IndexOfLanguage(QStringLiteral("Lang17")), 0);
    EXPECT_EQ(list.Language(16).Words, QStringList{QStringLiteral("word16")});
}

TEST(TranslateWordList, QuoteAndUnquote)
{
    struct Case
    {
        const char *plain;
        const char *quoted;
    };
    // Quotes are added only where a text holds a quote or has a blank at either end; a blank
    // inside needs none. A lone quote becomes four: itself doubled, plus the enclosing pair.
    const Case cases[] = {
        {"Start", "Start"},     {"Say \"Hi\"", "\"Say \"\"Hi\"\"\""},
        {" lead", "\" lead\""}, {"trail ", "\"trail \""},
        {"in side", "in side"}, {"\"", "\"\"\"\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TWordList::QuoteField(QString::fromUtf8(c.plain)), QString::fromUtf8(c.quoted)) << c.plain;
        EXPECT_EQ(TWordList::UnquoteField(QString::fromUtf8(c.quoted)), QString::fromUtf8(c.plain)) << c.quoted;
    }
    // With the separator known, a text holding it is quoted so it reads back as one field.
    EXPECT_EQ(TWordList::QuoteField(QStringLiteral("a;b"), QStringLiteral(";")), QStringLiteral("\"a;b\""));
    // The 3 is an upper limit and not a promised count: two fields come back and no empty one is
    // added.
    EXPECT_EQ(TWordList::SplitFields(QStringLiteral("\"a;b\";c"), QStringLiteral(";"), 3),
              (QStringList{QStringLiteral("a;b"), QStringLiteral("c")}));
    // A single quote character and the unquoted doubled quote stay as they are.
    EXPECT_EQ(TWordList::UnquoteField(QStringLiteral("\"")), QStringLiteral("\""));
    EXPECT_EQ(TWordList::UnquoteField(QStringLiteral("a\"\"b")), QStringLiteral("a\"\"b"));
    // An enclosing pair with nothing in it is an empty field, unlike the single quote above, which
    // has no partner to be stripped with.
    EXPECT_EQ(TWordList::UnquoteField(QStringLiteral("\"\"")), QString());
}

TEST(TranslateWordList, EmptyAndUnreadableFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    WriteBytes(empty, QByteArray());
    {
        // The inner block ends this recorder before the next one starts, so each file's messages
        // are counted apart.
        TRecordingResponder responder;
        const TWordList list(empty);
        // An empty file leaves the same state as a missing one, and without a message.
        EXPECT_EQ(list.LangCount(), TWordList::MaxLanguages);
        EXPECT_EQ(list.GetLanguageName(1), QString());
        EXPECT_TRUE(responder.Texts().isEmpty());
    }
    // A folder of that name exists but cannot be read as a file.
    const QString folder = dir.filePath(QStringLiteral("dict.csv"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // It has to exist before the list, because the constructor itself reports the failure.
    TRecordingResponder responder;
    const TWordList list(folder);
    // No columns at all here, so a failed read can be told from an empty or missing file.
    EXPECT_EQ(list.LangCount(), 0);
    ASSERT_EQ(responder.Texts().size(), 1);
    // Only the beginning of the message is compared; what follows it is left open.
    EXPECT_TRUE(responder.Texts().first().startsWith(QStringLiteral("MultiLang: EFOpenError in FileAccess ") + folder +
                                                     QStringLiteral(": Cannot open file")))
        << responder.Texts().first().toStdString();
}
