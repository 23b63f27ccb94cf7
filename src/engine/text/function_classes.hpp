// Which functions aggregate or compute over a window, for each reader that asks (the rows of
// function_classes.def).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorlane::text {

// The readers of the table, one column each.
enum class AggregateReader : std::uint8_t {
  Lineage,
  Transform,
  Rewrite,
  Item,
  Planner,
  Validator,
  Facts,
  Filter,
  Constant,
  Inflate,
  Duplicated,
  Weighted,
  Hypothetical,
  Figure,
  Ratio
};

// The readers of the table's window columns.
enum class WindowReader : std::uint8_t { Unwrap, Partition, Ranking };

// The equivalence checker's number grid, over aggregates and window functions alike.
enum class GridReader : std::uint8_t { Whole, Grid };

// Whether the reader takes a call of the name (in any ASCII letter case) as an aggregate.
bool aggregates_for(AggregateReader reader, std::string_view name);
// Whether the reader takes a call of the name (in any ASCII letter case) as a window function.
bool windows_for(WindowReader reader, std::string_view name);
// Whether the reader takes a call of the name (in any ASCII letter case) as one of its class.
bool grids_for(GridReader reader, std::string_view name);

// The names the reader takes, upper case, in the table's order.
std::vector<std::string_view> aggregate_names(AggregateReader reader);

}  // namespace quorlane::text
