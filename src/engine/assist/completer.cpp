#include "engine/assist/completer.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>

#include <re2/re2.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/schema/tools.hpp"

namespace quorlane::completer {

std::string_view completion_kind_name(CompletionKind k) {
  switch (k) {
    case CompletionKind::Table: return "table";
    case CompletionKind::Column: return "column";
    case CompletionKind::Function: return "function";
    case CompletionKind::Keyword: return "keyword";
    case CompletionKind::Alias: return "alias";
    case CompletionKind::JoinCondition: return "join_condition";
    case CompletionKind::Schema: return "schema";
  }
  return "keyword";
}

namespace {

#define QL_KEYWORD(w) w,
#define QL_FUNCTION(w)
constexpr std::string_view kKeywords[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_KEYWORD
#undef QL_FUNCTION
#define QL_KEYWORD(w)
#define QL_FUNCTION(w) w,
constexpr std::string_view kFunctions[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_KEYWORD
#undef QL_FUNCTION

constexpr double kMinScore = 0.6;

struct Char {
  std::size_t at;
  char32_t cp;
};

// The characters of a text with their byte offsets; a malformed byte is a character.
std::vector<Char> chars_of(std::string_view text) {
  std::vector<Char> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    out.push_back({at, base::decode_utf8(text, i)});
  }
  return out;
}

bool is_ident(char32_t cp) { return cp == U'_' || base::unicode::is_alphanumeric(cp); }

// The longest run of identifier characters ending at byte `end` (a character start).
std::string_view ident_run_before(std::string_view text, const std::vector<Char>& chars, std::size_t end) {
  auto it = std::lower_bound(chars.begin(), chars.end(), end, [](const Char& c, std::size_t v) { return c.at < v; });
  std::size_t start = end;
  while (it != chars.begin() && is_ident(std::prev(it)->cp)) {
    --it;
    start = it->at;
  }
  return text.substr(start, end - start);
}

std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, word = std::string_view::npos;
  while (i < text.size()) {
    const std::size_t at = i;
    const bool white = base::is_white_space(base::decode_utf8(text, i));
    if (white && word != std::string_view::npos) {
      words.push_back(text.substr(word, at - word));
      word = std::string_view::npos;
    } else if (!white && word == std::string_view::npos) {
      word = at;
    }
  }
  if (word != std::string_view::npos) words.push_back(text.substr(word));
  return words;
}

std::size_t find_ascii_ci(std::string_view text, std::string_view word, bool last = false) {
  if (word.size() > text.size()) return std::string_view::npos;
  auto at = [&](std::size_t i) {
    for (std::size_t k = 0; k < word.size(); ++k)
      if (base::ascii_upper(text[i + k]) != base::ascii_upper(word[k])) return false;
    return true;
  };
  if (last) {
    for (std::size_t i = text.size() - word.size() + 1; i-- > 0;)
      if (at(i)) return i;
  } else {
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
      if (at(i)) return i;
  }
  return std::string_view::npos;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// The tokens "[A-Z_]+|[,;.()*]" of an upper-cased text; everything else separates them.
std::vector<std::string_view> last_tokens(std::string_view upper) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < upper.size()) {
    const char c = upper[i];
    if ((c >= 'A' && c <= 'Z') || c == '_') {
      const std::size_t s = i;
      while (i < upper.size() && ((upper[i] >= 'A' && upper[i] <= 'Z') || upper[i] == '_')) ++i;
      tokens.push_back(upper.substr(s, i - s));
    } else {
      if (c == ',' || c == ';' || c == '.' || c == '(' || c == ')' || c == '*') tokens.push_back(upper.substr(i, 1));
      ++i;
    }
  }
  if (tokens.size() > 3) tokens.erase(tokens.begin(), tokens.end() - 3);
  return tokens;
}

bool is_table_word(std::string_view t) {
  return t == "FROM" || t == "JOIN" || t == "INTO" || t == "UPDATE" || t == "TABLE";
}

std::optional<std::string> first_word_lower(std::string_view text) {
  auto words = split_white(text);
  if (words.empty()) return std::nullopt;
  return base::to_lower_full(words.front());
}

enum class Context : std::uint8_t { TableName, ColumnName, QualifiedColumn, Keyword, FunctionArgument, JoinCondition };

struct Decided {
  Context context = Context::Keyword;
  std::string qualifier;
  std::optional<std::string> left, right;
};

bool unmatched_paren(std::string_view prefix) {
  long depth = 0;
  for (std::size_t i = prefix.size(); i-- > 0;) {
    if (prefix[i] == ')') {
      ++depth;
    } else if (prefix[i] == '(') {
      if (--depth < 0) return true;
    }
  }
  return false;
}

Context clause_context(std::string_view upper) {
  static constexpr std::array<std::string_view, 7> kClause = {"SELECT", "WHERE",    "HAVING",  "SET",
                                                              "ON",     "GROUP BY", "ORDER BY"};
  std::optional<std::pair<std::size_t, std::string_view>> k;
  for (std::string_view w : kClause) {
    const std::size_t at = upper.rfind(w);
    if (at == std::string_view::npos) continue;
    if (!k || at > k->first) k = {at, w};
  }
  if (!k) return Context::Keyword;
  const std::string_view after = upper.substr(k->first + k->second.size());
  static constexpr std::array<std::string_view, 12> kLater = {"SELECT", "FROM", "WHERE", "GROUP BY", "ORDER BY", "HAVING",
                                                              "LIMIT",  "OFFSET", "JOIN", "ON",      "SET",      "VALUES"};
  for (std::string_view w : kLater)
    if (w != k->second && contains(after, w)) return Context::Keyword;
  return Context::ColumnName;
}

Decided decide(std::string_view prefix, std::string_view upper, const std::vector<Char>& chars) {
  Decided d;
  if (prefix.size() >= 2 && prefix.back() == '.') {
    d.context = Context::QualifiedColumn;
    d.qualifier = std::string(ident_run_before(prefix, chars, prefix.size() - 1));
    return d;
  }
  const auto tokens = last_tokens(upper);
  const std::string_view last = tokens.empty() ? std::string_view{} : tokens.back();
  const std::string_view before = tokens.size() >= 2 ? tokens[tokens.size() - 2] : std::string_view{};
  if (last == "ON" && contains(upper, "JOIN")) {
    d.context = Context::JoinCondition;
    if (const std::size_t j = find_ascii_ci(prefix, "JOIN", true); j != std::string_view::npos) {
      const std::string_view found = prefix.substr(j, 4);
      if (found == "JOIN" || found == "join") d.right = first_word_lower(prefix.substr(j + 4));
    }
    if (const std::size_t f = find_ascii_ci(prefix, "FROM"); f != std::string_view::npos)
      d.left = first_word_lower(prefix.substr(f + 4));
    return d;
  }
  if (is_table_word(last) || (!before.empty() && is_table_word(before)) || in_from_clause(upper)) {
    d.context = Context::TableName;
    return d;
  }
  if (!prefix.empty() && unmatched_paren(prefix)) {
    const auto words = split_white(prefix.substr(0, prefix.rfind('(')));
    const std::string_view word = words.empty() ? std::string_view{} : words.back();
    const auto word_chars = chars_of(word);
    if (std::all_of(word_chars.begin(), word_chars.end(), [](const Char& c) { return is_ident(c.cp); })) {
      d.context = Context::FunctionArgument;
      return d;
    }
  }
  d.context = clause_context(upper);
  return d;
}

void sort_by_score(std::vector<CompletionItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const CompletionItem& a, const CompletionItem& b) { return a.score > b.score; });
}

void keep(std::vector<CompletionItem>& items, std::size_t n) {
  if (items.size() > n) items.resize(n);
}

std::string fill_column_detail(const schema::ColumnDef& c, std::string_view table) {
  return c.type + " (" + std::string(table) + ")";
}

std::optional<std::string> resolve_qualifier(const std::vector<QueryTableRef>& refs, const std::string& q) {
  for (const QueryTableRef& r : refs)
    if ((r.alias && *r.alias == q) || r.table == q) return r.table;
  return q;
}

std::vector<CompletionItem> join_items(const schema::SchemaDefinition& schema, const std::string& left,
                                       const std::string& right) {
  std::vector<CompletionItem> items;
  auto fk_items = [&](const std::string& from, const std::string& to) {
    const auto it = schema.tables.find(from);
    if (it == schema.tables.end()) return;
    for (const schema::ForeignKeyDef& fk : it->second.foreign_keys) {
      if (fk.references.table != to) continue;
      const std::size_t n = std::min(fk.columns.size(), fk.references.columns.size());
      for (std::size_t k = 0; k < n; ++k) {
        const std::string& a = fk.columns[k];
        const std::string& b = fk.references.columns[k];
        items.push_back({from + "." + a + " = " + to + "." + b, CompletionKind::JoinCondition,
                         "FK: " + from + "." + a + " -> " + to + "." + b, std::nullopt, 1.0});
      }
    }
  };
  fk_items(right, left);
  fk_items(left, right);
  if (items.empty()) {
    const auto l = schema.tables.find(left), r = schema.tables.find(right);
    if (l != schema.tables.end() && r != schema.tables.end())
      for (const schema::ColumnDef& a : l->second.columns)
        for (const schema::ColumnDef& b : r->second.columns)
          if (a.name == b.name)
            items.push_back({left + "." + a.name + " = " + right + "." + b.name, CompletionKind::JoinCondition,
                             "Matching column: " + a.name, std::nullopt, 0.8});
  }
  sort_by_score(items);
  return items;
}

}  // namespace

bool in_from_clause(std::string_view upper) {
  const std::size_t from = upper.rfind("FROM");
  if (from == std::string_view::npos) return false;
  static const RE2 kEnds(R"(\b(?:WHERE|GROUP|ORDER|HAVING|LIMIT|JOIN|UNION|EXCEPT|INTERSECT)\b)");
  return !RE2::PartialMatch(upper.substr(from), kEnds);
}

std::vector<QueryTableRef> extract_table_refs(std::string_view sql) {
  std::vector<QueryTableRef> refs;
  const std::size_t from = find_ascii_ci(sql, "FROM");
  if (from == std::string_view::npos) return refs;
  std::string_view clause = sql.substr(from + 4);
  static const RE2 kEnd(R"((?i)\b(?:WHERE|GROUP|ORDER|HAVING|LIMIT|UNION|EXCEPT|INTERSECT)\b)");
  static const RE2 kJoin(
      R"((?i)\b(?:INNER\s+JOIN|LEFT\s+(?:OUTER\s+)?JOIN|RIGHT\s+(?:OUTER\s+)?JOIN|FULL\s+(?:OUTER\s+)?JOIN|CROSS\s+JOIN|JOIN)\b)");
  if (re2::StringPiece end; kEnd.Match(clause, 0, clause.size(), RE2::UNANCHORED, &end, 1))
    clause = clause.substr(0, static_cast<std::size_t>(end.data() - clause.data()));
  std::vector<std::string_view> segments;
  std::size_t pos = 0;
  re2::StringPiece m;
  while (pos <= clause.size() && kJoin.Match(clause, pos, clause.size(), RE2::UNANCHORED, &m, 1)) {
    const auto at = static_cast<std::size_t>(m.data() - clause.data());
    segments.push_back(clause.substr(pos, at - pos));
    pos = at + (m.empty() ? 1 : m.size());
  }
  segments.push_back(clause.substr(std::min(pos, clause.size())));
  for (std::string_view seg : segments) {
    if (const std::size_t on = find_ascii_ci(seg, " ON "); on != std::string_view::npos) seg = seg.substr(0, on);
    std::size_t start = 0;
    while (start <= seg.size()) {
      std::size_t comma = seg.find(',', start);
      if (comma == std::string_view::npos) comma = seg.size();
      const auto words = split_white(seg.substr(start, comma - start));
      start = comma + 1;
      if (words.empty()) continue;
      QueryTableRef ref{base::to_lower_full(words[0]), std::nullopt};
      if (words.size() >= 3 && base::to_upper_full(words[1]) == "AS")
        ref.alias = base::to_lower_full(words[2]);
      else if (words.size() >= 2 && base::to_upper_full(words[1]) != "ON")
        ref.alias = base::to_lower_full(words[1]);
      refs.push_back(std::move(ref));
    }
  }
  return refs;
}

std::optional<CompletionItem> table_item(const std::string& name, const schema::TableDef& table, std::string_view typed) {
  const double score = schema::name_similarity(name, typed);
  if (score < kMinScore) return std::nullopt;
  return CompletionItem{name, CompletionKind::Table, "Table (" + std::to_string(table.columns.size()) + " columns)",
                        table.description, score};
}

std::optional<CompletionItem> keyword_item(std::string_view word, std::string_view typed) {
  const double score = schema::name_similarity(word, typed);
  if (score < kMinScore) return std::nullopt;
  return CompletionItem{std::string(word), CompletionKind::Keyword, "SQL keyword", std::nullopt, score};
}

std::optional<CompletionItem> function_item(std::string_view word, std::string_view typed) {
  const double score = schema::name_similarity(word, typed);
  if (score < kMinScore) return std::nullopt;
  return CompletionItem{std::string(word), CompletionKind::Function, "SQL function", std::nullopt, score};
}

std::vector<CompletionItem> qualified_column_items(const std::string& name, const schema::TableDef& table) {
  std::vector<CompletionItem> items;
  for (const schema::ColumnDef& c : table.columns)
    items.push_back({c.name, CompletionKind::Column, fill_column_detail(c, name), c.description, 0.9});
  return items;
}

CompletionResult complete(std::string_view sql, std::uint64_t cursor_pos, const schema::SchemaDefinition& schema) {
  const std::vector<Char> all = chars_of(sql);
  std::size_t cursor = static_cast<std::size_t>(std::min<std::uint64_t>(cursor_pos, sql.size()));
  // A cursor inside a character goes back to the character's start.
  {
    auto it = std::upper_bound(all.begin(), all.end(), cursor, [](std::size_t v, const Char& c) { return v < c.at; });
    if (it != all.begin() && cursor < sql.size()) cursor = std::prev(it)->at;
  }
  const std::string_view prefix = sql.substr(0, cursor);
  const std::string upper = base::to_upper_full(prefix);
  const std::vector<Char> chars(all.begin(), std::lower_bound(all.begin(), all.end(), cursor, [](const Char& c, std::size_t v) {
                                  return c.at < v;
                                }));
  const std::string_view typed = ident_run_before(prefix, chars, prefix.size());
  const Decided d = decide(prefix, upper, chars);

  CompletionResult r;
  r.cursor_offset = cursor;
  switch (d.context) {
    case Context::TableName: {
      r.context = "table";
      for (const auto& [name, table] : schema.tables)
        if (auto item = table_item(name, table, typed)) r.items.push_back(std::move(*item));
      sort_by_score(r.items);
      keep(r.items, 20);
      break;
    }
    case Context::ColumnName: {
      r.context = "column";
      std::vector<std::string> tables;
      for (const QueryTableRef& ref : extract_table_refs(sql)) tables.push_back(ref.table);
      if (tables.empty())
        for (const auto& entry : schema.tables) tables.push_back(entry.first);
      for (const std::string& t : tables) {
        const auto it = schema.tables.find(t);
        if (it == schema.tables.end()) continue;
        for (const schema::ColumnDef& c : it->second.columns) {
          const double score = schema::name_similarity(c.name, typed);
          if (score >= kMinScore)
            r.items.push_back({c.name, CompletionKind::Column, fill_column_detail(c, t), c.description, score});
        }
      }
      sort_by_score(r.items);
      std::vector<CompletionItem> unique;
      std::unordered_set<std::string> labels;
      for (CompletionItem& item : r.items)
        if (labels.insert(item.label).second) unique.push_back(std::move(item));
      r.items = std::move(unique);
      keep(r.items, 30);
      break;
    }
    case Context::QualifiedColumn: {
      r.context = "column (qualified: " + d.qualifier + ")";
      const std::string table = *resolve_qualifier(extract_table_refs(sql), base::to_lower_full(d.qualifier));
      if (const auto it = schema.tables.find(table); it != schema.tables.end()) {
        r.items = qualified_column_items(table, it->second);
        std::stable_sort(r.items.begin(), r.items.end(),
                         [](const CompletionItem& a, const CompletionItem& b) { return a.label < b.label; });
      }
      break;
    }
    case Context::Keyword:
      r.context = "keyword";
      for (std::string_view w : kKeywords)
        if (auto item = keyword_item(w, typed)) r.items.push_back(std::move(*item));
      sort_by_score(r.items);
      keep(r.items, 15);
      break;
    case Context::FunctionArgument:
      r.context = "function";
      for (std::string_view w : kFunctions)
        if (auto item = function_item(w, typed)) r.items.push_back(std::move(*item));
      sort_by_score(r.items);
      keep(r.items, 15);
      break;
    case Context::JoinCondition:
      r.context = "join_condition";
      if (d.left && d.right && !schema.tables.empty()) r.items = join_items(schema, *d.left, *d.right);
      break;
  }
  return r;
}

}  // namespace quorlane::completer
