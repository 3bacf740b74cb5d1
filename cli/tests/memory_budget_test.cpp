// The budget from what the program learns of the system: the available
// memory, a control group's room, the address space a limit leaves, and -S.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "memory_budget.h"

namespace {

using quirkrank::cli::kLeastBudget;
using quirkrank::cli::MemoryBudget;
using quirkrank::cli::MemoryFacts;

// Runs a table of system facts and optional requests through MemoryBudget and compares each result
// exactly. Without a request, the expected budget is three quarters of the tightest memory figure,
// then capped by the address space left; a request skips the three quarters but not that cap.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

struct BudgetCase {
  const char* name;
  // Empty when no budget is asked for, which differs from a small request: 1000 bytes is raised to
  // kLeastBudget.
  std::optional<std::uint64_t> requested;
  MemoryFacts facts;
  std::uint64_t budget;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BudgetCase's namespace.
void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class MemoryBudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(MemoryBudgetTest, TakesTheLeastTheSystemAllows) {
  EXPECT_EQ(MemoryBudget(GetParam().requested, GetParam().facts), GetParam().budget);
}

// In the facts, an available memory of 0 means unknown, so 16 GiB physical gives 12 GiB. For the
// last two facts, empty means no limit and 0 means no room left. Case names become test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Systems, MemoryBudgetTest,
    testing::Values(
        BudgetCase{"available", std::nullopt, {8 * kGiB, 16 * kGiB, {}, {}}, 6 * kGiB},
        BudgetCase{"physical_where_available_is_not_known",
                   std::nullopt,
                   {0, 16 * kGiB, {}, {}},
                   12 * kGiB},
        BudgetCase{"control_group_room_below_available",
                   std::nullopt,
                   {8 * kGiB, 16 * kGiB, 400 * kMiB, {}},
                   300 * kMiB},
        BudgetCase{"control_group_room_above_available",
                   std::nullopt,
                   {8 * kGiB, 16 * kGiB, 64 * kGiB, {}},
                   6 * kGiB},
        BudgetCase{"control_group_full", std::nullopt, {8 * kGiB, 16 * kGiB, 0, {}}, kLeastBudget},
        BudgetCase{"address_space_room", std::nullopt, {8 * kGiB, 16 * kGiB, {}, kGiB}, kGiB},
        BudgetCase{"requested", 100 * kMiB, {8 * kGiB, 16 * kGiB, 50 * kMiB, {}}, 100 * kMiB},
        BudgetCase{"requested_beyond_the_address_space",
                   4 * kGiB,
                   {8 * kGiB, 16 * kGiB, {}, 300 * kMiB},
                   300 * kMiB},
        BudgetCase{"requested_below_the_least", 1000, {8 * kGiB, 16 * kGiB, {}, {}}, kLeastBudget},
        BudgetCase{
            "no_address_space_left", std::nullopt, {8 * kGiB, 16 * kGiB, {}, 0}, kLeastBudget}),
    [](const testing::TestParamInfo<BudgetCase>& test) { return test.param.name; });

}  // namespace
