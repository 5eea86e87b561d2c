/*
 * Calls the geometry classes with numbers just outside their ranges and compares the text of each
 * range error with the expected one. The calls are kept in a table and run in a loop on shared
 * objects, so a refused call must also leave its object usable for those after it. Layouts that
 * cannot be built are checked separately, because there the constructor itself throws.
 */
#include "common/geometry/siro_comb.h"
#include "common/geometry/siro_dart.h"
#include "common/geometry/siro_gf1.h"

#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One expected message and the call that must raise it; the text ends with the offending value in
// brackets.
struct TErrorCase
{
    const char *Text;
    std::function<void()> Call;
};

// Every index error raises the range error with its own text, and nothing changes.
TEST(GeometryErrors, RangeErrorTexts)
{
    // The two larger combs are refined once beforehand, to 909 and 375 fields, which leaves no
    // room for a second refinement.
    TSiroComb Seven(CombLayouts[1]);
    TSiroComb Refined241(CombLayouts[6]);
    Refined241.Refine();
    TSiroComb Refined103(CombLayouts[5]);
    Refined103.Refine();
    const TSiroGF1 GF1;
    const TSiroDart Dart;
    // The lambdas hold references, so they act on the objects above when the loop runs. The call
    // with field -3 and direction 9 shows that the field is checked first. GetInterpoledHex takes
    // numbers from before the refinement, so 242 is refused although the comb then has 909 fields.
    const TErrorCase Cases[] = {
        {"Hex out of range in TSiroComb.GetNeighbor (0)", [&] { Seven.GetNeighbor(0, 1); }},
        {"Hex out of range in TSiroComb.GetNeighbor (8)", [&] { Seven.GetNeighbor(8, 1); }},
        {"Hex out of range in TSiroComb.GetNeighbor (-3)", [&] { Seven.GetNeighbor(-3, 9); }},
        {"No out of range in TSiroComb.GetNeighbor (0)", [&] { Seven.GetNeighbor(1, 0); }},
        {"No out of range in TSiroComb.GetNeighbor (7)", [&] { Seven.GetNeighbor(7, 7); }},
        {"Hex out of range in TSiroComb.GetCornerValue (8)", [&] { Seven.GetCornerValue(8, 1); }},
        {"No out of range in TSiroComb.GetCornerValue (0)", [&] { Seven.GetCornerValue(4, 0); }},
        {"No out of range in TSiroComb.GetCornerValue (7)", [&] { Seven.GetCornerValue(4, 7); }},
        {"Hex out of range in TSiroComb.Area (0)", [&] { Seven.Area(0); }},
        {"Hex out of range in TSiroComb.Area (8)", [&] { Seven.Area(8); }},
        {"Hex out of range in TSiroComb.GetInterpoledHex (8)", [&] { Seven.GetInterpoledHex(8); }},
        {"Hex out of range in TSiroComb.GetInterpoledHex (242)", [&] { Refined241.GetInterpoledHex(242); }},
        {"Hex out of range in TSiroComb.GetInterpoledHex (0)", [&] { Refined241.GetInterpoledHex(0); }},
        {"Count out of range in TSiroComb.Refine (909)", [&] { Refined241.Refine(); }},
        {"Count out of range in TSiroComb.Refine (375)", [&] { Refined103.Refine(); }},
        {"Hex out of range in TSiroComb.Point (8)", [&] { Seven.Point(8, 0); }},
        {"No out of range in TSiroComb.Point (7)", [&] { Seven.Point(1, 7); }},
        {"Hex out of range in TSiroComb.Values (8)", [&] { Seven.Values(8); }},
        {"Hex out of range in TSiroComb.RowOf (0)", [&] { Seven.RowOf(0); }},
        {"Field out of range in TSiroGF1.Point (96)", [&] { GF1.Point(96, 0); }},
        {"No out of range in TSiroGF1.Point (5)", [&] { GF1.Point(1, 5); }},
        {"Field out of range in TSiroDart.Point (61)", [&] { Dart.Point(61, 0); }},
        {"Field out of range in TSiroDart.Shape (0)", [&] { Dart.Shape(0); }},
    };
    for (const TErrorCase &C : Cases) {
        try {
            C.Call();
            // Reached when the call returns normally; without it a check that no longer throws
            // would pass unnoticed.
            ADD_FAILURE() << "no error for " << C.Text;
        } catch (const ERangeError &E) {
            EXPECT_EQ(E.Message().toStdString(), C.Text);
        }
    }
    // The refused refinements must not have altered the counts or the mapping.
    EXPECT_EQ(Seven.Count(), 7);
    EXPECT_EQ(Refined241.Count(), 909);
    EXPECT_EQ(Refined241.GetInterpoledHex(241), 909); // last of the bottom row, nothing after it
}

TEST(GeometryErrors, CreateRefusesLayoutsBeyondTheCapacities)
{
    TCombLayout L = CombLayouts[6];
    // The total is checked before fields are placed in rows, which is why the message names Count.
    L.Count = 242;
    try {
        TSiroComb C(L);
        ADD_FAILURE() << "no error";
    } catch (const ERangeError &E) {
        EXPECT_EQ(E.Message().toStdString(), "Count out of range in TSiroComb.Create (242)");
    }
    L = CombLayouts[2];
    // The five rows hold 3 + 4 + 5 + 4 + 3 = 19 fields, so the twentieth would fall into row 6,
    // and that is the value reported.
    L.Count = 20;
    try {
        TSiroComb C(L);
        ADD_FAILURE() << "no error";
    } catch (const ERangeError &E) {
        EXPECT_EQ(E.Message().toStdString(), "Row out of range in TSiroComb.Create (6)");
    }
}

} // namespace
