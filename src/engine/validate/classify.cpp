/*
 * Turns one planner error into one validation error. The root cause is sorted into a category by
 * its schema detail when it carries one, otherwise by the words in its text. map_planner_error
 * then takes the name from that detail or from the message and adds suggestions: the closest names
 * by Jaro-Winkler score for a missing table or column, the qualified forms for an ambiguous
 * column. When a name is needed and cannot be read, the planner's text is passed on as Other. FROM
 * items have to be keyed by table_key, as collect_from_item_map does, because the ambiguous
 * candidates are looked up under that key.
 */
#include "engine/validate/classify.hpp"

#include <algorithm>
#include <set>

#include "base/unicode.hpp"
#include "engine/schema/unicode.hpp"

namespace quorlane::validate {

using planner::PlanError;
using planner::SchemaErrorDetail;

namespace {

enum class Category { Table, Column, Ambiguous, Other };

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Expects text already lower-cased, since the phrases are compared byte for byte. The first
// matching test wins, so the order of the tests is part of the result.
Category category_of_text(std::string_view lower) {
  if ((contains(lower, "table") && contains(lower, "not found")) || contains(lower, "table not found") ||
      contains(lower, "relation") || contains(lower, "doesn't exist"))
    return Category::Table;
  if ((contains(lower, "column") && contains(lower, "not found")) || contains(lower, "invalid column") ||
      contains(lower, "schema has no field"))
    return Category::Column;
  if (contains(lower, "ambiguous")) return Category::Ambiguous;
  return Category::Other;
}

// A schema detail decides alone: a kind without a case here becomes Other, and the text is not
// consulted.
Category category_of(const PlanError& root) {
  if (const SchemaErrorDetail* d = root.schema_detail()) {
    switch (d->kind) {
      case SchemaErrorDetail::Kind::FieldNotFound: return Category::Column;
      case SchemaErrorDetail::Kind::AmbiguousReference: return Category::Ambiguous;
      case SchemaErrorDetail::Kind::TableNotFound: return Category::Table;
      default: return Category::Other;
    }
  }
  // Without a detail, only Plan errors are judged by their words, so a word such as "relation" in
  // another kind of error cannot turn it into a missing table.
  if (root.kind() != planner::ErrorKind::Plan) return Category::Other;
  return category_of_text(base::to_lower_full(root.to_string()));
}

ValidationError other(const std::string& message) {
  validate::ErrorKind kind;
  kind.type = validate::ErrorKind::Type::Other;
  kind.detail = message;
  return make_error(std::move(kind), message);
}

// Bytes from 0x80 up count as part of a word, so a UTF-8 name is not cut in the middle. The cast
// is needed because plain char may be signed. A dot is not a word character; callers that want
// dotted names allow it themselves.
bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string after_last_dot(std::string s) {
  const auto dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(dot + 1);
}

// A quoted name wins and loses its schema prefix: 'main.users' gives users. Otherwise the first
// word after the first colon is taken and stripped of punctuation at both ends, so "not found:
// orders." gives orders. Nothing is returned when there is no colon or no word is left.
std::optional<std::string> table_name_of(const std::string& message) {
  if (auto q = extract_quoted_name(message)) return after_last_dot(*q);
  const auto colon = message.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string_view rest = base::trim_white_space(std::string_view(message).substr(colon + 1));
  const auto end = rest.find_first_of(" \t\r\n\f\v");
  std::string_view word = rest.substr(0, end);
  while (!word.empty() && !word_char(word.front())) word.remove_prefix(1);
  while (!word.empty() && !word_char(word.back())) word.remove_suffix(1);
  if (word.empty()) return std::nullopt;
  return std::string(word);
}

struct ColumnName {
  std::optional<std::string> qualifier;
  std::string column;
};

// Splits at the first dot, so a.b.c becomes qualifier a and column b.c; a name without a dot has
// no qualifier.
ColumnName split_qualified(std::string_view name) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return {std::nullopt, std::string(name)};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::optional<ColumnName> column_from_text(const std::string& message, const std::string& lower) {
  if (const auto at = lower.find("no field named"); at != std::string::npos) {
    std::string_view rest = std::string_view(message).substr(at + std::string_view("no field named").size());
    while (!rest.empty() && base::is_white_byte(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    // The run takes in dots so that a qualified name stays whole, and then drops those at its end:
    // "No field named t.id. Valid" reads "t.id.", which becomes t.id, that is qualifier t and
    // column id. A quoted name leaves the run empty and is picked up by the loop below.
    std::size_t n = 0;
    while (n < rest.size() && (word_char(rest[n]) || rest[n] == '.')) ++n;
    std::string_view run = rest.substr(0, n);
    while (!run.empty() && run.back() == '.') run.remove_suffix(1);
    if (!run.empty()) return split_qualified(run);
  }
  for (std::string_view w : {"column", "field", "invalid column", "schema has no field"}) {
    if (!contains(lower, w)) continue;
    if (auto q = extract_quoted_name(message)) return split_qualified(*q);
  }
  return std::nullopt;
}

std::string ambiguous_column_of(const PlanError& root, const std::string& message, const std::string& lower) {
  if (const SchemaErrorDetail* d = root.schema_detail()) return d->name;
  if (contains(lower, "ambiguous")) {
    // Reading starts after the phrase, so a quoted name earlier in the message is not mistaken for
    // the column. A quoted name there is preferred to a bare word.
    if (const auto at = lower.find("unqualified field"); at != std::string::npos) {
      std::string_view rest = std::string_view(message).substr(at + std::string_view("unqualified field").size());
      while (!rest.empty() && base::is_white_byte(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
      if (auto q = extract_quoted_name(rest)) return *q;
      std::size_t n = 0;
      while (n < rest.size() && word_char(rest[n])) ++n;
      if (n) return std::string(rest.substr(0, n));
    }
  }
  if (auto q = extract_quoted_name(message)) return *q;
  return "unknown";
}

// The key form the FROM-item map uses: last part, quotes and backticks trimmed, lower case.
std::string table_key(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(dot + 1);
  while (!name.empty() && (name.front() == '"' || name.front() == '`')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == '"' || name.back() == '`')) name.remove_suffix(1);
  return base::to_lower_full(name);
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  // The size test has to come first: this form of std::equal takes its length from a alone and
  // would read past the end of a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lo(x) == lo(y);
         });
}

// Lists the qualified forms the user could have meant. With users as u and orders as o, both
// holding id, the result for id is o.id and u.id. A table joined to itself gives one candidate for
// each of its qualifiers.
std::vector<std::string> ambiguous_candidates(const std::string& column, const schema::SchemaDefinition& schema,
                                              const FromItemMap& from_items, const WithColumnMap& with_columns) {
  std::vector<std::string> out;
  if (from_items.empty()) return out;
  std::set<std::string> all, having;
  for (const auto& [name, table] : schema.tables) all.insert(table_key(name));
  for (std::string_view name : schema::tables_with_column(schema, column)) having.insert(table_key(name));
  for (const auto& [table, qualifier] : from_items) {
    bool qualifies = false;
    // A WITH name is looked up before the schema, so it hides a table of the same name. When its
    // columns are not known it still counts as a candidate.
    if (const auto w = with_columns.find(table); w != with_columns.end()) {
      qualifies = !w->second || std::any_of(w->second->begin(), w->second->end(),
                                            [&](const std::string& c) { return ascii_iequal(c, column); });
    } else {
      qualifies = all.count(table) && having.count(table);
    }
    if (qualifies) out.push_back(qualifier + "." + column);
  }
  // Sorting makes the order independent of the map's, and puts equal entries side by side, which
  // std::unique needs to remove them.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

struct Scored {
  std::string name;
  double score;
};

std::vector<Suggestion> best_three(std::vector<Scored> scored) {
  // The stable sort leaves equal scores in the order they were collected, so the same schema gives
  // the same three suggestions.
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
  if (scored.size() > 3) scored.resize(3);
  std::vector<Suggestion> out;
  for (Scored& s : scored) {
    Suggestion g;
    g.kind = {SuggestionKind::Type::DidYouMean, s.name};
    g.message = "Did you mean \"" + s.name + "\"?";
    g.confidence = s.score;
    out.push_back(std::move(g));
  }
  return out;
}

// The lowest score still offered, for tables and columns alike; a score equal to it passes.
constexpr double kSuggestionThreshold = 0.7;

}  // namespace

FromItemMap collect_from_item_map(const std::vector<std::pair<std::string, std::string>>& items) {
  FromItemMap out;
  // The multimap keeps repeated keys, so users a joined to users b stays as two entries under
  // users.
  for (const auto& [table, qualifier] : items) out.emplace(table_key(table), qualifier);
  return out;
}

std::optional<std::string> extract_quoted_name(std::string_view text) {
  // Double quotes are tried before single ones wherever they stand in the text. Only the first
  // pair of each kind is looked at; if it is empty or unclosed, the search moves on to the next
  // kind.
  for (char quote : {'"', '\''}) {
    const auto open = text.find(quote);
    if (open == std::string_view::npos) continue;
    const auto close = text.find(quote, open + 1);
    if (close == std::string_view::npos || close == open + 1) continue;
    return std::string(text.substr(open + 1, close - open - 1));
  }
  return std::nullopt;
}

std::vector<Suggestion> suggest_tables(std::string_view wanted, const schema::SchemaDefinition& schema) {
  const std::string w = base::to_lower_full(wanted);
  std::vector<Scored> scored;
  for (const auto& [name, table] : schema.tables) {
    // Both sides are lower-cased for the score, so case costs nothing, while the suggestion keeps
    // the schema's spelling.
    const double s = schema::jaro_winkler(w, base::to_lower_full(name));
    if (s >= kSuggestionThreshold) scored.push_back({name, s});
  }
  return best_three(std::move(scored));
}

std::vector<Suggestion> suggest_columns(std::string_view wanted, const schema::SchemaDefinition& schema) {
  const std::string w = base::to_lower_full(wanted);
  std::vector<Scored> scored;
  for (const auto& [name, table] : schema.tables)
    for (const schema::ColumnDef& c : table.columns) {
      const double s = schema::jaro_winkler(w, base::to_lower_full(c.name));
      // The score compares the bare column name, but the suggestion carries its table. A column
      // name found in several tables can therefore take more than one of the three places.
      if (s >= kSuggestionThreshold) scored.push_back({name + "." + c.name, s});
    }
  return best_three(std::move(scored));
}

// Category and detail come from the root cause, while the message is that of the whole error. Each
// break below leaves the switch and ends at the Other result, so the returned vector holds exactly
// one error on every path.
std::vector<ValidationError> map_planner_error(const PlanError& error, const schema::SchemaDefinition& schema,
                                               const FromItemMap& from_items, const WithColumnMap& with_columns) {
  const PlanError& root = error.root_cause();
  const std::string message = error.to_string();
  const std::string lower = base::to_lower_full(message);
  switch (category_of(root)) {
    case Category::Table: {
      if (!((contains(lower, "not found") && contains(lower, "table")) || contains(lower, "relation") ||
            contains(lower, "doesn't exist")))
        break;
      const SchemaErrorDetail* d = root.schema_detail();
      auto name = d && d->kind == SchemaErrorDetail::Kind::TableNotFound ? std::optional(d->name) : table_name_of(message);
      if (!name) break;
      validate::ErrorKind kind;
      kind.type = validate::ErrorKind::Type::TableNotFound;
      kind.table = *name;
      ValidationError e = make_error(std::move(kind), "Table '" + *name + "' not found");
      e.suggestions = suggest_tables(*name, schema);
      return {std::move(e)};
    }
    case Category::Column: {
      std::optional<ColumnName> name;
      if (const SchemaErrorDetail* d = root.schema_detail(); d && d->kind == SchemaErrorDetail::Kind::FieldNotFound) {
        name = ColumnName{d->qualifier ? std::optional<std::string>(d->qualifier->to_string()) : std::nullopt,
                          d->name};
      } else {
        name = column_from_text(message, lower);
      }
      if (!name) break;
      validate::ErrorKind kind;
      kind.type = validate::ErrorKind::Type::ColumnNotFound;
      kind.qualifier = name->qualifier;
      kind.column = name->column;
      std::string text = name->qualifier ? "Column '" + name->column + "' not found in table '" + *name->qualifier + "'"
                                         : "Column '" + name->column + "' not found";
      ValidationError e = make_error(std::move(kind), std::move(text));
      e.suggestions = suggest_columns(name->column, schema);
      return {std::move(e)};
    }
    case Category::Ambiguous: {
      const std::string column = ambiguous_column_of(root, message, lower);
      // A qualifier two FROM items carry is what is ambiguous, not the column after it.
      if (const SchemaErrorDetail* d = root.schema_detail(); d && d->qualifier) {
        validate::ErrorKind kind;
        kind.type = validate::ErrorKind::Type::AmbiguousColumn;
        kind.column = column;
        kind.qualifier = d->qualifier->to_string();
        // The text reads kind.qualifier, so it has to be built before kind is moved into
        // make_error.
        std::string text = "Ambiguous reference to table '" + *kind.qualifier + "' in '" + *kind.qualifier + "." + column + "'";
        return {make_error(std::move(kind), std::move(text))};
      }
      validate::ErrorKind kind;
      kind.type = validate::ErrorKind::Type::AmbiguousColumn;
      kind.column = column;
      kind.candidates = ambiguous_candidates(column, schema, from_items, with_columns);
      // kind is copied here, not moved, because the loop below still reads its candidates.
      ValidationError e = make_error(kind, "Ambiguous reference to unqualified field '" + column + "'");
      for (const std::string& c : kind.candidates) {
        Suggestion s;
        s.kind = {SuggestionKind::Type::AddQualification, c};
        s.message = "Qualify '" + column + "' as '" + c + "'";
        s.confidence = 1.0;
        e.suggestions.push_back(std::move(s));
      }
      return {std::move(e)};
    }
    case Category::Other: break;
  }
  return {other(message)};
}

}  // namespace quorlane::validate
