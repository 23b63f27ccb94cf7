#include "sql/pipeline/kit/collections.hpp"

#include "base/unicode.hpp"

namespace vernatic::collections {
namespace {

std::string_view trim_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

std::vector<std::string> wrapped(std::vector<std::string> texts, std::string_view open, std::string_view close) {
  for (std::string& t : texts) t = std::string(open) + t + std::string(close);
  return texts;
}

}  // namespace

std::vector<std::pair<std::optional<std::string>, Expression>> unnamed_struct_fields(std::vector<Expression> items) {
  std::vector<std::pair<std::optional<std::string>, Expression>> out;
  out.reserve(items.size());
  for (Expression& e : items) out.emplace_back(std::nullopt, std::move(e));
  return out;
}

std::vector<std::string> split_property_names(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    piece = trim_char(trim_char(quorlane::base::trim_white_space(piece), '"'), '\'');
    out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::vector<std::string> single_quoted(std::vector<std::string> texts) { return wrapped(std::move(texts), "'", "'"); }

std::vector<std::string> parenthesized(std::vector<std::string> texts) { return wrapped(std::move(texts), "(", ")"); }

std::vector<std::optional<std::string>> alias_names(std::span<const Expression> items) {
  std::vector<std::optional<std::string>> out;
  out.reserve(items.size());
  for (const Expression& e : items) {
    const Alias* a = e.get_if<Kind::Alias>();
    out.push_back(a ? std::optional<std::string>(a->alias.name) : std::nullopt);
  }
  return out;
}

std::vector<std::string> column_names(std::span<const Expression* const> nodes) {
  std::vector<std::string> out;
  for (const Expression* e : nodes)
    if (const Column* c = e->get_if<Kind::Column>()) out.push_back(c->name.name);
  return out;
}

std::vector<std::string> array_length_calls(std::span<const std::string> texts, bool cardinality) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& t : texts) out.push_back((cardinality ? "CARDINALITY(" : "ARRAY_LENGTH(") + t + ")");
  return out;
}

std::vector<const Expression*> non_property_nodes(std::span<const Expression> properties) {
  std::vector<const Expression*> out;
  for (const Expression& e : properties)
    if (!e.is(Kind::Property)) out.push_back(&e);
  return out;
}

}  // namespace vernatic::collections
