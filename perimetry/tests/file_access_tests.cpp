/*
 * Tests the string helpers behind the perimetry file access and the registration of its file
 * layouts. The string cases pin how limits, empty parts, empty lists and letter case are handled.
 * The registration case drives process-wide state, the singletons and the texts StrToBool accepts,
 * so it clears those texts first and releases the singletons before it ends.
 */
#include "mfcommon/display/calc/calc_exception.h"
#include "perimetry/calcfiles/data_converter.h"
#include "perimetry/calcfiles/file_access_ostrel.h"
#include "perimetry/calcfiles/file_access_registration.h"
#include "perimetry/calcfiles/string_tools.h"
#include "platform/delphi/format.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FileAccessStrings, SplitStringCutsAtTheSeparator)
{
    struct TCase
    {
        QString Text, Separator;
        // 0 sets no limit; a positive value caps the number of parts, and the last part keeps the
        // rest uncut. With 2, "a;b;c" gives "a" and "b;c".
        int Max;
        TStringArray Parts;
    };
    const std::vector<TCase> Cases = {
        {"a;b;c", ";", 2, {"a", "b;c"}},
        {"a;b;c", ";", 0, {"a", "b", "c"}},
        {"a;b;c", ";", 5, {"a", "b", "c"}},
        {"a;b;c", ";", 1, {"a;b;c"}},
        {"a;;", ";", 0, {"a", "", ""}},
        {";", ";", 0, {"", ""}},
        {"x # y # z", " # ", 0, {"x", "y", "z"}},
        {"", ";", 0, {}},
        {"", ";", 2, {}},
    };
    for (const TCase &C : Cases)
        EXPECT_EQ(SplitString(C.Text, C.Separator, C.Max), C.Parts) << C.Text.toStdString() << " max " << C.Max;
    // Trailing empty parts are dropped here, whereas SplitString keeps them: "a;;" above gives
    // three parts.
    EXPECT_EQ(SplitStringTrimmed("a;b;;", ";"), (TStringArray{"a", "b"}));
    try {
        (void)SplitString("a;b", "");
        ADD_FAILURE() << "no error";
    } catch (const EBaseException &E) {
        EXPECT_EQ(E.ErrorID(), TErrorID::erInvalidParameter);
    }
}

TEST(FileAccessStrings, WordSearchesAndLists)
{
    const TStringArray Words{"chan", "RANGE"};
    EXPECT_TRUE(ContainsAllTexts("Chan;Name;Range;", Words, true));
    EXPECT_FALSE(ContainsAllTexts("Chan;Name;Range;", Words, false));
    // An empty word list counts as found, since no word is missing.
    EXPECT_TRUE(ContainsAllTexts("anything", {}, false));
    const QStringList Lines{"a", "channel range", "chan;range"};
    // Index 1 and index 2 both hold the two words when case is ignored; the lower index is
    // returned.
    EXPECT_EQ(IndexOfLineContainingAll(Lines, Words, true), 1);
    EXPECT_EQ(IndexOfLineContainingAll(Lines, Words, false), -1);
    EXPECT_EQ(IndexOfItemContainingAll({"x", "y", "xy"}, {"y", "x"}, false), 2);
    EXPECT_EQ(IndexOfItemContainingAll({}, {"y"}, false), -1);

    TStringArray Items{"a"};
    AppendString(Items, "b");
    EXPECT_EQ(JoinStrings(";", Items), "a;b");
    EXPECT_EQ(JoinStrings(";", {}), "");
    QStringList List{"z"};
    AddStringsToList(List, Items);
    EXPECT_EQ(List, (QStringList{"z", "a", "b"}));
}

TEST(FileAccessRegistration, RegistersTheLayoutsOnceUntilTheSingletonsAreReleased)
{
    // Clears the texts so that the registration brings its own; the last part of the test shows
    // that it leaves texts already set alone.
    SetBoolTexts({}, {});
    RegisterPerimetryFileAccess();
    // The second call must add nothing: the format count below stays 2 and each singleton is
    // listed once.
    RegisterPerimetryFileAccess();

    TFileAccessManager &Manager = FileAccessManager();
    ASSERT_TRUE(Manager.Analyzer());
    EXPECT_EQ(Manager.Analyzer()->ClassName(), QStringLiteral("TFileAnalyzerOstrel"));
    ASSERT_EQ(Manager.FormatCount(), 2);
    EXPECT_EQ(Manager.Format(0)->ClassName(), QStringLiteral("TFAOstrelCSVGrouped"));
    EXPECT_EQ(Manager.Format(0)->Formats(), QStringList{FormatCsvGrouped});
    EXPECT_EQ(Manager.Format(1)->Formats(), (QStringList{FormatCsvGrouped, FormatCsvSimple}));
    EXPECT_EQ(TBaseSingleton::RegisteredNames(),
              (QStringList{QStringLiteral("TFileAccessManager"), QStringLiteral("TDataConverterOstrel")}));
    EXPECT_TRUE(StrToBool(QStringLiteral("WAHR")));
    EXPECT_FALSE(StrToBool(QStringLiteral("nein")));
    try {
        Manager.RegisterFormat(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EBaseException &E) {
        EXPECT_EQ(E.ErrorID(), TErrorID::erInvalidParameter);
    }
    EXPECT_THROW(Manager.SetAnalyzer(nullptr), EBaseException);

    // Manager refers to a singleton released here, so it is not used below this line.
    FinalizeSingletons();
    EXPECT_TRUE(TBaseSingleton::RegisteredNames().isEmpty());
    SetBoolTexts({}, {});

    // Texts the program set before stay.
    SetBoolTexts({QStringLiteral("yes")}, {QStringLiteral("no")});
    RegisterPerimetryFileAccess();
    EXPECT_THROW((void)StrToBool(QStringLiteral("wahr")), EConvertError);
    FinalizeSingletons();
    SetBoolTexts({}, {});
}
