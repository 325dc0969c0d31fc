#include "components/base/error/kind_table.h"

#include <gtest/gtest.h>

namespace vantorel::base::error {
namespace {

enum class Fruit { Apple, Pear, Quince };

inline constexpr KindTable<Fruit, Fruit::Quince> kFruits{{
    {Fruit::Apple, "Apple"},
    {Fruit::Pear, "Pear"},
    {Fruit::Quince, "Quince"},
}};

struct FruitRow {
  Fruit kind;
  std::string_view name;
  bool keeps;
};

inline constexpr KindTable<Fruit, Fruit::Quince, FruitRow> kKeeping{{
    {Fruit::Apple, "Apple", true},
    {Fruit::Pear, "Pear", false},
    {Fruit::Quince, "Quince", true},
}};

// The lookups are constant expressions, so tables can feed static_asserts and requires-clauses.
static_assert(kFruits.name(Fruit::Pear) == "Pear");
static_assert(kKeeping[Fruit::Quince].keeps);
static_assert(kFruits.size() == 3);

TEST(KindTable, NamesEveryKindInDeclarationOrder) {
  const struct {
    Fruit kind;
    std::string_view name;
  } cases[] = {{Fruit::Apple, "Apple"}, {Fruit::Pear, "Pear"}, {Fruit::Quince, "Quince"}};
  for (const auto& c : cases) EXPECT_EQ(kFruits.name(c.kind), c.name);
}

TEST(KindTable, RowsOfItsOwnTypeKeepTheirColumns) {
  EXPECT_TRUE(kKeeping[Fruit::Apple].keeps);
  EXPECT_FALSE(kKeeping[Fruit::Pear].keeps);
  std::size_t i = 0;
  for (const auto& row : kKeeping) EXPECT_EQ(static_cast<std::size_t>(row.kind), i++);
  EXPECT_EQ(i, 3u);
}

}  // namespace
}  // namespace vantorel::base::error
