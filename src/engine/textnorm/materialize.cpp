// Materialize's list types (int list, varchar(10) list): a cast to one becomes a call of a
// planning-only function whose name encodes the type, since the planner has no list type
// of that form.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm::passes {
namespace {

using namespace text;

std::string list_cast_call(std::string_view type, std::string_view operand) {
  return materialize_list_cast_name(type) + "(" + std::string(trim(operand)) + ")";
}

// CAST(operand AS <list type>); nothing when there is none.
std::optional<std::string> rewrite_cast_calls(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  // The last AS at the group's own level splits operand and type.
  for_each_cast_with_as(src, [&](std::size_t cast, const Group& g, const std::vector<std::size_t>& as) {
    const WordToken& a = w[as.back()];
    const std::string_view operand = trim(src.slice(g.open + 1, a.start));
    const Span type = trim_span(src.text(), {a.end, g.close});
    if (operand.empty() || type.end <= type.start) return;
    const auto list_end = list_type_end(src, type.start);
    if (!list_end || *list_end > type.end || !is_all_whitespace(src.slice(*list_end, g.close))) return;
    edits.push_back({w[cast].start, g.close + 1, list_cast_call(src.slice(type), operand)});
  });
  if (edits.empty()) return std::nullopt;
  return edited(src, src.text(), edits);
}

// operand::<list type>.
std::string rewrite_double_colon_casts(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t colon = c.pos();
    if (c.ch() != ':' || colon + 1 >= t.size() || t[colon + 1] != ':') continue;
    c.next();
    const auto start = find_cast_operand_start(src, colon);
    if (!start) continue;
    const auto type_start = skip_whitespace(t, colon + 2);
    const auto list_end = type_start ? list_type_end(src, *type_start) : std::nullopt;
    if (!list_end) continue;
    edits.push_back({*start, *list_end, list_cast_call(trim(src.slice(*type_start, *list_end)), src.slice(*start, colon))});
  }
  return apply_replacements(t, edits);
}

}  // namespace

PassResult rewrite_materialize_list_casts(const Source& src) {
  // Nested list casts overlap, and an overlapping edit waits for the next round: one level
  // per round, outermost first.
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    const std::optional<std::string> casts = rewrite_cast_calls(s);
    if (!casts) return rewrite_double_colon_casts(s);
    const Source after(*casts);
    return rewrite_double_colon_casts(after);
  });
}

}  // namespace quorlane::textnorm::passes
