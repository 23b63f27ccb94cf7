// Zone names a query reads at that no engine knows.
#include "engine/equivalence/zone_names.hpp"

#include <optional>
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
  // A POSIX zone: a name of letters (or none) and an offset from UTC, '+05', 'EST5', 'X1', read
  // west of UTC where positive, minutes and seconds kept.
  bool posix_offsets;
  // 'UTC' in capitals, a sign and hours, read east of UTC where positive ('UTC+5' is 'Etc/GMT-5'),
  // from 12 hours west to 14 east; minutes and seconds after them are dropped.
  bool utc_hours_east;
};
constexpr BareNames kBareNames[] = {{SqlDialect::Postgres, true, false}, {SqlDialect::DuckDb, false, true}};

const BareNames* bare_names(SqlDialect d) {
  for (const BareNames& b : kBareNames)
    if (b.dialect == d) return &b;
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A POSIX zone of one offset from UTC: [letters] [+-] hours [:mm [:ss]] [letters], hours up to
// 167 in any number of digits, and a summer zone's letters with the rules left to the engine's
// default. Other POSIX forms (explicit rules) are not read.
struct PosixZone {
  std::string_view name;  // the letters before the offset
  long seconds_west = 0;
  bool summer = false;
};
std::optional<PosixZone> posix_zone(std::string_view z) {
  PosixZone out;
  std::size_t i = 0;
  while (i < z.size() && is_letter(z[i])) ++i;
  out.name = z.substr(0, i);
  int sign = 1;
  if (i < z.size() && (z[i] == '+' || z[i] == '-')) sign = z[i++] == '-' ? -1 : 1;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= z.size() || z[i] != ':') break;
      ++i;
    }
    const std::size_t start = i;
    long n = 0;
    while (i < z.size() && is_digit(z[i]) && (part == 0 || i - start < 2) && n <= 167) n = n * 10 + (z[i++] - '0');
    if (i == start || n > (part == 0 ? 167 : 59)) return std::nullopt;
    out.seconds_west += n * (part == 0 ? 3600 : part == 1 ? 60 : 1);
  }
  out.seconds_west *= sign;
  const std::size_t dst = i;
  while (i < z.size() && is_letter(z[i])) ++i;
  if (i != z.size() || (i != dst && i - dst < 3)) return std::nullopt;
  out.summer = i != dst;
  return out;
}

bool posix_offset(std::string_view z) { return posix_zone(z).has_value(); }

// 'UTC+5', 'UTC-05:30', 'UTC+005': the hours east of UTC, in the range an Etc/GMT zone spans.
std::optional<int> utc_hours_east(std::string_view z) {
  if (z.size() < 5 || z.substr(0, 3) != "UTC" || (z[3] != '+' && z[3] != '-')) return std::nullopt;
  std::size_t i = 4;
  int hours = 0;
  for (; i < z.size() && is_digit(z[i]) && i < 7; ++i) hours = hours * 10 + (z[i] - '0');
  if (i == 4) return std::nullopt;
  for (int part = 0; part < 2 && i < z.size(); ++part) {
    if (z[i] != ':') return std::nullopt;
    const std::size_t start = ++i;
    while (i < z.size() && is_digit(z[i]) && i - start < 2) ++i;
    if (i == start) return std::nullopt;
  }
  if (i != z.size()) return std::nullopt;
  const int east = z[3] == '+' ? hours : -hours;
  if (east > 14 || east < -12) return std::nullopt;
  return east;
}

// An offset of a POSIX zone without summer rules, in seconds west of UTC: '+05', 'UTC-5:30',
// 'GMT+5', 'UTC5'. Only the names UTC and GMT (any letter case) or none lead it: another name is
// an abbreviation that may mean another zone.
std::optional<long> posix_seconds_west(std::string_view z) {
  const auto p = posix_zone(z);
  if (!p || p->summer) return std::nullopt;
  if (!(p->name.empty() ? z.front() == '+' || z.front() == '-'
                        : base::ascii_iequals(p->name, "UTC") || base::ascii_iequals(p->name, "GMT")))
    return std::nullopt;
  return p->seconds_west;
}

// The name of the Etc/GMT zone of a whole number of hours east, or 'UTC' at zero.
std::string etc_gmt(int east) {
  if (east == 0) return "UTC";
  return std::string("Etc/GMT") + (east > 0 ? "-" : "+") + std::to_string(east > 0 ? east : -east);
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
  if (bare->utc_hours_east && utc_hours_east(zone)) return false;
  return !(bare->posix_offsets && posix_offset(zone));
}

// The database's names of UTC: each reads every instant at offset zero, in every release of it.
constexpr std::string_view kUtcNames[] = {"UTC",     "UCT",         "Universal",     "Zulu",     "GMT",
                                          "GMT0",    "GMT+0",       "GMT-0",         "Greenwich", "Etc/UTC",
                                          "Etc/UCT", "Etc/Universal", "Etc/Zulu",    "Etc/GMT",  "Etc/GMT0",
                                          "Etc/GMT+0", "Etc/GMT-0", "Etc/Greenwich"};

}  // namespace

std::optional<std::string> zone_spelling(std::string_view zone, SqlDialect dialect) {
  if (const BareNames* bare = bare_names(dialect)) {
    bool named = false;
    for (std::string_view known : kZoneNames) named = named || base::ascii_iequals(known, zone);
    if (bare->utc_hours_east && !named)
      if (const auto east = utc_hours_east(zone)) return etc_gmt(*east);
    const auto west = bare->posix_offsets && !named ? posix_seconds_west(zone) : std::nullopt;
    if (west && *west % 3600 == 0 && *west / 3600 >= -14 && *west / 3600 <= 12)
      return etc_gmt(static_cast<int>(-*west / 3600));
    if (west) {
      // No zone of the database has this offset: one text of it, as the engine reads it.
      const long a = *west < 0 ? -*west : *west;
      std::string out = std::string("UTC") + (*west < 0 ? "-" : "+") + std::to_string(a / 3600) + ":";
      out += std::to_string(a / 600 % 6) + std::to_string(a / 60 % 10);
      if (a % 60) out += ":" + std::to_string(a % 60 / 10) + std::to_string(a % 10);
      return out;
    }
  }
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
