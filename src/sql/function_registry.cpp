/*
 * Answers questions about function names from row lists compiled into the program. Each map or set
 * is a function-local static, built on first use and only read afterwards; a repeated dispatch,
 * family, canonical or alias name stops the program at that first use. The no-paren and aggregate
 * sets are drawn from the traits map, and the length screen from the no-paren set, so one query
 * may build several of them in turn.
 */
#include "sql/function_registry.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include <fmt/format.h>

#include "base/unicode.hpp"

namespace vernatic::function_registry {

namespace {

#include "sql/function_registry_rows.inc"

template <typename T>
T built_or_die(Expected<T, std::string> r) {
  if (!r) {
    // The rows are program data: a duplicate is a defect of the build, not of the input.
    std::fprintf(stderr, "%s\n", r.error().c_str());
    std::abort();
  }
  return std::move(r).value();
}

const NameMap<CallForm>& dispatch_map() {
  static const NameMap<CallForm> m =
      built_or_die(build_name_map<CallForm>(kDispatchRows, "duplicate parser dispatch spec '{}'"));
  return m;
}

const NameMap<FamilyGroup>& family_map() {
  static const NameMap<FamilyGroup> m =
      built_or_die(build_name_map<FamilyGroup>(kFamilyRows, "duplicate typed dispatch group name '{}'"));
  return m;
}

const std::unordered_map<std::string_view, const TypedFunctionSpec*>& typed_map() {
  static const auto m = built_or_die(build_typed_map(kTypedRows));
  return m;
}

const std::unordered_map<std::string_view, std::string_view>& alias_map() {
  static const auto m = built_or_die(build_alias_map(kTypedRows));
  return m;
}

const std::unordered_map<std::string_view, FunctionTraits>& traits_map() {
  static const auto m = [] {
    std::unordered_map<std::string_view, FunctionTraits> r;
    for (auto name : kNoParenNames) r.emplace(name, FunctionTraits{name, true, false});
    for (auto name : kAggregateNames) {
      // A name in both lists already has its entry from the loop above, so emplace changes nothing
      // and the aggregate flag is added to that entry, which keeps no_paren set.
      auto [it, inserted] = r.emplace(name, FunctionTraits{name, false, true});
      if (!inserted) it->second.aggregate = true;
    }
    return r;
  }();
  return m;
}

using NameSet = std::unordered_set<std::string_view>;

const NameSet& no_paren_set() {
  static const NameSet s = [] {
    NameSet r;
    for (const auto& [name, t] : traits_map())
      if (t.no_paren) r.insert(name);
    return r;
  }();
  return s;
}

const NameSet& aggregate_set() {
  static const NameSet s = [] {
    NameSet r;
    for (const auto& [name, t] : traits_map())
      if (t.aggregate) r.insert(name);
    return r;
  }();
  return s;
}

}  // namespace

// The map holds the addresses of the caller's rows and views of their names, so the rows must
// outlive it and stay in place. The first repeated name ends the build with an error.
Expected<std::unordered_map<std::string_view, const TypedFunctionSpec*>, std::string> build_typed_map(
    std::span<const TypedFunctionSpec> rows) {
  std::unordered_map<std::string_view, const TypedFunctionSpec*> m;
  m.reserve(rows.size());
  for (const auto& row : rows)
    if (!m.emplace(row.canonical_name, &row).second)
      return unexpected(fmt::format("duplicate canonical typed function spec '{}'", row.canonical_name));
  return m;
}

Expected<std::unordered_map<std::string_view, std::string_view>, std::string> build_alias_map(
    std::span<const TypedFunctionSpec> rows) {
  std::unordered_map<std::string_view, std::string_view> m;
  for (const auto& row : rows)
    for (auto alias : row.aliases)
      if (!m.emplace(alias, row.canonical_name).second)
        return unexpected(fmt::format("duplicate typed function alias '{}'", alias));
  return m;
}

std::optional<CallForm> parser_dispatch_spec(std::string_view name) {
  const auto& m = dispatch_map();
  auto it = m.find(name);
  return it == m.end() ? std::nullopt : std::optional<CallForm>(it->second);
}

const TypedFunctionSpec* typed_function_spec(std::string_view canonical_name) {
  const auto& m = typed_map();
  auto it = m.find(canonical_name);
  return it == m.end() ? nullptr : it->second;
}

// Aliases are tried before canonical names. A known name gives a view of the row's text; an
// unknown one comes back as the caller's own view, valid only as long as the caller's buffer.
std::string_view canonical_typed_function(std::string_view name) {
  const auto& aliases = alias_map();
  if (auto it = aliases.find(name); it != aliases.end()) {
    if (const auto* spec = typed_function_spec(it->second)) return spec->canonical_name;
  }
  if (const auto* spec = typed_function_spec(name)) return spec->canonical_name;
  return name;
}

std::optional<FamilyGroup> typed_dispatch_group(std::string_view name) {
  const auto& m = family_map();
  auto it = m.find(name);
  return it == m.end() ? std::nullopt : std::optional<FamilyGroup>(it->second);
}

// Null for a name in neither list. The pointer leads into the static map, which no longer changes
// once built, so callers may keep it.
const FunctionTraits* function_traits(std::string_view name) {
  const auto& m = traits_map();
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

namespace {

// The lengths of the no-paren names by first byte: nearly every word the parser asks about is a
// column name, which this turns away without hashing it.
struct NoParenLengths {
  // Bit n of an entry is set when some no-paren name with that first byte is n bytes long; bit 31
  // gathers lengths of 31 and more. A 12-byte name starting with C would set bit 12 of
  // by_first[67].
  std::uint32_t by_first[256] = {};
  NoParenLengths() {
    for (std::string_view n : no_paren_set())
      if (!n.empty()) by_first[static_cast<unsigned char>(n[0])] |= std::uint32_t{1} << std::min<std::size_t>(n.size(), 31);
  }
  bool may_hold(std::string_view n) const { return !n.empty() && may_hold(n[0], n.size()); }
  bool may_hold(char first, std::size_t size) const {
    // The shift binds tighter than &, so this isolates the one bit for the length. The unsigned
    // cast keeps bytes above 127 from becoming a negative index.
    return (by_first[static_cast<unsigned char>(first)] >> std::min<std::size_t>(size, 31) & 1u) != 0;
  }
};

const NoParenLengths& no_paren_lengths() {
  static const NoParenLengths lengths;
  return lengths;
}

}  // namespace

bool is_no_paren_function(std::string_view name) {
  // A no from the screen is final, while a yes only means that first byte and length occur, so the
  // set still decides. The empty name has no first byte to screen and goes straight to the set.
  if (!name.empty() && !no_paren_lengths().may_hold(name)) return false;
  return no_paren_set().count(name) != 0;
}

bool may_be_no_paren_function(std::string_view name) {
  if (name.empty()) return true;
  const char c = name[0];
  // Folding the first byte is enough, because ASCII folding never changes the length: a leading c
  // (99) becomes C (67) and tests the same bit as the upper-case name.
  return no_paren_lengths().may_hold(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c, name.size());
}

bool is_aggregate_function(std::string_view name) {
  return aggregate_set().count(quorlane::base::upper_for_ascii_lookup(name)) != 0;
}

}  // namespace vernatic::function_registry
