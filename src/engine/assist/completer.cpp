#include "engine/assist/completer.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <re2/re2.h>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/assist/names.hpp"
#include "engine/common/with_names.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/schema/tools.hpp"
#include "engine/schema/type_class.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "engine/text/function_classes.hpp"
#include "sql/bare_names.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/quoted_text.hpp"
#include "sql/reserved.hpp"

namespace quorlane::assist::completer {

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

#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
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
#undef QL_FUNCTION
#undef QL_KEYWORD
#undef QL_VALUE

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
bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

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

// `most` stops the reading there: a caller that wants the first word must not pay for the text.
std::vector<std::string_view> split_white(std::string_view text, std::size_t most = std::string_view::npos) {
  std::vector<std::string_view> words;
  std::size_t i = 0, word = std::string_view::npos;
  while (i < text.size()) {
    const std::size_t at = i;
    // A quoted name is one word, blanks and all (`"order lines" ol`).
    if (const char c = text[i]; c == '"' || c == '`' || c == '[') {
      const std::size_t close = text.find(c == '[' ? ']' : c, i + 1);
      if (word == std::string_view::npos) word = at;
      i = close == std::string_view::npos ? text.size() : close + 1;
      continue;
    }
    const bool white = base::is_white_space(base::decode_utf8(text, i));
    if (white && word != std::string_view::npos) {
      words.push_back(text.substr(word, at - word));
      if (words.size() == most) return words;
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

// ---------------------------------------------------------------- the query level at the cursor

// The byte kinds of a text: code, blanked (a string literal or a comment) or a quoted name.
enum class Byte : std::uint8_t { Code, Blank, Name };

std::vector<Byte> byte_kinds(std::string_view sql) {
  std::vector<Byte> kind(sql.size(), Byte::Code);
  std::size_t i = 0;
  auto mark = [&](std::size_t from, std::size_t to, Byte k) {
    for (std::size_t j = from; j < to && j < sql.size(); ++j) kind[j] = k;
  };
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == c && j + 1 < sql.size() && sql[j + 1] == c) {
          j += 2;
        } else if (sql[j] == c) {
          break;
        } else {
          ++j;
        }
      }
      mark(i, j + 1, c == '\'' ? Byte::Blank : Byte::Name);
      i = j + 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      if (j == std::string_view::npos) j = sql.size();
      mark(i, j, Byte::Blank);
      i = j;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      j = j == std::string_view::npos ? sql.size() : j + 2;
      mark(i, j, Byte::Blank);
      i = j;
    } else {
      ++i;
    }
  }
  return kind;
}

// The query the cursor stands in: from the innermost parenthesis open at the cursor (or the
// statement's start) to its close (or the statement's end), nested parentheses, literals and
// comments blanked, so that a WITH query's or a subquery's FROM is never read for this one's.
struct Level {
  std::string text;       // the same length as the span it covers
  std::size_t start = 0;  // where it starts in the text
  bool outermost = true;
  std::string branches;   // the text before the other branches of a set operation are blanked
};

bool opens_query(std::string_view text);

// A set operation's branches are queries of their own: of a level's text (nested parts blanked)
// only the branch at `at` is kept, the others and the operator blanked.
void keep_branch(std::string& text, std::size_t at) {
  static constexpr std::string_view kSetWords[] = {"UNION", "EXCEPT", "INTERSECT", "MINUS"};
  std::size_t from = 0, to = text.size();
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    while (j < text.size() && is_ident(static_cast<unsigned char>(text[j]))) ++j;
    if (j == i) {
      ++i;
      continue;
    }
    const std::string word = base::ascii_upper(std::string_view(text).substr(i, j - i));
    const bool quoted = (i > 0 && (text[i - 1] == '"' || text[i - 1] == '`' || text[i - 1] == '.')) ||
                        (j < text.size() && (text[j] == '"' || text[j] == '`'));
    if (!quoted && std::find(std::begin(kSetWords), std::end(kSetWords), word) != std::end(kSetWords)) {
      if (j <= at) {
        from = j;
        // Its quantifier goes with it.
        std::size_t a = j;
        while (a < text.size() && is_blank_byte(text[a])) ++a;
        std::size_t b = a;
        while (b < text.size() && is_ident(static_cast<unsigned char>(text[b]))) ++b;
        const std::string next = base::ascii_upper(std::string_view(text).substr(a, b - a));
        if ((next == "ALL" || next == "DISTINCT") && b <= at) from = b;
      } else if (i >= at) {
        to = i;
        break;
      }
    }
    i = j;
  }
  for (std::size_t k = 0; k < from; ++k) text[k] = ' ';
  for (std::size_t k = to; k < text.size(); ++k) text[k] = ' ';
}

Level level_at(std::string_view sql, const std::vector<Byte>& kind, std::size_t cursor) {
  Level l;
  std::size_t end = sql.size();
  long open = 0;
  for (std::size_t p = cursor; p-- > 0;) {
    if (kind[p] != Byte::Code) continue;
    if (sql[p] == ')') ++open;
    if (sql[p] == '(' && open-- == 0) {
      l.start = p + 1;
      l.outermost = false;
      break;
    }
    if (sql[p] == ';' && open == 0) {
      l.start = p + 1;
      break;
    }
  }
  open = 0;
  for (std::size_t p = cursor; p < sql.size(); ++p) {
    if (kind[p] != Byte::Code) continue;
    if (sql[p] == '(') ++open;
    if ((sql[p] == ')' && open-- == 0) || (sql[p] == ';' && open == 0)) {
      end = p;
      break;
    }
  }
  l.text = std::string(sql.substr(l.start, end - l.start));
  // A parenthesis the text never closes holds the rest of the level; unless it opens a query of
  // its own, what follows it is still this level's (`SELECT sum(| FROM t`).
  std::vector<bool> unclosed(l.text.size(), false);
  {
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < l.text.size(); ++k) {
      if (kind[l.start + k] != Byte::Code) continue;
      if (l.text[k] == '(') open.push_back(k);
      if (l.text[k] == ')' && !open.empty()) open.pop_back();
    }
    for (std::size_t k : open)
      if (!opens_query(std::string_view(l.text).substr(k + 1))) unclosed[k] = true;
  }
  long depth = 0;
  for (std::size_t k = 0; k < l.text.size(); ++k) {
    const Byte b = kind[l.start + k];
    const char c = l.text[k];
    if (b == Byte::Code && c == '(' && !unclosed[k]) ++depth;
    const bool nested = depth > 0 || unclosed[k];
    if (b == Byte::Code && c == ')' && depth > 0) --depth;
    if (nested || b == Byte::Blank) l.text[k] = ' ';
  }
  l.branches = l.text;
  keep_branch(l.text, cursor - l.start);
  return l;
}

// The text with what each parenthesis closed in it holds blanked, the parentheses kept.
std::string closed_groups_blanked(std::string_view text) {
  const std::vector<Byte> kind = byte_kinds(text);
  std::string out(text);
  std::vector<std::size_t> open;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (kind[k] != Byte::Code) continue;
    if (out[k] == '(') open.push_back(k);
    if (out[k] == ')' && !open.empty()) {
      for (std::size_t j = open.back() + 1; j < k; ++j) out[j] = ' ';
      open.pop_back();
    }
  }
  return out;
}

// The cursor's level, then each enclosing one.
std::vector<Level> levels_at(std::string_view sql, std::size_t cursor) {
  const std::vector<Byte> kind = byte_kinds(sql);
  std::vector<Level> out;
  out.push_back(level_at(sql, kind, cursor));
  while (!out.back().outermost && out.size() < 256) out.push_back(level_at(sql, kind, out.back().start - 1));
  return out;
}

// A name as written, without its quotes.
std::string unquoted(std::string_view word) {
  if (word.size() >= 2 && (word.front() == '"' || word.front() == '`') && word.back() == word.front()) {
    std::string out;
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
      out += word[i];
      if (word[i] == word.front() && word[i + 1] == word.front()) ++i;
    }
    return out;
  }
  if (word.size() >= 2 && word.front() == '[' && word.back() == ']') return std::string(word.substr(1, word.size() - 2));
  return std::string(word);
}

// The parts of a dotted name, each without quotes, as the shared reader reads them; a quote the
// user has not closed yet (FROM "ab|) stays in its part as typed.
std::vector<std::string> name_parts(std::string_view word) {
  std::vector<std::string> parts;
  for (front::NamePart& p : front::name_parts(word)) parts.push_back(std::move(p.value));
  for (std::size_t i = 0, part = 0; i < word.size(); ++i, ++part) {
    const char c = word[i];
    const char close = c == '"' ? '"' : c == '`' ? '`' : c == '[' ? ']' : '\0';
    const std::size_t start = i;
    if (close) {
      for (++i; i < word.size() && !(word[i] == close && !(i + 1 < word.size() && word[i + 1] == close && close != ']'));
           ++i)
        if (word[i] == close) ++i;
      if (i >= word.size()) {
        if (part < parts.size()) parts[part] = std::string(word.substr(start));
        break;
      }
    }
    while (i < word.size() && word[i] != '.') ++i;
  }
  return parts;
}

bool is_clause_word(std::string_view upper_word) {
  static constexpr std::string_view kWords[] = {"ON",    "USING", "NATURAL", "WHERE", "SET",   "LEFT",   "RIGHT",
                                                "INNER", "FULL",  "CROSS",   "OUTER", "JOIN",  "LATERAL", "WINDOW",
                                                "GROUP", "ORDER", "LIMIT",   "HAVING", "UNION", "RETURNING", "QUALIFY"};
  for (std::string_view w : kWords)
    if (w == upper_word) return true;
  return false;
}

// A FROM item of the query: its table (lower case, without quotes), its alias, and the name
// its columns are qualified with, as the query writes it.
struct FromItem {
  std::string table;
  std::string dotted;  // every part of the name, lower case, joined with dots
  std::optional<std::string> alias;
  std::string qualifier;
  std::string written;  // the name as the text writes it
};

std::optional<FromItem> from_item(const std::vector<std::string_view>& words) {
  if (words.empty() || words[0].empty()) return std::nullopt;
  // A derived table's query is blanked at this level: `AS x` is all that stands of it, and x
  // names it as a table would.
  if (words.size() == 2 && base::to_upper_full(words[0]) == "AS") return from_item({words[1]});
  const std::vector<std::string> parts = name_parts(words[0]);
  FromItem item;
  item.table = base::to_lower_full(parts.back());
  for (const std::string& p : parts) item.dotted += (item.dotted.empty() ? "" : ".") + base::to_lower_full(p);
  item.qualifier = std::string(words[0]);
  item.written = std::string(words[0]);
  std::size_t a = 1;
  if (words.size() >= 3 && base::to_upper_full(words[1]) == "AS") a = 2;
  if (words.size() > a && !is_clause_word(base::to_upper_full(words[a]))) {
    item.alias = base::to_lower_full(unquoted(words[a]));
    item.qualifier = std::string(words[a]);
  }
  return item;
}

// The text with what stands inside quoted names made plain letters: a word of a quoted name
// (`"order lines"`) is no clause word, comma or blank.
std::string quoted_names_masked(std::string_view sql) {
  std::string out(sql);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c != '"' && c != '`' && c != '[') continue;
    const std::size_t close = out.find(c == '[' ? ']' : c, i + 1);
    const std::size_t end = close == std::string::npos ? out.size() : close;
    for (std::size_t k = i + 1; k < end; ++k) out[k] = 'x';
    i = end;
  }
  return out;
}

std::vector<FromItem> from_items(std::string_view sql) {
  std::vector<FromItem> items;
  const std::string masked = quoted_names_masked(sql);
  const std::size_t from = find_ascii_ci(masked, "FROM");
  if (from == std::string_view::npos) return items;
  std::string_view clause = sql.substr(from + 4);
  std::string_view shape = std::string_view(masked).substr(from + 4);
  static const RE2 kEnd(R"((?i)\b(?:WHERE|GROUP|ORDER|HAVING|LIMIT|UNION|EXCEPT|INTERSECT)\b)");
  static const RE2 kJoin(
      R"((?i)\b(?:INNER\s+JOIN|LEFT\s+(?:OUTER\s+)?JOIN|RIGHT\s+(?:OUTER\s+)?JOIN|FULL\s+(?:OUTER\s+)?JOIN|CROSS\s+JOIN|JOIN)\b)");
  if (re2::StringPiece end; kEnd.Match(shape, 0, shape.size(), RE2::UNANCHORED, &end, 1)) {
    const auto at = static_cast<std::size_t>(end.data() - shape.data());
    clause = clause.substr(0, at);
    shape = shape.substr(0, at);
  }
  std::vector<std::pair<std::size_t, std::size_t>> segments;  // offset, length
  std::size_t pos = 0;
  re2::StringPiece m;
  while (pos <= shape.size() && kJoin.Match(shape, pos, shape.size(), RE2::UNANCHORED, &m, 1)) {
    const auto at = static_cast<std::size_t>(m.data() - shape.data());
    segments.emplace_back(pos, at - pos);
    pos = at + (m.empty() ? 1 : m.size());
  }
  pos = std::min(pos, shape.size());
  segments.emplace_back(pos, shape.size() - pos);
  for (const auto& segment : segments) {
    std::string_view seg = clause.substr(segment.first, segment.second);
    std::string_view seg_shape = shape.substr(segment.first, segment.second);
    if (const std::size_t on = find_ascii_ci(seg_shape, " ON "); on != std::string_view::npos) {
      seg = seg.substr(0, on);
      seg_shape = seg_shape.substr(0, on);
    }
    std::size_t start = 0;
    while (start <= seg.size()) {
      std::size_t comma = seg_shape.find(',', start);
      if (comma == std::string_view::npos) comma = seg.size();
      auto item = from_item(split_white(seg.substr(start, comma - start)));
      start = comma + 1;
      if (item) items.push_back(std::move(*item));
    }
  }
  return items;
}

// The target of an UPDATE at this level, when it is one.
std::optional<FromItem> update_target(std::string_view level) {
  auto words = split_white(level);
  std::size_t i = 0;
  while (i < words.size() && base::to_upper_full(words[i]) != "UPDATE") {
    if (base::to_upper_full(words[i]) == "SELECT") return std::nullopt;
    ++i;
  }
  if (i == words.size()) return std::nullopt;
  ++i;
  while (i < words.size() && (base::to_upper_full(words[i]) == "ONLY" || base::to_upper_full(words[i]) == "LOW_PRIORITY" ||
                              base::to_upper_full(words[i]) == "IGNORE"))
    ++i;
  std::vector<std::string_view> rest;
  for (; i < words.size() && rest.size() < 3; ++i) {
    if (base::to_upper_full(words[i]) == "SET") break;
    // A comma ends the target: MariaDB's `UPDATE t a, p SET` lists more tables after it.
    if (const std::size_t comma = words[i].find(','); comma != std::string_view::npos) {
      if (comma > 0) rest.push_back(words[i].substr(0, comma));
      break;
    }
    rest.push_back(words[i]);
  }
  return from_item(rest);
}

// The target and the source of a MERGE at this level (MERGE INTO t USING s ON ...), when it is
// one: the statement's only tables, whose columns its conditions and actions read.
// The MERGE a level's text holds, from its verb: after the WITH queries that lead it, if any
// (their bodies are blanked at the level); empty where the level is no MERGE.
std::string_view merge_statement(std::string_view level) {
  const auto words = split_white(level);
  if (words.empty()) return {};
  const std::string first = base::to_upper_full(words[0]);
  if (first == "MERGE") return level.substr(static_cast<std::size_t>(words[0].data() - level.data()));
  if (first != "WITH") return {};
  // A named query's name is followed by AS or its column list; the verb by INTO or the target.
  for (std::size_t i = 1; i < words.size(); ++i)
    if (base::to_upper_full(words[i]) == "MERGE" &&
        (i + 1 == words.size() || (base::to_upper_full(words[i + 1]) != "AS" && words[i + 1].front() != '(')))
      return level.substr(static_cast<std::size_t>(words[i].data() - level.data()));
  return {};
}

std::vector<FromItem> merge_items(std::string_view level) {
  const auto words = split_white(merge_statement(level));
  std::vector<FromItem> out;
  if (words.empty()) return out;
  std::size_t i = 1;
  if (i < words.size() && base::to_upper_full(words[i]) == "INTO") ++i;
  for (const std::string_view end : {std::string_view("USING"), std::string_view("ON")}) {
    std::vector<std::string_view> named;
    for (; i < words.size() && base::to_upper_full(words[i]) != end; ++i)
      if (named.size() < 3) named.push_back(words[i]);
    if (auto item = from_item(named)) out.push_back(std::move(*item));
    if (i == words.size()) break;
    ++i;
  }
  return out;
}

// The tables an UPDATE joins to its target before its SET list (`UPDATE t JOIN p ON ... SET`,
// `UPDATE t, p SET`), the target first; empty where it names its target alone.
std::vector<FromItem> update_joined(std::string_view level) {
  const std::string masked = quoted_names_masked(level);
  static const RE2 kWords(R"((?i)\b(UPDATE|SET|SELECT)\b)");
  re2::StringPiece input(masked), word;
  std::size_t update = std::string_view::npos;
  while (RE2::FindAndConsume(&input, kWords, &word)) {
    const auto at = static_cast<std::size_t>(word.data() - masked.data());
    const std::string w = base::ascii_upper(std::string_view(word.data(), word.size()));
    if (w == "SELECT") return {};
    if (w == "UPDATE") update = at + word.size();
    if (w == "SET" && update != std::string_view::npos) {
      std::vector<FromItem> items = from_items("FROM " + std::string(level.substr(update, at - update)));
      if (items.size() < 2) return {};
      return items;
    }
  }
  return {};
}

// The schema's table the item names, as the dialect's catalogue finds it.
const schema::TableDef* find_table(const schema::SchemaDefinition& schema, const FromItem& item,
                                   std::string* key = nullptr) {
  const auto found = front::find_table(schema, item.written, true);
  if (!found) return nullptr;
  if (key) *key = *found->key;
  return found->table;
}

enum class Context : std::uint8_t {
  TableName, ColumnName, QualifiedColumn, Keyword, FunctionArgument, JoinCondition, UsingColumns
};

struct Decided {
  Context context = Context::Keyword;
  std::string qualifier;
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
  // A window's PARTITION BY takes values, in OVER (...) or a WINDOW clause after the FROM items.
  static constexpr std::array<std::string_view, 9> kClause = {"SELECT",   "WHERE",    "HAVING",  "SET",
                                                              "ON",       "GROUP BY", "ORDER BY", "QUALIFY",
                                                              "PARTITION BY"};
  std::optional<std::pair<std::size_t, std::string_view>> k;
  for (std::string_view w : kClause) {
    const std::size_t at = upper.rfind(w);
    if (at == std::string_view::npos) continue;
    if (!k || at > k->first) k = {at, w};
  }
  if (!k) return Context::Keyword;
  const std::string_view after = upper.substr(k->first + k->second.size());
  static constexpr std::array<std::string_view, 13> kLater = {"SELECT", "FROM",   "WHERE", "GROUP BY", "ORDER BY",
                                                              "HAVING", "LIMIT",  "OFFSET", "JOIN", "ON",
                                                              "SET",    "VALUES", "QUALIFY"};
  for (std::string_view w : kLater)
    if (w != k->second && contains(after, w)) return Context::Keyword;
  return Context::ColumnName;
}

Decided decide(std::string_view prefix, std::string_view upper, const std::vector<Char>& chars) {
  Decided d;
  // After `q.`, with or without the first letters of the name typed (q.| and q.na|), a column of q.
  const std::size_t word = ident_run_before(prefix, chars, prefix.size()).size();
  if (prefix.size() >= word + 2 && prefix[prefix.size() - word - 1] == '.') {
    d.context = Context::QualifiedColumn;
    const std::size_t dot = prefix.size() - word - 1;
    std::size_t start = dot;
    // A quoted qualifier is read back to its opening quote.
    if (const char q = prefix[dot - 1]; (q == '"' || q == '`' || q == ']') && dot >= 2)
      if (const std::size_t at = prefix.rfind(q == ']' ? '[' : q, dot - 2); at != std::string_view::npos) {
        d.qualifier = unquoted(prefix.substr(at, dot - at));
        start = at;
      }
    if (start == dot) {
      d.qualifier = std::string(ident_run_before(prefix, chars, dot));
      start = dot - d.qualifier.size();
    }
    // Where a table stands (FROM sales.|, JOIN sales.|, FROM a, sales.|) the qualifier is a schema's;
    // inside a call's parenthesis (EXTRACT(year FROM e.|)) FROM is the call's word.
    const std::string before = base::to_upper_full(prefix.substr(0, start));
    const auto tokens = last_tokens(before);
    if (!tokens.empty() && !unmatched_paren(before) &&
        (is_table_word(tokens.back()) || (tokens.back() == "," && in_from_clause(before))))
      d.context = Context::TableName;
    return d;
  }
  const auto tokens = last_tokens(upper);
  const std::string_view last = tokens.empty() ? std::string_view{} : tokens.back();
  const std::string_view before = tokens.size() >= 2 ? tokens[tokens.size() - 2] : std::string_view{};
  if (last == "ON" && contains(upper, "JOIN")) {
    d.context = Context::JoinCondition;
    return d;
  }
  if (is_table_word(last) || (!before.empty() && is_table_word(before)) || in_from_clause(upper)) {
    d.context = Context::TableName;
    return d;
  }
  if (!prefix.empty() && unmatched_paren(prefix)) {
    const auto words = split_white(prefix.substr(0, prefix.rfind('(')));
    const std::string_view word = words.empty() ? std::string_view{} : words.back();
    const std::string upper_word = base::to_upper_full(word);
    if (upper_word == "USING") {
      d.context = Context::UsingColumns;
      return d;
    }
    // A parenthesis after a keyword groups an expression; only one after a name opens a call.
    static constexpr std::string_view kGrouping[] = {"SELECT", "WHERE", "AND",  "OR",   "NOT",     "ON",   "HAVING",
                                                     "WHEN",   "THEN",  "ELSE", "BY",   "SET",     "CASE", "BETWEEN",
                                                     "LIKE",   "IS",    "DISTINCT", "RETURN", "ALL", "ANY", "SOME"};
    const bool grouping = std::find(std::begin(kGrouping), std::end(kGrouping), upper_word) != std::end(kGrouping);
    const auto word_chars = chars_of(word);
    if (!grouping && std::all_of(word_chars.begin(), word_chars.end(), [](const Char& c) { return is_ident(c.cp); })) {
      d.context = Context::FunctionArgument;
      return d;
    }
  }
  d.context = clause_context(upper);
  return d;
}

// Whether a parenthesised text begins a query of its own.
bool opens_query(std::string_view text) {
  // Only the first word counts, and no word longer than a few bytes is SELECT or WITH: reading
  // no further keeps a run of thousands of unclosed parentheses linear.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!base::is_white_space(base::decode_utf8(text, next))) break;
    start = next;
  }
  const auto words = split_white(text.substr(start, 32), 1);
  if (words.empty()) return false;
  const std::string first = base::to_upper_full(words.front());
  return first == "SELECT" || first == "WITH";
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

// The FROM item a qualifier names at the cursor's level or an enclosing one: by alias first,
// then by table name.
std::optional<FromItem> resolve_qualifier(const std::vector<Level>& levels, const std::string& q) {
  for (const Level& level : levels) {
    std::vector<FromItem> items = from_items(level.text);
    if (auto target = update_target(level.text)) items.insert(items.begin(), std::move(*target));
    for (FromItem& item : merge_items(level.text)) items.push_back(std::move(item));
    for (const FromItem& item : items)
      if (item.alias && *item.alias == q) return item;
    for (const FromItem& item : items)
      if (!item.alias && (item.table == q || item.dotted == q)) return item;
  }
  return std::nullopt;
}

bool same_ci(std::string_view a, std::string_view b) { return base::to_lower_full(a) == base::to_lower_full(b); }

// The kinds of value that compare with each other on every engine without a cast; a column of
// another kind than the one a subquery's value is compared with is refused there.
enum class ValueKind : std::uint8_t { Unknown, Number, Text, Time, Truth };

struct ValueWord {
  std::string_view word;
  ValueKind kind;
  bool nulls;
};
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls) {w, ValueKind::kind, nulls},
constexpr ValueWord kValueWords[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_VALUE
#define QL_VALUE(w, kind, nulls)
#undef QL_ARGUMENT

struct ArgumentKind {
  std::string_view call;
  ValueKind kind;
};
struct ConstantArgument {
  std::string_view call;
  std::optional<SqlDialect> on;  // every dialect when empty
};
#define QL_ARGUMENT(w, kind)
#define QL_CONSTANT_ARGUMENT(w) {w, std::nullopt},
#define QL_CONSTANT_ARGUMENT_ON(w, d) {w, SqlDialect::d},
constexpr ConstantArgument kConstantArguments[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_CONSTANT_ARGUMENT_ON
#undef QL_CONSTANT_ARGUMENT
struct WholeArgument {
  std::string_view call;
  std::size_t position;
};
#define QL_WHOLE_ARGUMENT(w, position) {w, position},
constexpr WholeArgument kWholeArguments[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_WHOLE_ARGUMENT
#undef QL_ARGUMENT
#define QL_ARGUMENT(w, kind) {w, ValueKind::kind},
constexpr ArgumentKind kArgumentKinds[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_KEYWORD
#undef QL_FUNCTION
#undef QL_VALUE
#undef QL_ARGUMENT

ValueKind value_kind(std::string_view type, SqlDialect dialect) {
  switch (schema::type_class(type, dialect)) {
    case schema::TypeClass::Integer: case schema::TypeClass::Decimal: case schema::TypeClass::Float:
      return ValueKind::Number;
    case schema::TypeClass::String: return ValueKind::Text;
    case schema::TypeClass::Date: case schema::TypeClass::Timestamp: return ValueKind::Time;
    case schema::TypeClass::Boolean: return ValueKind::Truth;
    case schema::TypeClass::Time: case schema::TypeClass::Other: break;
  }
  return ValueKind::Unknown;
}

// What the subquery whose select list the cursor is in is compared with, as `x IN (SELECT` or
// `x = (SELECT`: the kind of x's column, where the enclosing query's FROM items tell it.
ValueKind compared_kind(const schema::SchemaDefinition& schema, const std::vector<Level>& levels) {
  if (levels.size() < 2 || levels[0].start == 0) return ValueKind::Unknown;
  const Level& outer = levels[1];
  const std::size_t open = levels[0].start - 1;  // the subquery's parenthesis
  if (open < outer.start) return ValueKind::Unknown;
  auto words = split_white(std::string_view(outer.text).substr(0, open - outer.start));
  if (words.size() < 2) return ValueKind::Unknown;
  static constexpr std::string_view kComparisons[] = {"IN", "=", "<>", "!=", "<", ">", "<=", ">="};
  const std::string op = base::to_upper_full(words.back());
  if (std::find(std::begin(kComparisons), std::end(kComparisons), op) == std::end(kComparisons))
    return ValueKind::Unknown;
  words.pop_back();
  if (op == "IN" && base::to_upper_full(words.back()) == "NOT") words.pop_back();
  if (words.empty()) return ValueKind::Unknown;
  const std::vector<std::string> parts = name_parts(words.back());
  const std::string column = base::to_lower_full(parts.back());
  std::vector<FromItem> items;
  if (parts.size() >= 2) {
    if (auto item = resolve_qualifier({levels.begin() + 1, levels.end()}, base::to_lower_full(parts[parts.size() - 2])))
      items.push_back(std::move(*item));
  } else {
    items = from_items(outer.text);
  }
  for (const FromItem& item : items)
    if (const schema::TableDef* def = find_table(schema, item))
      for (const schema::ColumnDef& c : def->columns)
        if (base::to_lower_full(c.name) == column) return value_kind(c.type, schema.dialect);
  return ValueKind::Unknown;
}

// Whether the cursor is in the select list of its query level.
// The last clause word of a level's text before the cursor.
std::string last_clause(std::string_view typed_level) {
  const std::string upper = base::to_upper_full(typed_level);
  static const RE2 kClause(R"(\b(SELECT|FROM|WHERE|GROUP|HAVING|QUALIFY|ORDER|LIMIT)\b)");
  re2::StringPiece input(upper.data(), upper.size()), word;
  std::string last;
  while (RE2::FindAndConsume(&input, kClause, &word)) last = std::string(word);
  return last;
}

bool in_select_list(std::string_view typed_level) { return last_clause(typed_level) == "SELECT"; }

// The bare columns of a level's select list (`a`, `t.a`, lower case): beside an aggregate, each
// must be a grouping key.
std::unordered_set<std::string> selected_columns(std::string_view level) {
  std::unordered_set<std::string> out;
  const std::size_t select = find_ascii_ci(level, "SELECT");
  if (select == std::string_view::npos) return out;
  const std::size_t from = find_ascii_ci(level.substr(select), "FROM");
  const std::string_view list = level.substr(select + 6, from == std::string_view::npos ? std::string_view::npos : from - 6);
  std::size_t start = 0;
  for (std::size_t k = 0; k <= list.size(); ++k) {
    if (k < list.size() && list[k] != ',') continue;
    const auto words = split_white(list.substr(start, k - start));
    start = k + 1;
    if (words.size() != 1) continue;
    const std::vector<std::string> parts = name_parts(words[0]);
    if (!parts.empty() && !parts.back().empty() &&
        std::all_of(parts.back().begin(), parts.back().end(), [](char c) { return is_ident(static_cast<unsigned char>(c)); }))
      out.insert(base::to_lower_full(parts.back()));
  }
  return out;
}

// The columns a level's GROUP BY lists (lower case, with the qualifier each is written with), up
// to the clause after it; empty where it groups by nothing, or by a position or an expression,
// whose columns the text does not tell.
std::unordered_set<std::string> written_grouping_keys(std::string_view level) {
  const std::string upper = base::ascii_upper(level);  // byte for byte, so that offsets hold in `level`
  static const RE2 kGroup(R"((\bGROUP\s+BY\b))");
  static const RE2 kAfter(R"((\b(?:HAVING|ORDER|LIMIT|WINDOW|QUALIFY|OFFSET|FETCH|UNION|EXCEPT|INTERSECT)\b))");
  re2::StringPiece input(upper), m;
  if (!RE2::FindAndConsume(&input, kGroup, &m)) return {};
  const std::size_t from = static_cast<std::size_t>(m.data() - upper.data()) + m.size();
  std::size_t to = std::min(level.size(), upper.size());
  re2::StringPiece after(upper.data() + from, upper.size() - from), stop;
  if (RE2::PartialMatch(after, kAfter, &stop)) to = static_cast<std::size_t>(stop.data() - upper.data());
  const std::string_view list = level.substr(from, to - from);
  std::unordered_set<std::string> out;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= list.size(); ++k) {
    if (k < list.size() && list[k] != ',') continue;
    const auto words = split_white(list.substr(start, k - start));
    start = k + 1;
    if (words.empty()) continue;
    const std::vector<std::string> parts = words.size() == 1 ? name_parts(words[0]) : std::vector<std::string>{};
    const bool plain = !parts.empty() && !parts.back().empty() && !(parts.back()[0] >= '0' && parts.back()[0] <= '9') &&
                       std::all_of(parts.back().begin(), parts.back().end(),
                                   [](char c) { return is_ident(static_cast<unsigned char>(c)); });
    if (!plain) return {};
    out.insert(base::to_lower_full(parts.size() >= 2 ? parts[parts.size() - 2] + "." + parts.back() : parts.back()));
  }
  return out;
}

// The same without qualifiers.
std::unordered_set<std::string> grouping_keys(std::string_view level) {
  std::unordered_set<std::string> out;
  for (const std::string& k : written_grouping_keys(level)) out.insert(k.substr(k.rfind('.') + 1));
  return out;
}

// Conditions joining the last FROM item to the earlier ones, nearest first: by a foreign key
// either way, else by columns of the same name that are not both their tables' keys; written
// with the names the query qualifies by.
std::vector<CompletionItem> join_items(const schema::SchemaDefinition& schema, const std::vector<FromItem>& items) {
  std::vector<CompletionItem> out;
  const FromItem& right = items.back();
  std::string right_key;
  const schema::TableDef* right_def = find_table(schema, right, &right_key);
  if (!right_def) return out;
  auto fk_items = [&](const FromItem& from, const std::string& from_key, const schema::TableDef& def,
                      const FromItem& to, const std::string& to_key) {
    for (const schema::ForeignKeyDef& fk : def.foreign_keys) {
      if (!same_ci(fk.references.table, to_key) && !same_ci(fk.references.table, to.table)) continue;
      const std::size_t n = std::min(fk.columns.size(), fk.references.columns.size());
      for (std::size_t k = 0; k < n; ++k) {
        const std::string& a = fk.columns[k];
        const std::string& b = fk.references.columns[k];
        out.push_back({from.qualifier + "." + a + " = " + to.qualifier + "." + b, CompletionKind::JoinCondition,
                       "FK: " + from_key + "." + a + " -> " + to_key + "." + b, std::nullopt, 1.0});
      }
    }
  };
  for (std::size_t i = items.size() - 1; i-- > 0;) {
    std::string key;
    const schema::TableDef* def = find_table(schema, items[i], &key);
    if (!def) continue;
    fk_items(right, right_key, *right_def, items[i], key);
    fk_items(items[i], key, *def, right, right_key);
  }
  // Each table's own key names its own rows: two keys that share a name pair rows of two different
  // things, no join a reader means.
  const auto whole_key = [](const schema::TableDef& def, const std::string& column) {
    return def.primary_key && def.primary_key->size() == 1 && same_ci(def.primary_key->front(), column);
  };
  if (out.empty())
    for (std::size_t i = items.size() - 1; i-- > 0;) {
      const schema::TableDef* def = find_table(schema, items[i]);
      if (!def) continue;
      for (const schema::ColumnDef& a : def->columns)
        for (const schema::ColumnDef& b : right_def->columns)
          if (a.name == b.name && !(whole_key(*def, a.name) && whole_key(*right_def, b.name)))
            out.push_back({items[i].qualifier + "." + a.name + " = " + right.qualifier + "." + b.name,
                           CompletionKind::JoinCondition, "Matching column: " + a.name, std::nullopt, 0.8});
    }
  sort_by_score(out);
  return out;
}

// The columns the SET list before the cursor assigns, lower case.
std::unordered_set<std::string> assigned_columns(std::string_view level) {
  std::unordered_set<std::string> out;
  const std::string upper = base::to_upper_full(level);
  static const RE2 kSet(R"(\bSET\b)");
  re2::StringPiece input(upper);
  std::size_t from = std::string::npos;
  while (RE2::FindAndConsume(&input, kSet)) from = static_cast<std::size_t>(input.data() - upper.data());
  if (from == std::string::npos || upper.size() != level.size()) return out;
  for (std::size_t at = from; at < level.size();) {
    std::size_t comma = level.find(',', at);
    if (comma == std::string_view::npos) comma = level.size();
    const std::string_view item = level.substr(at, comma - at);
    if (const std::size_t eq = item.find('='); eq != std::string_view::npos) {
      const auto words = split_white(item.substr(0, eq));
      if (!words.empty()) out.insert(base::to_lower_full(name_parts(words.back()).back()));
    }
    at = comma + 1;
  }
  return out;
}

// Whether the last clause before the cursor is an UPDATE's SET list.
bool in_set_list(std::string_view upper) {
  static const RE2 kClause(R"(\b(SET|FROM|WHERE|RETURNING)\b)");
  re2::StringPiece input(upper.data(), upper.size()), word;
  std::string last;
  while (RE2::FindAndConsume(&input, kClause, &word)) last = std::string(word);
  return last == "SET";
}

// Where the cursor stands in an INSERT: its column list, a row of its VALUES, or the select list
// of the query that gives its rows; with the target, the columns the statement fills in their
// order, and the place the cursor fills (the column list: the columns it lists elsewhere).
struct InsertSpot {
  enum class Where : std::uint8_t { Columns, Values, Select } where = Where::Columns;
  FromItem target;
  std::vector<std::string> columns;  // lower case; empty: the table's own, in order
  std::size_t position = 0;
};

// The statement level's INSERT header: the target and its column list, and where the rest starts.
struct InsertHeader {
  FromItem target;
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> listed;  // name, its span
  std::size_t list_open = std::string_view::npos, list_close = std::string_view::npos, rest = 0;
};

std::optional<InsertHeader> insert_header(std::string_view sql, const std::vector<Byte>& kind, const Level& level) {
  static const RE2 kInsert(
      R"((?i)^\s*(?:WITH\b.*?\b)?INSERT\s+(?:(?:OR\s+\w+|IGNORE|LOW_PRIORITY|HIGH_PRIORITY|DELAYED|OVERWRITE)\s+)*)"
      R"((?:INTO\s+)?(?:TABLE\s+)?)");
  re2::StringPiece head;
  // A MERGE's INSERT action names no table: its target is the MERGE's.
  if (!merge_statement(level.text).empty()) return std::nullopt;
  if (!kInsert.Match(level.text, 0, level.text.size(), RE2::ANCHOR_START, &head, 1)) return std::nullopt;
  std::size_t at = head.size();
  const std::size_t name_from = at;
  while (at < level.text.size() && !base::is_white_byte(static_cast<unsigned char>(level.text[at])) &&
         !(kind[level.start + at] == Byte::Code && sql[level.start + at] == '('))
    ++at;
  if (at == name_from) return std::nullopt;
  InsertHeader h;
  auto item = from_item({std::string_view(level.text).substr(name_from, at - name_from)});
  if (!item) return std::nullopt;
  h.target = std::move(*item);
  std::size_t p = level.start + at;
  while (p < sql.size() && kind[p] == Byte::Code && base::is_white_byte(static_cast<unsigned char>(sql[p]))) ++p;
  h.rest = p - level.start;
  if (p >= sql.size() || kind[p] != Byte::Code || sql[p] != '(') return h;
  if (opens_query(sql.substr(p + 1, std::min<std::size_t>(16, sql.size() - p - 1)))) return h;
  h.list_open = p;
  long depth = 0;
  std::size_t from = p + 1;
  for (std::size_t q = p + 1; q <= sql.size(); ++q) {
    const bool code = q < sql.size() && kind[q] == Byte::Code;
    if (code && sql[q] == '(') ++depth;
    if (code && sql[q] == ')' && depth-- > 0) continue;
    const bool ends = q == sql.size() || (code && (sql[q] == ')' || sql[q] == ';'));
    if (ends || (code && depth == 0 && sql[q] == ',')) {
      const auto words = split_white(sql.substr(from, q - from));
      h.listed.push_back({words.empty() ? std::string() : base::to_lower_full(name_parts(words.front()).back()), {from, q}});
      from = q + 1;
    }
    if (ends) {
      h.list_close = q;
      break;
    }
  }
  h.rest = h.list_close < sql.size() ? h.list_close + 1 - level.start : level.text.size();
  return h;
}

// The commas of a level's text (nested parentheses and literals blanked) in [from, to).
std::size_t commas(std::string_view text, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())),
                                             text.begin() + static_cast<std::ptrdiff_t>(std::min(to, text.size())), ','));
}

std::optional<InsertSpot> insert_spot(std::string_view sql, const std::vector<Level>& levels, std::size_t cursor) {
  const std::vector<Byte> kind = byte_kinds(sql);
  const Level& here = levels.front();
  const bool nested = !here.outermost && levels.size() >= 2;
  const Level& statement = nested ? levels[1] : here;
  const auto h = insert_header(sql, kind, statement);
  if (!h) return std::nullopt;
  InsertSpot spot;
  spot.target = h->target;
  for (const auto& [name, span] : h->listed)
    if (!name.empty()) spot.columns.push_back(name);
  const std::string upper = base::ascii_upper(statement.text);  // the same length: offsets hold
  if (nested && h->list_open != std::string_view::npos && here.start == h->list_open + 1) {
    spot.where = InsertSpot::Where::Columns;
    spot.columns.clear();
    for (const auto& [name, span] : h->listed)
      if (!name.empty() && !(span.first <= cursor && cursor <= span.second)) spot.columns.push_back(name);
    return spot;
  }
  static const RE2 kRest(R"(^\s*(VALUES|SELECT|WITH)\b)");
  re2::StringPiece word;
  const std::string_view rest = std::string_view(upper).substr(std::min(h->rest, upper.size()));
  if (!RE2::PartialMatch(rest, kRest, &word)) return std::nullopt;
  const std::size_t rest_at = statement.start + h->rest + static_cast<std::size_t>(word.data() - rest.data());
  if (word == "VALUES") {
    // A row of the VALUES list: only rows and commas stand between VALUES and its parenthesis.
    if (!nested || here.start <= rest_at + 6) return std::nullopt;
    const std::string_view between =
        std::string_view(statement.text).substr(rest_at + 6 - statement.start, here.start - 1 - (rest_at + 6));
    if (!std::all_of(between.begin(), between.end(), [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r'; }))
      return std::nullopt;
    spot.where = InsertSpot::Where::Values;
    spot.position = commas(here.text, 0, cursor - here.start);
    return spot;
  }
  if (nested || cursor < rest_at) return std::nullopt;
  const std::string_view typed = std::string_view(here.text).substr(0, cursor - here.start);
  if (!in_select_list(typed)) return std::nullopt;
  spot.where = InsertSpot::Where::Select;
  spot.position = commas(here.text, rest_at - here.start, cursor - here.start);
  return spot;
}

// The column an INSERT fills at the spot's position, where the schema tells it.
const schema::ColumnDef* filled_column(const schema::TableDef& def, const InsertSpot& spot) {
  if (spot.columns.empty()) return spot.position < def.columns.size() ? &def.columns[spot.position] : nullptr;
  if (spot.position >= spot.columns.size()) return nullptr;
  for (const schema::ColumnDef& c : def.columns)
    if (base::to_lower_full(c.name) == spot.columns[spot.position]) return &c;
  return nullptr;
}

// ---------------------------------------------------------------- after a finished item

// The clauses whose finished items are followed by keywords; `Sorted` is a sort key with its
// direction, `Join` a joined table before its condition. The rest are places inside an item
// that go on with words only: `Operand` a condition's value before its test, `Between` BETWEEN's
// low bound, and within a CASE its subject (`CaseSubject`), a simple CASE's WHEN value
// (`CaseValue`), a searched CASE's whole WHEN condition (`CaseWhen`), a THEN or ELSE result.
enum class Clause : std::uint8_t {
  Select, From, Join, On, Where, GroupBy, Having, OrderBy, Sorted, Limit, Set,
  Operand, Between, CaseSubject, CaseValue, CaseWhen, CaseThen, CaseElse
};

struct Follows {
  Clause clause;
  std::string_view word;
};
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
#define QL_FOLLOWS(clause, w) {Clause::clause, w},
constexpr Follows kFollows[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_FOLLOWS
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

// The code of one query level as tokens: words upper-cased, a string literal as "'", a quoted
// name as "N", a parenthesised part as "()", any other character alone; comments dropped.
std::vector<std::string> level_tokens(std::string_view sql, const std::vector<Byte>& kind, std::size_t from,
                                      std::size_t to) {
  std::vector<std::string> out;
  std::size_t i = from;
  while (i < to) {
    const char c = sql[i];
    if (kind[i] != Byte::Code) {
      const Byte k = kind[i];
      std::size_t j = i;
      while (j < to && kind[j] == k) ++j;
      if (k == Byte::Name) out.emplace_back("N");
      else if (c == '\'') out.emplace_back("'");
      i = j;
    } else if (c == '(') {
      long depth = 0;
      std::size_t j = i;
      for (; j < to; ++j) {
        if (kind[j] != Byte::Code) continue;
        if (sql[j] == '(') ++depth;
        if (sql[j] == ')' && --depth == 0) break;
      }
      if (j >= to) return {};  // an open parenthesis: the cursor is inside, not after
      out.emplace_back("()");
      i = j + 1;
    } else if (is_ident(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
      std::size_t j = i;
      while (j < to && kind[j] == Byte::Code &&
             (is_ident(static_cast<unsigned char>(sql[j])) || static_cast<unsigned char>(sql[j]) >= 0x80 || sql[j] == '$'))
        ++j;
      out.push_back(base::to_upper_full(sql.substr(i, j - i)));
      i = j;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++i;
    } else {
      out.emplace_back(1, c);
      ++i;
    }
  }
  return out;
}

bool is_word_token(std::string_view t) {
  return !t.empty() && (is_ident(static_cast<unsigned char>(t[0])) || static_cast<unsigned char>(t[0]) >= 0x80);
}

// Words that end an operand; every other keyword asks for more.
bool ends_operand(std::string_view t) {
  return t == "NULL" || t == "TRUE" || t == "FALSE" || t == "END" || t == "ASC" || t == "DESC" || t == "FIRST" ||
         t == "LAST";
}

bool is_listed_keyword(std::string_view t) {
  for (std::string_view w : kKeywords)
    if (w == t || (w.size() > t.size() && w.substr(w.size() - t.size()) == t && w[w.size() - t.size() - 1] == ' '))
      return true;
  return t == "BY" || t == "ALL" || t == "ILIKE" || t == "USING";
}

// A token that ends a value: a name, a number, a literal, a bracketed part or a word like NULL.
bool ends_value(std::string_view t) {
  if (t == "'" || t == "N" || t == "()" || t == "*") return true;
  return is_word_token(t) && (ends_operand(t) || !is_listed_keyword(t));
}

// The clause whose item the text before `to` finishes, if the last thing written is a whole
// item: a FROM item, a condition with both sides, a select or sort item.
std::optional<Clause> finished_clause(std::string_view sql, std::size_t from, std::size_t to) {
  if (to == from || to > sql.size()) return std::nullopt;
  const char before = sql[to - 1];
  if (before != ' ' && before != '\t' && before != '\n' && before != '\r') return std::nullopt;
  const std::vector<Byte> kind = byte_kinds(sql);
  const std::vector<std::string> t = level_tokens(sql, kind, from, to);
  if (t.empty() || !ends_value(t.back())) return std::nullopt;
  // A star after a value multiplies it: the other operand is still to come.
  if (t.back() == "*" && t.size() >= 2 && ends_value(t[t.size() - 2])) return std::nullopt;
  // Whether the last condition of the tokens from the one given has both sides (Where), waits
  // for its test (Operand) or has a BETWEEN waiting for its AND (Between).
  const auto condition = [&t](std::size_t from_token) {
    bool compared = false, between = false;
    long cases = 0;  // a CASE's own conditions are inside its value
    for (std::size_t k = from_token; k < t.size(); ++k) {
      const std::string& w = t[k];
      cases += w == "CASE" ? 1 : w == "END" && cases > 0 ? -1 : 0;
      if (cases > 0 || w == "END") continue;
      if (w == "AND" && between) {
        between = false;
      } else if (w == "AND" || w == "OR" || w == "NOT") {
        compared = false;
      } else if (w == "BETWEEN") {
        between = compared = true;
      } else if (w == "=" || w == "<" || w == ">" || w == "!" || w == "IS" || w == "IN" || w == "LIKE" ||
                 w == "ILIKE" || w == "EXISTS") {
        compared = true;
      }
    }
    return between ? Clause::Between : compared ? Clause::Where : Clause::Operand;
  };
  // Inside an open CASE the value just written is followed by the CASE's own words.
  {
    struct Open {
      std::size_t at, last;  // the CASE, and its last word of its own (CASE, WHEN, THEN, ELSE)
    };
    std::vector<Open> open;
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (t[k] == "CASE") open.push_back({k, k});
      else if (t[k] == "END" && !open.empty()) open.pop_back();
      else if (!open.empty() && (t[k] == "WHEN" || t[k] == "THEN" || t[k] == "ELSE")) open.back().last = k;
    }
    if (!open.empty()) {
      const Open& c = open.back();
      const std::string& w = t[c.last];
      if (w == "CASE") return Clause::CaseSubject;
      if (w == "THEN") return Clause::CaseThen;
      if (w == "ELSE") return Clause::CaseElse;
      if (c.last != c.at + 1) return Clause::CaseValue;  // CASE x WHEN v: a value, not a condition
      const Clause cond = condition(c.last + 1);
      return cond == Clause::Where ? Clause::CaseWhen : cond;
    }
  }
  // The last clause word and what follows it.
  std::size_t at = t.size();
  std::optional<Clause> clause;
  for (std::size_t k = t.size(); k-- > 0 && !clause;) {
    const std::string& w = t[k];
    const std::string_view next = k + 1 < t.size() ? std::string_view(t[k + 1]) : std::string_view();
    if (w == "SELECT") clause = Clause::Select;
    else if (w == "FROM") clause = Clause::From;
    else if (w == "JOIN")
      // A cross or natural join takes no condition.
      clause = k > 0 && (t[k - 1] == "CROSS" || t[k - 1] == "NATURAL") ? Clause::From : Clause::Join;
    else if (w == "ON") clause = Clause::On;
    else if (w == "WHERE") clause = Clause::Where;
    // A QUALIFY condition goes on as a HAVING one does: AND, OR, then the sort and the limit.
    else if (w == "HAVING" || w == "QUALIFY") clause = Clause::Having;
    else if (w == "LIMIT") clause = Clause::Limit;
    else if ((w == "GROUP" || w == "ORDER") && next == "BY") clause = w == "GROUP" ? Clause::GroupBy : Clause::OrderBy;
    else if (w == "SET" && k > 0) clause = Clause::Set;
    else if (w == "SET" || w == "VALUES" || w == "UPDATE" || w == "INTO" || w == "OFFSET" || w == "UNION" ||
             w == "EXCEPT" || w == "INTERSECT" || w == "WITH" || w == "USING")
      return std::nullopt;
    if (clause) at = k + ((*clause == Clause::GroupBy || *clause == Clause::OrderBy) ? 2 : 1);
  }
  if (!clause || at >= t.size()) return std::nullopt;
  const std::vector<std::string> item(t.begin() + static_cast<std::ptrdiff_t>(at), t.end());
  switch (*clause) {
    case Clause::Select:
    case Clause::GroupBy:
      return clause;
    case Clause::OrderBy:
      return item.back() == "ASC" || item.back() == "DESC" ? Clause::Sorted : Clause::OrderBy;
    case Clause::From:
    case Clause::Join: {
      // A table, its alias: nothing more is a FROM item.
      std::size_t names = 0;
      for (const std::string& w : item)
        names = w == "," ? 0 : w == "." ? names - 1 : w == "AS" || w == "()" ? names : names + 1;
      return names >= 1 && names <= 2 ? clause : std::nullopt;
    }
    case Clause::On:
    case Clause::Where:
    case Clause::Having: {
      // The last condition has both sides (an operator in it, and a BETWEEN its AND), or a value
      // waits for its test, or a BETWEEN for its AND: a column there is never what goes on.
      const Clause cond = condition(at);
      return cond == Clause::Where ? clause : cond;
    }
    case Clause::Limit:
      return item.size() == 1 ? clause : std::nullopt;
    case Clause::Set: {
      // An UPDATE's last assignment has its value: c = v after the last comma (MySQL's INSERT ...
      // SET is no UPDATE).
      if (std::find(t.begin(), t.end(), "UPDATE") == t.end()) return std::nullopt;
      std::size_t from = 0;
      for (std::size_t k = 0; k < item.size(); ++k)
        if (item[k] == ",") from = k + 1;
      const auto eq = std::find(item.begin() + static_cast<std::ptrdiff_t>(from), item.end(), "=");
      return eq != item.end() && eq != item.begin() + static_cast<std::ptrdiff_t>(from) && eq + 1 != item.end()
                 ? clause
                 : std::nullopt;
    }
    case Clause::Sorted:
    case Clause::Operand:
    case Clause::Between:
    case Clause::CaseSubject:
    case Clause::CaseValue:
    case Clause::CaseWhen:
    case Clause::CaseThen:
    case Clause::CaseElse: break;
  }
  return std::nullopt;
}

bool starts_with_ci(std::string_view word, std::string_view typed) {
  if (typed.size() > word.size()) return false;
  for (std::size_t k = 0; k < typed.size(); ++k)
    if (base::ascii_upper(word[k]) != base::ascii_upper(typed[k])) return false;
  return true;
}

// ---------------------------------------------------------------- queries the statement names

// The name of a word ending at `end` (exclusive), quotes removed; empty when there is none.
std::string word_before(std::string_view sql, std::size_t end, std::size_t* start = nullptr) {
  std::size_t b = end;
  if (b > 0 && (sql[b - 1] == '"' || sql[b - 1] == '`' || sql[b - 1] == ']')) {
    if (b < 2) return {};
    const std::size_t open = sql.rfind(sql[b - 1] == ']' ? '[' : sql[b - 1], b - 2);
    if (open == std::string_view::npos) return {};
    if (start) *start = open;
    return unquoted(sql.substr(open, b - open));
  }
  while (b > 0 && (is_ident(static_cast<unsigned char>(sql[b - 1])) || static_cast<unsigned char>(sql[b - 1]) >= 0x80)) --b;
  if (start) *start = b;
  return std::string(sql.substr(b, end - b));
}

std::size_t skip_blanks_back(std::string_view sql, std::size_t at) {
  while (at > 0 && is_blank_byte(sql[at - 1])) --at;
  return at;
}

// A column a named query gives, and the table column whose values it passes on as they are
// (empty where it computes them): a foreign key holds for it as for that column.
struct QueryColumn {
  schema::ColumnDef def;
  std::string table, column;  // the schema's key of the table, the column's name there
};

// The columns a named query's select list gives: each item's alias or column name, typed as the
// schema types that column where one of the query's tables holds it; a star gives its tables'.
// The name a query's word gives a column or a named query: a quoted one as written, a bare one as
// the engine folds it (Snowflake's `AS st` names ST).
std::string stored_name(const gsp::Ident& id, SqlDialect d) {
  return id.quote ? id.value : vernatic::folded_name(id.value, schema_name_fold(d));
}
std::string stored_name(std::string_view written, SqlDialect d) {
  const bool quoted = !written.empty() && (written.front() == '"' || written.front() == '`' || written.front() == '[');
  return quoted ? unquoted(written) : vernatic::folded_name(written, schema_name_fold(d));
}

std::vector<QueryColumn> query_columns(const gsp::Query& q, const schema::SchemaDefinition& schema) {
  const gsp::SetExpr* body = &q.body;
  // A set operation's rows are other than its first branch's: its columns pass no table's on.
  const bool passes = body->as<gsp::SetOperation>() == nullptr;
  while (const auto* op = body->as<gsp::SetOperation>()) body = op->left.get();
  const auto* s = body->as<gsp::Select>();
  if (!s) return {};
  struct Read {
    std::string qualifier, key;
    const schema::TableDef* def;
  };
  std::vector<Read> tables;
  auto add = [&](const gsp::TableFactor& f) {
    const auto* t = f.as<gsp::NamedTable>();
    if (!t || t->name.parts.empty()) return;
    const auto found = front::find_table(schema, t->name);
    const std::string key = found ? *found->key : std::string();
    const schema::TableDef* def = found ? found->table : nullptr;
    const std::string q_name = t->alias ? t->alias->name.value : t->name.parts.back().value;
    tables.push_back({base::to_lower_full(q_name), passes ? key : std::string(), def});
  };
  for (const gsp::TableWithJoins& item : s->from) {
    add(item.relation);
    for (const gsp::Join& j : item.joins) add(j.relation);
  }
  auto typed = [&](const std::string& column, std::optional<std::string> qualifier) {
    for (const Read& t : tables) {
      if (!t.def || (qualifier && *qualifier != t.qualifier)) continue;
      for (const schema::ColumnDef& c : t.def->columns)
        if (same_ci(c.name, column)) return QueryColumn{c, t.key, t.key.empty() ? std::string() : c.name};
    }
    return QueryColumn{schema::ColumnDef{column, std::string(), true, std::nullopt, {}, {}, std::nullopt}, {}, {}};
  };
  const auto stored = [&](const gsp::Ident& id) { return stored_name(id, schema.dialect); };
  std::vector<QueryColumn> out;
  for (const gsp::SelectItem& item : s->projection) {
    using K = gsp::SelectItem::Kind;
    if (item.kind == K::Wildcard || item.kind == K::QualifiedWildcard) {
      const std::optional<std::string> only =
          item.kind == K::QualifiedWildcard && !item.qualifier.parts.empty()
              ? std::optional<std::string>(base::to_lower_full(item.qualifier.parts.back().value))
              : std::nullopt;
      for (const Read& t : tables)
        if (t.def && (!only || *only == t.qualifier))
          for (const schema::ColumnDef& c : t.def->columns)
            out.push_back({c, t.key, t.key.empty() ? std::string() : c.name});
      continue;
    }
    std::optional<std::string> qualifier;
    std::string column;
    if (const auto* id = item.expr.as<gsp::Identifier>()) {
      column = stored(id->ident);
    } else if (const auto* c = item.expr.as<gsp::CompoundIdentifier>(); c && c->parts.size() >= 2) {
      column = stored(c->parts.back());
      qualifier = base::to_lower_full(c->parts[c->parts.size() - 2].value);
    }
    if (item.kind == K::ExprWithAlias) {
      QueryColumn c = column.empty() ? QueryColumn{} : typed(column, qualifier);
      c.def.name = stored(item.alias);
      out.push_back(std::move(c));
    } else if (!column.empty()) {
      out.push_back(typed(column, qualifier));
    } else {
      // An expression without an alias keeps its place: a column list after the query's name
      // (t (a, b) AS ...) names it, and the engine's own name for it is no portable one.
      out.push_back(QueryColumn{});
    }
  }
  return out;
}

// The schema with the statement's WITH queries and derived tables added as tables of their own
// (a WITH query hides a table of its name), so that their names and columns complete as a
// table's do; nullopt when the statement names none.
std::optional<schema::SchemaDefinition> with_named_queries(std::string_view sql, const schema::SchemaDefinition& schema) {
  // Each named query is read once; a statement naming more than this many is not a hand-written one.
  constexpr std::size_t kMostNamed = 64;
  const std::vector<Byte> kind = byte_kinds(sql);
  std::vector<std::size_t> close_of(sql.size(), sql.size());
  {
    std::vector<std::size_t> open;
    for (std::size_t j = 0; j < sql.size(); ++j) {
      if (kind[j] != Byte::Code) continue;
      if (sql[j] == '(') open.push_back(j);
      if (sql[j] == ')' && !open.empty()) {
        close_of[open.back()] = j;
        open.pop_back();
      }
    }
  }
  std::optional<schema::SchemaDefinition> out;
  std::size_t read = 0;
  for (std::size_t p = 0; p < sql.size() && read < kMostNamed; ++p) {
    if (kind[p] != Byte::Code || sql[p] != '(' || !opens_query(sql.substr(p + 1, 16))) continue;
    const std::size_t close = close_of[p];
    if (close == sql.size()) continue;
    // name [(columns)] AS (query), or (query) [AS] name.
    std::string name;
    std::vector<std::string> renamed;
    std::size_t at = skip_blanks_back(sql, p), w = 0;
    if (same_ci(word_before(sql, at, &w), "as")) {
      at = skip_blanks_back(sql, w);
      if (at > 0 && sql[at - 1] == ')') {
        const std::size_t open = sql.rfind('(', at - 1);
        if (open != std::string_view::npos) {
          for (std::string_view part : split_white(sql.substr(open + 1, at - 1 - open - 1)))
            for (std::size_t a = 0; a < part.size();) {
              const std::size_t b = std::min(part.find(',', a), part.size());
              if (b > a) renamed.push_back(stored_name(part.substr(a, b - a), schema.dialect));
              a = b + 1;
            }
          at = skip_blanks_back(sql, open);
        }
      }
      const bool quoted = at > 0 && (sql[at - 1] == '"' || sql[at - 1] == '`' || sql[at - 1] == ']');
      name = word_before(sql, at);
      if (!quoted) name = stored_name(name, schema.dialect);
    } else {
      std::size_t a = close + 1;
      while (a < sql.size() && is_blank_byte(sql[a])) ++a;
      // A quoted alias is the name inside its quotes, never a keyword.
      bool quoted = false;
      auto next_word = [&](std::size_t from, std::size_t* end) {
        std::size_t b = from;
        quoted = b < sql.size() && (sql[b] == '"' || sql[b] == '`' || sql[b] == '[');
        if (quoted) {
          const std::size_t close = sql.find(sql[b] == '[' ? ']' : sql[b], b + 1);
          if (close == std::string_view::npos) return std::string();
          *end = close + 1;
          return unquoted(sql.substr(b, close + 1 - b));
        }
        while (b < sql.size() && (is_ident(static_cast<unsigned char>(sql[b])) || static_cast<unsigned char>(sql[b]) >= 0x80)) ++b;
        *end = b;
        return std::string(sql.substr(from, b - from));
      };
      std::size_t end = a;
      std::string word = next_word(a, &end);
      if (!quoted && same_ci(word, "as")) {
        a = end;
        while (a < sql.size() && is_blank_byte(sql[a])) ++a;
        word = next_word(a, &end);
      }
      if (!word.empty() && (quoted || !is_clause_word(base::to_upper_full(word))))
        name = quoted ? word : stored_name(word, schema.dialect);
    }
    if (name.empty()) continue;
    ++read;
    // Read as the validator reads it: through the dialect's text passes (T-SQL's [name]).
    front::Front body(sql.substr(p + 1, close - p - 1), &schema, front::Front::Shared::No);
    auto parsed = body.read_to_change(body.validation_text(schema.dialect), gsp::dialect_for_queries(schema.dialect));
    if (!parsed || parsed->size() != 1) continue;
    const auto* q = parsed->front().as<gsp::Query>();
    if (!q) continue;
    if (!out) out = schema;
    std::vector<QueryColumn> columns = query_columns(*q, *out);
    for (std::size_t k = 0; k < renamed.size() && k < columns.size(); ++k) columns[k].def.name = renamed[k];
    std::erase_if(columns, [](const QueryColumn& c) { return c.def.name.empty(); });
    if (columns.empty()) continue;
    schema::TableDef def;
    std::vector<std::pair<std::string, schema::ForeignKeyDef>> referring;  // other tables' keys into it
    for (const QueryColumn& c : columns) {
      def.columns.push_back(c.def);
      if (c.table.empty()) continue;
      const auto source = out->tables.find(c.table);
      if (source == out->tables.end()) continue;
      // A column passed on refers where its table's one-column foreign key does, and is referred
      // to by the tables whose one-column key refers to that column.
      for (const schema::ForeignKeyDef& fk : source->second.foreign_keys)
        if (fk.columns.size() == 1 && fk.references.columns.size() == 1 && same_ci(fk.columns.front(), c.column))
          def.foreign_keys.push_back({{c.def.name}, fk.references});
      for (const auto& [other, table] : out->tables)
        for (const schema::ForeignKeyDef& fk : table.foreign_keys)
          if (!same_ci(other, name) && fk.columns.size() == 1 && fk.references.columns.size() == 1 &&
              same_ci(fk.references.table, c.table) && same_ci(fk.references.columns.front(), c.column))
            referring.push_back({other, {fk.columns, {name, {c.def.name}}}});
    }
    for (auto it = out->tables.begin(); it != out->tables.end();)
      it = same_ci(it->first, name) ? out->tables.erase(it) : std::next(it);
    // The keys into a table the name now hides refer to no column the name reads.
    out->tables.edit_each([&](const std::string&, schema::TableDef& table) {
      std::erase_if(table.foreign_keys, [&](const schema::ForeignKeyDef& fk) {
        const std::size_t dot = fk.references.table.rfind('.');
        return same_ci(dot == std::string::npos ? fk.references.table : fk.references.table.substr(dot + 1), name);
      });
    });
    for (auto& [other, fk] : referring) out->tables[other].foreign_keys.push_back(std::move(fk));
    out->tables[name] = std::move(def);
  }
  return out;
}

// The strings, quoted names and comments of a text as its dialect writes them: where `"` is a
// string, where a backslash escapes a quote, where `#` or `//` starts a comment, where block
// comments nest and where $tag$ opens a body that runs to the same tag.
struct Opaque {
  enum class Kind : std::uint8_t { String, Name, LineComment, BlockComment };
  std::size_t start = 0;
  std::size_t end = 0;     // past its last byte; the text's end where it never closes
  std::size_t open = 1;    // the bytes of its opening delimiter
  std::size_t close = 0;   // the bytes of its closing delimiter (none where it never closes)
  Kind kind = Kind::String;
  bool closed = true;
};

// The reading settings of the dialect's queries, with brackets as name quotes where the dialect
// quotes names so (T-SQL's queries are read by the generic reader).
gsp::DialectSettings completion_settings(SqlDialect d) {
  gsp::DialectSettings s = gsp::settings(gsp::dialect_for_queries(d));
  if (vernatic::name_quote_chars(vernatic::name_quote(to_dialect_type(d))).first == '[') s.bracket_identifier = true;
  return s;
}

std::vector<Opaque> opaque_spans(std::string_view sql, const gsp::DialectSettings& s) {
  std::vector<Opaque> out;
  const auto ident_at = [&](std::size_t p) { return p < sql.size() && is_ident(static_cast<unsigned char>(sql[p])); };
  // Inside an executable comment (/*! ... */, /*M! ... */) the text is code the engine runs: only
  // its opening mark, with its version, and its */ are comment.
  bool in_executable = false;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    const char n = i + 1 < sql.size() ? sql[i + 1] : '\0';
    Opaque o;
    o.start = i;
    o.kind = Opaque::Kind::BlockComment;
    if (in_executable && c == '*' && n == '/') {
      in_executable = false;
      o.end = i + 2;
      o.open = 2;
      out.push_back(o);
      i = o.end;
      continue;
    }
    const auto code = c == '/' && n == '*' && s.executable_comments && !in_executable
                          ? gsp::executable_comment_code(s, sql.substr(i))
                          : std::nullopt;
    if (code) {
      const std::size_t j = i + *code;
      in_executable = true;
      o.end = j;
      o.open = j - i;
      out.push_back(o);
      i = j;
      continue;
    }
    o.kind = Opaque::Kind::String;
    if (s.triple_quoted_string && (c == '\'' || c == '"') && sql.substr(i, 3) == std::string(3, c)) {
      // A tripled quote opens a string that only the same three close: a lone quote inside ends nothing.
      const std::string_view triple = sql.substr(i, 3);
      std::size_t j = i + 3;
      while (j < sql.size() && sql.substr(j, 3) != triple) j += s.backslash_escape && sql[j] == '\\' ? 2 : 1;
      o.open = 3;
      o.closed = j < sql.size();
      o.end = o.closed ? j + 3 : sql.size();
      o.close = o.closed ? 3 : 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      o.kind = c == '\'' || (c == '"' && s.double_quote_string) ? Opaque::Kind::String : Opaque::Kind::Name;
      const bool prefixed = c == '\'' && s.escape_string_prefix && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                            !(i > 1 && ident_at(i - 2));
      const bool escapes = o.kind == Opaque::Kind::String && (s.backslash_escape || prefixed);
      std::size_t j = i + 1;
      while (j < sql.size() && !(sql[j] == c && !(j + 1 < sql.size() && sql[j + 1] == c)))
        j += (sql[j] == c || (escapes && sql[j] == '\\')) ? 2 : 1;
      o.closed = j < sql.size();
      o.end = o.closed ? j + 1 : sql.size();
      o.close = o.closed ? 1 : 0;
    } else if (c == '[' && s.bracket_identifier) {
      // A bracketed name runs to the ] that is not doubled.
      o.kind = Opaque::Kind::Name;
      std::size_t j = i + 1;
      while (j < sql.size() && !(sql[j] == ']' && !(j + 1 < sql.size() && sql[j + 1] == ']'))) j += sql[j] == ']' ? 2 : 1;
      o.closed = j < sql.size();
      o.end = o.closed ? j + 1 : sql.size();
      o.close = o.closed ? 1 : 0;
    } else if ((c == '-' && n == '-' &&
                (!s.dash_comment_needs_blank || i + 2 >= sql.size() || static_cast<unsigned char>(sql[i + 2]) <= 0x20 ||
                 sql[i + 2] == 0x7F)) ||
               (c == '#' && s.hash_comment) || (c == '/' && n == '/' && s.slash_slash_comment)) {
      const std::size_t j = sql.find('\n', i);
      o.kind = Opaque::Kind::LineComment;
      o.end = j == std::string_view::npos ? sql.size() : j;
    } else if (c == '/' && n == '*') {
      o.kind = Opaque::Kind::BlockComment;
      std::size_t depth = 1, j = i + 2;
      while (j < sql.size() && depth > 0) {
        if (sql[j] == '*' && j + 1 < sql.size() && sql[j + 1] == '/') {
          --depth, j += 2;
        } else if (s.nested_comments && sql[j] == '/' && j + 1 < sql.size() && sql[j + 1] == '*') {
          ++depth, j += 2;
        } else {
          ++j;
        }
      }
      o.closed = depth == 0;
      o.end = j;
      o.open = 2;
      o.close = o.closed ? 2 : 0;
    } else if (c == '$' && s.dollar_quoted_string && !(i > 0 && (ident_at(i - 1) || sql[i - 1] == '$'))) {
      std::size_t j = i + 1;
      const auto tag_byte = [&](std::size_t p) {
        const char b = sql[p];
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || (p > i + 1 && b >= '0' && b <= '9');
      };
      while (j < sql.size() && tag_byte(j)) ++j;
      if (j >= sql.size() || sql[j] != '$') {
        i = j;
        continue;
      }
      // An open body runs to the text's end, as the engine reads it.
      const std::string_view tag = sql.substr(i, j + 1 - i);
      const std::size_t e = sql.find(tag, j + 1);
      o.kind = Opaque::Kind::String;
      o.open = tag.size();
      o.closed = e != std::string_view::npos;
      o.end = o.closed ? e + tag.size() : sql.size();
      o.close = o.closed ? tag.size() : 0;
    } else {
      ++i;
      continue;
    }
    out.push_back(o);
    i = std::max(o.end, i + 1);
  }
  return out;
}

// The text as the rest of the completer reads it, byte for byte the same length: every string a
// '...' whose inside holds no quote, every comment blanks, quoted names as written.
std::string plain_text(std::string_view sql, const std::vector<Opaque>& spans) {
  std::string out(sql);
  for (const Opaque& o : spans) {
    if (o.kind == Opaque::Kind::Name) continue;
    for (std::size_t k = o.start; k < o.end; ++k) out[k] = ' ';
    if (o.kind != Opaque::Kind::String) continue;
    out[o.start] = '\'';
    for (std::size_t k = o.start + o.open; k + o.close < o.end; ++k)
      if (sql[k] != '\'') out[k] = sql[k];
    if (o.closed) out[o.end - 1] = '\'';
  }
  // Where the dialect reads "--" without a blank after it as two minus signs (MySQL's 1--1), the
  // plain text says so in a form no later reading takes for a comment.
  std::size_t next = 0;
  for (std::size_t k = 0; k + 1 < out.size(); ++k) {
    while (next < spans.size() && spans[next].end <= k) ++next;
    if (next < spans.size() && spans[next].start <= k) continue;
    if (sql[k] == '-' && sql[k + 1] == '-' && !(next < spans.size() && spans[next].start == k + 1)) out[k + 1] = '+';
  }
  return out;
}

// Whether the cursor stands inside a string literal or a comment, where nothing is completed: a
// literal or block comment still open at the cursor, or a line comment whose line it is on. A
// quoted name may be completed.
bool in_literal_or_comment(const std::vector<Opaque>& spans, std::size_t cursor) {
  for (const Opaque& o : spans) {
    if (o.start >= cursor) break;
    const bool inside = !o.closed || cursor < o.end || (o.kind == Opaque::Kind::LineComment && cursor == o.end);
    if (inside) return o.kind != Opaque::Kind::Name;
  }
  return false;
}

// Whether the cursor's place takes a count, not a name: after LIMIT, OFFSET, TOP, FETCH FIRST or
// NEXT, or MySQL's LIMIT offset, |.
bool takes_a_count(std::string_view sql, const Level& here, std::size_t word_start) {
  if (word_start < here.start) return false;
  const std::vector<Byte> kind = byte_kinds(sql);
  const std::vector<std::string> t = level_tokens(sql, kind, here.start, word_start);
  const std::size_t n = t.size();
  if (n >= 1 && (t[n - 1] == "LIMIT" || t[n - 1] == "OFFSET" || t[n - 1] == "TOP")) return true;
  if (n >= 2 && t[n - 2] == "FETCH" && (t[n - 1] == "FIRST" || t[n - 1] == "NEXT")) return true;
  return n >= 3 && t[n - 3] == "LIMIT" && t[n - 1] == "," &&
         std::all_of(t[n - 2].begin(), t[n - 2].end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool in_from_clause(std::string_view upper) {
  const std::size_t from = upper.rfind("FROM");
  if (from == std::string_view::npos) return false;
  static const RE2 kEnds(R"(\b(?:WHERE|GROUP|ORDER|HAVING|QUALIFY|WINDOW|LIMIT|JOIN|UNION|EXCEPT|INTERSECT)\b)");
  return !RE2::PartialMatch(upper.substr(from), kEnds);
}

std::vector<QueryTableRef> extract_table_refs(std::string_view sql) {
  std::vector<QueryTableRef> refs;
  for (FromItem& item : from_items(sql)) refs.push_back({std::move(item.table), std::move(item.alias)});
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

namespace {

struct ValueType {
  std::string_view word, type;
};
constexpr ValueType kValueTypes[] = {
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
#define QL_VALUE_TYPE(word, type) {word, type},
#include "engine/assist/completer_words.def"
#undef QL_VALUE_TYPE
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD
};

// The type a value written at [from, to) says it has: a cast's (CAST(x AS DATE), x::date), a typed
// literal's (DATE '2024-01-01'), or that of a word of kValueTypes or a call of one (CURRENT_DATE,
// now()).
std::optional<std::string> written_type(std::string_view written) {
  while (!written.empty() && is_blank_byte(written.front())) written.remove_prefix(1);
  while (!written.empty() && is_blank_byte(written.back())) written.remove_suffix(1);
  if (written.empty()) return std::nullopt;
  const std::string upper = base::ascii_upper(written);
  // The parenthesis depth at each byte, literals and quoted names skipped.
  const auto top_level = [&](std::string_view needle, bool last) -> std::size_t {
    int depth = 0;
    char quote = 0;
    std::size_t found = std::string::npos;
    for (std::size_t k = 0; k < upper.size(); ++k) {
      const char c = upper[k];
      if (quote) {
        quote = c == quote ? 0 : quote;
        continue;
      }
      if (c == '\'' || c == '"' || c == '`') quote = c;
      else if (c == '(') ++depth;
      else if (c == ')') --depth;
      else if (depth == 0 && upper.compare(k, needle.size(), needle) == 0) {
        found = k;
        if (!last) return found;
      }
    }
    return found;
  };
  const auto trimmed = [](std::string_view t) {
    while (!t.empty() && is_blank_byte(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_blank_byte(t.back())) t.remove_suffix(1);
    return std::string(t);
  };
  if (upper.starts_with("CAST") && upper.back() == ')') {
    const std::size_t open = upper.find('(');
    if (open != std::string::npos && trimmed(std::string_view(upper).substr(4, open - 4)).empty()) {
      const std::string inner = upper.substr(open + 1, upper.size() - open - 2);
      int depth = 0;
      std::size_t as = std::string::npos;
      for (std::size_t k = 0; k + 4 <= inner.size(); ++k) {
        depth += inner[k] == '(' ? 1 : inner[k] == ')' ? -1 : 0;
        if (depth == 0 && is_blank_byte(inner[k]) && inner.compare(k + 1, 2, "AS") == 0 && is_blank_byte(inner[k + 3]))
          as = k;
      }
      if (as != std::string::npos) return trimmed(std::string_view(inner).substr(as + 4));
    }
  }
  if (const std::size_t colons = top_level("::", true); colons != std::string::npos)
    return trimmed(std::string_view(upper).substr(colons + 2));
  // A type's name, then one string literal.
  if (const std::size_t quote = upper.find('\''); quote != std::string::npos && quote > 0 && upper.back() == '\'' &&
                                                   upper.find('\'', quote + 1) == upper.size() - 1) {
    const std::string type = trimmed(std::string_view(upper).substr(0, quote));
    if (!type.empty() && std::all_of(type.begin(), type.end(), [](char c) { return is_ident(static_cast<unsigned char>(c)); }))
      return type;
  }
  std::string_view name = upper;
  if (name.ends_with(")")) {
    const std::size_t open = name.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    name = name.substr(0, open);
    while (!name.empty() && is_blank_byte(name.back())) name.remove_suffix(1);
  }
  for (const ValueType& v : kValueTypes)
    if (name == v.word) return std::string(v.type);
  return std::nullopt;
}

// The class of a call's value written at [from, to) of its parenthesis where it is a column alone
// (CAST(o.total AS |), EXTRACT(| FROM o.day)), by the FROM items of the first query level around
// the call that has any; of a value whose type is written (EXTRACT(| FROM CAST(x AS DATE))), that
// type's; of arithmetic on number columns and numbers alone (CAST(total + 1 AS |)), a number's.
std::optional<schema::TypeClass> call_value_class(std::string_view sql, const schema::SchemaDefinition& schema,
                                                  const std::vector<Level>& levels, std::size_t from, std::size_t to) {
  if (to <= from) return std::nullopt;
  if (const std::optional<std::string> type = written_type(sql.substr(from, to - from)))
    return schema::type_class(*type, schema.dialect);
  const auto column_class = [&](std::string_view written) -> std::optional<schema::TypeClass> {
    const std::vector<std::string> parts = name_parts(written);
    if (parts.empty() || parts.back().empty()) return std::nullopt;
    const std::string column = base::to_lower_full(parts.back());
    for (std::size_t k = 1; k < levels.size(); ++k) {
      std::vector<FromItem> items;
      if (parts.size() >= 2) {
        if (auto item = resolve_qualifier({levels.begin() + static_cast<std::ptrdiff_t>(k), levels.end()},
                                          base::to_lower_full(parts[parts.size() - 2])))
          items.push_back(std::move(*item));
      } else {
        items = from_items(levels[k].text);
      }
      if (items.empty()) continue;
      for (const FromItem& item : items)
        if (const schema::TableDef* def = find_table(schema, item))
          for (const schema::ColumnDef& col : def->columns)
            if (base::to_lower_full(col.name) == column) return schema::type_class(col.type, schema.dialect);
      return std::nullopt;
    }
    return std::nullopt;
  };
  const std::string_view written = sql.substr(from, to - from);
  const auto name_char = [](char c) {
    return is_ident(static_cast<unsigned char>(c)) || c == '.' || c == '"' || c == '`';
  };
  const auto number = [](std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char d) { return (d >= '0' && d <= '9') || d == '.'; });
  };
  std::vector<std::string_view> words;
  bool operators = false;
  for (std::size_t k = 0; k < written.size();) {
    const char c = written[k];
    if (is_blank_byte(c) || c == '(' || c == ')') {
      ++k;
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%') {
      operators = true;
      ++k;
    } else if (name_char(c)) {
      std::size_t end = k;
      while (end < written.size() && name_char(written[end])) ++end;
      words.push_back(written.substr(k, end - k));
      k = end;
    } else {
      return std::nullopt;  // a literal, a call's arguments: not read here
    }
  }
  if (words.empty()) return std::nullopt;
  if (words.size() == 1 && !operators)
    return number(words.front()) ? std::optional<schema::TypeClass>(schema::TypeClass::Decimal)
                                 : column_class(words.front());
  for (std::string_view w : words) {
    if (number(w)) continue;
    const std::optional<schema::TypeClass> c = column_class(w);
    if (!c || (*c != schema::TypeClass::Integer && *c != schema::TypeClass::Decimal && *c != schema::TypeClass::Float))
      return std::nullopt;
  }
  return operators ? std::optional<schema::TypeClass>(schema::TypeClass::Decimal) : std::nullopt;
}

// The kind of a column named as written (`col` or `q.col`): a qualified one by the FROM item its
// qualifier names, a bare one by the FROM items given.
ValueKind named_column_kind(const schema::SchemaDefinition& schema, const std::vector<Level>& levels,
                            const std::vector<FromItem>& items, std::string_view written) {
  const std::vector<std::string> parts = name_parts(written);
  if (parts.empty() || parts.back().empty()) return ValueKind::Unknown;
  const std::string column = base::to_lower_full(parts.back());
  std::vector<FromItem> named;
  if (parts.size() >= 2) {
    if (auto item = resolve_qualifier(levels, base::to_lower_full(parts[parts.size() - 2]))) named.push_back(std::move(*item));
  }
  for (const FromItem& item : parts.size() >= 2 ? named : items)
    if (const schema::TableDef* def = find_table(schema, item))
      for (const schema::ColumnDef& col : def->columns)
        if (base::to_lower_full(col.name) == column) return value_kind(col.type, schema.dialect);
  return ValueKind::Unknown;
}

// A later branch of a set operation gives, at each place of its select list, a value that the
// first branch's item there takes (UNION of a number column with a text one is refused): that
// item's kind, where the first branch tells it.
ValueKind branch_place_kind(const schema::SchemaDefinition& schema, const Level& level, std::size_t cursor) {
  if (level.branches == level.text || cursor < level.start) return ValueKind::Unknown;
  const std::string_view typed = std::string_view(level.text).substr(0, cursor - level.start);
  const std::size_t select = find_ascii_ci(typed, "SELECT", true);
  if (select == std::string_view::npos) return ValueKind::Unknown;
  const std::size_t place = static_cast<std::size_t>(std::count(typed.begin() + static_cast<std::ptrdiff_t>(select), typed.end(), ','));
  std::string first = level.branches;
  keep_branch(first, 0);
  const std::size_t at = find_ascii_ci(first, "SELECT");
  if (at == std::string::npos) return ValueKind::Unknown;
  const std::size_t from = find_ascii_ci(std::string_view(first).substr(at), "FROM");
  const std::string_view list =
      std::string_view(first).substr(at + 6, from == std::string_view::npos ? std::string_view::npos : from - 6);
  std::size_t start = 0, k = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] != ',') continue;
    if (k++ == place) {
      auto words = split_white(list.substr(start, i - start));
      if (!words.empty() && (same_ci(words.front(), "DISTINCT") || same_ci(words.front(), "ALL")) && place == 0)
        words.erase(words.begin());
      // A value alone, or with its alias: anything else is an expression of no known kind here.
      if (words.empty() || (words.size() != 1 && !(words.size() == 3 && same_ci(words[1], "AS")) && words.size() != 2))
        return ValueKind::Unknown;
      const std::string_view w = words.front();
      if (std::all_of(w.begin(), w.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }))
        return ValueKind::Number;
      const Level only{first, level.start, level.outermost, first};
      return named_column_kind(schema, {only}, from_items(first), w);
    }
    start = i + 1;
  }
  return ValueKind::Unknown;
}

// A quoted constant compares as a date where it is written as one, else as text.
ValueKind quoted_kind(std::string_view literal) {
  static const RE2 kDate(R"('\d{4}-\d{2}-\d{2}[^']*')");
  return RE2::FullMatch(literal, kDate) ? ValueKind::Time : ValueKind::Text;
}

bool is_operator_byte(char c) { return c == '=' || c == '<' || c == '>' || c == '!'; }

// A set of value kinds, one bit each; every kind where nothing is known.
using Kinds = std::uint8_t;
constexpr Kinds kAnyKind = 0xFF;
Kinds kinds_of(ValueKind k) { return k == ValueKind::Unknown ? kAnyKind : static_cast<Kinds>(1U << static_cast<unsigned>(k)); }

// What a quoted constant compares with: text, and a date or a number where it is written as one.
Kinds quoted_fits(std::string_view literal) {
  static const RE2 kNumber(R"('\s*[-+]?\d+(\.\d*)?\s*')");
  Kinds k = kinds_of(ValueKind::Text);
  if (quoted_kind(literal) == ValueKind::Time) k |= kinds_of(ValueKind::Time);
  if (RE2::FullMatch(literal, kNumber)) k |= kinds_of(ValueKind::Number);
  return k;
}

// The level a comparison around [at, end) is written in, and the span to read it from: out of
// each grouping parenthesis the name stands alone in on that side (`total > (|`), a call's
// parenthesis aside.
struct Around {
  std::size_t level = 0;
  std::size_t at = 0;
};
Around before_side(std::string_view sql, const std::vector<Level>& levels, std::size_t at) {
  Around out{0, at};
  while (out.level + 1 < levels.size()) {
    const Level& l = levels[out.level];
    if (l.outermost || l.start == 0 || out.at < l.start || opens_query(l.text)) break;
    if (!split_white(std::string_view(l.text).substr(0, out.at - l.start)).empty()) break;
    std::size_t p = l.start - 1;
    while (p > 0 && is_blank_byte(sql[p - 1])) --p;
    if (p > 0 && (is_ident(static_cast<unsigned char>(sql[p - 1])) || sql[p - 1] == '"' || sql[p - 1] == '`')) break;
    out = {out.level + 1, l.start - 1};
  }
  return out;
}
Around after_side(std::string_view sql, const std::vector<Level>& levels, std::size_t end) {
  Around out{0, end};
  while (out.level + 1 < levels.size()) {
    const Level& l = levels[out.level];
    const std::size_t close = l.start + l.text.size();
    if (l.outermost || l.start == 0 || out.at < l.start || opens_query(l.text) || close >= sql.size() || sql[close] != ')')
      break;
    std::size_t e = out.at;
    while (e < close && is_ident(static_cast<unsigned char>(sql[e]))) ++e;
    if (!split_white(std::string_view(l.text).substr(e - l.start)).empty()) break;
    std::size_t p = l.start - 1;
    while (p > 0 && is_blank_byte(sql[p - 1])) --p;
    if (p > 0 && (is_ident(static_cast<unsigned char>(sql[p - 1])) || sql[p - 1] == '"' || sql[p - 1] == '`')) break;
    out = {out.level + 1, close + 1};
  }
  return out;
}

// The kinds a comparison lets the name at [at, end) of the text be, from the operand it sets
// against it on either side: a column's kind, a number, a quoted constant; a pattern of LIKE is
// text, and a bound of BETWEEN is what the other bound and the value are.
Kinds compared_operand_kind(const schema::SchemaDefinition& schema, std::string_view sql,
                                const std::vector<Level>& levels, const std::vector<FromItem>& items, std::size_t at,
                                std::size_t end) {
  if (levels.empty() || at < levels.front().start || end < at) return kAnyKind;
  auto literal_kind = [&](std::size_t open, std::size_t close) { return quoted_fits(sql.substr(open, close - open)); };
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_name_byte = [&](char c) { return is_ident(static_cast<unsigned char>(c)) || c == '.' || c == '"' || c == '`'; };
  auto is_number = [&](std::string_view w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [&](char c) { return is_digit(c) || c == '.' || c == '-'; }) &&
           std::any_of(w.begin(), w.end(), is_digit);
  };
  // What a value written at [a, b) of the text is: a quoted constant, a number or a column.
  auto operand_kind = [&](std::size_t a, std::size_t b) -> Kinds {
    while (a < b && is_blank_byte(sql[a])) ++a;
    while (b > a && is_blank_byte(sql[b - 1])) --b;
    if (b - a >= 2 && sql[a] == '\'' && sql[b - 1] == '\'') return literal_kind(a, b);
    const std::string_view word = sql.substr(a, b - a);
    if (is_number(word)) return kinds_of(ValueKind::Number);
    if (!word.empty() && std::all_of(word.begin(), word.end(), is_name_byte))
      return kinds_of(named_column_kind(schema, levels, items, word));
    return kAnyKind;
  };
  // The spans of the words of a level's own code in [from, to): names, numbers, keywords, runs of
  // other signs and quoted constants, each one word; nested parts and comments are no words.
  const std::vector<Byte> kind = byte_kinds(sql);
  auto words_in = [&](const Level& l, std::size_t from, std::size_t to) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    to = std::min(to, l.start + l.text.size());
    long depth = 0;
    for (std::size_t i = l.start; i < to;) {
      if (kind[i] == Byte::Code && sql[i] == '(') ++depth;
      if (kind[i] == Byte::Code && sql[i] == ')') --depth;
      std::size_t j = i + 1;
      if (kind[i] == Byte::Blank) {
        while (j < to && kind[j] == Byte::Blank) ++j;
        if (depth == 0 && i >= from && sql[i] == '\'') out.emplace_back(i, j);
      } else if (is_blank_byte(sql[i]) || sql[i] == '(' || sql[i] == ')') {
      } else if (kind[i] == Byte::Name || is_name_byte(sql[i]) ||
                 (sql[i] == '-' && i + 1 < to && is_digit(sql[i + 1]))) {
        while (j < to && (kind[j] == Byte::Name || (kind[j] == Byte::Code && is_name_byte(sql[j])))) ++j;
        if (depth == 0 && i >= from) out.emplace_back(i, j);
      } else {
        while (j < to && kind[j] == Byte::Code && !is_name_byte(sql[j]) && !is_blank_byte(sql[j]) && sql[j] != '(' &&
               sql[j] != ')')
          ++j;
        if (depth == 0 && i >= from) out.emplace_back(i, j);
      }
      i = j;
    }
    return out;
  };
  auto upper_of = [&](std::pair<std::size_t, std::size_t> w) {
    return base::ascii_upper(sql.substr(w.first, w.second - w.first));
  };
  // Before it: `operand op |`, `operand LIKE |`, `operand BETWEEN | AND`, `operand BETWEEN low AND |`.
  {
    // `q.|`: the name starts at its qualifier.
    std::size_t named = at;
    {
      const std::size_t start = levels.front().start;
      std::size_t b = at;
      while (b > start && is_blank_byte(sql[b - 1])) --b;
      if (b > start && sql[b - 1] == '.') {
        --b;
        while (b > start && is_name_byte(sql[b - 1])) --b;
        named = b;
      }
    }
    const Around side = before_side(sql, levels, named);
    const Level& here = levels[side.level];
    const std::size_t from = side.at;
    const auto words = words_in(here, here.start, from);
    const std::size_t n = words.size();
    if (n >= 1) {
      const std::string last = upper_of(words[n - 1]);
      const std::string_view op = sql.substr(words[n - 1].first, words[n - 1].second - words[n - 1].first);
      if (!op.empty() && std::all_of(op.begin(), op.end(), is_operator_byte) && op.size() <= 2) {
        if (n >= 2) return operand_kind(words[n - 2].first, words[n - 2].second);
        return kAnyKind;
      }
      if (last == "LIKE" || last == "ILIKE") return kinds_of(ValueKind::Text);
      auto before_between = [&](std::size_t k) -> Kinds {  // words[k] is BETWEEN
        std::size_t v = k;
        if (v >= 1 && upper_of(words[v - 1]) == "NOT") --v;
        if (v >= 1) return operand_kind(words[v - 1].first, words[v - 1].second);
        return kAnyKind;
      };
      if (last == "BETWEEN") return before_between(n - 1);
      if (last == "AND" && n >= 3 && upper_of(words[n - 3]) == "BETWEEN") {
        Kinds k = before_between(n - 3) & operand_kind(words[n - 2].first, words[n - 2].second);
        return k ? k : kAnyKind;
      }
    }
  }
  // After it: `| op operand`, `| LIKE pattern`, `| BETWEEN low AND high`.
  const Around side = after_side(sql, levels, end);
  const Level& here = levels[side.level];
  std::size_t to = side.at;
  while (to < here.start + here.text.size() && is_name_byte(sql[to])) ++to;
  const auto words = words_in(here, to, here.start + here.text.size());
  if (words.empty()) return kAnyKind;
  const std::string first = upper_of(words[0]);
  const std::string_view op = sql.substr(words[0].first, words[0].second - words[0].first);
  if (!op.empty() && op.size() <= 2 && std::all_of(op.begin(), op.end(), is_operator_byte))
    return words.size() >= 2 ? operand_kind(words[1].first, words[1].second) : kAnyKind;
  std::size_t w = 0;
  if (first == "NOT" && words.size() >= 2) ++w;
  const std::string word = upper_of(words[w]);
  if (word == "LIKE" || word == "ILIKE") return kinds_of(ValueKind::Text);
  if (word == "BETWEEN" && words.size() >= w + 2) {
    Kinds k = operand_kind(words[w + 1].first, words[w + 1].second);
    if (words.size() >= w + 4 && upper_of(words[w + 2]) == "AND") k &= operand_kind(words[w + 3].first, words[w + 3].second);
    return k ? k : kAnyKind;
  }
  return kAnyKind;
}

// The level of the query the cursor is in: the first that is the statement or opens a query of
// its own; a call's or a grouping's parenthesis is no query.
std::size_t query_level(const std::vector<Level>& levels) {
  std::size_t at = 0;
  while (at + 1 < levels.size() && !levels[at].outermost && !opens_query(levels[at].text)) ++at;
  return at;
}

// Only the columns of a kind the place takes: one the engine would refuse there is no completion.
void keep_fitting(std::vector<CompletionItem>& items, const std::unordered_map<std::string, ValueKind>& kinds,
                  Kinds fits) {
  if (fits == kAnyKind) return;
  std::erase_if(items, [&](const CompletionItem& i) {
    const auto it = kinds.find(i.label);
    return it != kinds.end() && it->second != ValueKind::Unknown && !(fits & kinds_of(it->second));
  });
}

// An operand of arithmetic written after the name at `end` (`| * 2`): a number.
bool arithmetic_follows(std::string_view sql, std::size_t end) {
  while (end < sql.size() && (is_ident(static_cast<unsigned char>(sql[end])))) ++end;
  while (end < sql.size() && is_blank_byte(sql[end])) ++end;
  if (end >= sql.size()) return false;
  const char c = sql[end];
  if (c == '-' && end + 1 < sql.size() && sql[end + 1] == '-') return false;  // a comment
  if (c == '/' && end + 1 < sql.size() && sql[end + 1] == '*') return false;
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '%';
}

// The places a cursor stands at, and what each admits (QL_PLACE): an aggregate only where rows are
// summed (the select list, HAVING, ORDER BY, QUALIFY), a window function only in the select list,
// ORDER BY and QUALIFY. An aggregate's argument is a value of one row, where neither is taken; a
// window's argument or key is the group's value in a grouped query (SUM(COUNT(*)) OVER ()), one
// row's in any other, where an aggregate would group the rows the window reads.
enum class Admit : std::uint8_t { No, Grouped, Yes };
enum class Reads : std::uint8_t { Query, Both, Source, Target, Names };
enum class Place : std::uint8_t {
  Select, Where, On, GroupBy, Having, OrderBy, Qualify, WindowKey, WindowArgument, AggregateArgument,
  MergeOn, MergeMatched, MergeNotMatched, MergeBySource, MergeSet, MergeValue, MergeBySourceValue, MergeColumns, MergeRow
};
struct PlaceRow {
  Place place;
  Admit aggregates, windows;
  Reads reads;
};
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
#define QL_PLACE(p, a, w, r) {Place::p, Admit::a, Admit::w, Reads::r},
constexpr PlaceRow kPlaces[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_PLACE
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

const PlaceRow& place_row(Place p) {
  for (const PlaceRow& row : kPlaces)
    if (row.place == p) return row;
  return kPlaces[0];
}

// Whether a level's query groups its rows: by a GROUP BY, or by a HAVING alone, which makes them one group.
bool groups_rows(std::string_view level) {
  static const RE2 kGroups(R"((?i)\b(?:GROUP\s+BY|HAVING)\b)");
  return RE2::PartialMatch(re2::StringPiece(level.data(), level.size()), kGroups);
}
bool has_group_by(std::string_view level) {
  static const RE2 kGroup(R"((?i)\bGROUP\s+BY\b)");
  return RE2::PartialMatch(re2::StringPiece(level.data(), level.size()), kGroup);
}

// What calls a place takes, from its row.
struct CallPlace {
  bool aggregates = false;
  bool windows = false;
  bool in_aggregate = false;  // an aggregate's argument: not even a call that is a scalar besides
};
CallPlace admitted_calls(Place p, bool grouped) {
  const PlaceRow& row = place_row(p);
  const auto admits = [&](Admit a) { return a == Admit::Yes || (a == Admit::Grouped && grouped); };
  return {admits(row.aggregates), admits(row.windows), p == Place::AggregateArgument};
}

Place query_place(std::string_view sql, const std::vector<Level>& levels, std::size_t query_at, std::size_t cursor,
                  SqlDialect dialect);

// A grouping key: the select list's bare columns not grouped yet, which the query cannot run
// without; once each is, any other column but a key listed already. Outside an aggregate's
// argument, the rest of a grouped query reads only its keys.
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
constexpr SqlDialect kDistinctSortsSelected[] = {
#define QL_DISTINCT_SORTS_SELECTED(d) SqlDialect::d,
#include "engine/assist/completer_words.def"
#undef QL_DISTINCT_SORTS_SELECTED
};
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

// The columns a SELECT DISTINCT's list gives, lower case and as qualified (`a`, `t.a`, `a AS b`); nullopt
// where the level is no SELECT DISTINCT (DISTINCT ON sorts by more) or its list holds a star.
std::optional<std::unordered_set<std::string>> distinct_columns(std::string_view level) {
  const std::size_t select = find_ascii_ci(level, "SELECT");
  if (select == std::string_view::npos) return std::nullopt;
  const std::size_t from = find_ascii_ci(level.substr(select), "FROM");
  const std::string_view list =
      level.substr(select + 6, from == std::string_view::npos ? std::string_view::npos : from - 6);
  const auto head = split_white(list.substr(0, std::min<std::size_t>(list.size(), 64)));
  if (head.empty() || base::ascii_upper(head[0]) != "DISTINCT" ||
      (head.size() > 1 && base::ascii_upper(head[1]).starts_with("ON")) || contains(list, "*"))
    return std::nullopt;
  const std::size_t begin = find_ascii_ci(list, "DISTINCT") + 8;
  std::unordered_set<std::string> out;
  std::size_t start = begin;
  for (std::size_t k = begin; k <= list.size(); ++k) {
    if (k < list.size() && list[k] != ',') continue;
    const auto words = split_white(list.substr(start, k - start));
    start = k + 1;
    if (words.empty() || words.size() > 3 || (words.size() == 3 && base::ascii_upper(words[1]) != "AS")) continue;
    const std::vector<std::string> parts = name_parts(words[0]);
    if (parts.empty() || parts.back().empty()) continue;
    out.insert(base::to_lower_full(parts.size() >= 2 ? parts[parts.size() - 2] + "." + parts.back() : parts.back()));
  }
  return out;
}

// Whether a column item is one a SELECT DISTINCT's list gives: the same name as qualified there,
// or, written bare on either side, the same column.
bool distinct_gives(const std::unordered_set<std::string>& selected, const std::string& label) {
  const std::string lower = base::to_lower_full(label);
  const std::string bare = lower.substr(lower.rfind('.') + 1);
  if (selected.contains(lower) || selected.contains(bare)) return true;
  return lower == bare && std::any_of(selected.begin(), selected.end(),
                                      [&](const std::string& s) { return s.ends_with("." + bare); });
}

void keep_grouped(std::vector<CompletionItem>& items, std::string_view sql, const std::vector<Level>& levels,
                  std::size_t query_at, std::size_t cursor, SqlDialect dialect) {
  const Level& here = levels[query_at];
  const std::string_view typed_level = std::string_view(here.text).substr(0, cursor - here.start);
  auto bare_label = [](const CompletionItem& i) { return base::to_lower_full(i.label.substr(i.label.rfind('.') + 1)); };
  // A window's parenthesis (OVER (...), a WINDOW clause's AS (...)) opens no call: its keys are
  // the grouped rows' values wherever the window stands.
  bool window = false;
  for (std::size_t k = 0; k < query_at; ++k)
    if (levels[k].start > 0) {
      const std::string opener = base::ascii_upper(word_before(sql, skip_blanks_back(sql, levels[k].start - 1)));
      window = window || opener == "OVER" || opener == "AS";
    }
  const std::string clause = window ? std::string("SELECT") : last_clause(typed_level);
  if (clause == "GROUP") {
    const std::unordered_set<std::string> selected = selected_columns(here.text);
    const std::unordered_set<std::string> listed = grouping_keys(typed_level);
    // A call's name reads as a bare word where its parentheses are blanked: only columns count.
    std::unordered_set<std::string> missing;
    for (const CompletionItem& i : items)
      if (const std::string bare = bare_label(i); selected.contains(bare) && !listed.contains(bare)) missing.insert(bare);
    std::erase_if(items, [&](const CompletionItem& i) {
      const std::string bare = bare_label(i);
      return missing.empty() ? listed.contains(bare) : !missing.contains(bare);
    });
  } else if (clause == "SELECT" || clause == "HAVING" || clause == "ORDER") {
    // An aggregate's argument reads every row of its group; any other call's, or a window's, what its
    // place reads.
    const bool in_call = query_place(sql, levels, query_at, cursor, dialect) == Place::AggregateArgument;
    // A key written qualified is that FROM item's column alone: another item's of the same name is
    // not grouped.
    const std::unordered_set<std::string> keys = written_grouping_keys(here.text);
    const auto grouped = [&](const CompletionItem& i) {
      const std::string lower = base::to_lower_full(i.label), bare = bare_label(i);
      if (keys.contains(lower) || keys.contains(bare)) return true;
      return lower == bare && std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return k.ends_with("." + bare); });
    };
    if (!in_call && !keys.empty()) std::erase_if(items, [&](const CompletionItem& i) { return !grouped(i); });
    // A HAVING without a GROUP BY makes all rows one group, which has no key.
    if (!in_call && keys.empty() && groups_rows(here.text) && !has_group_by(here.text)) items.clear();
    // A SELECT DISTINCT's sort keys are, on some engines, only what it selects.
    const bool sorts_selected = std::find(std::begin(kDistinctSortsSelected), std::end(kDistinctSortsSelected),
                                          dialect) != std::end(kDistinctSortsSelected);
    if (clause == "ORDER" && sorts_selected && !in_call)
      if (const auto selected = distinct_columns(here.text))
        std::erase_if(items, [&](const CompletionItem& i) { return !distinct_gives(*selected, i.label); });
  }
}

// The kind a call giving its arguments' kind (MIN, COALESCE, GREATEST ...) takes at the cursor:
// what its own place asks for, else what its other arguments are; unknown for any other call.
ValueKind same_kind_argument(const schema::SchemaDefinition& schema, std::string_view sql,
                             const std::vector<Level>& levels, const std::vector<FromItem>& items, std::size_t cursor,
                             std::size_t query_at) {
  const Level& call = levels.front();
  if (call.outermost || cursor < call.start) return ValueKind::Unknown;
  const auto words = split_white(sql.substr(0, call.start > 0 ? call.start - 1 : 0));
  const std::string name = words.empty() ? std::string() : base::ascii_upper(words.back());
  const std::string_view args_before = std::string_view(call.text).substr(0, cursor - call.start);
  const bool first = args_before.find(',') == std::string_view::npos;
  ValueKind out = ValueKind::Unknown;
  // A call giving its argument's kind takes what its own place asks for.
#define QL_SAME_KIND(w) w,
  static constexpr std::string_view kSameKind[] = {
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
#include "engine/assist/completer_words.def"
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD
  };
#undef QL_SAME_KIND
  if (first && !call.outermost && std::find(std::begin(kSameKind), std::end(kSameKind), name) != std::end(kSameKind) &&
      query_at > 0 && in_select_list(std::string_view(levels[query_at].text).substr(0, call.start - 1 - levels[query_at].start)))
    out = compared_kind(schema, {levels.begin() + static_cast<std::ptrdiff_t>(query_at), levels.end()});
  // Its later arguments are of its first one's kind (COALESCE(bonus, |)), and its first of a later
  // one's (COALESCE(|, 0)).
  if (!call.outermost && std::find(std::begin(kSameKind), std::end(kSameKind), name) != std::end(kSameKind)) {
    std::size_t from = 0;
    for (std::size_t k = 0; k <= call.text.size() && out == ValueKind::Unknown; ++k) {
      if (k < call.text.size() && call.text[k] != ',') continue;
      const std::size_t a = call.start + from, b = call.start + k;
      from = k + 1;
      if (cursor >= a && cursor <= b) continue;  // the argument being written
      std::string_view arg = sql.substr(a, b - a);
      while (!arg.empty() && is_blank_byte(arg.front())) arg.remove_prefix(1);
      while (!arg.empty() && is_blank_byte(arg.back())) arg.remove_suffix(1);
      if (arg.empty()) continue;
      if (std::all_of(arg.begin(), arg.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }))
        out = ValueKind::Number;
      else if (arg.size() >= 2 && arg.front() == '\'' && arg.back() == '\'')
        out = quoted_kind(arg);
      else
        out = named_column_kind(schema, {levels.begin() + static_cast<std::ptrdiff_t>(query_at), levels.end()},
                                   items, arg);
    }
  }
  // Else what the call's own place compares with (HAVING max(|) > 0).
  if (out == ValueKind::Unknown && levels.size() > 1 && std::find(std::begin(kSameKind), std::end(kSameKind), name) != std::end(kSameKind)) {
    std::size_t name_at = call.start - 1;
    while (name_at > 0 && is_blank_byte(sql[name_at - 1])) --name_at;
    while (name_at > 0 && is_ident(static_cast<unsigned char>(sql[name_at - 1]))) --name_at;
    const std::size_t close = call.start + call.text.size();
    if (close < sql.size() && sql[close] == ')') {
      const std::vector<Level> around(levels.begin() + 1, levels.end());
      const Kinds k = compared_operand_kind(schema, sql, around, items, name_at, close + 1);
      for (const ValueKind v : {ValueKind::Number, ValueKind::Text, ValueKind::Time, ValueKind::Truth})
        if (k == kinds_of(v)) out = v;
    }
  }
  return out;
}

// The kind a call's first argument must be, where the cursor is in it (SUM(|), AVG(x.|)).
ValueKind argument_kind(std::string_view sql, const std::vector<Level>& levels, std::size_t cursor) {
  const Level& call = levels.front();
  if (call.outermost || opens_query(call.text) || cursor < call.start) return ValueKind::Unknown;
  if (std::string_view(call.text).substr(0, cursor - call.start).find(',') != std::string_view::npos)
    return ValueKind::Unknown;
  const auto words = split_white(sql.substr(0, call.start > 0 ? call.start - 1 : 0));
  const std::string name = words.empty() ? std::string() : base::ascii_upper(words.back());
  for (const ArgumentKind& a : kArgumentKinds)
    if (a.call == name) return a.kind;
  return ValueKind::Unknown;
}

// The calls whose arguments are parted by words: what stands after each word, and the words
// the first argument is one of.
struct CallWord {
  std::string_view call, word;
  bool type;  // a type name, no value
  ValueKind kind;
};
struct CallField {
  std::string_view call, word;
  bool clock;  // a part of the time of day, else of the date
};
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
#define QL_CALL_WORD(call, word, kind) {call, word, QL_CALL_KIND_##kind},
#define QL_CALL_KIND_Time false, ValueKind::Time
#define QL_CALL_KIND_Number false, ValueKind::Number
#define QL_CALL_KIND_Text false, ValueKind::Text
#define QL_CALL_KIND_Type true, ValueKind::Unknown
constexpr CallWord kCallWords[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_CALL_WORD
#undef QL_CALL_KIND_Time
#undef QL_CALL_KIND_Number
#undef QL_CALL_KIND_Text
#undef QL_CALL_KIND_Type
#define QL_CALL_FIELD(call, word, part) {call, word, QL_CALL_PART_##part},
#define QL_CALL_PART_Calendar false
#define QL_CALL_PART_Clock true
constexpr CallField kCallFields[] = {
#include "engine/assist/completer_words.def"
};
#undef QL_CALL_FIELD
#undef QL_CALL_PART_Calendar
#undef QL_CALL_PART_Clock
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

struct AfterIs {
  std::string_view after, word;
};
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
constexpr AfterIs kAfterIs[] = {
#define QL_AFTER_IS(after, word) {after, word},
#include "engine/assist/completer_words.def"
#undef QL_AFTER_IS
};
constexpr SqlDialect kNoDistinctFrom[] = {
#define QL_NO_DISTINCT_FROM(d) SqlDialect::d,
#include "engine/assist/completer_words.def"
#undef QL_NO_DISTINCT_FROM
};
constexpr std::string_view kStatements[] = {
#define QL_STATEMENT(w) w,
#include "engine/assist/completer_words.def"
#undef QL_STATEMENT
};
struct Next {
  std::string_view before, after, word;
};
constexpr Next kNext[] = {
#define QL_NEXT(before, after, word) {before, after, word},
#include "engine/assist/completer_words.def"
#undef QL_NEXT
};
constexpr std::string_view kOpensQuery[] = {
#define QL_OPENS_QUERY(w) w,
#include "engine/assist/completer_words.def"
#undef QL_OPENS_QUERY
};
constexpr std::string_view kInsertRows[] = {
#define QL_INSERT_ROWS(w) w,
#include "engine/assist/completer_words.def"
#undef QL_INSERT_ROWS
};
constexpr SqlDialect kCommaCalls[] = {
#define QL_COMMA_CALLS(d) SqlDialect::d,
#include "engine/assist/completer_words.def"
#undef QL_COMMA_CALLS
};
constexpr SqlDialect kWindowDistinct[] = {
#define QL_WINDOW_DISTINCT(d) SqlDialect::d,
#include "engine/assist/completer_words.def"
#undef QL_WINDOW_DISTINCT
};
constexpr SqlDialect kWindowedOrderedSets[] = {
#define QL_WINDOWED_ORDERED_SET(d) SqlDialect::d,
#include "engine/assist/completer_words.def"
#undef QL_WINDOWED_ORDERED_SET
};
struct CallGives {
  std::string_view call;
  ValueKind kind;
};
constexpr CallGives kCallGives[] = {
#define QL_CALL_GIVES(w, kind) {w, ValueKind::kind},
#include "engine/assist/completer_words.def"
#undef QL_CALL_GIVES
};
constexpr std::string_view kOrderedSets[] = {
#define QL_ORDERED_SET(w) w,
#include "engine/assist/completer_words.def"
#undef QL_ORDERED_SET
};
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
constexpr std::string_view kCastTypes[] = {
#define QL_CAST_TYPE(t) t,
#include "engine/assist/completer_words.def"
#undef QL_CAST_TYPE
};
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
struct CastFrom {
  schema::TypeClass from, to;
};
constexpr CastFrom kCastFrom[] = {
#define QL_CAST_FROM(from, to) {schema::TypeClass::from, schema::TypeClass::to},
#include "engine/assist/completer_words.def"
#undef QL_CAST_FROM
};
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

// Whether a value of the class casts to a type of the other on every engine: a value of no known
// class (an expression, a column of another type) may cast to any.
bool casts_to(std::optional<schema::TypeClass> from, schema::TypeClass to) {
  if (!from || *from == schema::TypeClass::Other) return true;
  return std::any_of(std::begin(kCastFrom), std::end(kCastFrom),
                     [&](const CastFrom& c) { return c.from == *from && c.to == to; });
}

// The type names a cast of the dialect takes: each listed type as the dialect's writer spells it
// in a cast, once each, in the list's order. A type the writer refuses, or writes as anything but
// a cast, is left out. Read once per dialect.
const std::vector<std::string>& cast_types(SqlDialect dialect) {
  static std::mutex lock;
  static std::unordered_map<SqlDialect, std::vector<std::string>> read;
  const std::lock_guard<std::mutex> hold(lock);
  if (auto it = read.find(dialect); it != read.end()) return it->second;
  std::vector<std::string> names;
  constexpr std::string_view head = "SELECT CAST(x AS ";
  for (std::string_view t : kCastTypes) {
    const sqlbridge::TranspileResult r =
        sqlbridge::transpile_on_thread("SELECT CAST(x AS " + std::string(t) + ")", SqlDialect::Generic, dialect);
    if (!r.success || r.transpiled_sql.size() != 1) continue;
    const std::string& text = r.transpiled_sql.front();
    if (text.size() <= head.size() + 1 || !starts_with_ci(text, head) || text.back() != ')') continue;
    std::string name = text.substr(head.size(), text.size() - head.size() - 1);
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(std::move(name));
  }
  return read.emplace(dialect, std::move(names)).first->second;
}

// The words before the typed one in its own parenthesis, upper case.
std::vector<std::string> words_before(std::string_view sql, const Level& here, std::size_t end) {
  std::vector<std::string> out;
  const std::string_view text = sql.substr(here.start, end > here.start ? end - here.start : 0);
  for (std::string_view w : split_white(text)) out.push_back(base::ascii_upper(w));
  return out;
}

// Whether a new name goes at the cursor: an alias after AS (not a CREATE's query, nor CAST's
// type), or a WITH query's column list.
bool names_something_new(std::string_view sql, const std::vector<Level>& levels, std::size_t word_start) {
  const Level& here = levels.front();
  const std::vector<std::string> words = words_before(sql, here, word_start);
  if (!words.empty() && words.back() == "AS") {
    const std::vector<std::string> all = words_before(sql, levels.back(), word_start);
    return all.empty() || all.front() != "CREATE";
  }
  // A WITH query's name: after WITH [RECURSIVE], or after the comma that ends one.
  if (here.outermost && !words.empty() &&
      (words.back() == "RECURSIVE" || (words.back() == "WITH" && words.size() == 1) ||
       (words.back().size() >= 2 && words.back().substr(words.back().size() - 2) == ")," && words.front() == "WITH") ||
       (words.back() == "," && words.size() >= 2 && words[words.size() - 2].back() == ')' && words.front() == "WITH")))
    return true;
  if (here.outermost || here.start == 0 || !words.empty()) return false;
  // The words before the parenthesis: WITH [RECURSIVE] name, or ), name after a WITH query.
  std::size_t open = here.start - 1;
  std::string_view before = sql.substr(0, open);
  while (!before.empty() && is_blank_byte(before.back())) before.remove_suffix(1);
  std::size_t name = before.size();
  while (name > 0 && (is_ident(static_cast<unsigned char>(before[name - 1])) || before[name - 1] == '"' ||
                      before[name - 1] == '`'))
    --name;
  if (name == before.size()) return false;
  std::string_view rest = before.substr(0, name);
  while (!rest.empty() && is_blank_byte(rest.back())) rest.remove_suffix(1);
  if (!rest.empty() && rest.back() == ',') {
    rest.remove_suffix(1);
    while (!rest.empty() && is_blank_byte(rest.back())) rest.remove_suffix(1);
    return !rest.empty() && rest.back() == ')' && find_ascii_ci(base::ascii_upper(rest), "WITH") != std::string_view::npos;
  }
  const std::string last = base::ascii_upper(word_before(rest, rest.size()));
  return last == "WITH" || last == "RECURSIVE";
}

// Where the cursor's argument of such a call stands: after one of its words, or first.
struct InCall {
  const CallWord* after = nullptr;  // the word before the cursor
  bool first = false;               // nothing written in the call before the cursor
  std::string_view call;
};

std::optional<InCall> in_worded_call(std::string_view sql, const Level& l, std::size_t word_start) {
  if (l.outermost || l.start == 0 || word_start < l.start || opens_query(l.text)) return std::nullopt;
  const std::string name = base::ascii_upper(word_before(sql, skip_blanks_back(sql, l.start - 1)));
  InCall out;
  for (const CallWord& w : kCallWords)
    if (w.call == name) out.call = w.call;
  if (out.call.empty()) return std::nullopt;
  const std::vector<std::string> t = level_tokens(sql, byte_kinds(sql), l.start, word_start);
  if (t.empty()) {
    out.first = true;
    return out;
  }
  for (const CallWord& w : kCallWords)
    if (w.call == name && t.back() == w.word) out.after = &w;
  return out.after ? std::optional<InCall>(out) : std::nullopt;
}

// In a call parted by words, after a whole value (CAST(x |, SUBSTRING(s FROM 2 |) the call's next
// word in its order: a column or call there would be a second value with nothing between.
std::optional<std::string_view> next_call_word(std::string_view sql, const Level& l, std::size_t word_start,
                                               SqlDialect dialect) {
  if (l.outermost || l.start == 0 || word_start <= l.start || opens_query(l.text)) return std::nullopt;
  if (const char c = sql[word_start - 1]; c != ' ' && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
  const std::string name = base::ascii_upper(word_before(sql, skip_blanks_back(sql, l.start - 1)));
  const std::vector<std::string> t = level_tokens(sql, byte_kinds(sql), l.start, word_start);
  if (t.empty() || !ends_value(t.back()) || std::find(t.begin(), t.end(), ",") != t.end()) return std::nullopt;
  const CallWord* last = nullptr;
  bool any = false;
  for (const CallWord& w : kCallWords)
    if (w.call == name) {
      any = true;
      if (std::find(t.begin(), t.end(), w.word) != t.end()) last = &w;
    }
  if (!any) return std::nullopt;
  // Where calls part their arguments by commas, only a cast's type follows a word.
  const bool commas = std::find(std::begin(kCommaCalls), std::end(kCommaCalls), dialect) != std::end(kCommaCalls);
  // There the place takes no word, nor a second value: nothing is offered (an empty word).
  for (const CallWord* w = last ? last + 1 : std::begin(kCallWords); w != std::end(kCallWords); ++w)
    if (w->call == name) return commas && !w->type ? std::string_view() : w->word;
  return std::nullopt;
}

// The class of the type a cast's value goes to, written after the cursor's word (CAST(| AS
// INTEGER)), where the cursor is the cast's first argument.
std::optional<schema::TypeClass> cast_target(std::string_view sql, std::size_t cursor,
                                             const std::optional<InCall>& worded,
                                             SqlDialect dialect) {
  if (!worded || !worded->first) return std::nullopt;
  for (const CallWord& w : kCallWords) {
    if (w.call != worded->call || !w.type) continue;
    std::size_t at = cursor;
    while (at < sql.size() && is_ident(static_cast<unsigned char>(sql[at]))) ++at;
    while (at < sql.size() && is_blank_byte(sql[at])) ++at;
    if (at + w.word.size() >= sql.size() || !starts_with_ci(sql.substr(at, w.word.size()), w.word) ||
        !is_blank_byte(sql[at + w.word.size()]))
      return std::nullopt;
    at += w.word.size();
    while (at < sql.size() && is_blank_byte(sql[at])) ++at;
    std::size_t end = at;
    while (end < sql.size() && sql[end] != ')' && sql[end] != '(') ++end;
    std::string_view type = sql.substr(at, end - at);
    while (!type.empty() && is_blank_byte(type.back())) type.remove_suffix(1);
    if (type.empty()) return std::nullopt;
    return schema::type_class(type, dialect);
  }
  return std::nullopt;
}

// The column a comparison sets against the cursor's place (ON o.id = |): its FROM item and name.
struct ComparedColumn {
  FromItem item;
  std::string column;  // lower case
};

std::optional<ComparedColumn> compared_column(std::string_view sql, const std::vector<Level>& levels,
                                              const std::vector<FromItem>& items, std::size_t word_start,
                                              const schema::SchemaDefinition& schema) {
  const Level& here = levels.front();
  if (word_start < here.start) return std::nullopt;
  std::size_t b = skip_blanks_back(sql, word_start);
  std::size_t a = b;
  while (a > here.start && is_operator_byte(sql[a - 1])) --a;
  if (a == b || b - a > 2) return std::nullopt;
  const std::size_t end = skip_blanks_back(sql, a);
  std::size_t start = end;
  while (start > here.start && (is_ident(static_cast<unsigned char>(sql[start - 1])) || sql[start - 1] == '.' ||
                                sql[start - 1] == '"' || sql[start - 1] == '`'))
    --start;
  if (start == end) return std::nullopt;
  const std::vector<std::string> parts = name_parts(sql.substr(start, end - start));
  if (parts.empty() || parts.back().empty()) return std::nullopt;
  const std::string column = base::to_lower_full(parts.back());
  auto holds = [&](const FromItem& item) {
    if (const schema::TableDef* def = find_table(schema, item))
      for (const schema::ColumnDef& c : def->columns)
        if (base::to_lower_full(c.name) == column) return true;
    return false;
  };
  if (parts.size() >= 2) {
    if (auto item = resolve_qualifier(levels, base::to_lower_full(parts[parts.size() - 2])); item && holds(*item))
      return ComparedColumn{std::move(*item), column};
    return std::nullopt;
  }
  for (const FromItem& item : items)
    if (holds(item)) return ComparedColumn{item, column};
  return std::nullopt;
}

// Compared with a column, the columns of the other FROM items come first, the one a foreign key
// pairs with it before them; its own item's come last, and the column itself, which compares
// with nothing new, after them.
void rank_against_compared(std::vector<CompletionItem>& items,
                           const std::unordered_map<std::string, std::pair<const FromItem*, std::string>>& owner,
                           const std::optional<ComparedColumn>& left, const schema::SchemaDefinition& schema) {
  if (!left) return;
  auto same_item = [](const FromItem& a, const FromItem& b) { return a.table == b.table && a.qualifier == b.qualifier; };
  std::string left_key;
  const schema::TableDef* left_def = find_table(schema, left->item, &left_key);
  auto paired = [&](const FromItem& item, const std::string& column) {
    std::string key;
    const schema::TableDef* def = find_table(schema, item, &key);
    if (!def || !left_def) return false;
    auto pairs = [](const schema::TableDef& from, const std::string& col, std::string_view to_key, std::string_view to_table,
                    const std::string& to_col) {
      for (const schema::ForeignKeyDef& fk : from.foreign_keys) {
        if (!same_ci(fk.references.table, to_key) && !same_ci(fk.references.table, to_table)) continue;
        for (std::size_t k = 0; k < fk.columns.size() && k < fk.references.columns.size(); ++k)
          if (same_ci(fk.columns[k], col) && same_ci(fk.references.columns[k], to_col)) return true;
      }
      return false;
    };
    return pairs(*left_def, left->column, key, item.table, column) || pairs(*def, column, left_key, left->item.table, left->column);
  };
  auto rank = [&](const CompletionItem& i) {
    const auto it = owner.find(i.label);
    if (it == owner.end() || !it->second.first) return 1;
    if (same_item(*it->second.first, left->item)) return it->second.second == left->column ? 3 : 2;
    return paired(*it->second.first, it->second.second) ? 0 : 1;
  };
  std::stable_sort(items.begin(), items.end(), [&](const CompletionItem& a, const CompletionItem& b) {
    if (a.score != b.score) return a.score > b.score;
    return rank(a) < rank(b);
  });
}

namespace fv = vernatic::function_vocabulary;

// Whether the dialect lists the call as an aggregate that completion writes as one: not a window
// function that aggregates only WITHIN GROUP.
bool plain_aggregate(const fv::Entry* e) {
  return e && e->is(fv::Aggregate) && !text::aggregates_for(text::AggregateReader::Hypothetical, e->name);
}
bool only_aggregate(const fv::Entry* e) { return plain_aggregate(e) && !e->is(fv::Scalar); }
// An aggregate of the dialect (also a scalar or window function there or not): what a group's
// condition reads.
bool group_call(const fv::Entry* e) { return plain_aggregate(e); }
// A name that is a scalar besides an aggregate (SQLite's MIN and MAX) aggregates with one
// argument; given more, it is the scalar of one row's values.
bool aggregate_call(const fv::Entry* e, bool several_arguments) {
  return plain_aggregate(e) && !(several_arguments && e->is(fv::Scalar));
}
// Whether the parenthesis that opens at `open` holds a comma of its own, before `end`.
bool several_arguments(std::string_view sql, const std::vector<Byte>& kind, std::size_t open, std::size_t end) {
  long depth = 0;
  for (std::size_t i = open; i < end && i < sql.size(); ++i) {
    if (kind[i] != Byte::Code) continue;
    depth += sql[i] == '(' ? 1 : sql[i] == ')' ? -1 : 0;
    if (depth == 0) return false;
    if (depth == 1 && sql[i] == ',') return true;
  }
  return false;
}

// Whether the word at `at` (blanks before it skipped) is `word`, whole.
bool word_follows(std::string_view sql, std::size_t at, std::string_view word) {
  while (at < sql.size() && is_blank_byte(sql[at])) ++at;
  if (at + word.size() > sql.size() || !starts_with_ci(sql.substr(at), word)) return false;
  return at + word.size() == sql.size() || !is_ident(static_cast<unsigned char>(sql[at + word.size()]));
}

// What the parts of an ungrouped query that read its result (the select list, HAVING, ORDER BY,
// QUALIFY) hold outside an aggregate's argument, a window and a subquery, the word at the cursor
// aside: a column of one row, or an aggregate, which makes all rows one group. Where one stands,
// the other has no place (`SELECT id ... ORDER BY abs(count(*))` and `SELECT count(*), id` are refused).
struct RowsRead {
  bool column = false, aggregate = false;
};
RowsRead rows_read(std::string_view sql, const Level& here, std::size_t word_start, std::size_t word_end,
                   SqlDialect dialect, const std::unordered_set<std::string>& columns) {
  RowsRead out;
  const vernatic::DialectType type = to_dialect_type(dialect);
  const std::vector<Byte> kind = byte_kinds(sql);
  const std::size_t end = std::min(sql.size(), here.start + here.text.size());
  std::vector<bool> skipped;  // each open parenthesis: whether what it holds is read elsewhere
  bool reading = false;
  std::string last;  // the word before, upper case
  for (std::size_t i = here.start; i < end;) {
    if (kind[i] != Byte::Code || is_blank_byte(sql[i])) {
      ++i;
      continue;
    }
    const bool skip = !skipped.empty() && skipped.back();
    const char c = sql[i];
    if (c == '(') {
      skipped.push_back(skip || opens_query(sql.substr(i + 1, 16)) || last == "OVER" || last == "FILTER" ||
                        last == "GROUP" || aggregate_call(fv::find(type, last), several_arguments(sql, kind, i, end)));
      last.clear();
      ++i;
      continue;
    }
    if (c == ')') {
      if (!skipped.empty()) skipped.pop_back();
      last.clear();
      ++i;
      continue;
    }
    if (!is_ident(static_cast<unsigned char>(c))) {
      last = c == '.' ? "." : "";
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < end && is_ident(static_cast<unsigned char>(sql[j]))) ++j;
    const std::string word = base::ascii_upper(sql.substr(i, j - i));
    const bool qualified = last == ".";
    const std::string before = last;
    last = word;
    const std::size_t at = i;
    i = j;
    if (at >= word_start && at < std::max(word_end, word_start + 1)) continue;
    if (skipped.empty() && !qualified) {
      static constexpr std::string_view kReads[] = {"SELECT", "HAVING", "ORDER", "QUALIFY"};
      static constexpr std::string_view kOthers[] = {"FROM", "WHERE", "GROUP", "WINDOW", "LIMIT", "OFFSET", "FETCH"};
      static constexpr std::string_view kSets[] = {"UNION", "EXCEPT", "INTERSECT", "MINUS"};
      if (std::find(std::begin(kSets), std::end(kSets), word) != std::end(kSets)) {
        if (at > word_start) break;
        out = {};
        reading = false;
        continue;
      }
      if (std::find(std::begin(kReads), std::end(kReads), word) != std::end(kReads)) reading = true;
      if (std::find(std::begin(kOthers), std::end(kOthers), word) != std::end(kOthers)) reading = false;
    }
    if (skip || !reading) continue;
    std::size_t k = j;
    while (k < end && is_blank_byte(sql[k])) ++k;
    if (k < end && sql[k] == '(') {
      // An aggregate over a window reads a row's window, not the group.
      if (!aggregate_call(fv::find(type, word), several_arguments(sql, kind, k, end))) continue;
      long depth = 0;
      std::size_t close = k;
      for (; close < end; ++close) {
        if (kind[close] != Byte::Code) continue;
        depth += sql[close] == '(' ? 1 : sql[close] == ')' ? -1 : 0;
        if (depth == 0) break;
      }
      out.aggregate = out.aggregate || !word_follows(sql, close < end ? close + 1 : end, "OVER");
    } else if (before != "AS" && !(k < end && sql[k] == '.') && columns.contains(base::to_lower_full(word))) {
      out.column = true;
    }
  }
  return out;
}

// The place of the cursor in its query: inside a call, the call's argument; else its clause's.
Place query_place(std::string_view sql, const std::vector<Level>& levels, std::size_t query_at, std::size_t cursor,
                  SqlDialect dialect) {
  const vernatic::DialectType type = to_dialect_type(dialect);
  for (std::size_t k = 0; k < query_at && k < levels.size(); ++k) {
    if (levels[k].start == 0) continue;
    const std::string called = base::ascii_upper(word_before(sql, skip_blanks_back(sql, levels[k].start - 1)));
    // An aggregate's FILTER condition picks the rows it sums, one at a time, as a WHERE does.
    // Its calls are of one row, so not an aggregate that is a scalar besides (SQLite's MIN).
    if (called == "FILTER") return Place::AggregateArgument;
    const std::size_t close = levels[k].start + levels[k].text.size();
    const fv::Entry* e = fv::find(type, called);
    const bool over = word_follows(sql, close < sql.size() ? close + 1 : close, "OVER");
    if (over || (e && e->is(fv::Window) && !e->is(fv::Scalar) && !plain_aggregate(e))) return Place::WindowArgument;
    if (aggregate_call(e, levels[k].text.find(',') != std::string::npos)) return Place::AggregateArgument;
  }
  const Level& here = levels[query_at];
  const std::string clause = last_clause(std::string_view(here.text).substr(0, cursor - here.start));
  static constexpr std::pair<std::string_view, Place> kClauses[] = {
      {"SELECT", Place::Select}, {"FROM", Place::On},       {"WHERE", Place::Where},     {"GROUP", Place::GroupBy},
      {"HAVING", Place::Having}, {"ORDER", Place::OrderBy}, {"QUALIFY", Place::Qualify}};
  for (const auto& [word, place] : kClauses)
    if (clause == word) return place;
  return Place::Where;
}

CallPlace call_place(std::string_view sql, const std::vector<Level>& levels, std::size_t query_at, std::size_t cursor,
                     SqlDialect dialect) {
  return admitted_calls(query_place(sql, levels, query_at, cursor, dialect), groups_rows(levels[query_at].text));
}

// Where the cursor stands in a MERGE, when it stands at a value or a name: its join condition, a
// WHEN's condition, an UPDATE's SET list (a name it assigns, or its value), an INSERT's column list
// or its row. Which rows a WHEN takes decides whose columns it reads: a matched row both tables', a
// row the target lacks the source's alone, one the source lacks (BY SOURCE) the target's alone.
// Calls around the cursor (`VALUES (s.id, upper(|))`, `SET x = coalesce(|, 0)`) stand at the place
// of the parenthesis the statement's level holds; a query's parenthesis is a place of its own.
std::optional<Place> merge_place(std::string_view sql, const std::vector<Level>& levels, std::size_t cursor) {
  const std::size_t at = levels.size() - 1;
  if (!levels[at].outermost) return std::nullopt;
  std::string opener;
  if (at > 0) {
    if (levels[at - 1].start == 0) return std::nullopt;
    for (std::size_t k = 0; k < at; ++k)
      if (opens_query(levels[k].text)) return std::nullopt;
    opener = base::ascii_upper(word_before(sql, skip_blanks_back(sql, levels[at - 1].start - 1)));
  }
  const Level& m = levels[at];
  const std::size_t upto = (at == 0 ? cursor : levels[at - 1].start - 1) - m.start;
  const std::string_view typed = merge_statement(std::string_view(m.text).substr(0, upto));
  const auto words = split_white(typed);
  if (words.empty()) return std::nullopt;
  enum class When : std::uint8_t { Matched, NotMatched, BySource } when = When::Matched;
  std::optional<Place> place;
  bool using_seen = false, in_when = false;
  std::size_t set_at = std::string_view::npos;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string w = base::ascii_upper(words[i]);
    const auto word = [&](std::size_t k) { return i + k < words.size() ? base::ascii_upper(words[i + k]) : std::string(); };
    if (w == "USING") {
      using_seen = true;
    } else if (w == "ON" && using_seen && !place) {
      place = Place::MergeOn;
    } else if (w == "WHEN") {
      in_when = true;
      place.reset();
      when = word(1) == "MATCHED" ? When::Matched
             : word(3) == "BY" && word(4) == "SOURCE" ? When::BySource
                                                      : When::NotMatched;
    } else if (w == "AND" && in_when && !place) {
      place = when == When::Matched ? Place::MergeMatched : when == When::BySource ? Place::MergeBySource
                                                                                    : Place::MergeNotMatched;
    } else if (w == "THEN") {
      in_when = false;
      place.reset();
    } else if (w == "SET" && i > 0 && base::ascii_upper(words[i - 1]) == "UPDATE" && !in_when) {
      place = Place::MergeSet;
      set_at = static_cast<std::size_t>(words[i].data() - typed.data()) + 3;
    } else if ((w == "INSERT" || w == "DELETE" || w == "DO") && !in_when) {
      place.reset();
    }
  }
  if (at > 0) {
    // An action's parenthesis: the INSERT's column list, or its row of values.
    if (!place && !in_when && opener == "INSERT") return Place::MergeColumns;
    if (!place && !in_when && opener == "VALUES") return Place::MergeRow;
  }
  if (place == Place::MergeSet) {
    // After an assignment's `=`, its value.
    const std::string_view list = typed.substr(set_at);
    const std::size_t comma = list.rfind(',');
    if (list.substr(comma == std::string_view::npos ? 0 : comma + 1).find('=') != std::string_view::npos)
      return when == When::BySource ? Place::MergeBySourceValue : Place::MergeValue;
  }
  return place;
}

// The target's column a MERGE's INSERT row fills at the cursor (`INSERT (id, amount) VALUES (1, |)`):
// the one its column list names at the row's position, or the table's own in order without a list.
const schema::ColumnDef* merge_row_column(std::string_view sql, const Level& row, std::size_t cursor,
                                          const schema::TableDef& target) {
  if (row.start < 2) return nullptr;
  std::size_t at = 0;
  if (base::ascii_upper(word_before(sql, skip_blanks_back(sql, row.start - 1), &at)) != "VALUES") return nullptr;
  InsertSpot spot;
  spot.position = commas(row.text, 0, cursor - row.start);
  const std::size_t close = skip_blanks_back(sql, at);
  const std::vector<Byte> kind = byte_kinds(sql);
  if (close > 0 && sql[close - 1] == ')' && kind[close - 1] == Byte::Code) {
    long depth = 0;
    std::size_t open = close - 1;
    for (std::size_t k = close; k-- > 0;) {
      if (kind[k] != Byte::Code) continue;
      depth += sql[k] == ')' ? 1 : sql[k] == '(' ? -1 : 0;
      if (depth == 0) {
        open = k;
        break;
      }
    }
    if (base::ascii_upper(word_before(sql, skip_blanks_back(sql, open))) != "INSERT") return nullptr;
    std::size_t from = open;
    for (std::size_t k = open + 1; k <= close - 1; ++k) {
      if (k < close - 1 && (kind[k] != Byte::Code || sql[k] != ',')) continue;
      const auto words = split_white(sql.substr(from + 1, k - from - 1));
      spot.columns.push_back(words.empty() ? std::string() : base::to_lower_full(name_parts(words.front()).back()));
      from = k;
    }
    if (open + 1 == close - 1) spot.columns.clear();
  } else if (base::ascii_upper(word_before(sql, close)) != "INSERT") {
    return nullptr;
  }
  return filled_column(target, spot);
}

// Whether the dialect's engine takes a call of a listed word at the place: its vocabulary has it
// (CASE and CAST are its grammar's own; an open vocabulary names only part of what it has), of a
// kind the place allows.
bool call_fits(std::string_view word, SqlDialect dialect, const CallPlace& place) {
  if (word == "CASE" || word == "CAST") return true;
  const vernatic::DialectType type = to_dialect_type(dialect);
  const fv::Entry* e = fv::find(type, word);
  if (!e) return fv::is_open(type);
  if (place.in_aggregate && e->is(fv::Aggregate)) return false;
  if (only_aggregate(e)) return place.aggregates;
  if (e->is(fv::Window) && !plain_aggregate(e) && !e->is(fv::Scalar)) return place.windows;
  return true;
}


// ---------------------------------------------------------------- inside a window's parenthesis

// The places of a window's parenthesis that go on with its own words; `Key` is where a partition
// or sort key is written, a value of the query's rows.
enum class WindowAt : std::uint8_t {
  Start, By, Named, NamedSorted, Partitioned, Ordered, Sorted, Nulls, Placed, Unit, Between, Offset, Bound, And,
  EndOffset, Framed, Key
};
struct WindowFollows {
  WindowAt at;
  std::string_view word;
};
#define QL_KEYWORD(w)
#define QL_FUNCTION(w)
#define QL_VALUE(w, kind, nulls)
#define QL_ARGUMENT(w, kind)
constexpr WindowFollows kWindowFollows[] = {
#define QL_WINDOW_FOLLOWS(at, w) {WindowAt::at, w},
#include "engine/assist/completer_words.def"
#undef QL_WINDOW_FOLLOWS
};
struct WindowLacks {
  SqlDialect dialect;
  std::string_view word;
};
constexpr WindowLacks kWindowLacks[] = {
#define QL_WINDOW_LACKS(d, w) {SqlDialect::d, w},
#include "engine/assist/completer_words.def"
#undef QL_WINDOW_LACKS
};
constexpr WindowLacks kWindowOnly[] = {
#define QL_WINDOW_ONLY(w, d) {SqlDialect::d, w},
#include "engine/assist/completer_words.def"
#undef QL_WINDOW_ONLY
};
#undef QL_ARGUMENT
#undef QL_VALUE
#undef QL_FUNCTION
#undef QL_KEYWORD

bool window_word_fits(std::string_view word, SqlDialect dialect) {
  for (const WindowLacks& l : kWindowLacks)
    if (l.dialect == dialect && l.word == word) return false;
  bool listed = false;
  for (const WindowLacks& o : kWindowOnly)
    if (o.word == word) {
      if (o.dialect == dialect) return true;
      listed = true;
    }
  return !listed;
}

// A window the query's WINDOW clause names, and whether its definition sorts or frames its rows.
struct NamedWindow {
  std::string name;  // as written
  std::size_t at = 0;
  bool sorts = false, frames = false;
};

// The windows the WINDOW clause of the query at [from, to) defines.
std::vector<NamedWindow> named_windows(std::string_view sql, const std::vector<Byte>& kind, std::size_t from,
                                       std::size_t to) {
  std::vector<NamedWindow> out;
  long depth = 0;
  std::size_t clause = std::string_view::npos;
  for (std::size_t p = from; p < to; ++p) {
    if (kind[p] != Byte::Code) continue;
    depth += sql[p] == '(' ? 1 : sql[p] == ')' ? -1 : 0;
    if (depth == 0 && word_follows(sql, p, "WINDOW") && (p == 0 || !is_ident(static_cast<unsigned char>(sql[p - 1])))) {
      clause = p + 6;
      break;
    }
  }
  if (clause == std::string_view::npos) return out;
  // name AS (definition), parted by commas.
  for (std::size_t p = clause; p < to;) {
    while (p < to && (is_blank_byte(sql[p]) || sql[p] == ',')) ++p;
    std::size_t e = p;
    while (e < to && is_ident(static_cast<unsigned char>(sql[e]))) ++e;
    if (e == p) break;
    NamedWindow w{std::string(sql.substr(p, e - p)), p};
    std::size_t a = e;
    while (a < to && is_blank_byte(sql[a])) ++a;
    if (!word_follows(sql, a, "AS")) break;
    std::size_t open = a + 2;
    while (open < to && is_blank_byte(sql[open])) ++open;
    if (open >= to || sql[open] != '(') break;
    std::size_t close = open;
    for (long d = 0; close < to; ++close) {
      if (kind[close] != Byte::Code) continue;
      if (sql[close] == '(') ++d;
      if (sql[close] == ')' && --d == 0) break;
    }
    const std::vector<std::string> t = level_tokens(sql, kind, open + 1, std::min(close, to));
    for (std::size_t k = 0; k < t.size(); ++k) {
      w.sorts = w.sorts || (t[k] == "ORDER" && k + 1 < t.size() && t[k + 1] == "BY");
      w.frames = w.frames || t[k] == "ROWS" || t[k] == "RANGE" || t[k] == "GROUPS";
    }
    out.push_back(std::move(w));
    p = close + 1;
  }
  return out;
}

// Whether the level is a window's parenthesis: OVER (...), or a WINDOW clause's name AS (...)
// (Defined), which builds only on the windows defined before it.
enum class WindowParen : std::uint8_t { None, Over, Defined };
WindowParen window_paren(std::string_view sql, const std::vector<Byte>& kind, const std::vector<Level>& levels,
                         const std::vector<NamedWindow>& named) {
  const Level& l = levels.front();
  if (l.outermost || l.start == 0 || levels.size() < 2) return WindowParen::None;
  const std::size_t before = skip_blanks_back(sql, l.start - 1);
  if (before == 0 || kind[before - 1] != Byte::Code) return WindowParen::None;
  const std::string opener = base::ascii_upper(word_before(sql, before));
  if (opener == "OVER") return WindowParen::Over;
  if (opener != "AS") return WindowParen::None;
  for (const NamedWindow& w : named)
    if (w.at < l.start && sql.substr(w.at, before - w.at).find_first_of("(),") == std::string_view::npos)
      return WindowParen::Defined;
  return WindowParen::None;
}

// Where in a window's parenthesis the text before `to` stands.
WindowAt window_place(const std::vector<std::string>& t, const std::vector<NamedWindow>& named) {
  if (t.empty()) return WindowAt::Start;
  if (t.back() == "PARTITION" || t.back() == "ORDER") return WindowAt::By;
  // The last section of the definition and where its items begin.
  enum class Section : std::uint8_t { None, Named, Partition, Order, Frame } section = Section::None;
  std::size_t items = 0;
  bool named_sorts = false;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const std::string& w = t[k];
    const bool by = k + 1 < t.size() && t[k + 1] == "BY";
    if (k == 0 && is_word_token(w) && w != "PARTITION" && w != "ORDER" && w != "ROWS" && w != "RANGE" &&
        w != "GROUPS") {
      section = Section::Named;
      for (const NamedWindow& n : named)
        if (base::ascii_upper(n.name) == w) named_sorts = n.sorts;
      items = 1;
    } else if ((w == "PARTITION" || w == "ORDER") && by) {
      section = w == "PARTITION" ? Section::Partition : Section::Order;
      items = k + 2;
      ++k;
    } else if ((w == "ROWS" || w == "RANGE" || w == "GROUPS") && section != Section::Frame) {
      section = Section::Frame;
      items = k + 1;
    }
  }
  const std::vector<std::string> rest(t.begin() + static_cast<std::ptrdiff_t>(std::min(items, t.size())), t.end());
  const auto number = [](std::string_view w) { return !w.empty() && w[0] >= '0' && w[0] <= '9'; };
  const auto bound_done = [](std::string_view w) { return w == "PRECEDING" || w == "FOLLOWING" || w == "ROW"; };
  switch (section) {
    case Section::None: return WindowAt::Framed;  // nothing this knows: no word of its own
    case Section::Named:
      return rest.empty() ? (named_sorts ? WindowAt::NamedSorted : WindowAt::Named) : WindowAt::Framed;
    case Section::Partition:
    case Section::Order: {
      if (rest.empty() || rest.back() == ",") return WindowAt::Key;
      const std::string& last = rest.back();
      if (section == Section::Order) {
        if (last == "ASC" || last == "DESC") return WindowAt::Sorted;
        if (last == "NULLS") return WindowAt::Nulls;
        if ((last == "FIRST" || last == "LAST") && rest.size() >= 2 && rest[rest.size() - 2] == "NULLS")
          return WindowAt::Placed;
      }
      if (!ends_value(last) || (last == "*" && rest.size() >= 2)) return WindowAt::Key;
      return section == Section::Partition ? WindowAt::Partitioned : WindowAt::Ordered;
    }
    case Section::Frame: {
      if (rest.empty()) return WindowAt::Unit;
      if (rest.front() != "BETWEEN") {
        if (rest.size() == 1 && number(rest[0])) return WindowAt::Offset;
        return WindowAt::Framed;
      }
      const auto and_at = std::find(rest.begin(), rest.end(), "AND");
      if (and_at == rest.end()) {
        if (rest.size() == 1) return WindowAt::Between;
        if (rest.size() == 2 && number(rest[1])) return WindowAt::Offset;
        return bound_done(rest.back()) ? WindowAt::Bound : WindowAt::Framed;
      }
      const std::size_t after = static_cast<std::size_t>(rest.end() - and_at) - 1;
      if (after == 0) return WindowAt::And;
      if (after == 1 && number(rest.back())) return WindowAt::EndOffset;
      return WindowAt::Framed;
    }
  }
  return WindowAt::Framed;
}

}  // namespace

namespace {
// The dialects whose MERGE row takes DEFAULT as a column's value, as their engines run it; the
// others document only expressions there.
constexpr SqlDialect kMergeRowTakesDefault[] = {SqlDialect::Postgres, SqlDialect::DuckDb};

// The values that stand alone in a row (an INSERT's or a MERGE's) for the column `c` it fills
// there (null: unknown): NULL, and DEFAULT where the row takes it, for a column taking no value;
// the constants of the column's kind.
void add_row_values(std::vector<CompletionItem>& items, const schema::ColumnDef* c, SqlDialect dialect,
                    std::string_view typed, bool takes_default) {
  const ValueKind kind = c ? value_kind(c->type, dialect) : ValueKind::Unknown;
  for (const ValueWord& w : kValueWords)
    if ((w.nulls ? !c || c->nullable : kind == w.kind) && (takes_default || w.word != "DEFAULT"))
      if (auto item = keyword_item(w.word, typed)) items.push_back(std::move(*item));
}

CompletionResult complete_names(std::string_view text, std::uint64_t cursor_pos, const schema::SchemaDefinition& given) {
  const std::vector<Opaque> spans = opaque_spans(text, completion_settings(given.dialect));
  const std::string plain = plain_text(text, spans);
  const std::string_view sql = plain;
  const std::optional<schema::SchemaDefinition> named = with_named_queries(sql, given);
  const schema::SchemaDefinition& schema = named ? *named : given;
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
  const std::vector<Level> levels = levels_at(sql, cursor);
  // Inside a subquery (IN, EXISTS, a scalar one, a FROM item, a WITH body) the clauses before
  // the cursor are the subquery's own, and its parenthesis opens no function's arguments.
  Decided d = [&] {
    const Level& here = levels.front();
    const std::string_view typed_level = std::string_view(here.text).substr(0, cursor - here.start);
    // The statement's own level too: a WITH query's clauses are not the statement's.
    if (here.outermost || opens_query(typed_level))
      return decide(typed_level, base::to_upper_full(typed_level), chars_of(typed_level));
    // Inside a call the clause is its query's: what a parenthesis closed before the cursor holds (a
    // WITH query, a subquery) is another query's, and its FROM is not the cursor's.
    const std::string scoped = closed_groups_blanked(prefix);
    return decide(scoped, base::to_upper_full(scoped), chars_of(scoped));
  }();

  CompletionResult r;
  r.cursor_offset = cursor;
  // Inside a literal or a comment, or where a count goes, no word of the schema or the language
  // is what the text wants.
  if (in_literal_or_comment(spans, cursor) || takes_a_count(sql, levels.front(), cursor - typed.size())) {
    r.context = "keyword";
    return r;
  }
  // A call parted by words: after FROM in EXTRACT(YEAR FROM |) a value of its kind stands, not a
  // table; a type after CAST's AS, which no column or call is; EXTRACT's field first.
  // The name at the cursor starts at its qualifier, if it has one (EXTRACT(YEAR FROM o.|)).
  std::size_t name_start = cursor - typed.size();
  while (name_start > levels.front().start &&
         (is_ident(static_cast<unsigned char>(sql[name_start - 1])) || sql[name_start - 1] == '.' ||
          sql[name_start - 1] == '"' || sql[name_start - 1] == '`'))
    --name_start;
  const std::optional<InCall> worded = in_worded_call(sql, levels.front(), name_start);
  // After a cast's AS only a type stands: the dialect's own names of them.
  if (worded && worded->after && worded->after->type) {
    r.context = "keyword";
    // Only the types the value casts to whatever it holds.
    const std::size_t as_at = skip_blanks_back(sql, name_start) - worded->after->word.size();
    const std::optional<schema::TypeClass> from = call_value_class(sql, schema, levels, levels.front().start, as_at);
    if (name_start == cursor - typed.size())
      for (const std::string& t : cast_types(schema.dialect)) {
        if (!casts_to(from, schema::type_class(t, schema.dialect))) continue;
        if (auto item = keyword_item(t, typed)) {
          item->detail = "SQL type";
          r.items.push_back(std::move(*item));
        }
      }
    sort_by_score(r.items);
    return r;
  }
  if (worded && worded->after && d.context != Context::QualifiedColumn) d.context = Context::FunctionArgument;
  if (worded && worded->first &&
      std::any_of(std::begin(kCallFields), std::end(kCallFields), [&](const CallField& f) { return f.call == worded->call; })) {
    r.context = "keyword";
    // Where calls part their arguments by commas alone, no such call is written at all.
    const bool commas =
        std::find(std::begin(kCommaCalls), std::end(kCommaCalls), schema.dialect) != std::end(kCommaCalls);
    // A date has no time of day, a time of day no date: the engine refuses to take such a part.
    std::optional<schema::TypeClass> value;
    {
      const Level& call = levels.front();
      const std::size_t end = call.start + call.text.size();
      const std::vector<Byte> kinds = byte_kinds(sql);
      for (std::size_t k = cursor; k + 4 <= end; ++k)
        if (kinds[k] == Byte::Code && !is_blank_byte(sql[k]) && word_follows(sql, k, "FROM") &&
            (k == 0 || !is_ident(static_cast<unsigned char>(sql[k - 1])))) {
          value = call_value_class(sql, schema, levels, k + 4, end);
          break;
        }
    }
    for (const CallField& f : kCallFields)
      if (f.call == worded->call && !commas &&
          !(value == schema::TypeClass::Date && f.clock) && !(value == schema::TypeClass::Time && !f.clock))
        if (auto item = keyword_item(f.word, typed)) r.items.push_back(std::move(*item));
    sort_by_score(r.items);
    return r;
  }
  // Inside a window's parenthesis its own words go on; at a key, a value of the query's rows,
  // which no window function computes.
  bool window_key = false;
  if (d.context != Context::QualifiedColumn && levels.size() >= 2) {
    const std::vector<Byte> kinds = byte_kinds(sql);
    const Level& spec = levels.front();
    const Level& query = levels[1];
    const std::vector<NamedWindow> named = named_windows(sql, kinds, query.start, query.start + query.text.size());
    if (const WindowParen paren = window_paren(sql, kinds, levels, named); paren != WindowParen::None) {
      const WindowAt at = window_place(level_tokens(sql, kinds, spec.start, cursor - typed.size()), named);
      if (at == WindowAt::Key) {
        window_key = true;
        d.context = Context::ColumnName;
      } else {
        r.context = "keyword";
        for (const WindowFollows& f : kWindowFollows)
          if (f.at == at && window_word_fits(f.word, schema.dialect) && starts_with_ci(f.word, typed) &&
              (at != WindowAt::Nulls || window_word_fits("NULLS " + std::string(f.word), schema.dialect)))
            if (auto item = keyword_item(f.word, typed)) r.items.push_back(std::move(*item));
        // A window defined with a frame is no base of another; a WINDOW clause's definition builds
        // only on the ones before it.
        if (at == WindowAt::Start)
          for (const NamedWindow& w : named) {
            const bool before = paren == WindowParen::Over || w.at + w.name.size() < spec.start;
            const bool itself = paren == WindowParen::Defined &&
                                std::none_of(named.begin(), named.end(), [&](const NamedWindow& o) {
                                  return o.at > w.at && o.at < spec.start;
                                });
            if (before && !itself && !w.frames && starts_with_ci(w.name, typed))
              r.items.push_back({w.name, CompletionKind::Alias, "window", std::nullopt,
                                 typed.empty() ? 1.0 : schema::name_similarity(w.name, typed)});
          }
        sort_by_score(r.items);
        return r;
      }
    }
  }
  // A test begun with IS goes on with its own words only.
  {
    const std::vector<std::string> words = words_before(sql, levels.front(), cursor - typed.size());
    const std::size_t n = words.size();
    // A statement begins with its verb; a word that asks for one word alone gets it.
    std::vector<std::string_view> asked;
    if (n == 0 && levels.front().outermost) asked.assign(std::begin(kStatements), std::end(kStatements));
    // A parenthesis after EXISTS, or a WITH query's AS, holds a query.
    if (const Level& l = levels.front(); n == 0 && !l.outermost && l.start > 0) {
      const std::string opener = base::ascii_upper(word_before(sql, skip_blanks_back(sql, l.start - 1)));
      if (std::find(std::begin(kOpensQuery), std::end(kOpensQuery), opener) != std::end(kOpensQuery))
        asked.push_back("SELECT");
    }
    // A name after a word that begins the statement (or follows its WITH queries): UPDATE t, not
    // MySQL's ON DUPLICATE KEY UPDATE c.
    const bool begins = n == 2 || (n > 2 && words[n - 3].back() == ')');
    for (const Next& x : kNext)
      if (x.after == "name" ? begins && words[n - 2] == x.before && !is_listed_keyword(words[n - 1])
                            : n >= 1 && words[n - 1] == x.after &&
                                  (x.before.empty() || (n >= 2 && words[n - 2] == x.before)))
        asked.push_back(x.word);
    if (!asked.empty()) {
      r.context = "keyword";
      for (std::string_view w : asked)
        if (starts_with_ci(w, typed))
          if (auto item = keyword_item(w, typed)) r.items.push_back(std::move(*item));
      sort_by_score(r.items);
      return r;
    }
    const std::string_view after = n >= 2 && words[n - 2] == "IS" && words[n - 1] == "NOT" ? "IS NOT"
                                   : n >= 1 && words[n - 1] == "IS"                    ? "IS"
                                                                                       : "";
    if (!after.empty()) {
      r.context = "keyword";
      const bool distinct = std::find(std::begin(kNoDistinctFrom), std::end(kNoDistinctFrom), schema.dialect) ==
                            std::end(kNoDistinctFrom);
      for (const AfterIs& a : kAfterIs)
        if (a.after == after && (distinct || a.word != "DISTINCT FROM"))
          if (auto item = keyword_item(a.word, typed)) r.items.push_back(std::move(*item));
      sort_by_score(r.items);
      return r;
    }
  }
  // A whole value in a call parted by words goes on with the call's next word only.
  if (const auto next = next_call_word(sql, levels.front(), cursor - typed.size(), schema.dialect)) {
    r.context = "keyword";
    if (!next->empty())
      if (auto item = keyword_item(*next, typed)) r.items.push_back(std::move(*item));
    return r;
  }
  // A new name is the writer's own: nothing of the schema or the language is it.
  // A name begun with its quote is new where the quote stands where a new name goes.
  std::size_t name_begin = cursor - typed.size();
  if (name_begin > levels.front().start && (sql[name_begin - 1] == '"' || sql[name_begin - 1] == '`')) --name_begin;
  if (names_something_new(sql, levels, name_begin)) {
    r.context = "keyword";
    return r;
  }
  // After an INSERT's target and its column list come its rows: VALUES or a query.
  if (const Level& l = levels.front();
      l.outermost && cursor > typed.size() && is_blank_byte(sql[cursor - typed.size() - 1]))
    if (const auto h = insert_header(sql, byte_kinds(sql), l)) {
      std::size_t rest = l.start + h->rest;
      while (rest < sql.size() && is_blank_byte(sql[rest])) ++rest;
      if (rest == cursor - typed.size() && (h->list_open == std::string_view::npos || h->list_close < cursor)) {
        r.context = "keyword";
        for (std::string_view w : kInsertRows)
          if (starts_with_ci(w, typed))
            if (auto item = keyword_item(w, typed)) r.items.push_back(std::move(*item));
        return r;
      }
    }
  const std::optional<InsertSpot> spot = insert_spot(sql, levels, cursor);
  std::string target_key;
  const schema::TableDef* filled = spot ? find_table(schema, spot->target, &target_key) : nullptr;
  if (spot && spot->where == InsertSpot::Where::Columns) {
    // The target's columns the list does not name yet.
    r.context = "column";
    if (filled)
      for (const schema::ColumnDef& c : filled->columns) {
        const double score = schema::name_similarity(c.name, typed);
        if (score < kMinScore || std::find(spot->columns.begin(), spot->columns.end(), base::to_lower_full(c.name)) !=
                                     spot->columns.end())
          continue;
        r.items.push_back({c.name, CompletionKind::Column, fill_column_detail(c, target_key), c.description, score});
      }
    sort_by_score(r.items);
    keep(r.items, 30);
    return r;
  }
  if (spot && spot->where == InsertSpot::Where::Values) {
    // A row names no column: only values that stand alone and fit the column filled there.
    r.context = "keyword";
    add_row_values(r.items, filled ? filled_column(*filled, *spot) : nullptr, schema.dialect, typed, true);
    // A call computes a row's value too, once its first letters are typed; no aggregate or window
    // function has rows to read there.
    if (!typed.empty())
      for (std::string_view w : kFunctions)
        if (call_fits(w, schema.dialect, CallPlace{}))
          if (auto item = function_item(w, typed)) r.items.push_back(std::move(*item));
    sort_by_score(r.items);
    return r;
  }
  // After a finished item the next word is a keyword of its clause; a word being typed there
  // is one when a keyword starts with it, else a name the item goes on with (an alias).
  // A call's own words (SUBSTRING(s FROM 2 FOR |)) are no clauses.
  if (d.context != Context::QualifiedColumn && !(worded && worded->after)) {
    const Level& here = levels.front();
    const std::size_t item_end = cursor - typed.size();
    if (item_end >= here.start)
      if (const auto clause = finished_clause(sql, here.start, item_end)) {
        std::vector<CompletionItem> words;
        // A keyword written whole is done with: what follows it is asked for.
        bool whole = false;
        for (const Follows& f : kFollows)
          whole = whole || (f.clause == *clause && f.word.size() == typed.size() && starts_with_ci(f.word, typed));
        // A select item that is a call the dialect computes over a window goes on with OVER; one
        // computed only so (rank()) with nothing else.
        const fv::Entry* call = nullptr;
        bool distinct = false, ordered_set = false;
        if (*clause == Clause::Select) {
          std::size_t end = item_end;
          while (end > here.start && is_blank_byte(sql[end - 1])) --end;
          if (end > here.start && sql[end - 1] == ')') {
            std::size_t open = end - 1;
            for (long depth = 0; open-- > here.start;) {
              depth += sql[open] == ')' ? 1 : sql[open] == '(' ? -1 : 0;
              if (depth < 0) break;
            }
            // The word before a parenthesis at `open`, and where it starts.
            const auto named = [&](std::size_t at, std::size_t* from) {
              std::size_t name = at;
              while (name > here.start && is_blank_byte(sql[name - 1])) --name;
              const std::size_t name_end = name;
              while (name > here.start && is_ident(static_cast<unsigned char>(sql[name - 1]))) --name;
              *from = name;
              return base::ascii_upper(sql.substr(name, name_end - name));
            };
            if (open < end && sql[open] == '(') {
              std::size_t from = 0, within = 0;
              std::string word = named(open, &from);
              // An ordered-set aggregate's WITHIN GROUP (ORDER BY ...) follows its call's parenthesis.
              if (word == "GROUP" && named(from, &within) == "WITHIN") {
                std::size_t close = within;
                while (close > here.start && is_blank_byte(sql[close - 1])) --close;
                if (close > here.start && sql[close - 1] == ')') {
                  std::size_t call_open = close - 1;
                  for (long depth = 0; call_open-- > here.start;) {
                    depth += sql[call_open] == ')' ? 1 : sql[call_open] == '(' ? -1 : 0;
                    if (depth < 0) break;
                  }
                  if (call_open < close && sql[call_open] == '(') {
                    ordered_set = true;
                    open = call_open;
                    word = named(open, &from);
                  }
                }
              }
              if (!word.empty()) call = fv::find(to_dialect_type(schema.dialect), word);
              // DISTINCT leads the call's arguments.
              std::size_t arg = open + 1;
              while (arg < end && is_blank_byte(sql[arg])) ++arg;
              distinct = call && word_follows(sql, arg, "DISTINCT");
            }
          }
        }
        // rank() with no arguments is no aggregate: that one takes its row's values (rank(3)).
        bool bare = false;
        if (call) {
          std::size_t close = item_end;
          while (close > here.start && sql[close - 1] != ')') --close;
          std::size_t open = close - 1;
          while (open > here.start && sql[open - 1] != '(') --open;
          bare = std::all_of(sql.begin() + static_cast<std::ptrdiff_t>(open), sql.begin() + static_cast<std::ptrdiff_t>(close - 1),
                             [](char c) { return is_blank_byte(c); });
        }
        const auto listed = [&](const auto& dialects) {
          return std::find(std::begin(dialects), std::end(dialects), schema.dialect) != std::end(dialects);
        };
        // An ordered-set aggregate goes on with OVER where the engine computes it only so, and with
        // nothing of a window elsewhere; an aggregate of distinct values only where a window takes them.
        const bool windowed = ordered_set ? call && listed(kWindowedOrderedSets)
                                          : call && call->is(fv::Window) && !(distinct && !listed(kWindowDistinct));
        const bool window_only =
            windowed && (ordered_set || (!call->is(fv::Scalar) && (!plain_aggregate(call) || bare)));
        for (const Follows& f : kFollows)
          if (!whole && !window_only && f.clause == *clause && starts_with_ci(f.word, typed))
            words.push_back({std::string(f.word), CompletionKind::Keyword, "SQL keyword", std::nullopt,
                             typed.empty() ? 1.0 : schema::name_similarity(f.word, typed)});
        if (windowed && starts_with_ci("OVER", typed) && typed.size() < 4)
          words.push_back({"OVER", CompletionKind::Keyword, "SQL keyword", std::nullopt,
                           typed.empty() ? 1.0 : schema::name_similarity("OVER", typed)});
        if (!words.empty()) {
          r.context = "keyword";
          r.items = std::move(words);
          std::stable_sort(r.items.begin(), r.items.end(),
                           [](const CompletionItem& a, const CompletionItem& b) { return a.score > b.score; });
          return r;
        }
      }
  }
  // A MERGE's conditions and actions read its target's or its source's columns, as their place
  // admits; an action's SET list and column list name the target's.
  const std::optional<Place> merging = d.context == Context::QualifiedColumn ? std::nullopt : merge_place(sql, levels, cursor);
  // The parenthesis of an INSERT's list or row reads as a call's; one inside it is a call's.
  if (merging && !(d.context == Context::FunctionArgument &&
                   (levels.size() > 2 || (*merging != Place::MergeColumns && *merging != Place::MergeRow))))
    d.context = Context::ColumnName;
  switch (d.context) {
    case Context::TableName: {
      r.context = "table";
      // Among equal scores, the tables holding the columns the query names at this level first
      // (`SELECT customer_id FROM |`, `UPDATE | SET status = ...`).
      std::unordered_set<std::string> named;
      {
        const std::string_view text = levels.front().text;
        for (std::size_t i = 0; i < text.size();) {
          std::size_t j = i;
          while (j < text.size() && (is_ident(static_cast<unsigned char>(text[j])) || static_cast<unsigned char>(text[j]) >= 0x80)) ++j;
          if (j > i) named.insert(base::to_lower_full(text.substr(i, j - i)));
          i = j > i ? j : i + 1;
        }
      }
      std::vector<std::pair<std::size_t, CompletionItem>> ranked;
      const std::string home(schema.schema_name ? std::string_view(*schema.schema_name)
                                                : default_schema(schema.dialect).value_or("public"));
      for (const auto& [name, table] : schema.tables) {
        // Behind a schema's name, that schema's tables by their own names: the key's parts before its
        // last, or the schema the table gives beside its key.
        std::string own = name;
        const bool one_name = front::key_is_one_name(name, table);
        if (!d.qualifier.empty()) {
          const std::vector<std::string> parts = one_name ? std::vector<std::string>{name} : name_parts(name);
          const std::string in = parts.size() >= 2 ? parts[parts.size() - 2] : table.schema.value_or("");
          if (!same_ci(in, d.qualifier)) continue;
          own = parts.back();
        } else if (table.schema && (one_name || name.find('.') == std::string::npos)) {
          // A table given with its schema is offered bare only in the schema bare names are read from.
          if (!same_ci(*table.schema, home)) own = *table.schema + "." + name;
        }
        if (auto item = table_item(own, table, typed)) {
          std::size_t holds = 0;
          for (const schema::ColumnDef& c : table.columns) holds += named.contains(base::to_lower_full(c.name));
          ranked.emplace_back(holds, std::move(*item));
        }
      }
      std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.second.score != b.second.score ? a.second.score > b.second.score : a.first > b.first;
      });
      for (auto& [holds, item] : ranked) r.items.push_back(std::move(item));
      keep(r.items, 20);
      break;
    }
    // A call's argument, or an operand in parentheses, takes a call of its own or the columns of
    // the query around it.
    case Context::FunctionArgument:
    case Context::ColumnName: {
      r.context = "column";
      // The FROM items of the cursor's query; in an UPDATE's SET list only its target.
      // A call's or a grouping's parenthesis is no query of its own: the query is the level around.
      const std::size_t query_at = query_level(levels);
      const Level& here = levels[query_at];
      std::vector<FromItem> items;
      const std::string_view typed_level = std::string_view(here.text).substr(0, cursor - here.start);
      auto target = update_target(here.text);
      // T-SQL's UPDATE may name its target by an alias its FROM gives (UPDATE o SET ... FROM orders o).
      if (target && !target->alias && !find_table(schema, *target))
        for (const FromItem& f : from_items(here.text))
          if (f.alias && *f.alias == target->table) {
            target = f;
            break;
          }
      if (target) items.push_back(*target);
      for (FromItem& item : merge_items(here.text)) items.push_back(std::move(item));
      const bool set_list = target && in_set_list(base::to_upper_full(typed_level));
      // An assignment's value reads the FROM's tables too (UPDATE t SET a = | FROM u), beside the target
      // where the FROM does not name it itself: a name both have is written qualified.
      bool set_value = false;
      if (set_list) {
        const std::size_t set = base::to_upper_full(typed_level).rfind("SET");
        const std::string_view list = typed_level.substr(set == std::string::npos ? 0 : set + 3);
        const std::size_t comma = list.rfind(',');
        set_value = list.substr(comma == std::string_view::npos ? 0 : comma + 1).find('=') != std::string_view::npos;
      }
      if (!set_list || set_value)
        for (FromItem& item : from_items(here.text))
          if (!(set_value && item.table == target->table && item.qualifier == target->qualifier))
            items.push_back(std::move(item));
      // A column the SET list assigns already cannot be assigned twice; its value may read it.
      std::unordered_set<std::string> assigned;
      if (set_list && !set_value) assigned = assigned_columns(typed_level);
      const std::vector<FromItem> joined = set_list ? update_joined(here.text) : std::vector<FromItem>{};
      // The MERGE's tables its place does not read: a name they have too is written qualified.
      std::vector<FromItem> others;
      if (merging) {
        const Reads reads = place_row(*merging).reads;
        std::vector<FromItem> both = merge_items(here.text);
        items.clear();
        for (std::size_t k = 0; k < both.size(); ++k)
          (reads == Reads::Both || (k == 0 ? reads != Reads::Source : reads == Reads::Source) ? items : others)
              .push_back(std::move(both[k]));
        if (reads == Reads::Names) {
          // The target's own names, each once: those the list names already are taken.
          std::unordered_set<std::string> taken;
          if (*merging == Place::MergeSet) {
            taken = assigned_columns(typed_level);
          } else {
            std::string listed = levels.front().text;
            listed.replace(cursor - typed.size() - levels.front().start, typed.size(), typed.size(), ' ');
            for (char& c : listed)
              if (c == ',') c = ' ';
            for (std::string_view w : split_white(listed)) taken.insert(base::to_lower_full(name_parts(w).back()));
          }
          std::string key;
          if (const schema::TableDef* def = items.empty() ? nullptr : find_table(schema, items.front(), &key))
            for (const schema::ColumnDef& c : def->columns) {
              const double score = schema::name_similarity(c.name, typed);
              if (score >= kMinScore && !taken.contains(base::to_lower_full(c.name)))
                r.items.push_back({c.name, CompletionKind::Column, fill_column_detail(c, key), c.description, score});
            }
          sort_by_score(r.items);
          keep(r.items, 30);
          break;
        }
      }
      // A subquery's value must compare with what it is compared with.
      ValueKind wanted = in_select_list(typed_level) ? compared_kind(schema, levels) : ValueKind::Unknown;
      if (wanted == ValueKind::Unknown && in_select_list(typed_level)) wanted = branch_place_kind(schema, here, cursor);
      if (window_key) wanted = ValueKind::Unknown;
      // A call's first argument is of the kind the call takes.
      bool whole = false;  // a whole number
      if (d.context == Context::FunctionArgument) {
        wanted = ValueKind::Unknown;
        const Level& call = levels.front();
        const std::string_view before_paren = sql.substr(0, call.start > 0 ? call.start - 1 : 0);
        const auto words = split_white(before_paren);
        const std::string name = words.empty() ? std::string() : base::ascii_upper(words.back());
        const std::string_view args_before = std::string_view(call.text).substr(0, cursor - call.start);
        const bool first = args_before.find(',') == std::string_view::npos;
        // A number the query writes stands there: nothing of the schema or the language is offered.
        for (const ConstantArgument& c : kConstantArguments)
          if (first && !call.outermost && c.call == name && (!c.on || *c.on == schema.dialect)) {
            r.context = "keyword";
            return r;
          }
        const auto position = static_cast<std::size_t>(std::count(args_before.begin(), args_before.end(), ',')) + 1;
        for (const WholeArgument& w : kWholeArguments)
          whole = whole || (!call.outermost && w.call == name && w.position == position);
        for (const ArgumentKind& a : kArgumentKinds)
          if (first && !call.outermost && a.call == name) wanted = a.kind;
        // A list of values x IN (...) holds what compares with x.
        if (name == "IN") wanted = compared_kind(schema, levels);
        if (const ValueKind k = same_kind_argument(schema, sql, levels, items, cursor, query_at); k != ValueKind::Unknown)
          wanted = k;
        if (worded && worded->after) wanted = worded->after->kind;
      }
      // Compared with a value (`| > 4000`, `salary = |`), only the columns of a kind it compares with.
      Kinds fits = compared_operand_kind(schema, sql, levels, items, cursor - typed.size(), cursor);
      if (arithmetic_follows(sql, cursor)) fits &= kinds_of(ValueKind::Number) | kinds_of(ValueKind::Time);
      // An operand of arithmetic is a number, unless the other one is a time (a date plus days).
      {
        const Level& inner = levels.front();
        const std::string_view before = std::string_view(inner.text).substr(0, cursor - inner.start - typed.size());
        std::size_t b = before.size();
        while (b > 0 && is_blank_byte(before[b - 1])) --b;
        if (b > 0 && (before[b - 1] == '+' || before[b - 1] == '-' || before[b - 1] == '*' || before[b - 1] == '/' ||
                      before[b - 1] == '%')) {
          std::size_t a = b - 1;
          while (a > 0 && is_blank_byte(before[a - 1])) --a;
          const std::string left = base::to_lower_full(word_before(before, a));
          ValueKind other = ValueKind::Unknown;
          for (const FromItem& item : items)
            if (const schema::TableDef* def = find_table(schema, item))
              for (const schema::ColumnDef& c : def->columns)
                if (!left.empty() && base::to_lower_full(c.name) == left) other = value_kind(c.type, schema.dialect);
          if (!left.empty() && other != ValueKind::Time) wanted = ValueKind::Number;
        }
      }
      // The select list of an INSERT's query fills the target's columns in order.
      if (spot && spot->where == InsertSpot::Where::Select && filled)
        if (const schema::ColumnDef* c = filled_column(*filled, *spot)) wanted = value_kind(c->type, schema.dialect);
      // A MERGE's INSERT row fills the target's columns as an INSERT's VALUES row does.
      const schema::ColumnDef* row_column = nullptr;
      if (const std::vector<FromItem> merged = merging == Place::MergeRow && levels.size() == 2
                                                     ? merge_items(here.text) : std::vector<FromItem>{};
          !merged.empty())
        if (const schema::TableDef* def = find_table(schema, merged.front()))
          if ((row_column = merge_row_column(sql, levels.front(), cursor, *def)))
            wanted = value_kind(row_column->type, schema.dialect);
      std::vector<std::pair<const FromItem*, std::pair<std::string, const schema::TableDef*>>> known;
      for (const FromItem& item : items) {
        std::string key;
        if (const schema::TableDef* def = find_table(schema, item, &key)) known.push_back({&item, {key, def}});
      }
      if (items.empty())
        for (const auto& [name, table] : schema.tables) known.push_back({nullptr, {name, &table}});
      // A cast's value is one that casts to the type written after its AS (CAST(| AS INTEGER)).
      const std::optional<schema::TypeClass> cast_to = cast_target(sql, cursor, worded, schema.dialect);
      std::unordered_map<std::string, ValueKind> kinds;
      // Which FROM item and column each label names.
      std::unordered_map<std::string, std::pair<const FromItem*, std::string>> owner;
      for (const auto& [item, entry] : known) {
        for (const schema::ColumnDef& c : entry.second->columns) {
          const double score = schema::name_similarity(c.name, typed);
          if (score < kMinScore || assigned.contains(base::to_lower_full(c.name))) continue;
          if (const ValueKind k = value_kind(c.type, schema.dialect); wanted != ValueKind::Unknown && k != ValueKind::Unknown && k != wanted)
            continue;
          if (cast_to && !casts_to(schema::type_class(c.type, schema.dialect), *cast_to)) continue;
          if (whole && schema::type_class(c.type, schema.dialect) != schema::TypeClass::Integer) continue;
          // A name two FROM items have is written with its qualifier, which alone the engine takes;
          // in a SET list, the tables joined to the target count (MariaDB's `UPDATE t JOIN p ... SET`).
          std::size_t holders = 0;
          for (const auto& other : known)
            for (const schema::ColumnDef& oc : other.second.second->columns) holders += same_ci(oc.name, c.name);
          for (std::size_t j = 1; j < joined.size(); ++j)
            if (const schema::TableDef* def = find_table(schema, joined[j]))
              for (const schema::ColumnDef& oc : def->columns) holders += same_ci(oc.name, c.name);
          for (const FromItem& o : others)
            if (const schema::TableDef* def = find_table(schema, o))
              for (const schema::ColumnDef& oc : def->columns) holders += same_ci(oc.name, c.name);
          std::string label = item && holders > 1 ? item->qualifier + "." + c.name : c.name;
          kinds.emplace(label, value_kind(c.type, schema.dialect));
          owner.emplace(label, std::make_pair(item, base::to_lower_full(c.name)));
          r.items.push_back({std::move(label), CompletionKind::Column, fill_column_detail(c, entry.first), c.description,
                             score});
        }
      }
      sort_by_score(r.items);
      std::vector<CompletionItem> unique;
      std::unordered_set<std::string> labels;
      for (CompletionItem& item : r.items)
        if (labels.insert(item.label).second) unique.push_back(std::move(item));
      r.items = std::move(unique);
      keep_fitting(r.items, kinds, fits);
      keep_grouped(r.items, sql, levels, query_at, cursor, schema.dialect);
      // An ungrouped query that reads an aggregate is one group: a place reading its result (not an
      // aggregate's argument or a window's) takes no row's column.
      RowsRead rows;
      bool one_group = false;
      if (!groups_rows(here.text)) {
        std::unordered_set<std::string> names;
        for (const auto& [item, entry] : known)
          for (const schema::ColumnDef& c : entry.second->columns) names.insert(base::to_lower_full(c.name));
        rows = rows_read(sql, here, cursor - typed.size(), cursor, schema.dialect, names);
        const Place p = query_place(sql, levels, query_at, cursor, schema.dialect);
        one_group = rows.aggregate && !window_key && !merging &&
                    (p == Place::Select || p == Place::OrderBy || p == Place::Having || p == Place::Qualify);
        if (one_group) std::erase_if(r.items, [](const CompletionItem& i) { return i.kind == CompletionKind::Column; });
      } else if (!has_group_by(here.text) && !window_key && !merging) {
        // HAVING without GROUP BY makes the rows one group too.
        const Place p = query_place(sql, levels, query_at, cursor, schema.dialect);
        one_group = p == Place::Select || p == Place::OrderBy || p == Place::Having || p == Place::Qualify;
      }
      rank_against_compared(r.items, owner, compared_column(sql, levels, items, cursor - typed.size(), schema), schema);
      keep(r.items, 30);
      // After the source's columns, the values a row takes on its own.
      if (row_column && d.context != Context::FunctionArgument)
        add_row_values(r.items, row_column, schema.dialect, typed,
                       std::find(std::begin(kMergeRowTakesDefault), std::end(kMergeRowTakesDefault), schema.dialect) !=
                           std::end(kMergeRowTakesDefault));
      // A call stands wherever a value does: at a call's argument always, elsewhere once a word is
      // typed (SELECT cou| gives COUNT); only the dialect's, and of a kind the place takes.
      // A HAVING condition is about the group, and so is every place that reads the one group an
      // aggregate makes of an ungrouped query: their aggregates are offered before anything is typed.
      const bool having = last_clause(typed_level) == "HAVING" || one_group;
      // Right before OVER stands a call the window computes: a window function or an aggregate.
      const bool windowed = word_follows(sql, cursor, "OVER");
      if (windowed) r.items.clear();
      if (d.context == Context::FunctionArgument || !typed.empty() || having || windowed) {
        if (d.context == Context::FunctionArgument || windowed) r.context = "function";
        CallPlace place = call_place(sql, levels, query_at, cursor, schema.dialect);
        // A window's key is computed before the windows are: an aggregate only in a grouped query.
        if (window_key) place = admitted_calls(Place::WindowKey, groups_rows(here.text));
        // An ungrouped query that reads a row's column reads no group.
        if (place.aggregates && !groups_rows(here.text) && rows.column) place.aggregates = false;
        const vernatic::DialectType type = to_dialect_type(schema.dialect);
        const auto windows = [&](std::string_view w) {
          const fv::Entry* e = fv::find(type, w);
          return e && (e->is(fv::Window) || e->is(fv::Aggregate)) &&
                 std::find(std::begin(kOrderedSets), std::end(kOrderedSets), w) == std::end(kOrderedSets);
        };
        // Where a value of one kind is wanted, no call giving another.
        const auto gives_wanted = [&](std::string_view w) {
          for (const CallGives& g : kCallGives)
            if (g.call == w) return wanted == ValueKind::Unknown || g.kind == wanted;
          return true;
        };
        std::vector<CompletionItem> calls;
        for (std::string_view w : kFunctions)
          if (call_fits(w, schema.dialect, place) && (!windowed || windows(w)) && gives_wanted(w) &&
              (!having || !typed.empty() || d.context == Context::FunctionArgument || group_call(fv::find(type, w))))
            if (auto item = function_item(w, typed)) calls.push_back(std::move(*item));
        sort_by_score(calls);
        keep(calls, 15);
        // The query's columns lead where the scores tie: an argument is a column far more often than a
        // call.
        r.items.insert(r.items.end(), std::make_move_iterator(calls.begin()), std::make_move_iterator(calls.end()));
        sort_by_score(r.items);
      }
      break;
    }
    case Context::QualifiedColumn: {
      r.context = "column (qualified: " + d.qualifier + ")";
      const std::string q = base::to_lower_full(d.qualifier);
      const FromItem item = resolve_qualifier(levels, q).value_or(FromItem{q, q, std::nullopt, d.qualifier, d.qualifier});
      std::string key;
      if (const schema::TableDef* def = find_table(schema, item, &key)) {
        r.items = qualified_column_items(key, *def);
        std::stable_sort(r.items.begin(), r.items.end(),
                         [](const CompletionItem& a, const CompletionItem& b) { return a.label < b.label; });
        // The letters typed after the dot choose among its columns, as they do among bare names.
        if (!typed.empty()) {
          for (CompletionItem& i : r.items) i.score = schema::name_similarity(i.label, typed);
          std::erase_if(r.items, [](const CompletionItem& i) { return i.score < kMinScore; });
          sort_by_score(r.items);
        }
        // Compared with a value (o.customer_id = c.|, c.| > 100), an argument of a call that takes one
        // kind (AVG(x.|)), an operand of arithmetic (a.| * 2): only the columns of a kind it takes.
        Kinds fits = compared_operand_kind(schema, sql, levels, from_items(levels[query_level(levels)].text),
                                           cursor - typed.size(), cursor);
        // After a worded call's word the argument is of that word's kind, not the call's first one's.
        if (!(worded && worded->after)) fits &= kinds_of(argument_kind(sql, levels, cursor));
        {
          const std::size_t qa = query_level(levels);
          fits &= kinds_of(same_kind_argument(schema, sql, levels, from_items(levels[qa].text), cursor, qa));
        }
        // A subquery's value compares with what it is compared with (x IN (SELECT e.| ...)).
        if (const std::size_t qa = query_level(levels);
            in_select_list(std::string_view(levels[qa].text).substr(0, cursor - levels[qa].start)))
          fits &= kinds_of(compared_kind(schema, {levels.begin() + static_cast<std::ptrdiff_t>(qa), levels.end()})) &
                  kinds_of(branch_place_kind(schema, levels[qa], cursor));
        if (arithmetic_follows(sql, cursor)) fits &= kinds_of(ValueKind::Number) | kinds_of(ValueKind::Time);
        if (worded && worded->after) fits &= kinds_of(worded->after->kind);
        std::unordered_map<std::string, ValueKind> kinds;
        for (const schema::ColumnDef& c : def->columns) kinds.emplace(c.name, value_kind(c.type, schema.dialect));
        keep_fitting(r.items, kinds, fits);
        if (const auto cast_to = cast_target(sql, cursor, worded, schema.dialect))
          std::erase_if(r.items, [&](const CompletionItem& i) {
            for (const schema::ColumnDef& c : def->columns)
              if (c.name == i.label) return !casts_to(schema::type_class(c.type, schema.dialect), *cast_to);
            return false;
          });
        keep_grouped(r.items, sql, levels, query_level(levels), cursor, schema.dialect);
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
    case Context::UsingColumns: {
      // The columns the joined table shares with a table joined before it, not listed yet.
      r.context = "column";
      if (levels.size() < 2) break;
      const Level& list = levels.front();
      const Level& query = levels[1];
      const std::vector<FromItem> items =
          from_items(std::string_view(query.text).substr(0, list.start - 1 - query.start));
      if (items.size() < 2) break;
      const schema::TableDef* joined = find_table(schema, items.back());
      if (!joined) break;
      std::string names(std::string_view(list.text).substr(0, cursor - list.start - typed.size()));
      for (char& c : names)
        if (c == ',') c = ' ';
      std::unordered_set<std::string> listed;
      for (std::string_view w : split_white(names)) listed.insert(base::to_lower_full(unquoted(w)));
      for (const schema::ColumnDef& c : joined->columns) {
        bool shared = false;
        for (std::size_t i = 0; i + 1 < items.size() && !shared; ++i)
          if (const schema::TableDef* def = find_table(schema, items[i]))
            for (const schema::ColumnDef& oc : def->columns) shared = shared || same_ci(oc.name, c.name);
        const double score = schema::name_similarity(c.name, typed);
        if (!shared || score < kMinScore || listed.contains(base::to_lower_full(c.name))) continue;
        r.items.push_back({c.name, CompletionKind::Column, fill_column_detail(c, items.back().table), c.description, score});
      }
      sort_by_score(r.items);
      break;
    }
    case Context::JoinCondition: {
      r.context = "join_condition";
      const Level& here = levels.front();
      const std::vector<FromItem> items = from_items(std::string_view(here.text).substr(0, cursor - here.start));
      if (items.size() >= 2) r.items = join_items(schema, items);
      break;
    }
  }
  return r;
}


}  // namespace

// The items name tables and columns as the schema spells them; the text inserted is each name as
// the dialect's engine reads it, behind the qualifiers as the query writes them.
// Where the cursor stands inside a quoted name ("ord|, "order it|), the kind of thing typed is read
// where the quote opens, and the text inserted for the identifier run before the cursor carries on
// inside that quote: the rest of the name, and the closing quote where none follows. A name that
// does not begin with what the quote holds so far is dropped.
std::optional<CompletionResult> complete_inside_quotes(std::string_view text, std::uint64_t cursor_pos,
                                                       const schema::SchemaDefinition& given, const NameWriter& write) {
  const std::size_t cursor = static_cast<std::size_t>(std::min<std::uint64_t>(cursor_pos, text.size()));
  const gsp::DialectSettings settings = completion_settings(given.dialect);
  const std::vector<Opaque> spans = opaque_spans(text, settings);
  const auto in = std::find_if(spans.begin(), spans.end(), [&](const Opaque& o) {
    return o.kind == Opaque::Kind::Name && o.start + o.open <= cursor && cursor <= o.end - o.close;
  });
  if (in == spans.end()) return std::nullopt;
  // The quote that ends the span closes this name only where the text after the cursor needs it
  // to read whole: in c."Full| FROM "Customer" it is Customer's opening quote, and the text after
  // the cursor reads whole on its own.
  bool closed = in->closed;
  if (closed && text[in->start] == '[') {
    // A ] opens nothing: the name is closed where a ] comes after the cursor before any [ does.
    const std::string_view after = text.substr(cursor);
    const std::size_t end = after.find(']'), next = after.find('[');
    closed = end != std::string_view::npos && (next == std::string_view::npos || end < next);
  } else if (closed) {
    const std::vector<Opaque> rest = opaque_spans(text.substr(cursor), settings);
    closed = std::any_of(rest.begin(), rest.end(), [](const Opaque& o) {
      return !o.closed && (o.kind == Opaque::Kind::Name || o.kind == Opaque::Kind::String);
    });
  }
  CompletionResult r = complete_names(text, in->start + in->open, given);
  r.cursor_offset = cursor;
  const std::string_view inside = text.substr(in->start + in->open, cursor - in->start - in->open);
  const std::size_t run = ident_run_before(inside, chars_of(inside), inside.size()).size();
  const char open = text[in->start];
  const char close = open == '[' ? ']' : open;
  std::vector<CompletionItem> kept;
  for (CompletionItem& i : r.items) {
    if (i.kind != CompletionKind::Table && i.kind != CompletionKind::Column) continue;
    const std::size_t at = i.kind == CompletionKind::Table ? write.table_at(i.label) : write.column_at(i.label);
    const std::string name = vernatic::quoted_text(std::string_view(i.label).substr(at), open, close);
    // The name inside its quotes, as the text spells it.
    const std::string_view body = std::string_view(name).substr(1, name.size() - 2);
    if (!body.starts_with(inside)) continue;
    i.label = std::string(body.substr(inside.size() - run)) + (closed ? "" : std::string(1, close));
    i.score = schema::name_similarity(body, inside);
    kept.push_back(std::move(i));
  }
  r.items = std::move(kept);
  sort_by_score(r.items);
  return r;
}

CompletionResult complete(std::string_view text, std::uint64_t cursor_pos, const schema::SchemaDefinition& given) {
  const NameWriter write(given);
  if (auto inside = complete_inside_quotes(text, cursor_pos, given, write)) return std::move(*inside);
  CompletionResult r = complete_names(text, cursor_pos, given);
  for (CompletionItem& i : r.items) {
    switch (i.kind) {
      case CompletionKind::Table: case CompletionKind::Schema: i.label = write.dotted(i.label); break;
      case CompletionKind::Column: i.label = write.column(i.label); break;
      case CompletionKind::JoinCondition:
        if (const std::size_t eq = i.label.find(" = "); eq != std::string::npos)
          i.label = write.column(std::string_view(i.label).substr(0, eq)) + " = " +
                    write.column(std::string_view(i.label).substr(eq + 3));
        break;
      default: break;
    }
  }
  return r;
}

}  // namespace quorlane::assist::completer
