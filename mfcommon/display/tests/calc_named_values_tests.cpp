/*
 * Checks typed, named values that live in a list: how they are built, compared with conditions,
 * validated together and carried through XML. A value enters its list in its constructor and
 * leaves it when deleted, so the tests create values with new and reach them through the list.
 * Conditions are attached to a value and evaluated either alone or by CheckOptions over the whole
 * list. The XML tests write a list, read the text into an empty one and compare, then feed in
 * texts that must be converted or refused.
 */
#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/calc_library.h"
#include "mfcommon/display/calc/named_values.h"
#include "platform/delphi/format_settings.h"

#include <QDomDocument>

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

class CalcNamedValues : public ::testing::Test
{
protected:
    // The texts for true and false have to be set up before a test reads or compares words such as
    // "ja", "WAHR" or "Nein".
    void SetUp() override { InitBooleanTexts(); }

    // The list written under "data", as one line.
    static QString XmlOf(const TNamedValueList &list)
    {
        QDomDocument doc;
        QDomElement root = doc.createElement("data");
        doc.appendChild(root);
        QDomElement node;
        list.SaveToXml(root, node);
        // An indent of -1 makes Qt leave out line breaks, so one string comparison covers the
        // whole document.
        return doc.toString(-1);
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. The element handed
    // to the list is the first child of the root, not the root itself.
    static void ReadInto(TNamedValueList &list, const QString &xml)
    {
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(xml));
        QDomNode first;
        list.LoadFromXml(doc.documentElement().firstChildElement(), first);
    }
};

TEST_F(CalcNamedValues, ConstructionRulesAndInitialValues)
{
    TNamedValueList list;
    const struct
    {
        TNamedValueType type;
        TVariant initial;
    } initial[] = {
        {TNamedValueType::nvtInt, int32_t(0)},
        {TNamedValueType::nvtDouble, int32_t(0)}, // the integer 0 until set
        {TNamedValueType::nvtString, QString()},
        {TNamedValueType::nvtBoolean, false},
        {TNamedValueType::nvtArrayDouble, TVariant()},
    };
    for (const auto &c : initial) {
        // The constructor enters the value in the list passed as owner, so no pointer is kept
        // beyond the loop. A value without a display name shows its name.
        auto *v = new TProcessOption(&list, NamedValueTypeName(c.type), c.type);
        EXPECT_EQ(v->FValue(), c.initial) << NamedValueTypeName(c.type).toStdString();
        EXPECT_TRUE(v->Enabled());
        EXPECT_EQ(v->GetDisplayName(), v->Name());
    }
    EXPECT_EQ(list.Count(), 5);
    // The lookup ignores case: the value was created as "nvtBoolean".
    EXPECT_EQ(list.FindValue("NVTBOOLEAN"), list.GetItem(3));
    EXPECT_EQ(list.FindValue("other"), nullptr);
    EXPECT_THROW(list.GetItem(5), EListError);

    // Names that differ only in case collide as well. The constructor throws, and the rejected
    // value must not stay behind in the list, so the count remains 5.
    try {
        new TProcessOption(&list, "nvtint", TNamedValueType::nvtInt);
        ADD_FAILURE() << "a second value of one name";
    } catch (const EBaseNamedValues &e) {
        EXPECT_EQ(e.ErrorID(), TErrorID::erObjectAlreadyExists);
        EXPECT_EQ(e.Message(), "EBaseNamedValues\r\nErrorID: erObjectAlreadyExists # nvtint");
    }
    EXPECT_EQ(list.Count(), 5);

    // The owner has to be a TNamedValueList. Null is refused, and so is another object, the latter
    // as a structural error.
    TBaseObject notAList;
    EXPECT_THROW(TProcessOption(nullptr, "a", TNamedValueType::nvtInt), EBaseNamedValues);
    try {
        TProcessOption(&notAList, "a", TNamedValueType::nvtInt);
    } catch (const EBaseNamedValues &e) {
        EXPECT_EQ(e.ErrorID(), TErrorID::erStructuralError);
    }

    delete list.GetItem(0); // a freed value leaves its list
    EXPECT_EQ(list.Count(), 4);

    // Searching an empty list raises, while an unknown name in a filled list gives null; a caller
    // has to expect both.
    TNamedValueList empty;
    EXPECT_THROW(empty.FindValue("x"), EListError);
    EXPECT_THROW(list.FindValue(""), EBaseNamedValues);
}

TEST_F(CalcNamedValues, ConditionsCompareAsTheRuntimeDoes)
{
    TNamedValueList list;
    auto *d = new TProcessOption(&list, "d", TNamedValueType::nvtDouble);
    auto *s = new TProcessOption(&list, "s", TNamedValueType::nvtString);
    auto *b = new TProcessOption(&list, "b", TNamedValueType::nvtBoolean);
    // The types of both sides decide how they compare. Two texts go character by character, so
    // "10" is smaller than "9" because '1' sorts before '9'. Once one side is a number the text is
    // converted, and "10" is greater than 9. For ctNotEmpty an empty text fails, while the number
    // 0.0 passes.
    const struct
    {
        TCustomNamedValue *value;
        TVariant set;
        TCheckType check;
        TVariant against;
        bool result;
    } cases[] = {
        {d, 0.9, TCheckType::ctGreater, int32_t(0), true},
        {d, 0.9, TCheckType::ctSmallerEqual, int32_t(1), true},
        {d, 1.5, TCheckType::ctSmallerEqual, int32_t(1), false},
        {d, 2.0, TCheckType::ctEqual, int32_t(2), true},
        {d, 2.0, TCheckType::ctNotEqual, QString("2"), false}, // a text against a number is converted
        {d, 10.0, TCheckType::ctGreater, QString("9"), true},
        {s, QString("10"), TCheckType::ctSmaller, QString("9"), true}, // texts compare as texts
        {s, QString("b"), TCheckType::ctGreaterEqual, QString("a"), true},
        {s, QString("10"), TCheckType::ctGreater, int32_t(9), true},
        {b, true, TCheckType::ctSmaller, false, true}, // true is -1
        {b, true, TCheckType::ctEqual, QString("ja"), true},
        {s, QString(), TCheckType::ctNotEmpty, TVariant(), false},
        {s, QString("x"), TCheckType::ctNotEmpty, TVariant(), true},
        {d, 0.0, TCheckType::ctNotEmpty, TVariant(), true},
    };
    for (const auto &c : cases) {
        // The rows share three values, so each row sets its own before checking.
        c.value->SetValue(c.set);
        EXPECT_EQ(c.value->CheckCondition(c.check, c.against), c.result)
            << c.value->Name().toStdString() << " " << CheckTypeName(c.check).toStdString() << " "
            << VarToXmlText(c.against).toStdString();
    }
    // A text that is not a number raises here; it does not simply count as a condition that is not
    // met.
    d->SetValue(1.0);
    EXPECT_THROW(d->CheckCondition(TCheckType::ctGreater, QString("abc")), EConvertError);

    // An array option has no single value: FValue stays unassigned, and its conditions are passed
    // over, since "greater than 100" could not hold for it.
    auto *array = new TDblArrayOption(&list, "array", TNamedValueType::nvtArrayDouble);
    array->AddCondition(TCheckType::ctGreater, int32_t(100));
    EXPECT_TRUE(array->CheckConditions());
    array->SetValue(int32_t(5)); // ignored for an array
    EXPECT_FALSE(VarIsAssigned(array->FValue()));
}

TEST_F(CalcNamedValues, CheckOptionsReportsOnlyTheFailingValue)
{
    TNamedValueList list;
    auto *a = new TProcessOption(&list, "Count", TNamedValueType::nvtInt);
    auto *b = new TProcessOption(&list, "Factor", TNamedValueType::nvtDouble);
    auto *c = new TProcessOption(&list, "Flag", TNamedValueType::nvtBoolean);
    a->AddCondition(TCheckType::ctGreaterEqual, int32_t(0));
    b->AddCondition(TCheckType::ctGreater, int32_t(0));
    b->AddCondition(TCheckType::ctSmallerEqual, int32_t(1));
    // 1.5 meets the first condition (above 0) and breaks the second (at most 1); one broken
    // condition is enough to fail the value.
    b->SetValue(1.5);
    c->SetValue(true);
    c->AddCondition(TCheckType::ctEqual, true);

    TBoolArray valid;
    TStringArray messages;
    // Both arrays receive one entry per value in list order, and a value that passes gets an empty
    // message. The result is true only if all pass.
    EXPECT_FALSE(list.CheckOptions(valid, messages));
    EXPECT_EQ(valid, (TBoolArray{true, false, true}));
    EXPECT_EQ(messages, (TStringArray{"", "Option: Factor, Value: 1.5", ""}));

    b->SetValue(0.5);
    c->SetValue(false);
    // The arrays are reused on purpose: the message for Factor from the previous call must be
    // gone. A false value appears as 0 in the text.
    EXPECT_FALSE(list.CheckOptions(valid, messages));
    EXPECT_EQ(messages, (TStringArray{"", "", "Option: Flag, Value: 0"}));
    c->SetValue(true);
    EXPECT_TRUE(list.CheckOptions(valid, messages));
}

TEST_F(CalcNamedValues, ListXmlInElementOrderAndReadBack)
{
    TNamedValueList list;
    auto *option = new TProcessOption(&list, "Correlation Factor", TNamedValueType::nvtDouble);
    option->SetDisplayName("Korrelationsfaktor");
    option->SetExplanation("minimal geforderte Korrelation");
    option->SetValue(0.9);
    option->AddCondition(TCheckType::ctGreater, int32_t(0));
    option->AddCondition(TCheckType::ctSmallerEqual, 1.0);
    auto *array = new TIntArrayOption(&list, "Channels", TNamedValueType::nvtArrayInt);
    // The elements are kept in Data, apart from FValue. FValue is therefore written empty, and the
    // numbers follow in nodes of their own.
    array->Data = {3, -4};
    array->SetEnabled(false);

    // Numbers are written with "." whatever the separator of the moment.
    const TDecimalSeparatorGuard comma(QLatin1Char(','));
    // The order and form of the elements belong to the format: 1.0 is written as "1", an empty
    // explanation still gets its element, and a display name that was never set is written as the
    // name.
    const QString expected =
        "<data><TNamedValueList><guid>" + list.GuidText() +
        "</guid>"
        "<TProcessOption ValueType=\"nvtDouble\"><guid>" +
        option->GuidText() +
        "</guid><Name>Correlation Factor</Name><DisplayName>Korrelationsfaktor</DisplayName>"
        "<Explanation>minimal geforderte Korrelation</Explanation><Enabled>true</Enabled><FValue>0.9</FValue>"
        "<TCondition><CheckType>ctGreater</CheckType><Value>0</Value></TCondition>"
        "<TCondition><CheckType>ctSmallerEqual</CheckType><Value>1</Value></TCondition></TProcessOption>"
        "<TIntArrayOption ValueType=\"nvtArrayInt\"><guid>" +
        array->GuidText() +
        "</guid><Name>Channels</Name><DisplayName>Channels</DisplayName><Explanation/>"
        "<Enabled>false</Enabled><FValue/><Integer><Data>3</Data></Integer><Integer><Data>-4</Data></Integer>"
        "</TIntArrayOption></TNamedValueList></data>";
    EXPECT_EQ(XmlOf(list), expected);

    TNamedValueList copy;
    // The comma is still in force here, so reading "0.9" must not depend on the current separator
    // either.
    ReadInto(copy, expected);
    ASSERT_EQ(copy.Count(), 2);
    const TCustomNamedValue *read = copy.GetItem(0);
    EXPECT_EQ(read->ClassName(), "TProcessOption");
    EXPECT_EQ(read->Guid(), option->Guid());
    EXPECT_EQ(read->Name(), "Correlation Factor");
    EXPECT_EQ(read->DisplayName(), "Korrelationsfaktor");
    EXPECT_EQ(read->Explanation(), "minimal geforderte Korrelation");
    EXPECT_TRUE(read->Enabled());
    EXPECT_EQ(read->FValue(), TVariant(0.9)); // a number again, not a text
    ASSERT_EQ(read->Conditions().size(), 2u);
    EXPECT_EQ(read->Conditions()[1].CheckType, TCheckType::ctSmallerEqual);
    EXPECT_EQ(read->Conditions()[1].Value, TVariant(1.0));
    const auto *readArray = dynamic_cast<const TIntArrayOption *>(copy.GetItem(1));
    ASSERT_NE(readArray, nullptr);
    EXPECT_EQ(readArray->Data, (TIntVector{3, -4}));
    EXPECT_FALSE(readArray->Enabled());
    // Guids are taken over and not made anew, otherwise the second text would differ from the
    // first.
    EXPECT_EQ(XmlOf(copy), expected);
}

TEST_F(CalcNamedValues, ReadingConvertsValuesAndRefusesBadTexts)
{
    // Builds a list with one value "v" and a condition against 9, without guid or display name,
    // which must not stop the reading. The element <Other/> yields no value and is skipped; the
    // last case replaces it with a second value.
    const auto value = [](const QString &type, const QString &fvalue, const QString &enabled = "ja") {
        return "<data><TNamedValueList><TProcessResult ValueType=\"" + type + "\"><Name>v</Name><Enabled>" + enabled +
               "</Enabled><FValue>" + fvalue +
               "</FValue><TCondition><CheckType>ctSmaller</CheckType><Value>9</Value></TCondition>"
               "</TProcessResult><Other/></TNamedValueList></data>";
    };
    {
        TNamedValueList list;
        ReadInto(list, value("nvtDouble", "2,5")); // a comma from another locale
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetItem(0)->ClassName(), "TProcessResult");
        EXPECT_EQ(list.GetItem(0)->FValue(), TVariant(2.5));
        EXPECT_TRUE(list.GetItem(0)->Enabled());
    }
    {
        // "10" and "9" compare as numbers once read.
        TNamedValueList list;
        ReadInto(list, value("nvtInt", "10", "WAHR"));
        EXPECT_EQ(list.GetItem(0)->FValue(), TVariant(int32_t(10)));
        EXPECT_TRUE(list.GetItem(0)->CheckCondition(TCheckType::ctGreater, list.GetItem(0)->Conditions()[0].Value));
        EXPECT_TRUE(list.GetItem(0)->CheckCondition(TCheckType::ctGreater, int32_t(9)));
    }
    {
        TNamedValueList list;
        ReadInto(list, value("nvtBoolean", "Nein"));
        EXPECT_EQ(list.GetItem(0)->FValue(), TVariant(false));
    }
    const struct
    {
        QString xml;
        const char *message;
    } bad[] = {
        {value("nvtInt", "12x"), "'12x' is not a valid integer value"},
        {value("nvtDouble", "1.2.3"), "'1.2.3' is not a valid floating point value"},
        {value("nvtInt", "1", "vielleicht"), "'vielleicht' is not a valid boolean value"},
        {value("nvtNumber", "1"), "'nvtNumber' is not a valid value type"},
    };
    // When a text cannot be converted, the value being read must not stay in the list half filled.
    for (const auto &b : bad) {
        TNamedValueList list;
        try {
            ReadInto(list, b.xml);
            ADD_FAILURE() << b.message;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), b.message);
        }
        EXPECT_EQ(list.Count(), 0);
    }

    // The second value is called "V" and collides with "v". The first was already read by then and
    // stays: loading is not rolled back.
    TNamedValueList twice;
    const QString one = value("nvtInt", "1");
    QString both = one;
    both.replace("<Other/>", "<TProcessOption ValueType=\"nvtInt\"><Name>V</Name><Enabled>false</Enabled>"
                             "<FValue>2</FValue></TProcessOption>");
    EXPECT_THROW(ReadInto(twice, both), EBaseNamedValues);
    EXPECT_EQ(twice.Count(), 1);
}

} // namespace
