/*
 * Tests the curve calculations at two levels: the plain best-of routine, then the components that
 * a calculation manager finds by name and runs on its signals. A run takes the manager's signals,
 * replaces them with one result curve and keeps its findings as named results. Components register
 * themselves on construction, and the manager frees those that are still registered when it ends.
 * Managers are singletons, so each fixture test starts and ends by finalising them.
 */
#include "mfcommon/display/calc/calc_exception.h"
#include "mfcommon/display/calc/calc_library.h"
#include "mfcommon/display/calc/components.h"
#include "mfcommon/display/calc/vector_routines.h"
#include "platform/delphi/format.h"
#include "platform/testkit/qstring_printer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives an empty text when nothing is raised, so a missing error fails the comparison.
QString MessageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EBaseException &e) {
        return e.Message();
    }
    return QString();
}

// Unit vectors of the given length: no two correlate.
TMultipleDblVectors Orthogonal(int n)
{
    // Curve i is 1 at sample i and 0 elsewhere, so the product of two different curves is 0 at
    // every sample.
    TMultipleDblVectors set(size_t(n), TDblVector(size_t(n), 0));
    for (int i = 0; i < n; ++i)
        set[size_t(i)][size_t(i)] = 1;
    return set;
}

TEST(CalcBestOf, DropsTheWorstCurvesUntilTheRestAgree)
{
    // In the first row the inverted curve 3 is dropped and the other four are averaged, which
    // gives (1 + 1.1 + 1 + 1) / 4 = 1.025 for the first sample. Kept indices count from 0 and
    // refer to the set as it was passed in.
    const struct
    {
        const char *what;
        TMultipleDblVectors curves;
        double factor;
        int minCount;
        TIntVector kept;
        TDblVector result;
    } cases[] = {
        {"one inverted among five",
         {{1, 2, 3, 2}, {1.1, 2, 3, 2}, {1, 2.1, 3, 2}, {-1, -2, -3, -2}, {1, 2, 2.9, 2}},
         0.9,
         0,
         {0, 1, 2, 4},
         {1.025, 2.025, 2.975, 2}},
        // Orthogonal curves: the median is zero, every factor 0, the first is dropped each time;
        // of the last two, each correlates 0.707 with their mean.
        {"three uncorrelated", Orthogonal(3), 0.9, 0, {2}, {0, 0, 1}},
        {"stops at the minimum count", Orthogonal(6), 0.9, 3, {3, 4, 5}, {0, 0, 0, 1 / 3.0, 1 / 3.0, 1 / 3.0}},
        {"a minimum above the count never stops it", Orthogonal(3), 0.9, 5, {2}, {0, 0, 1}},
        {"identical curves agree", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0.9, 0, {0, 1, 2}, {1, 2, 3}},
        // Factor 0 counts as 1, which no curve exceeds.
        {"factor 0 as 1", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 0, 0, {2}, {1, 2, 3}},
        {"one curve", {{4, 5}}, 0.9, 0, {0}, {4, 5}},
    };
    for (const auto &c : cases) {
        TIntVector kept;
        TDblVector result;
        BestOfCurve(c.curves, c.minCount, kept, c.factor, result);
        EXPECT_EQ(kept, c.kept) << c.what;
        // Has to stop the test here, as the loop below would read past the end of the expected
        // curve if the lengths differed.
        ASSERT_EQ(result.size(), c.result.size()) << c.what;
        // Compared with a tolerance because means such as 1 / 3 are rounded.
        for (size_t i = 0; i < result.size(); ++i)
            EXPECT_NEAR(result[i], c.result[i], 1e-12) << c.what << " sample " << i;
    }
    TIntVector kept;
    TDblVector result;
    // An empty set has no curve to keep and raises an error.
    EXPECT_THROW(BestOfCurve({}, 0, kept, 0.9, result), EBaseException);
}

// Gives each test a new manager and the boolean texts. M() asks for the manager on every call, so
// no reference to a finalised one is kept.
class CalcManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FinalizeSingletons();
        InitBooleanTexts();
    }
    void TearDown() override { FinalizeSingletons(); }
    static TCalculationManager &M() { return CalculationManager(); }
};

TEST_F(CalcManager, BestOfComponentReplacesTheSignalsAndReportsTheCurvesKept)
{
    // Constructing the component with the manager as owner is all it takes to register it.
    auto *bestOf = new TCompFNBestOf(&M());
    EXPECT_EQ(M().Names(), QStringList{"BestOf curve"});
    // Names are found regardless of upper and lower case.
    EXPECT_EQ(M().FindCalculation("bestof CURVE"), bestOf);
    ASSERT_EQ(bestOf->Options().Count(), 2);
    const TCustomNamedValue *factor = bestOf->Options().GetItem(0);
    EXPECT_EQ(factor->Name(), "Correlation Factor");
    EXPECT_EQ(factor->DisplayName(), "Korrelationsfaktor");
    EXPECT_EQ(factor->FValue(), TVariant(0.9));
    EXPECT_EQ(bestOf->Options().GetItem(1)->Name(), "Minimum Count");
    EXPECT_EQ(bestOf->Options().GetItem(1)->FValue(), TVariant(int32_t(0)));

    M().SetSignals({{1, 2, 3, 2}, {1.1, 2, 3, 2}, {1, 2.1, 3, 2}, {-1, -2, -3, -2}, {1, 2, 2.9, 2}}, 0.004);
    M().ExecuteCalculation("BestOf curve", bestOf->GetOptions());
    // The five input signals are gone after the run; the one left is the result, with the sample
    // distance of the input.
    ASSERT_EQ(M().Signals().Count(), 1);
    EXPECT_EQ(M().Signals().GetSignal(0)->SampleDistance(), 0.004);
    EXPECT_NEAR(M().Signals().GetSignal(0)->Data()[0], 1.025, 1e-12);

    // Points to the component's own list and not to a copy, so it is valid only while the
    // component lives.
    ASSERT_EQ(M().LastResults(), &bestOf->Results());
    const TNamedValueList &results = *M().LastResults();
    // One flag plus one index for each of the four curves kept.
    ASSERT_EQ(results.Count(), 5);
    EXPECT_EQ(results.GetItem(0)->Name(), "ResultValid");
    EXPECT_EQ(results.GetItem(0)->DisplayName(), "Optimierung erfolgreich");
    EXPECT_EQ(results.GetItem(0)->FValue(), TVariant(true));
    // Reported indices count from 1: curves 0, 1, 2 and 4 were kept, and the inverted one would
    // have been number 4.
    const int32_t expected[] = {1, 2, 3, 5};
    for (int k = 1; k <= 4; ++k) {
        const TCustomNamedValue *index = results.GetItem(k);
        EXPECT_EQ(index->ClassName(), "TProcessResult");
        EXPECT_EQ(index->Name(), QStringLiteral("SignalIdx_No%1").arg(k));
        EXPECT_EQ(index->DisplayName(), QStringLiteral("Signal-Index_No%1").arg(k));
        EXPECT_EQ(index->Explanation(),
                  QStringLiteral("Index eines für die Optimierung genutzten Signals\r\n(Zählung beginnend mit 1)"));
        EXPECT_EQ(index->FValue(), TVariant(expected[k - 1]));
    }

    // Its name is taken once per manager.
    EXPECT_EQ(MessageOf([] { new TCompFNBestOf(&M()); }),
              "EBaseCalculation\r\nErrorID: erObjectAlreadyExists # BestOf curve");
    // Deleting a component takes it off the manager, which must also drop its pointer to the
    // results.
    delete bestOf;
    EXPECT_EQ(M().Count(), 0);
    EXPECT_EQ(M().LastResults(), nullptr);
}

TEST_F(CalcManager, ExecutionChecksOptionsAndSignals)
{
    // Has to come before the first component is created: afterwards a failed search raises a
    // different class, as the next check shows.
    EXPECT_THROW(M().FindCalculation("any"), EListError); // never had a calculation
    auto *bestOf = new TCompFNBestOf(&M());
    EXPECT_THROW(M().FindCalculation(""), EBaseCalculation);

    TNamedValueList lacking;
    auto *factor = new TProcessOption(&lacking, "Correlation Factor", TNamedValueType::nvtDouble);
    // Breaks the condition below, which allows at most 1. The error is not reported yet, because a
    // missing option is found before values are checked.
    factor->SetValue(1.5);
    factor->AddCondition(TCheckType::ctSmallerEqual, int32_t(1));
    // Valid signals, so that the errors that follow can come only from the options.
    M().SetSignals({{1, 2}, {2, 3}}, 0.001);
    EXPECT_EQ(MessageOf([&] { bestOf->Execute(lacking); }),
              "EBaseCalculation\r\nErrorID: erInvalidParameter # Structure: Minimum Count");
    // The option enters the list by its constructor, so the pointer is not needed. It has no
    // condition and therefore counts as valid.
    new TProcessOption(&lacking, "Minimum Count", TNamedValueType::nvtInt);
    // Every value has its place in the joined messages, the valid second one an empty one.
    EXPECT_EQ(MessageOf([&] { bestOf->Execute(lacking); }),
              "EBaseCalculation\r\nErrorID: erInvalidParameter # Option: Correlation Factor, Value: 1.5 # ");

    // Two samples against three: curves of different length cannot be combined.
    M().SetSignals({{1, 2}, {2, 3, 4}}, 0.001);
    EXPECT_EQ(MessageOf([&] { bestOf->Execute(bestOf->GetOptions()); }),
              "ESpecialCalculation\r\nErrorID: erModulError # Failed: Invalid set of signals.");
    // The lengths still differ, yet the error is another one, so an empty signal is found before
    // the lengths are compared.
    M().Signals().AddSignal({}, 0.001);
    EXPECT_EQ(MessageOf([&] { bestOf->Execute(bestOf->GetOptions()); }),
              "EBaseCalculation\r\nErrorID: erInvalidOperation");

    // A disabled calculation, or an unknown name, does nothing.
    M().SetSignals({{1, 2}, {2, 3}}, 0.001);
    bestOf->SetEnabled(false);
    M().ExecuteCalculation("BestOf curve", bestOf->GetOptions());
    M().ExecuteCalculation("nothing", bestOf->GetOptions());
    // A run would have left a single signal; two show that neither call did anything.
    EXPECT_EQ(M().Signals().Count(), 2);
}

TEST_F(CalcManager, AverageAndMedianComponents)
{
    auto *average = new TCompFNAverage(&M());
    auto *median = new TCompFNMedian(&M());
    auto *custom = new TCompFNCustom(&M());
    EXPECT_EQ(M().Names(), (QStringList{"Average curve", "Median curve", "Custom get curve"}));

    const TMultipleDblVectors set{{1, 10}, {2, 0}, {6, 2}};
    // Set anew before each calculation, because a run leaves only its result behind.
    M().SetSignals(set, 0.01);
    M().ExecuteCalculation("Average curve", average->GetOptions());
    ASSERT_EQ(M().Signals().Count(), 1);
    // The means of the two columns are 9 / 3 and 12 / 3.
    EXPECT_EQ(M().Signals().GetSignal(0)->Data(), (TDblVector{3, 4}));

    M().SetSignals(set, 0.01);
    M().ExecuteCalculation("median curve", median->GetOptions());
    // The middle values of 1 2 6 and of 0 2 10 are both 2.
    EXPECT_EQ(M().Signals().GetSignal(0)->Data(), (TDblVector{2, 2}));

    M().SetSignals(set, 0.01);
    // This component can be registered and listed, but running it is refused with its class name.
    EXPECT_EQ(MessageOf([&] { custom->Execute(custom->GetOptions()); }),
              "EBaseCalculation\r\nErrorID: erInvalidOperation # not allowed for TCompFNCustom");

    TBaseObject other;
    // The owner must be a calculation manager; another object and a null pointer are told apart by
    // their error codes. Local objects will do, as the constructor raises before anything is
    // registered.
    EXPECT_EQ(MessageOf([&] { TCompFNAverage wrong(&other); }), "EBaseCalculation\r\nErrorID: erStructuralError");
    EXPECT_EQ(MessageOf([&] { TCompFNAverage wrong(nullptr); }), "EBaseCalculation\r\nErrorID: erInvalidParameter");
    // From here on average, median and custom point to freed objects.
    FinalizeSingletons(); // frees the three with the manager
    EXPECT_TRUE(TBaseSingleton::RegisteredNames().isEmpty());
}

} // namespace

namespace {

// The scope object stands for the run time of the program: its constructor creates the singletons,
// its destructor finalises them.
TEST(CalcLibrary, TheProgramScopeCreatesAndFinalisesTheSingletons)
{
    FinalizeSingletons();
    SetBoolTexts({"yes"}, {"no"}); // set before: the library keeps them
    {
        const TCalculationLibraryScope scope;
        EXPECT_EQ(TBaseSingleton::RegisteredNames(), (QStringList{"TCalculationManager", "TFourierAnalysis"}));
        EXPECT_EQ(BoolToText(true), "yes");
        // Left to the manager on purpose; the end of the scope frees it.
        new TCompFNMedian(&CalculationManager());
    }
    EXPECT_TRUE(TBaseSingleton::RegisteredNames().isEmpty());

    // Empty lists count as not set, so the next scope fills in its defaults: "false" when writing,
    // and German words in any case when reading.
    SetBoolTexts({}, {});
    {
        const TCalculationLibraryScope scope;
        EXPECT_EQ(BoolToText(false), "false");
        EXPECT_TRUE(StrToBool("Wahr"));
        EXPECT_FALSE(StrToBool("NEIN"));
    }
}

} // namespace
