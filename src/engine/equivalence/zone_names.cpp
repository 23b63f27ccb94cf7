// Zone names a query reads at that no engine knows.
#include "engine/equivalence/zone_names.hpp"

#include <string_view>

#include "base/ascii.hpp"
#include "engine/equivalence/compare.hpp"
#include "engine/planner/plan/function.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

// A plain array: deducing a std::array of every row folds over all of them, past some compilers' limit.
constexpr std::string_view kZoneNames[] = {
#define QL_ZONE(name) std::string_view(name),
#include "engine/equivalence/zone_names.def"
#undef QL_ZONE
};

struct ZoneWord {
  SqlDialect dialect;
  std::string_view name;
};
constexpr ZoneWord kZoneWords[] = {
#define QL_ZONE_WORD(engine, name) {SqlDialect::engine, std::string_view(name)},
#include "engine/equivalence/zone_words.def"
#undef QL_ZONE_WORD
};

// How an engine reads a zone name without an area. Dialects without a row are not known here:
// such names stay theirs (a dialect's own zone names, such as 'Pacific Standard Time').
struct BareNames {
  SqlDialect dialect;
  // A POSIX zone: a name of letters (or none) and an offset from UTC, '+05', 'EST5', 'X1'.
  bool posix_offsets;
};
constexpr BareNames kBareNames[] = {{SqlDialect::Postgres, true}, {SqlDialect::DuckDb, false}};

const BareNames* bare_names(SqlDialect d) {
  for (const BareNames& b : kBareNames)
    if (b.dialect == d) return &b;
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// [letters] [+-] hours [:mm [:ss]] [letters]: a standard zone with an offset, and a summer one
// with the rules left to the engine's default. Other POSIX forms (explicit rules) are not read.
bool posix_offset(std::string_view z) {
  std::size_t i = 0;
  while (i < z.size() && is_letter(z[i])) ++i;
  if (i < z.size() && (z[i] == '+' || z[i] == '-')) ++i;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= z.size() || z[i] != ':') break;
      ++i;
    }
    const std::size_t start = i;
    while (i < z.size() && is_digit(z[i]) && i - start < 2) ++i;
    if (i == start) return false;
  }
  const std::size_t dst = i;
  while (i < z.size() && is_letter(z[i])) ++i;
  return i == z.size() && (i == dst || i - dst >= 3);
}

// The engines read zone names without regard to letter case ('utc', 'america/new_york').
bool unknown_name(std::string_view zone, SqlDialect dialect) {
  if (zone.empty()) return true;
  const BareNames* bare = zone.find('/') == std::string_view::npos ? bare_names(dialect) : nullptr;
  if (zone.find('/') == std::string_view::npos && !bare) return false;
  for (std::string_view known : kZoneNames)
    if (base::ascii_iequals(known, zone)) return false;
  if (!bare) return true;
  for (const ZoneWord& w : kZoneWords)
    if (w.dialect == dialect && base::ascii_iequals(w.name, zone)) return false;
  return !(bare->posix_offsets && posix_offset(zone));
}

// The database's names of UTC: each reads every instant at offset zero, in every release of it.
constexpr std::string_view kUtcNames[] = {"UTC",     "UCT",         "Universal",     "Zulu",     "GMT",
                                          "GMT0",    "GMT+0",       "GMT-0",         "Greenwich", "Etc/UTC",
                                          "Etc/UCT", "Etc/Universal", "Etc/Zulu",    "Etc/GMT",  "Etc/GMT0",
                                          "Etc/GMT+0", "Etc/GMT-0", "Etc/Greenwich"};

}  // namespace

std::optional<std::string> zone_spelling(std::string_view zone) {
  for (std::string_view utc : kUtcNames)
    if (base::ascii_iequals(utc, zone)) return std::string("UTC");
  for (std::string_view known : kZoneNames)
    if (base::ascii_iequals(known, zone)) return std::string(known);
  return std::nullopt;
}

std::optional<std::string> unknown_time_zone(const LogicalPlan& plan, SqlDialect dialect) {
  std::optional<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    for (const auto& e : p.expressions())
      visit(*e, [&](const Expr& x) {
        const auto* f = x.as<ScalarFunction>();
        if (out || !f || f->func->name() != "__quorlane_at_time_zone" || f->args.size() != 2) return Recursion::Continue;
        const auto* l = f->args[1]->as<Literal>();
        const std::string* zone = l ? l->value.as_string() : nullptr;
        if (zone && unknown_name(*zone, dialect)) {
          out = "'" + *zone + "'";
          return Recursion::Stop;
        }
        return Recursion::Continue;
      });
  });
  return out;
}

}  // namespace quorlane::equivalence
