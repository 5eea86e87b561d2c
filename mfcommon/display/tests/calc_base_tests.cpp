/*
 * Tests the base layer of the calculations: error messages, vector routines, singletons and
 * objects that save themselves as XML. Most cases compare exact values or complete message texts,
 * so a changed wording fails here as much as a changed result. The vector routines take the last
 * index, not the length, and an end index of -1 stands for the last sample. The singleton test
 * shares state with the whole process and therefore finalises before and after its own work.
 */
#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/named_values.h"
#include "mfcommon/display/calc/singleton.h"
#include "mfcommon/display/calc/vector_routines.h"

#include <QDomDocument>
#include <QRegularExpression>

#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Runs f and returns the message of the EBaseException it raises, empty when none.
QString MessageOf(const std::function<void()> &f)
{
    // Other exception types pass through and fail the test. A call that raises nothing gives an
    // empty text, which cannot match an expected message.
    try {
        f();
    } catch (const EBaseException &e) {
        return e.Message();
    }
    return QString();
}

TEST(CalcExceptions, MessagesNameClassIdentifierAndText)
{
    // The text after " # " appears only when one was given; the class name in the first line is
    // that of the raised class.
    EXPECT_EQ(EBaseException(TErrorID::erObjectAlreadyExists).Message(),
              "EBaseException\r\nErrorID: erObjectAlreadyExists");
    EXPECT_EQ(EBaseException(TErrorID::erInvalidParameter, "Vectors").Message(),
              "EBaseException\r\nErrorID: erInvalidParameter # Vectors");
    EXPECT_EQ(EBaseException::CreateFailed("x").Message(), "EBaseException\r\nErrorID: erModulError # Failed: x");
    EXPECT_EQ(EBaseSignals(TErrorID::erNotInitialized, "CheckValid, 3").Message(),
              "EBaseSignals\r\nErrorID: erNotInitialized # CheckValid, 3");
    // The plain text gets the code erModulError and the "Failed: " prefix from the class itself.
    const ESpecialCalculation special("Invalid set of signals.");
    EXPECT_EQ(special.Message(), "ESpecialCalculation\r\nErrorID: erModulError # Failed: Invalid set of signals.");
    EXPECT_EQ(special.ErrorID(), TErrorID::erModulError);
    EXPECT_EQ(ErrorIDName(TErrorID::erFileNotFound), "erFileNotFound");
    EXPECT_EQ(EListError(7).Message(), "List index out of bounds (7)");
}

TEST(CalcVectors, IndexRangesResolveAndFail)
{
    int start = 0, end = -1;
    CheckIndexRange(9, start, end, false);
    EXPECT_EQ(end, 9);
    // With the last argument true, limits outside the range are pulled in, here -3..20 to 2..9;
    // with false, as in the table below, they raise an error.
    start = -3, end = 20;
    CheckIndexRange(2, 9, start, end, true);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 9);

    // The order of the checks shows in the first row: -1 resolves to 9, and start 10 is reported
    // as out of range, not as greater than the end.
    const struct
    {
        int start, end;
        const char *text;
    } failures[] = {
        {10, -1, "StartIdx: 10"},
        {-1, 5, "StartIdx: -1"},
        {0, 10, "EndIdx: 10"},
        {6, 5, "StartIdx (6) > EndIdx (5)"},
    };
    for (const auto &f : failures) {
        // The limits are passed by reference and may be changed, so each case works on copies.
        int s = f.start, e = f.end;
        EXPECT_EQ(MessageOf([&] { CheckIndexRange(9, s, e, false); }),
                  QStringLiteral("EBaseException\r\nErrorID: erInvalidParameter # ") + f.text);
    }
}

TEST(CalcVectors, NextPowers)
{
    // Stepping up always goes past an exact power (128 gives 256), stepping down keeps it (128
    // stays 128). A negative value keeps its sign and steps by magnitude, so -5 gives -8.
    const struct
    {
        bool stepUp;
        int64_t x, power;
    } cases[] = {
        {true, 100, 128}, {false, 100, 64}, {true, 128, 256},          {false, 128, 128},
        {true, 1, 2},     {true, -5, -8},   {false, 1 << 30, 1 << 30}, {true, (1 << 29) - 1, 1 << 29},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.stepUp, c.x), c.power) << c.x;
    // Zero has no power next to it and is refused.
    EXPECT_THROW(NextPowerOfTwo(true, 0), EBaseException);

    // Exact powers of ten, where a logarithm alone may land one short.
    EXPECT_EQ(NextPowerOfBase(10, false, 1000), 1000);
    // Stepping up from an exact power gives the next one here too.
    EXPECT_EQ(NextPowerOfBase(10, true, 1000), 10000);
    EXPECT_EQ(NextPowerOfBase(10, false, 999), 100);
    EXPECT_EQ(NextPowerOfBase(3, true, -10), -27);
    // Exponents may be negative: 0.3 lies between 0.25 and 0.5, so stepping down gives 2 to the
    // power -2.
    EXPECT_DOUBLE_EQ(NextPowerOfBase(2, false, 0.3), 0.25);
    EXPECT_THROW(NextPowerOfBase(10, true, 0), EBaseException);
}

TEST(CalcVectors, SortKeepsEqualElementsInOrder)
{
    TDblVector v{5, -1, 3, 3, 0, 2, 9, -7, 4};
    // The second argument is the last index to sort, hence size minus one.
    SortVector(v, int(v.size()) - 1);
    EXPECT_EQ(v, (TDblVector{-7, -1, 0, 2, 3, 3, 4, 5, 9}));

    // 0 and -0 compare equal; their signs show whether they were swapped.
    TDblVector zeros{0.0, -0.0, -1, -0.0};
    SortVector(zeros, 3);
    EXPECT_EQ(zeros[0], -1);
    // The only positive zero came first in the input, so it must still stand before the two
    // negative ones.
    EXPECT_FALSE(std::signbit(zeros[1]));
    EXPECT_TRUE(std::signbit(zeros[2]));
    EXPECT_TRUE(std::signbit(zeros[3]));

    TDblVector part{3, 2, 1, 0};
    SortVector(part, 1); // only the first two
    EXPECT_EQ(part, (TDblVector{2, 3, 1, 0}));
}

TEST(CalcVectors, ExtremaMeanAndMedian)
{
    const TDblVector v{2, 7, -1, 7, -1, 3};
    TExtremaInfo info;
    GetExtremaInfo(v, 5, info);
    EXPECT_EQ(info.MaxValue, 7);
    EXPECT_EQ(info.MaxIdx, 1); // first occurrence
    EXPECT_EQ(info.MinValue, -1);
    EXPECT_EQ(info.MinIdx, 2);
    // A search over part of the vector still reports indices of the whole vector: within 3..5 the
    // maximum is at 3 and the minimum at 4.
    GetExtremaInfo(v, 5, 3, 5, info);
    EXPECT_EQ(info.MaxIdx, 3);
    EXPECT_EQ(info.MinIdx, 4);
    // A range of a single sample is refused, and the message names the range.
    EXPECT_EQ(MessageOf([&] { GetExtremaInfo(TDblVector{4}, 0, info); }),
              "EBaseException\r\nErrorID: erInvalidParameter # GetExtremaInfo [0...0]");

    // The sum over all six samples is 17; over samples 1 to 3 it is 7 - 1 + 7 = 13.
    EXPECT_DOUBLE_EQ(MeanValue(v, 5, 0, -1), 17.0 / 6);
    EXPECT_DOUBLE_EQ(MeanValue(v, 5, 1, 3), 13.0 / 3);

    TDblVector even{4, 1, 3, 2};
    // For an even count the two middle values are averaged, (2 + 3) / 2 = 2.5. The vector is
    // sorted in place, so a caller that needs the original order must pass a copy.
    EXPECT_EQ(MedianValue(even, 3), 2.5);
    EXPECT_EQ(even, (TDblVector{1, 2, 3, 4}));
    TDblVector odd{5, 1, 3};
    EXPECT_EQ(MedianValue(odd, 2), 3);
}

TEST(CalcVectors, CorrelationIsNotCentred)
{
    const TDblVector a{1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(CorrelationFactor(a, a, 0, -1), 1);
    EXPECT_DOUBLE_EQ(CorrelationFactor(a, {-1, -2, -3, -4}, 0, -1), -1);
    // A zero curve would make the divisor 0; the factor is defined as 0 then.
    EXPECT_EQ(CorrelationFactor(a, {0, 0, 0, 0}, 0, -1), 0);
    // (1,2,3,4) against (11,12,13,14): Sab = 130, Saa = 30, Sbb = 630 (all over n^2).
    EXPECT_DOUBLE_EQ(CorrelationFactor(a, {11, 12, 13, 14}, 0, -1), 130 / std::sqrt(30.0 * 630));
    // Over samples 1..2 only: (2,3) against (3,2) gives 12 / 13.
    EXPECT_DOUBLE_EQ(CorrelationFactor(a, {9, 3, 2, 9}, 1, 2), 12.0 / 13);
    EXPECT_EQ(MessageOf([&] {
                  CorrelationFactor(a, {1, 2}, 0, -1);
              }),
              "EBaseException\r\nErrorID: erInvalidParameter # Length");
}

TEST(CalcVectors, SetsOfVectorsAndTheirMeanAndMedianCurves)
{
    uint16_t count = 0, length = 0;
    // An empty set is an error and not a set of zero curves.
    EXPECT_EQ(MessageOf([&] { CheckVectors({}, count, length); }),
              "EBaseException\r\nErrorID: erInvalidParameter # Vectors");
    // The message gives the indices of the two vectors that differ in length, the first and the
    // third.
    EXPECT_EQ(MessageOf([&] {
                  CheckVectors({TDblVector(5), TDblVector(5), TDblVector(4)}, count, length);
              }),
              "EBaseException\r\nErrorID: erInvalidParameter # Length (0, 2)");
    CheckVectors({TDblVector(5), TDblVector(5)}, count, length);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(length, 5);
    // The length is returned in 16 bits, so 70000 samples, above the limit of 65535, have to be
    // refused.
    EXPECT_THROW(CheckVectors({TDblVector(70000)}, count, length), EBaseException);

    const TMultipleDblVectors set{{1, 10, -4}, {5, 0, 2}, {3, 2, 2}, {0, 3, 8}};
    TDblVector result;
    MeanCurve(set, result);
    // Column by column: 9 / 4, 15 / 4 and 8 / 4.
    EXPECT_EQ(result, (TDblVector{2.25, 3.75, 2}));
    MedianCurve(set, result); // columns 0 1 3 5 | 0 2 3 10 | -4 2 2 8
    EXPECT_EQ(result, (TDblVector{2, 2.5, 2}));
    // With an odd number of curves the middle value is taken as it is: 1 2 3 gives 2, and 2 4 9
    // gives 4.
    MedianCurve({{1, 2}, {3, 9}, {2, 4}}, result);
    EXPECT_EQ(result, (TDblVector{2, 4}));
}

// Counts its initialisations and logs its end in a list that outlives the instance, since it is
// read after the object is gone. The constructor is private, so only the base class, as a friend,
// can create one.
class TCountingSingleton : public TBaseSingleton
{
public:
    static QString StaticClassName() { return QStringLiteral("TCountingSingleton"); }
    QString ClassName() const override { return StaticClassName(); }
    void InitInstance() override { ++Inits; }
    void DoneInstance() override { Done() << StaticClassName(); }
    static QStringList &Done()
    {
        static QStringList done;
        return done;
    }
    int Inits = 0;

private:
    friend class TBaseSingleton;
    TCountingSingleton() = default;
    ~TCountingSingleton() override = default;
};

// Writes to the same list as the class above, which makes the order of the two ends visible.
class TSecondSingleton : public TBaseSingleton
{
public:
    static QString StaticClassName() { return QStringLiteral("TSecondSingleton"); }
    QString ClassName() const override { return StaticClassName(); }
    void DoneInstance() override { TCountingSingleton::Done() << StaticClassName(); }

private:
    friend class TBaseSingleton;
    TSecondSingleton() = default;
    ~TSecondSingleton() override = default;
};

TEST(CalcSingletons, OneInstancePerClassDoneInCreationOrder)
{
    // Instances left by earlier tests would show up in the names below. The log is cleared after
    // this call because finalising can add to it.
    FinalizeSingletons();
    TCountingSingleton::Done().clear();
    // Created first on purpose, so that creation order differs from the order in which the classes
    // are declared.
    TSecondSingleton &second = TBaseSingleton::Instance<TSecondSingleton>();
    TCountingSingleton &first = TBaseSingleton::Instance<TCountingSingleton>();
    EXPECT_EQ(&TBaseSingleton::Instance<TCountingSingleton>(), &first);
    EXPECT_EQ(&TBaseSingleton::Instance<TSecondSingleton>(), &second);
    // Two requests for the instance have been made by now, but only the first may initialise it.
    EXPECT_EQ(first.Inits, 1);
    EXPECT_EQ(TBaseSingleton::RegisteredNames(), (QStringList{"TSecondSingleton", "TCountingSingleton"}));

    FinalizeSingletons();
    EXPECT_EQ(TCountingSingleton::Done(), (QStringList{"TSecondSingleton", "TCountingSingleton"}));
    EXPECT_TRUE(TBaseSingleton::RegisteredNames().isEmpty());
    // A count of 2 would mean that the finalised object had been initialised again.
    EXPECT_EQ(TBaseSingleton::Instance<TCountingSingleton>().Inits, 1); // a new one after the end
    FinalizeSingletons();
}

TEST(CalcObjects, GuidIsWrittenInRegistryFormAndReadInAnyCase)
{
    const TBaseObject object;
    EXPECT_TRUE(object.GuidText().contains(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")))
        << object.GuidText().toStdString();

    QDomDocument doc;
    QDomElement root = doc.createElement("data");
    doc.appendChild(root);
    QDomElement node;
    // SaveToXml hands back the element it created in node; the steps below change the text inside
    // its guid child.
    object.SaveToXml(root, node);
    EXPECT_EQ(doc.toString(-1), "<data><TBaseObject><guid>" + object.GuidText() + "</guid></TBaseObject></data>");

    TBaseObject reader;
    QDomNode first;
    // Writing is upper case only, but reading must accept lower case as well.
    node.firstChild().firstChild().setNodeValue(object.GuidText().toLower());
    reader.LoadFromXml(node, first);
    EXPECT_EQ(reader.Guid(), object.Guid());

    TBaseObject keeps;
    const QUuid before = keeps.Guid();
    node.firstChild().firstChild().setNodeValue("{not-a-guid}");
    // Unreadable text raises no error and leaves the present GUID as it was.
    keeps.LoadFromXml(node, first);
    EXPECT_EQ(keeps.Guid(), before);
}

TEST(CalcObjects, AssignNeedsBothXmlOperations)
{
    TBaseObject source, target;
    const QUuid before = target.Guid();
    try {
        target.Assign(source);
        // Reached only if Assign raises nothing; without it the test would pass silently.
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation &e) {
        EXPECT_EQ(e.Message(), "XML-Assign Error");
    }
    EXPECT_EQ(target.Guid(), before);

    TNamedValueList from, to;
    auto *value = new TProcessOption(&from, "Gain", TNamedValueType::nvtInt);
    value->SetValue(int32_t(12));
    to.Assign(from);
    // Assigning goes through XML, so the list and its items arrive with the GUIDs of the source.
    EXPECT_EQ(to.Guid(), from.Guid());
    ASSERT_EQ(to.Count(), 1);
    EXPECT_EQ(to.GetItem(0)->ClassName(), "TProcessOption");
    EXPECT_EQ(to.GetItem(0)->FValue(), TVariant(int32_t(12)));
    EXPECT_EQ(to.GetItem(0)->Guid(), value->Guid());

    // A failure on the way comes out as the same error: the copy would hold the name twice.
    EXPECT_THROW(to.Assign(from), EInvalidOperation);
}

} // namespace
