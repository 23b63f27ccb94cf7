/*
 * Answers yes-or-no and position questions about expression nodes, field names and short texts by
 * reading them in place, keeping no state between calls. The node tests go by node kind first and
 * fall back to the name of a call, so an array or UNNEST is recognised in either form. The array
 * test works in two layers: the outer one opens a CASE and hands each branch to the inner one,
 * which knows the kinds and names. The text tests compare bytes with ASCII digits and signs,
 * independent of locale.
 */
#include "sql/pipeline/normalise/predicates.hpp"

#include <vector>

#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/readers.hpp"

namespace vernatic::normalise {

bool contains_unnest(const Expression& e) {
  // Operator chains can be long: they are followed on a work list.
  std::vector<const Expression*> work{&e};
  while (!work.empty()) {
    const Expression* x = work.back();
    work.pop_back();
    switch (x->kind()) {
      case Kind::Add:
      case Kind::Sub:
      case Kind::Mul:
      case Kind::Div: {
        const BinaryOp& op = *x->get_as<BinaryOp>();
        // The right side goes on first so that the left is popped first; the order changes only
        // how soon an UNNEST is found, not the answer.
        work.push_back(&op.right);
        work.push_back(&op.left);
        break;
      }
      case Kind::Alias: work.push_back(&x->get<Kind::Alias>().this_); break;
      case Kind::Unnest: return true;
      case Kind::Function:
        if (call_named(*x, "unnest")) return true;
        break;
      default: break;
    }
  }
  return false;
}

bool is_positional_field_name(const std::optional<std::string>& name) {
  if (!name) return true;
  std::string_view s = *name;
  // The length test comes first, so front() is not called on an empty name, and a lone "_" is
  // refused.
  if (s.size() < 2 || s.front() != '_') return false;
  s.remove_prefix(1);
  if (s.front() == '+') s.remove_prefix(1);
  // Catches "_+", which passes the length test but has no digits.
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently:
    // "_18446744073709551615" passes, while a last digit of 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  return true;
}

bool any_positional_struct(std::span<const Expression> items) {
  for (const Expression& item : items) {
    const Struct* s = item.get_if<Kind::Struct>();
    if (!s) continue;
    bool positional = true;
    for (const auto& field : s->fields)
      if (!is_positional_field_name(field.first)) {
        positional = false;
        break;
      }
    if (positional) return true;
  }
  return false;
}

std::optional<TableRef> first_like_constraint(std::span<const TableConstraint> constraints) {
  for (const TableConstraint& c : constraints)
    if (const auto* like = c.get_if<TableConstraint::Like>()) return deep_copy(like->source);
  return std::nullopt;
}

bool is_calendar_unit(std::optional<std::string_view> unit) {
  if (!unit) return false;
  return *unit == "DAY" || *unit == "WEEK" || *unit == "MONTH" || *unit == "QUARTER" || *unit == "YEAR";
}

bool is_array_agg_name(std::string_view name) { return iequals(name, "array_agg"); }

static bool is_listed_array(const Expression& e);

// An aggregated or built array, as the text shows it, or a CASE choosing between such arrays (the
// guard a split of the empty text is given).
bool is_visible_array(const Expression& e) {
  // A CASE without an ELSE or without branches falls through to the plain test, which refuses it.
  // NULL branches are passed over, and a CASE nested in a branch does not count as an array.
  if (const Case* c = e.get_if<Kind::Case>(); c && c->else_ && !c->whens.empty()) {
    for (const auto& when : c->whens)
      if (!when.second.is(Kind::Null) && !is_listed_array(when.second)) return false;
    return c->else_->is(Kind::Null) || is_listed_array(*c->else_);
  }
  return is_listed_array(e);
}

static bool is_listed_array(const Expression& e) {
  if (const WithinGroup* w = e.get_if<Kind::WithinGroup>()) return is_listed_array(w->this_);
  if (e.is(Kind::ArrayAgg) || e.is(Kind::Array) || e.is(Kind::ArrayFunc) || e.is(Kind::ArraySort) || e.is(Kind::SortArray) ||
      e.is(Kind::ArrayConcat) || e.is(Kind::ArrayFilter))
    return true;
  static constexpr std::string_view kArrays[] = {"ARRAY_AGG", "LIST", "COLLECT_LIST", "COLLECT_SET", "ARRAY_SORT",
                                                 "SORT_ARRAY", "LIST_SORT", "ARRAY", "SPLIT", "SEQUENCE",
                                                 "STR_SPLIT", "STR_SPLIT_REGEX", "STRING_SPLIT", "STRING_TO_ARRAY",
                                                 "REGEXP_SPLIT_TO_ARRAY"};
  // Stays empty for other node kinds and so matches no entry.
  std::string_view name;
  if (const AggregateFunction* a = e.get_if<Kind::AggregateFunction>()) name = a->name;
  else if (const Function* f = e.get_if<Kind::Function>()) name = f->name;
  for (std::string_view n : kArrays)
    if (iequals(name, n)) return true;
  return false;
}

bool contains_dot(std::string_view text) { return text.find('.') != std::string_view::npos; }

std::optional<std::size_t> last_sign_position(std::string_view text) {
  // A leading sign counts too: "-5" gives 0 and "1e-5" gives 2, so callers must tell position 0
  // from no value.
  const std::size_t at = text.find_last_of("+-");
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

bool has_non_digit(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return true;
  return false;
}

std::size_t count_leading_digits_utf8(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return n;
}

}  // namespace vernatic::normalise
