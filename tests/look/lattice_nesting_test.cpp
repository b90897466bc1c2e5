/*
 * Checks that a lattice whose samples all lie in a larger one can be read out of it by a fixed
 * stride, from the stride's arithmetic up to whole look tables, which must equal those computed
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "look/full_look.hpp"
#include "look/lattice.hpp"

namespace sorvane {
namespace {

// 33 in 65 gives 64 / 32 = 2, while 64 in 65 gives 64 / 63, no whole stride, hence 0.
TEST(LatticeNesting, StepOnlyWhereEverySampleIsShared) {
    const struct {
        int small;
        int large;
        int step;
    } cases[] = {
        {33, 65, 2}, {17, 65, 4}, {2, 65, 64},
        {65, 65, 1}, {9, 33, 4},  {64, 65, 0},  // the Hald level 8 lattice
        {33, 64, 0}, {65, 33, 0}, {1, 65, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nesting_step(c.small, c.large), c.step) << c.small << " in " << c.large;
    }
}

TEST(LatticeNesting, EveryNthEntryKeepsTheLatticeOrder) {
    const LutTable large = generate_identity_grid(5);
    EXPECT_EQ(every_nth_entry(large, 5, 2), generate_identity_grid(3));
    EXPECT_EQ(every_nth_entry(large, 5, 4), generate_identity_grid(2));
}

// Tables read out of a larger one must be the very tables computed on their own.
TEST(FullLookTables, NestedSizesMatchTablesComputedAlone) {
    full_look::Settings s;
    s.exposure = 0.4;
    s.contrast = 30.0;
    s.curves.master = CurvePoints{{0.0, 0.05}, {0.5, 0.55}, {1.0, 0.95}};
    s.hsl[0] = {20.0, 40.0, -10.0};
    s.hsl[5] = {-20.0, 50.0, -40.0};
    s.grading.shadows = {220.0, 30.0, -10.0};
    s.grading.highlights = {50.0, 25.0, 10.0};
    // 32 does not nest in 33, since 32 / 31 is not whole; the repeated 33 adds no table, so four
    // remain.
    const std::vector<int> sizes{9, 33, 32, 17, 33};
    const auto tables = full_look::build_tables(s, sizes, 2.2);
    ASSERT_EQ(tables.size(), 4u);
    for (const int size : sizes) {
        EXPECT_EQ(tables.at(size), full_look::build_table(s, size, 2.2)) << size;
    }
}

}  // namespace
}  // namespace sorvane
