#include "engine/front/kept.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/front/settings.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/token.hpp"
#include "engine/text/scan.hpp"
#include "engine/text/source.hpp"

namespace quorlane::front {

namespace {
// The readings whose servers keep a quoted routine name's letter case and fold a bare one to lower
// case (measured on PostgreSQL: "F"() and f() are two functions). MariaDB, DuckDB and T-SQL's
// default collation ignore letter case in routine names, quoted or not.
constexpr gsp::Dialect kQuotedRoutineNamesKeepCase[] = {gsp::Dialect::PostgreSql};
}  // namespace

std::string routine_key(std::string_view value, bool quoted, gsp::Dialect d) {
  if (std::find(std::begin(kQuotedRoutineNamesKeepCase), std::end(kQuotedRoutineNamesKeepCase), d) !=
      std::end(kQuotedRoutineNamesKeepCase))
    return quoted ? std::string(value) : base::ascii_lower(value);
  return base::to_lower_full(value);
}

std::string routine_key(const gsp::Ident& part, gsp::Dialect d) { return routine_key(part.value, part.quote != 0, d); }

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The index of the ')' that closes the '(' at `open`, past strings, quoted names and comments;
// npos when the text does not close it.
std::size_t closing(std::string_view s, std::size_t open) {
  const text::Source src(s);
  return src.matching_paren(open).value_or(std::string_view::npos);
}

bool starts_with_word(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((s[i] | 0x20) != word[i]) return false;
  return s.size() == word.size() || blank(s[word.size()]);
}

// Where the word `word` (lower case) first stands outside parentheses, strings, quoted names and
// comments in `s`, or npos.
std::size_t top_level_word(std::string_view s, std::string_view word) {
  const text::Source src(s);
  const auto found = text::find_keyword(src, 0, word);
  return found ? found->start : std::string_view::npos;
}

// The pieces of `s` between its commas outside parentheses, strings, quoted names and comments.
std::vector<std::string_view> top_level_items(std::string_view s) {
  const text::Source src(s);
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (text::Cursor c(src); !c.done(); c.next())
    if (c.ch() == ',' && src.depth_at(c.pos()) == 0) {
      out.push_back(trimmed(s.substr(from, c.pos() - from)));
      from = c.pos() + 1;
    }
  out.push_back(trimmed(s.substr(from)));
  return out;
}

// `s` with each comment read as one blank: the names and words a statement's own scan looks
// for stand between comments, never inside them, and a name taken from it carries none.
std::string without_comments(std::string_view s) {
  const text::Source src(s);
  std::string out;
  std::size_t from = 0;
  for (const text::Region& r : src.regions())
    if (r.is_comment()) {
      out.append(s.substr(from, r.start - from)).push_back(' ');
      from = r.end;
    }
  out.append(s.substr(from));
  return out;
}

// The names of a column list, as written (comments left out), split at its top-level commas.
std::vector<std::string> column_names(std::string_view list) {
  std::vector<std::string> out;
  const std::string bare = without_comments(list);
  for (std::string_view name : top_level_items(bare))
    if (!name.empty()) out.emplace_back(name);
  return out;
}

// `s` from its first byte that is neither a blank nor part of a comment.
std::string_view past_comments(std::string_view s) {
  const text::Source src(s);
  std::size_t at = 0;
  for (const text::Region& r : src.regions()) {
    while (at < r.start && blank(s[at])) ++at;
    if (at < r.start || !r.is_comment()) break;
    at = r.end;
  }
  return trimmed(s.substr(at));
}

// A block of code rather than an expression: PostgreSQL's DO '...', DO $$...$$, DO LANGUAGE x ...,
// whatever comments stand before it.
bool code_block(std::string_view rest) {
  const std::string_view first = past_comments(rest);
  return first.starts_with("$") || first.starts_with("'") || top_level_word(first, "language") == 0;
}

// The bytes `digits` spell, each `bits` bits a digit (4 for hex, 1 for binary), the first byte
// padded with leading zeros; nothing where a digit is none.
std::optional<std::string> digit_bytes(std::string_view digits, int bits) {
  std::string out;
  const std::size_t per_byte = static_cast<std::size_t>(8 / bits);
  std::size_t lead = digits.size() % per_byte;
  unsigned byte = 0;
  std::size_t held = lead == 0 ? 0 : per_byte - lead;
  for (const char c : digits) {
    const int v = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
    if (v < 0 || v >= (1 << bits)) return std::nullopt;
    byte = (byte << bits) | static_cast<unsigned>(v);
    if (++held == per_byte) {
      out += static_cast<char>(byte & 0xFF);
      byte = 0;
      held = 0;
    }
  }
  return out;
}

// The text a literal token holds as the server reads a statement's text from it: a string
// unquoted, and a hex or bit literal (X'..', B'..', 0x..) as the bytes it spells; nothing
// for any other token.
std::optional<std::string> literal_bytes(const gsp::Token& t, gsp::Dialect d) {
  if (t.kind == gsp::TokenKind::Number)
    return t.text.starts_with("0x") ? digit_bytes(t.text.substr(2), 4) : std::nullopt;
  if (t.kind != gsp::TokenKind::String) return std::nullopt;
  if (t.string_kind == gsp::StringKind::Hex || t.string_kind == gsp::StringKind::Bit) {
    const std::string_view digits = t.text.substr(2, t.text.size() - 3);
    // Quoted hex digits are whole bytes; an odd count is refused by the server.
    if (t.string_kind == gsp::StringKind::Hex && digits.size() % 2 != 0) return std::nullopt;
    return digit_bytes(digits, t.string_kind == gsp::StringKind::Hex ? 4 : 1);
  }
  return gsp::token_value(t, d);
}

// The text of a statement's tail that is one string literal and nothing more, as the dialect
// unquotes it (doubled quotes, and backslash escapes where the dialect has them) and then runs it
// (its executable comments opened, as in any text the server reads); nothing for a text built as
// it runs (a variable, a call, a concatenation).
std::optional<std::string> literal_text(std::string_view rest, gsp::Dialect d) {
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens || tokens->size() != 2) return std::nullopt;
  auto text = literal_bytes((*tokens)[0], d);
  if (!text) return std::nullopt;
  if (auto opened = gsp::open_executable_comments(*text, d)) text = std::move(*opened);
  return text;
}

// The name a PREPARE gives its statement, as the server tells such names apart (a bare or
// backticked name in lower case, a double-quoted one as written), and what follows it (FROM ... or
// AS ...).
std::pair<std::string, std::string_view> prepared(std::string_view rest) {
  rest = past_comments(rest);
  if (!rest.empty() && (rest.front() == '`' || rest.front() == '"')) {
    const char quote = rest.front();
    std::string name;
    std::size_t at = 1;
    for (; at < rest.size(); ++at) {
      if (rest[at] != quote) {
        name += rest[at];
      } else if (at + 1 < rest.size() && rest[at + 1] == quote) {
        name += quote;
        ++at;
      } else {
        break;
      }
    }
    if (at < rest.size()) return {quote == '`' ? base::ascii_lower(name) : name, trimmed(rest.substr(at + 1))};
  }
  std::size_t end = 0;
  while (end < rest.size() && !blank(rest[end]) && rest[end] != '(' && rest[end] != '/') ++end;
  return {base::ascii_lower(rest.substr(0, end)), trimmed(rest.substr(end))};
}

// The statement text a MySQL-style PREPARE name FROM 'text' or EXECUTE IMMEDIATE 'text' runs,
// when that text is a literal.
std::optional<std::string> text_run_by(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (keyword == "EXECUTE") {
    const std::string_view first = past_comments(rest);
    if (!starts_with_word(first, "immediate")) return std::nullopt;
    return literal_text(first.substr(9), d);
  }
  if (keyword != "PREPARE") return std::nullopt;
  const std::string_view after = prepared(rest).second;
  if (!starts_with_word(after, "from")) return std::nullopt;
  return literal_text(after.substr(4), d);
}

// A cursor's name as the server tells names apart: a quoted name as written, a bare one in lower case.
std::string cursor_key(std::string_view word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') return std::string(word);
  return base::ascii_lower(word);
}

// Whether token `i` is the bare word `w` (lower case).
bool word_at(const std::vector<gsp::Token>& t, std::size_t i, std::string_view w) {
  return i < t.size() && t[i].kind == gsp::TokenKind::Word && !t[i].quote && base::ascii_lower(t[i].text) == w;
}

// The ')' closing the '(' that is token `open`, or where the tokens end without one.
std::size_t closing_token(const std::vector<gsp::Token>& t, std::size_t open) {
  std::size_t j = open;
  for (int depth = 0; j < t.size() && t[j].kind != gsp::TokenKind::Eof; ++j) {
    if (t[j].is_punct('(')) ++depth;
    else if (t[j].is_punct(')') && --depth == 0) break;
  }
  return j;
}

// The tokens strictly between `open` and `close`, words in lower case: a parameter list as
// overloads are told apart by it.
std::string tokens_key(const std::vector<gsp::Token>& t, std::size_t open, std::size_t close) {
  std::string out;
  for (std::size_t k = open + 1; k < close; ++k)
    out += (t[k].kind == gsp::TokenKind::Word ? base::ascii_lower(t[k].text) : std::string(t[k].text)) + ' ';
  return out;
}

// A CREATE statement's text after the keyword, read word by word.
struct CreateWords {
  std::vector<gsp::Token> t;
  bool word(std::size_t i, std::string_view w) const { return word_at(t, i, w); }
  bool end(std::size_t i) const { return i >= t.size() || t[i].kind == gsp::TokenKind::Eof; }
  // Where the kind of object made is named: past the words `before` it (OR REPLACE ...) and a
  // DEFINER = user among them, whose user runs up to one of the `kinds`.
  std::size_t kind_at(std::initializer_list<std::string_view> before,
                      std::initializer_list<std::string_view> kinds) const {
    const auto any = [this](std::size_t i, std::initializer_list<std::string_view> ws) {
      return std::any_of(ws.begin(), ws.end(), [&](std::string_view w) { return word(i, w); });
    };
    std::size_t i = 0;
    while (any(i, before) || word(i, "definer")) {
      if (!word(i++, "definer")) continue;
      while (!end(i) && !any(i, kinds)) ++i;
    }
    return i;
  }
};

// A dotted name from token `i`: its last part (lower case, unquoted) into `name` and the parts
// before it into `schema`, each bare part in lower case and a quoted one as written, as the
// server tells schemas apart. Gives the index of its last part; `name` is empty where a part is
// missing (db..p).
std::size_t dotted_name(const std::vector<gsp::Token>& t, std::size_t i, gsp::Dialect d, std::string& name,
                        std::string& schema) {
  name.clear();
  schema.clear();
  for (;; i += 2) {
    // A part in brackets, [p], where a reading without bracketed names sees three tokens: in a
    // routine's name it can be nothing else.
    const bool bracketed = i + 2 < t.size() && t[i].is_punct('[') && t[i + 1].kind == gsp::TokenKind::Word &&
                           !t[i + 1].quote && t[i + 2].is_punct(']');
    if (i >= t.size() || (t[i].kind != gsp::TokenKind::Word && !bracketed)) {
      name.clear();
      return i;
    }
    const std::string part = bracketed ? std::string(t[i + 1].text) : gsp::token_value(t[i], d);
    const bool quoted = bracketed || t[i].quote;
    if (bracketed) i += 2;  // to its ']'
    if (i + 1 >= t.size() || !t[i + 1].is_punct('.')) {
      name = routine_key(part, quoted, d);
      return i;
    }
    schema += (schema.empty() ? "" : ".") + (t[i].quote || bracketed ? part : base::ascii_lower(part));
  }
}

std::optional<CreateWords> create_words(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (keyword != "CREATE" && keyword != "ALTER") return std::nullopt;
  auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return std::nullopt;
  // An ALTER that gives the object a body (AS ..., an event's DO ...) makes it anew: that body
  // runs from then on. One that renames it or sets an attribute makes nothing.
  if (keyword == "ALTER" && std::none_of(tokens->begin(), tokens->end(), [](const gsp::Token& t) {
        return t.kind == gsp::TokenKind::Word && !t.quote && (base::ascii_lower(t.text) == "as" || base::ascii_lower(t.text) == "do");
      }))
    return std::nullopt;
  return CreateWords{std::move(*tokens)};
}

}  // namespace

namespace {

// A macro's parameters, from its list whose '(' is token `open`, each with the default it gives
// (x := e); `past` is set past the list's ')'.
std::vector<CreatedRoutine::Parameter> macro_parameters(const std::vector<gsp::Token>& t, std::string_view rest,
                                                        std::size_t open, gsp::Dialect d, std::size_t& past) {
  std::vector<CreatedRoutine::Parameter> out;
  std::size_t item = open + 1;
  std::optional<std::size_t> value;  // the default's first token
  const auto close_item = [&](std::size_t end) {
    if (item >= end || t[item].kind != gsp::TokenKind::Word) return;
    CreatedRoutine::Parameter p{base::ascii_lower(gsp::token_value(t[item], d)), std::nullopt};
    if (value && *value < end) p.fallback = std::string(rest.substr(t[*value].offset, t[end].offset - t[*value].offset));
    out.push_back(std::move(p));
  };
  const std::size_t close = closing_token(t, open);
  int depth = 0;
  for (std::size_t j = open; j < close; ++j) {
    if (t[j].is_punct('(')) {
      ++depth;
    } else if (t[j].is_punct(')')) {
      --depth;
    } else if (depth == 1 && t[j].is_punct(',')) {
      close_item(j);
      item = j + 1;
      value.reset();
    } else if (depth == 1 && !value && (t[j].is_op(":=") || t[j].is_op("="))) {
      value = j + 1;
    }
  }
  if (close < t.size() && t[close].is_punct(')')) close_item(close);
  past = close + 1;
  return out;
}

// Reads a macro's body from token `at`, just past its AS, into `r`: up to the next overload's
// parameter list (", (...) AS"), whose '(' it returns, or to the end (t.size()).
std::size_t macro_body(const std::vector<gsp::Token>& t, std::string_view rest, std::size_t at, CreatedRoutine& r) {
  const auto word = [&](std::size_t i, std::string_view w) { return word_at(t, i, w); };
  const bool table = word(at, "table");
  const std::size_t from = table ? at + 1 : at;
  if (from >= t.size() || t[from].kind == gsp::TokenKind::Eof) return t.size();
  std::size_t end = rest.size(), next = t.size();
  int depth = 0;
  for (std::size_t k = from; k < t.size() && t[k].kind != gsp::TokenKind::Eof; ++k) {
    if (t[k].is_punct('(')) ++depth;
    else if (t[k].is_punct(')')) --depth;
    if (depth != 0 || !t[k].is_punct(',') || k + 1 >= t.size() || !t[k + 1].is_punct('(')) continue;
    if (word(closing_token(t, k + 1) + 1, "as")) {
      end = t[k].offset;
      next = k + 1;
      break;
    }
  }
  const std::string text(rest.substr(t[from].offset, end - t[from].offset));
  r.body = table ? text : "SELECT " + text;
  r.table = table;
  return next;
}

std::string set_values(std::string_view items);

// One statement of a block, tokens [from, to) and its text, as the reading follows it: a query, a
// change, a call or a prepared statement as written; RETURN e, a variable's SET or DEFAULT as the query of their values; a
// cursor's query, and nothing more where the block opens, fetches from or closes that cursor (its
// rows are those of the query read where it is declared; `cursors` holds the names declared so
// far). Nothing for any other (a loop, a condition, a handler), whose run cannot be told.
std::optional<std::string> block_statement(const std::vector<gsp::Token>& t, std::size_t from, std::string_view text,
                                           std::vector<std::string>& cursors) {
  const auto after_word = [&] { return text.substr(t[from].text.size()); };
  const auto declared = [&](std::size_t at) {
    return at < t.size() && t[at].kind == gsp::TokenKind::Word && !t[at].quote &&
           std::find(cursors.begin(), cursors.end(), base::ascii_lower(t[at].text)) != cursors.end();
  };
  if ((word_at(t, from, "open") || word_at(t, from, "close")) && declared(from + 1)) return std::string();
  // FETCH [[NEXT] FROM] c INTO v, ...
  if (word_at(t, from, "fetch")) {
    std::size_t at = from + 1;
    if (word_at(t, at, "next")) ++at;
    if (word_at(t, at, "from")) ++at;
    return declared(at) && word_at(t, at + 1, "into") ? std::optional(std::string()) : std::nullopt;
  }
  // A statement prepared and run in the block is judged as one of the text's own is.
  for (std::string_view first : {"select", "with", "insert", "update", "delete", "replace", "values", "table", "call",
                                 "prepare", "execute", "deallocate"})
    if (word_at(t, from, first)) return std::string(text);
  if (word_at(t, from, "return")) return "SELECT " + std::string(after_word());
  if (word_at(t, from, "set")) return set_values(after_word());
  if (!word_at(t, from, "declare")) return std::nullopt;
  const std::string_view named = after_word();
  if (top_level_word(named, "handler") != std::string_view::npos) return std::nullopt;
  if (auto cursor = query_run_by("DECLARE", named)) {
    if (from + 1 < t.size() && t[from + 1].kind == gsp::TokenKind::Word && !t[from + 1].quote)
      cursors.push_back(base::ascii_lower(t[from + 1].text));
    return cursor;
  }
  const std::size_t fallback = top_level_word(named, "default");
  return fallback == std::string_view::npos ? std::string() : "SELECT " + std::string(named.substr(fallback + 7));
}

// Past a block's opening at token `at`, [label:] BEGIN [NOT ATOMIC]; `at` where none stands there.
std::size_t past_block_opening(const std::vector<gsp::Token>& t, std::size_t at) {
  std::size_t k = at;
  if (k + 1 < t.size() && t[k].kind == gsp::TokenKind::Word && t[k + 1].kind == gsp::TokenKind::Operator &&
      t[k + 1].text == ":")
    k += 2;
  if (!word_at(t, k, "begin")) return at;
  if (word_at(t, k + 1, "not") && word_at(t, k + 2, "atomic")) return k + 3;
  return k + 1;
}

// The statements a block (BEGIN [NOT ATOMIC] ... END) runs, from its BEGIN, token `begin`, to its
// END, the last token; nothing where one of them cannot be read. A block nested in it, labelled or
// not, runs its statements in their turn: only its opening and its END [label] are passed over.
std::optional<std::string> block_statements(const std::vector<gsp::Token>& t, std::string_view rest, std::size_t begin) {
  const std::size_t from = past_block_opening(t, begin);
  std::size_t last = from;
  for (std::size_t k = from; k < t.size() && t[k].kind != gsp::TokenKind::Eof; ++k) last = k;
  if (from == begin || last < from || !word_at(t, last, "end")) return std::nullopt;
  std::string out;
  std::vector<std::string> cursors;
  int depth = 0, nested = 0;
  for (std::size_t k = from, start = from; k <= last; ++k) {
    if (t[k].is_punct('(')) ++depth;
    else if (t[k].is_punct(')')) --depth;
    if (k < last && !(depth == 0 && t[k].is_punct(';'))) continue;
    for (std::size_t past; start < k && (past = past_block_opening(t, start)) != start; start = past) ++nested;
    // END [label] closes a nested block; END IF, END LOOP and the like close forms never read.
    const auto form_ended = [&](std::size_t j) {
      for (std::string_view w : {"if", "case", "loop", "while", "repeat", "for"})
        if (word_at(t, j, w)) return true;
      return false;
    };
    const bool closes = start < k && word_at(t, start, "end") &&
                        (start + 1 == k ||
                         (start + 2 == k && t[start + 1].kind == gsp::TokenKind::Word && !form_ended(start + 1)));
    if (closes && k < last) {
      if (--nested < 0) return std::nullopt;
    } else if (start < k) {
      auto one = block_statement(t, start, rest.substr(t[start].offset, t[k].offset - t[start].offset), cursors);
      if (!one) return std::nullopt;
      if (!trimmed(*one).empty()) out += *one + ";\n";
    }
    start = k + 1;
  }
  if (nested != 0) return std::nullopt;
  return out;
}

}  // namespace

namespace {

// The readings whose routines' parameters hide the columns of their names in the body's
// statements: there a bare name is the parameter, not a column of a table the statement reads.
constexpr gsp::Dialect kParametersHideColumns[] = {gsp::Dialect::MySql};

// The names of a parameter list whose '(' is token `open`, lower case: each item's first word past
// its mode (IN, OUT, INOUT).
std::vector<std::string> parameter_names(const std::vector<gsp::Token>& t, std::size_t open, gsp::Dialect d) {
  std::vector<std::string> out;
  const std::size_t close = closing_token(t, open);
  bool named = false;
  for (std::size_t k = open + 1, depth = 0; k < close; ++k) {
    if (t[k].is_punct('(')) ++depth;
    else if (t[k].is_punct(')')) --depth;
    else if (depth == 0 && t[k].is_punct(',')) named = false;
    else if (depth == 0 && !named && t[k].kind == gsp::TokenKind::Word &&
             !(word_at(t, k, "in") || word_at(t, k, "out") || word_at(t, k, "inout"))) {
      out.push_back(base::ascii_lower(gsp::token_value(t[k], d)));
      named = true;
    }
  }
  return out;
}

// `body` with each bare name of a parameter standing as a value made a NULL: not a qualified
// name's part, a call, an alias, nor a name given a value (SET c = ..., which the statement
// changes, or a test c = ..., which a column read keeps judged). A body that inserts (INSERT INTO
// t (c)) names columns bare where no value stands, and is left as written.
std::string without_parameter_reads(std::string_view body, const std::vector<std::string>& names, gsp::Dialect d) {
  const auto tokens = gsp::tokenize(body, d);
  if (!tokens) return std::string(body);
  const auto& t = *tokens;
  for (std::size_t k = 0; k < t.size(); ++k)
    if (word_at(t, k, "insert") || word_at(t, k, "replace")) return std::string(body);
  std::string out;
  std::size_t from = 0;
  // Within an UPDATE's SET list, at the depth its items stand.
  bool in_set = false;
  int depth = 0;
  for (std::size_t k = 0; k < t.size() && t[k].kind != gsp::TokenKind::Eof; ++k) {
    if (t[k].is_punct('(')) ++depth;
    else if (t[k].is_punct(')')) --depth;
    else if (t[k].is_punct(';')) in_set = false;
    else if (depth == 0 && word_at(t, k, "set")) in_set = true;
    else if (depth == 0 && (word_at(t, k, "where") || word_at(t, k, "from") || word_at(t, k, "order") ||
                            word_at(t, k, "limit") || word_at(t, k, "returning")))
      in_set = false;
    // A backticked name is the parameter as much as a bare one.
    if (t[k].kind != gsp::TokenKind::Word || (t[k].quote && t[k].quote != '`')) continue;
    if (std::find(names.begin(), names.end(), base::ascii_lower(gsp::token_value(t[k], d))) == names.end()) continue;
    // A name a SET gives a value (SET c = ..., SET a = 1, c = 2) is the column it changes.
    const bool set = in_set && depth == 0 && k > 0 && (word_at(t, k - 1, "set") || t[k - 1].is_punct(',')) &&
                     k + 1 < t.size() && t[k + 1].is_op("=");
    if (set || (k > 0 && (t[k - 1].is_punct('.') || word_at(t, k - 1, "as"))) ||
        (k + 1 < t.size() && (t[k + 1].is_punct('.') || t[k + 1].is_punct('(') || t[k + 1].is_op(":="))))
      continue;
    out.append(body.substr(from, t[k].offset - from)).append("NULL");
    from = t[k].offset + t[k].text.size();
  }
  return out.append(body.substr(from));
}

std::optional<CreatedRoutine> routine_as_written(std::string_view keyword, std::string_view rest, gsp::Dialect d);

}  // namespace

std::optional<CreatedRoutine> routine_created(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  auto out = routine_as_written(keyword, rest, d);
  if (!out || !out->body || out->macro ||
      std::find(std::begin(kParametersHideColumns), std::end(kParametersHideColumns), d) == std::end(kParametersHideColumns))
    return out;
  // The parameter list follows the routine's name.
  const auto t = gsp::tokenize(rest, d);
  if (!t) return out;
  std::size_t open = 0;
  while (open < t->size() && !(*t)[open].is_punct('(') && (*t)[open].kind != gsp::TokenKind::Eof) ++open;
  if (open >= t->size() || !(*t)[open].is_punct('(')) return out;
  std::vector<std::string> names = parameter_names(*t, open, d);
  // The variables the body's outermost block declares hide the columns of their names as parameters
  // do. One an inner block declares hides them only within it, and is left out: the name stays the
  // column throughout, which keeps the reads outside that block.
  int blocks = 0;  // BEGIN ... END and CASE ... END [CASE] open around token k
  for (std::size_t k = 0; k + 1 < t->size(); ++k) {
    if (word_at(*t, k, "begin") || word_at(*t, k, "case")) ++blocks;
    else if (word_at(*t, k, "end") && !word_at(*t, k + 1, "if") && !word_at(*t, k + 1, "loop") &&
             !word_at(*t, k + 1, "while") && !word_at(*t, k + 1, "repeat"))
      --blocks;
    if (blocks != 1 || !word_at(*t, k, "declare") ||
        !(k == 0 || (*t)[k - 1].is_punct(';') || word_at(*t, k - 1, "begin")))
      continue;
    for (std::size_t v = k + 1; v < t->size() && (*t)[v].kind == gsp::TokenKind::Word; v += 2) {
      if (word_at(*t, v + 1, "cursor") || word_at(*t, v + 1, "condition") || word_at(*t, v + 1, "handler")) break;
      if (word_at(*t, v, "continue") || word_at(*t, v, "exit") || word_at(*t, v, "undo")) break;
      names.push_back(base::ascii_lower(gsp::token_value((*t)[v], d)));
      if (v + 1 >= t->size() || !(*t)[v + 1].is_punct(',')) break;
    }
  }
  if (!names.empty()) out->body = without_parameter_reads(*out->body, names, d);
  return out;
}

namespace {

// The readings whose servers refuse a replacement that changes the type a function returns
// (measured on PostgreSQL: "cannot change return type of existing function"), the old body staying.
constexpr gsp::Dialect kReplacementKeepsReturnType[] = {gsp::Dialect::PostgreSql};

// The readings whose servers keep a TEMP routine in a schema of its own, searched before the others
// (measured on DuckDB: a TEMP macro m runs for m() and main.m() beside main's m, which OR REPLACE
// makes anew without touching it).
struct TempRoutineHome {
  gsp::Dialect dialect;
  std::string_view schema;
};
constexpr TempRoutineHome kTempRoutineHomes[] = {{gsp::Dialect::DuckDb, "temp"}};

// The builtin types a return type may name, each spelling beside the name the server keeps for it:
// two spellings of one name are one type, and a replacement between them is taken.
struct TypeSpelling {
  std::string_view written, type;
};
constexpr TypeSpelling kBuiltinTypes[] = {
    {"int", "int4"},
    {"integer", "int4"},
    {"int4", "int4"},
    {"bigint", "int8"},
    {"int8", "int8"},
    {"smallint", "int2"},
    {"int2", "int2"},
    {"real", "float4"},
    {"float4", "float4"},
    {"double precision", "float8"},
    {"float8", "float8"},
    {"numeric", "numeric"},
    {"decimal", "numeric"},
    {"boolean", "bool"},
    {"bool", "bool"},
    {"text", "text"},
    {"varchar", "varchar"},
    {"character varying", "varchar"},
    {"char", "bpchar"},
    {"character", "bpchar"},
    {"bpchar", "bpchar"},
    {"name", "name"},
    {"bytea", "bytea"},
    {"date", "date"},
    {"time", "time"},
    {"time without time zone", "time"},
    {"timetz", "timetz"},
    {"time with time zone", "timetz"},
    {"timestamp", "timestamp"},
    {"timestamp without time zone", "timestamp"},
    {"timestamptz", "timestamptz"},
    {"timestamp with time zone", "timestamptz"},
    {"interval", "interval"},
    {"json", "json"},
    {"jsonb", "jsonb"},
    {"uuid", "uuid"},
    {"xml", "xml"},
    {"void", "void"},
    {"record", "record"},
    {"trigger", "trigger"},
    {"oid", "oid"},
    {"money", "money"},
    {"inet", "inet"},
    {"cidr", "cidr"},
};

// The type a function returns (RETURNS [SETOF] type, from the tokens after its name at `from`) in
// `r.returns`, as the server compares it: words in lower case, its catalog schema and its
// modifiers ((n), which it does not keep) left out, an array's dimensions one "[]".
void returned_type(const std::vector<gsp::Token>& t, std::size_t from, gsp::Dialect d, CreatedRoutine& r) {
  static constexpr std::string_view kClauses[] = {"language", "as", "return", "begin", "immutable", "stable",
                                                  "volatile", "strict", "called", "security", "external", "cost",
                                                  "rows", "support", "parallel", "leakproof", "not", "set", "window",
                                                  "transform", "reset"};
  std::size_t k = from;
  if (k < t.size() && t[k].is_punct('(')) k = closing_token(t, k) + 1;
  if (!word_at(t, k, "returns")) return;
  std::string form, type;
  bool array = false, modified = false;
  for (++k; k < t.size() && t[k].kind != gsp::TokenKind::Eof; ++k) {
    if (std::any_of(std::begin(kClauses), std::end(kClauses), [&](std::string_view w) { return word_at(t, k, w); }))
      break;
    if (t[k].is_punct('(') && !word_at(t, k - 1, "table")) {
      k = closing_token(t, k);
      modified = true;
      continue;
    }
    if (t[k].is_punct('[')) {
      while (k < t.size() && !t[k].is_punct(']') && t[k].kind != gsp::TokenKind::Eof) ++k;
      array = true;
      continue;
    }
    // A quoted name is a type's own name as the catalog keeps it, never a spelling the grammar
    // reads ("char" is the one-byte type, "character varying" none): it stays quoted to tell it apart.
    const std::string w = t[k].kind == gsp::TokenKind::Word && !t[k].quote
                              ? base::ascii_lower(t[k].text)
                              : t[k].quote ? '"' + gsp::token_value(t[k], d) + '"' : gsp::token_value(t[k], d);
    if (w == "pg_catalog" && k + 1 < t.size() && t[k + 1].is_punct('.')) {
      ++k;
      continue;
    }
    form += (form.empty() ? "" : " ") + w;
    if (w != "setof") type += (type.empty() ? "" : " ") + w;
  }
  const auto known = std::find_if(std::begin(kBuiltinTypes), std::end(kBuiltinTypes),
                                  [&](const TypeSpelling& s) {
                                    return s.written == type ||
                                           (s.written == s.type && type == '"' + std::string(s.type) + '"');
                                  });
  // float(p) is float4 or float8 by its p.
  r.returns_builtin = known != std::end(kBuiltinTypes) && !(modified && type == "float");
  if (r.returns_builtin) form = (form.starts_with("setof ") ? "setof " : "") + std::string(known->type);
  r.returns = form + (array ? "[]" : "");
}

// The items of a parameter list in the form tokens_key gives it (tokens between single blanks),
// split at its commas outside brackets.
std::vector<std::vector<std::string_view>> parameter_items(std::string_view key) {
  std::vector<std::vector<std::string_view>> items(1);
  int depth = 0;
  for (std::size_t at = 0; at < key.size();) {
    const std::size_t end = std::min(key.find(' ', at), key.size());
    const std::string_view tok = key.substr(at, end - at);
    at = end + 1;
    if (tok.empty()) continue;
    if (tok == "(") ++depth;
    else if (tok == ")") --depth;
    if (depth == 0 && tok == ",") items.emplace_back();
    else items.back().push_back(tok);
  }
  return items;
}

// A function's OUT parameters are what it returns, not what tells it apart: they leave its
// parameters (in the form tokens_key gives them), and where it names no RETURNS, the one OUT
// parameter's type is the type it returns (a record where there are more).
void results_apart(CreatedRoutine& r, gsp::Dialect d) {
  const std::vector<std::vector<std::string_view>> items = parameter_items(r.parameters);
  std::string kept;
  std::vector<std::vector<std::string_view>> results;
  for (const auto& item : items) {
    if (!item.empty() && item.front() == "out") {
      results.emplace_back(item.begin() + 1, item.end());
      continue;
    }
    if (!kept.empty()) kept += ", ";
    for (const std::string_view tok : item) kept += std::string(tok) + ' ';
  }
  if (results.empty()) return;
  r.parameters = std::move(kept);
  if (!r.returns.empty()) return;
  std::string type = "record";
  if (results.size() == 1 && !results[0].empty()) {
    // [name] type: a lone word, or words that spell a builtin type whole, are the type.
    std::string whole;
    for (const std::string_view tok : results[0]) whole += (whole.empty() ? "" : " ") + std::string(tok);
    const bool bare_type = results[0].size() == 1 || std::any_of(std::begin(kBuiltinTypes), std::end(kBuiltinTypes),
                                                                 [&](const TypeSpelling& s) { return s.written == whole; });
    type.clear();
    for (std::size_t k = bare_type ? 0 : 1; k < results[0].size(); ++k) type += std::string(results[0][k]) + ' ';
  }
  // The tokens point into the text they are read from.
  const std::string written = "() RETURNS " + type;
  if (const auto tokens = gsp::tokenize(written, d)) returned_type(*tokens, 0, d, r);
}

std::optional<CreatedRoutine> routine_as_written(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  const auto words = create_words(keyword, rest, d);
  if (!words) return std::nullopt;
  const auto& t = words->t;
  auto word = [&](std::size_t i, std::string_view w) { return words->word(i, w); };
  // FUNCTION comes first, past OR REPLACE, TEMP, AGGREGATE and DEFINER = user (a trigger or an event
  // that runs a function makes none). A MACRO is a function under another word: its body runs where
  // it is called, and no engine that lacks the word runs the text.
  // CREATE OR ALTER and PROC (for PROCEDURE) are T-SQL's spellings.
  std::size_t i = words->kind_at({"or", "replace", "alter", "temp", "temporary", "aggregate"},
                                 {"function", "macro", "aggregate", "procedure", "proc", "trigger", "view", "event", "sql"});
  if (!word(i, "function") && !word(i, "macro") && !word(i, "procedure") && !word(i, "proc")) return std::nullopt;
  CreatedRoutine out;
  out.procedure = word(i, "procedure") || word(i, "proc");
  // A macro's body is an expression or a query even where it is a lone literal (AS 'n').
  const bool macro = word(i, "macro");
  ++i;
  if (word(i, "if") && word(i + 1, "not") && word(i + 2, "exists")) {
    out.if_absent = true;
    i += 3;
  }
  bool temp = false;
  for (std::size_t k = 0; k < i; ++k) {
    out.replaces = out.replaces || word(k, "replace") || word(k, "alter");
    temp = temp || word(k, "temp") || word(k, "temporary");
  }
  out.replaces = out.replaces || keyword == "ALTER";
  // A qualified name: the last part names the function.
  i = dotted_name(t, i, d, out.name, out.schema);
  if (out.name.empty()) return std::nullopt;
  for (const TempRoutineHome& row : kTempRoutineHomes)
    if (temp && row.dialect == d) {
      out.schema = row.schema;
      out.temporary = true;
    }
  if (std::find(std::begin(kReplacementKeepsReturnType), std::end(kReplacementKeepsReturnType), d) !=
      std::end(kReplacementKeepsReturnType))
    returned_type(t, i + 1, d, out);
  // The parameter list tells overloads apart. A default given by a query (x := (SELECT ...)) is
  // read where the call leaves the parameter out, which the body alone does not show.
  bool queried_default = false;
  if (i + 1 < t.size() && t[i + 1].is_punct('(')) {
    const std::size_t close = closing_token(t, i + 1);
    out.parameters = tokens_key(t, i + 1, close);
    if (!out.procedure && std::find(std::begin(kReplacementKeepsReturnType), std::end(kReplacementKeepsReturnType), d) !=
                              std::end(kReplacementKeepsReturnType))
      results_apart(out, d);
    for (std::size_t j = i + 2; j < close; ++j)
      for (std::string_view q : {"select", "from", "with", "values", "table"})
        queried_default = queried_default || word(j, q);
  }
  if (queried_default) return out;
  // A procedure's body may be one statement written bare after its parameters and characteristics
  // (CREATE PROCEDURE p() READS SQL DATA SELECT ...).
  if (out.procedure && i + 1 < t.size() && t[i + 1].is_punct('(')) {
    std::size_t j = closing_token(t, i + 1) + 1;
    for (;;) {
      if (word(j, "comment") && j + 1 < t.size() && t[j + 1].kind == gsp::TokenKind::String) j += 2;
      else if (word(j, "language") && word(j + 1, "sql")) j += 2;
      else if (word(j, "not") && word(j + 1, "deterministic")) j += 2;
      else if (word(j, "deterministic")) j += 1;
      else if ((word(j, "contains") || word(j, "no")) && word(j + 1, "sql")) j += 2;
      else if ((word(j, "reads") || word(j, "modifies")) && word(j + 1, "sql") && word(j + 2, "data")) j += 3;
      else if (word(j, "sql") && word(j + 1, "security")) j += 3;
      else break;
    }
    for (std::string_view first : {"select", "with", "table", "values", "insert", "update", "delete", "replace", "call"})
      if (word(j, first)) {
        out.body = std::string(rest.substr(t[j].offset));
        return out;
      }
  }
  // The body, where it is a query the text shows: RETURN e, or a SQL-language body given as one
  // literal text. Any other body (another language, a block of code) cannot be read.
  int depth = 0;
  std::optional<std::string> literal;
  bool sql = false, other_language = false;
  // A body given as a literal text, read where it is called, reads its bare names under the scope
  // the routine sets (SET search_path = s): it is read after that SET. A RETURN or BEGIN ATOMIC body
  // is read where the routine is made, under the scope in force there.
  std::string scope;
  const auto scoped = [&](std::string body) { return scope.empty() ? body : scope + ";\n" + body; };
  for (std::size_t j = i + 1; j < t.size() && t[j].kind != gsp::TokenKind::Eof; ++j) {
    if (t[j].is_punct('(')) ++depth;
    else if (t[j].is_punct(')')) --depth;
    if (depth != 0) continue;
    if (word(j, "return")) {
      out.body = "SELECT " + std::string(rest.substr(t[j].offset + t[j].text.size()));
      return out;
    }
    // BEGIN ATOMIC ... END holds the SQL statements the routine runs; a block of statements
    // (BEGIN [NOT ATOMIC] ... END) runs them where each is one the reading follows.
    if (word(j, "begin")) {
      if (!word(j + 1, "atomic")) {
        if (auto run = block_statements(t, rest, j))
          out.body = std::move(*run);
        return out;
      }
      if (j + 2 >= t.size() || t[j + 2].kind == gsp::TokenKind::Eof) return out;
      std::size_t last = j + 2;
      for (std::size_t k = j + 2; k < t.size() && t[k].kind != gsp::TokenKind::Eof; ++k) last = k;
      const std::size_t end = word(last, "end") ? t[last].offset : rest.size();
      out.body = std::string(rest.substr(t[j + 2].offset, end - t[j + 2].offset));
      return out;
    }
    if (word(j, "set") && j + 1 < t.size() && scopes_names(gsp::token_value(t[j + 1], d))) {
      // SET s FROM CURRENT takes the scope in force where the routine is made, which a call may not have.
      if (word(j + 2, "from")) return out;
      static constexpr std::string_view kClauses[] = {"language", "as", "return", "begin", "immutable", "stable",
                                                      "volatile", "strict", "called", "security", "external",
                                                      "cost", "rows", "support", "parallel", "leakproof", "not",
                                                      "set", "window", "returns", "transform", "reset"};
      std::size_t k = j + 2;
      while (k < t.size() && t[k].kind != gsp::TokenKind::Eof &&
             std::none_of(std::begin(kClauses), std::end(kClauses), [&](std::string_view w) { return word(k, w); }))
        ++k;
      const std::size_t end = k < t.size() ? t[k].offset : rest.size();
      scope += (scope.empty() ? "SET " : ";\nSET ") + std::string(rest.substr(t[j + 1].offset, end - t[j + 1].offset));
      j = k - 1;
      continue;
    }
    if (word(j, "language") && j + 1 < t.size()) {
      const std::string lang = base::ascii_lower(gsp::token_value(t[j + 1], d));
      (lang == "sql" ? sql : other_language) = true;
    }
    // A procedure's body written bare after AS is the statements it runs (AS SELECT ...), no
    // expression; any other (a block of code) cannot be read.
    if (out.procedure && !macro && word(j, "as") && j + 1 < t.size() && t[j + 1].kind != gsp::TokenKind::String &&
        !word(j + 1, "begin")) {
      for (std::string_view first : {"select", "with", "table", "values", "insert", "update", "delete", "merge", "call"})
        if (word(j + 1, first)) out.body = std::string(rest.substr(t[j + 1].offset));
      return out;
    }
    // A body written bare after AS (a macro's, or a SQL function's where the dialect takes one so):
    // AS TABLE q runs the query q, any other the expression it gives. Further overloads may follow,
    // each its parameter list and body (AS a + 1, (a, b) AS a + b).
    if (word(j, "as") && j + 1 < t.size() && (macro || t[j + 1].kind != gsp::TokenKind::String) &&
        t[j + 1].kind != gsp::TokenKind::Eof && !word(j + 1, "return") && !word(j + 1, "begin")) {
      std::size_t past = i + 1;
      out.macro = i + 1 < t.size() && t[i + 1].is_punct('(') ? macro_parameters(t, rest, i + 1, d, past)
                                                             : std::vector<CreatedRoutine::Parameter>{};
      // A macro's calls name the macros they run when it runs, not when it is made.
      out.late_bound = true;
      std::size_t next = macro_body(t, rest, j + 1, out);
      while (next < t.size()) {
        CreatedRoutine more;
        more.name = out.name;
        more.late_bound = true;
        more.macro = macro_parameters(t, rest, next, d, past);
        more.parameters = tokens_key(t, next, past - 1);
        if (!word(past, "as")) break;
        next = macro_body(t, rest, past + 1, more);
        out.overloads.push_back(std::move(more));
      }
      return out;
    }
    if (word(j, "as") && j + 1 < t.size() && t[j + 1].kind == gsp::TokenKind::String) {
      // Two texts name an object file and a symbol: code the text does not show.
      if (j + 2 < t.size() && t[j + 2].is_punct(',')) return out;
      literal = gsp::token_value(t[j + 1], d);
    }
  }
  // A body given as a literal text is read where it runs, its calls with it; a RETURN or BEGIN
  // ATOMIC body binds the routines it calls where it is made.
  if (literal && sql && !other_language) {
    out.body = scoped(std::move(*literal));
    out.late_bound = true;
  }
  return out;
}

}  // namespace

std::vector<CreatedRoutine> routines_created(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  std::vector<CreatedRoutine> out;
  if (auto r = routine_created(keyword, rest, d)) {
    std::vector<CreatedRoutine> more = std::move(r->overloads);
    r->overloads.clear();
    out.push_back(std::move(*r));
    for (auto& m : more) out.push_back(std::move(m));
  }
  return out;
}

std::optional<std::string> macro_body_called(const CreatedRoutine& r, const std::vector<CallArgument>& args,
                                             gsp::Dialect d) {
  if (!r.macro || !r.body) return std::nullopt;
  const auto& params = *r.macro;
  std::vector<std::optional<std::string>> given(params.size());
  std::size_t position = 0;
  for (const auto& a : args) {
    std::size_t k = position;
    if (!a.name.empty()) {
      k = 0;
      while (k < params.size() && params[k].name != a.name) ++k;
    } else {
      ++position;
    }
    if (k >= params.size() || given[k]) return std::nullopt;
    given[k] = a.sql;
  }
  for (std::size_t k = 0; k < params.size(); ++k)
    if (!given[k] && !(given[k] = params[k].fallback)) return std::nullopt;
  const auto tokens = gsp::tokenize(*r.body, d);
  if (!tokens) return std::nullopt;
  const auto& t = *tokens;
  // A parameter stands where a name of it is a value: not a qualified name's later part, a called
  // function, an alias, nor the parameter a named argument sets.
  std::string out;
  std::size_t copied = 0;
  for (std::size_t k = 0; k < t.size() && t[k].kind != gsp::TokenKind::Eof; ++k) {
    if (t[k].kind != gsp::TokenKind::Word) continue;
    if (k > 0 && (t[k - 1].is_punct('.') || (t[k - 1].kind == gsp::TokenKind::Word && !t[k - 1].quote &&
                                               base::ascii_lower(t[k - 1].text) == "as")))
      continue;
    if (k + 1 < t.size() && (t[k + 1].is_punct('(') || t[k + 1].is_op(":=") || t[k + 1].is_op("=>"))) continue;
    const std::string name = base::ascii_lower(gsp::token_value(t[k], d));
    std::size_t p = 0;
    while (p < params.size() && params[p].name != name) ++p;
    if (p == params.size()) continue;
    out += r.body->substr(copied, t[k].offset - copied) + "(" + *given[p] + ")";
    copied = t[k].offset + t[k].text.size();
  }
  return out + r.body->substr(copied);
}

namespace {

bool same_signature(std::string_view named, std::string_view made);

// What becomes of a routine standing where a making of its schema, name and parameters meets it.
enum class Met { Replaced, Refused, Unsure };
Met making_meets(const CreatedRoutine& standing, const CreatedRoutine& made) {
  // IF NOT EXISTS keeps the one there; a plain making over one is refused.
  if (made.if_absent || !made.replaces) return Met::Refused;
  if (made.returns.empty() && standing.returns.empty()) return Met::Replaced;
  if (made.returns == standing.returns) return Met::Replaced;
  // Two builtin types that differ: the server refuses the change. Two spellings the text does not
  // tell apart (a type of the schema's, a table's row) may be one type.
  return made.returns_builtin && standing.returns_builtin ? Met::Refused : Met::Unsure;
}

}  // namespace

std::vector<const CreatedRoutine*> routines_called(const std::vector<CreatedRoutine>& routines, std::string_view name,
                                                   bool procedure, std::string_view schema) {
  // A later making meets an earlier one of the same schema and parameters only: s.m() and a bare
  // m() made after it are two routines, either of which a call may run, and so are a macro of a
  // table and a scalar one. One the text may roll back replaces none, after which the earlier may
  // stand.
  struct Standing {
    const CreatedRoutine* r;
    bool maybe_gone;  // a drop may have dropped it
  };
  std::vector<Standing> standing;
  const auto same_key = [](const CreatedRoutine& a, const CreatedRoutine& b) {
    return a.schema == b.schema && a.parameters == b.parameters && a.table == b.table;
  };
  for (const CreatedRoutine& r : routines) {
    if (r.procedure != procedure || r.name != name ||
        !(schema.empty() || r.schema == schema || (!procedure && (r.schema.empty() || r.temporary))))
      continue;
    if (r.dropped) {
      // A drop surely names a routine of its schema, of its kind of macro, and of its parameters,
      // or the one of its name where it lists none; any other it may have dropped, or may not.
      // One not said to be of a table drops the table macro of the name where no scalar one may stand.
      const bool table = r.table || (r.either_macro && std::none_of(standing.begin(), standing.end(), [&](const Standing& s) {
                                       return !s.r->table && (s.r->schema == r.schema || s.r->schema.empty() || r.schema.empty());
                                     }));
      std::size_t named = 0;
      for (const Standing& s : standing)
        if (s.r->schema == r.schema && s.r->table == table) ++named;
      std::erase_if(standing, [&](Standing& s) {
        if (s.r->schema != r.schema && !s.r->schema.empty() && !r.schema.empty()) return false;
        if (r.parameters_given && !same_signature(r.parameters, s.r->parameters)) return false;
        const bool surely =
            !r.undoable && !r.drop_unsure && s.r->schema == r.schema && s.r->table == table && (r.parameters_given || named == 1);
        s.maybe_gone = s.maybe_gone || !surely;
        return surely;
      });
      continue;
    }
    bool place = true, met = false;
    std::erase_if(standing, [&](Standing& s) {
      if (!same_key(*s.r, r)) return false;
      if (!met) place = false;
      met = true;
      if (r.undoable) {
        place = true;
        return false;
      }
      switch (making_meets(*s.r, r)) {
        case Met::Replaced: place = true; return true;
        case Met::Unsure: place = true; return false;
        case Met::Refused: place = place || s.maybe_gone; return false;
      }
      return false;
    });
    if (place) standing.push_back({&r, false});
  }
  std::vector<const CreatedRoutine*> out;
  for (auto s = standing.rbegin(); s != standing.rend(); ++s) out.push_back(s->r);
  return out;
}

namespace {
// The readings whose DROP FUNCTION | PROCEDURE names one routine only (measured on MariaDB: a list
// is a syntax error), so that a list drops none.
constexpr gsp::Dialect kDropNamesOne[] = {gsp::Dialect::MySql};
}  // namespace

std::vector<CreatedRoutine> routines_dropped(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  std::vector<CreatedRoutine> out;
  if (keyword != "DROP") return out;
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return out;
  const CreateWords w{*tokens};
  const auto& t = w.t;
  std::size_t i = 1;
  std::vector<bool> kinds;  // procedure or not
  bool table = false;
  if (w.word(0, "function")) {
    kinds = {false};
  } else if (w.word(0, "procedure") || w.word(0, "proc")) {
    kinds = {true};
  } else if (w.word(0, "routine")) {
    kinds = {false, true};
  } else if (w.word(0, "macro")) {
    kinds = {false};
    if (w.word(1, "table")) {
      table = true;
      ++i;
    }
  } else {
    return out;
  }
  // IF EXISTS drops those that stand; without it one missing fails the whole statement.
  bool if_exists = false;
  if (w.word(i, "if") && w.word(i + 1, "exists")) {
    i += 2;
    if_exists = true;
  }
  std::size_t names = 0;
  for (;;) {
    CreatedRoutine r;
    r.dropped = true;
    r.table = table;
    r.either_macro = !table && kinds == std::vector<bool>{false};
    const std::size_t last = dotted_name(t, i, d, r.name, r.schema);
    if (r.name.empty()) break;
    i = last + 1;
    if (i < t.size() && t[i].is_punct('(')) {
      const std::size_t close = closing_token(t, i);
      r.parameters = tokens_key(t, i, close);
      r.parameters_given = true;
      i = close + 1;
    }
    ++names;
    for (const bool procedure : kinds) {
      r.procedure = procedure;
      out.push_back(r);
    }
    if (i >= t.size() || !t[i].is_punct(',')) break;
    ++i;
  }
  if (names > 1 && std::find(std::begin(kDropNamesOne), std::end(kDropNamesOne), d) != std::end(kDropNamesOne))
    return {};
  if (names > 1 && !if_exists)
    for (CreatedRoutine& r : out) r.drop_unsure = true;
  return out;
}

std::string schema_called(const gsp::ObjectName& name) {
  std::string out;
  for (std::size_t k = 0; k + 1 < name.parts.size(); ++k) {
    const gsp::Ident& p = name.parts[k];
    out += (out.empty() ? "" : ".") + (p.quote ? p.value : base::ascii_lower(p.value));
  }
  return out;
}

namespace {
// The readings whose servers look for a routine called bare only in one schema by default (measured
// on DuckDB: a bare m() runs main's m, not s.m). PostgreSQL is not among them: its search path
// begins with the schema named as the session's user, which the text does not tell.
struct BareCallHome {
  gsp::Dialect dialect;
  std::string_view schema;
};
constexpr BareCallHome kBareCallHomes[] = {{gsp::Dialect::DuckDb, "main"}};
}  // namespace

std::string schema_called(const gsp::ObjectName& name, gsp::Dialect d) {
  std::string out = schema_called(name);
  if (!out.empty() || name.parts.size() != 1) return out;
  for (const BareCallHome& row : kBareCallHomes)
    if (row.dialect == d) return std::string(row.schema);
  return out;
}

std::optional<std::string> routine_rescoped(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (keyword != "ALTER") return std::nullopt;
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return std::nullopt;
  const CreateWords words{*tokens};
  const auto& t = words.t;
  if (!words.word(0, "function") && !words.word(0, "procedure") && !words.word(0, "routine")) return std::nullopt;
  std::string name;
  std::size_t i = 1;
  while (i < t.size() && t[i].kind == gsp::TokenKind::Word) {
    name = routine_key(gsp::token_value(t[i], d), t[i].quote, d);
    if (i + 1 >= t.size() || !t[i + 1].is_punct('.')) break;
    i += 2;
  }
  int depth = 0;
  for (std::size_t j = i + 1; !words.end(j); ++j) {
    if (t[j].is_punct('(')) ++depth;
    else if (t[j].is_punct(')')) --depth;
    // SET search_path TO ..., = ... or FROM CURRENT gives the routine a scope; SET SCHEMA s without
    // them moves the routine to s.
    else if (depth == 0 && words.word(j, "set") && j + 2 < t.size() && scopes_names(gsp::token_value(t[j + 1], d)) &&
             (t[j + 2].is_op("=") || words.word(j + 2, "to") || words.word(j + 2, "from")))
      return name;
  }
  return std::nullopt;
}

namespace {

// The statements that run a stored procedure named after their keyword; EXECUTE also runs a
// statement the text prepared under that name, and EXECUTE IMMEDIATE a text.
constexpr std::string_view kProcedureCallWords[] = {"CALL", "EXEC", "EXECUTE"};

// A name part as CreatedRoutine::schema holds one: a quoted part as written, a bare one in lower case.
std::string part_key(const gsp::Token& t, gsp::Dialect d) {
  return t.quote ? gsp::token_value(t, d) : base::ascii_lower(gsp::token_value(t, d));
}

// The items of a parameter list in the form tokens_key gives it, each the tokens that may give its
// type: past its mode (IN, OUT, INOUT, VARIADIC) and up to its default.
std::vector<std::vector<std::string_view>> signature_items(std::string_view key) {
  std::vector<std::vector<std::string_view>> out;
  for (const std::vector<std::string_view>& item : parameter_items(key)) {
    std::vector<std::string_view>& kept = out.emplace_back();
    int depth = 0;
    for (const std::string_view tok : item) {
      if (tok == "(") ++depth;
      else if (tok == ")") --depth;
      if (depth == 0 && (tok == "default" || tok == "=")) break;
      if (kept.empty() && (tok == "in" || tok == "out" || tok == "inout" || tok == "variadic")) continue;
      kept.push_back(tok);
    }
  }
  if (out.size() == 1 && out[0].empty()) out.clear();
  return out;
}

// Whether a list of parameters a statement names a routine by (types, names before them or not)
// is the list the routine was made with.
bool same_signature(std::string_view named, std::string_view made) {
  const auto a = signature_items(named), m = signature_items(made);
  if (a.size() != m.size()) return false;
  const auto tail = [](const std::vector<std::string_view>& v) { return std::vector(v.begin() + (v.empty() ? 0 : 1), v.end()); };
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k] != m[k] && a[k] != tail(m[k]) && (a[k].size() < 2 || tail(a[k]) != tail(m[k]))) return false;
  return true;
}

// The text a string literal token holds, or nothing for any other token.
std::optional<std::string> string_value(const gsp::Token& t, gsp::Dialect d) {
  if (t.kind != gsp::TokenKind::String) return std::nullopt;
  return gsp::token_value(t, d);
}

// sp_rename's arguments from token `i`: @objname, @newname and @objtype, by position or by name.
std::optional<RoutineMoved> renamed_by_procedure(const std::vector<gsp::Token>& t, std::size_t i, gsp::Dialect d) {
  static constexpr std::string_view kNames[] = {"@objname", "@newname", "@objtype"};
  std::optional<std::string> given[3];
  for (std::size_t position = 0; i < t.size() && t[i].kind != gsp::TokenKind::Eof && !t[i].is_punct(';');) {
    std::size_t k = position++;
    if (t[i].text.starts_with("@") && i + 1 < t.size() && t[i + 1].is_op("=")) {
      const std::string name = base::ascii_lower(t[i].text);
      k = 0;
      while (k < 3 && kNames[k] != name) ++k;
      i += 2;
    }
    if (k >= 3 || i >= t.size() || given[k]) return std::nullopt;
    if (!(given[k] = string_value(t[i], d))) return std::nullopt;
    ++i;
    if (i < t.size() && t[i].is_punct(',')) ++i;
  }
  // Only an object's rename moves a routine: a column's, an index's or a type's does not.
  if (!given[0] || !given[1] || given[1]->empty() || (given[2] && base::ascii_lower(*given[2]) != "object"))
    return std::nullopt;
  const auto old = gsp::tokenize(*given[0], d);
  if (!old) return std::nullopt;
  RoutineMoved out;
  const std::size_t last = dotted_name(*old, 0, d, out.name, out.schema);
  if (out.name.empty() || !(last + 1 >= old->size() || (*old)[last + 1].kind == gsp::TokenKind::Eof))
    return std::nullopt;
  // The new name is taken as written, a dot and all.
  out.to_name = base::ascii_lower(*given[1]);
  return out;
}

}  // namespace

std::optional<RoutineMoved> routine_moved(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (keyword != "ALTER" && std::find(std::begin(kProcedureCallWords), std::end(kProcedureCallWords), keyword) ==
                                std::end(kProcedureCallWords))
    return std::nullopt;
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return std::nullopt;
  const CreateWords w{*tokens};
  const auto& t = w.t;
  RoutineMoved out;
  if (keyword != "ALTER") {
    std::size_t i = 0;
    if (t.size() > 2 && t[0].text.starts_with("@") && t[1].is_op("=")) i = 2;
    std::string name, schema;
    i = dotted_name(t, i, d, name, schema);
    if (name != "sp_rename" || !(schema.empty() || schema == "sys" || schema == "dbo")) return std::nullopt;
    return renamed_by_procedure(t, i + 1, d);
  }
  if (w.word(0, "schema")) {
    // ALTER SCHEMA s TRANSFER [OBJECT::]name
    if (t.size() < 4 || t[1].kind != gsp::TokenKind::Word || !w.word(2, "transfer")) return std::nullopt;
    out.to_schema = part_key(t[1], d);
    std::size_t i = 3;
    if (w.word(i, "object") && i + 1 < t.size() && (t[i + 1].is_op("::") || t[i + 1].is_op(":"))) {
      i += 2;
      if (i < t.size() && t[i].is_op(":")) ++i;
    }
    const std::size_t last = dotted_name(t, i, d, out.name, out.schema);
    if (out.name.empty() || !w.end(last + 1)) return std::nullopt;
    out.to_name = out.name;
    return out;
  }
  if (w.word(0, "function")) out.procedure = false;
  else if (w.word(0, "procedure") || w.word(0, "proc")) out.procedure = true;
  else if (!w.word(0, "routine")) return std::nullopt;
  std::size_t i = dotted_name(t, 1, d, out.name, out.schema);
  if (out.name.empty()) return std::nullopt;
  ++i;
  if (i < t.size() && t[i].is_punct('(')) {
    const std::size_t close = closing_token(t, i);
    out.parameters = tokens_key(t, i, close);
    i = close + 1;
  }
  if (w.word(i, "rename") && w.word(i + 1, "to")) {
    std::string schema;
    const std::size_t last = dotted_name(t, i + 2, d, out.to_name, schema);
    if (out.to_name.empty() || !schema.empty() || !w.end(last + 1)) return std::nullopt;
    return out;
  }
  if (w.word(i, "set") && w.word(i + 1, "schema") && i + 2 < t.size() && t[i + 2].kind == gsp::TokenKind::Word &&
      w.end(i + 3)) {
    out.to_name = out.name;
    out.to_schema = part_key(t[i + 2], d);
    return out;
  }
  return std::nullopt;
}

namespace {
// The readings whose engines commit the transaction at each making of a routine (and at its drop
// or rename): a rollback after it undoes none of them.
constexpr gsp::Dialect kMakingsCommit[] = {gsp::Dialect::MySql};
}  // namespace

bool rolls_back(const std::vector<gsp::Statement>& statements, gsp::Dialect d) {
  if (std::find(std::begin(kMakingsCommit), std::end(kMakingsCommit), d) != std::end(kMakingsCommit)) return false;
  // A transaction opened explicitly rolls back at its COMMIT or END where a statement in it failed,
  // which the text cannot tell.
  return std::any_of(statements.begin(), statements.end(), [](const gsp::Statement& s) {
    const auto* o = s.as<gsp::OtherStatement>();
    return o && (o->keyword == "ROLLBACK" || o->keyword == "ABORT" ||
                 (o->keyword == "BEGIN" && begin_opens_transaction(o->rest)) ||
                 (o->keyword == "START" && starts_with_word(past_comments(o->rest), "transaction")));
  });
}

std::vector<std::pair<std::size_t, std::size_t>> move_routines(std::vector<CreatedRoutine>& routines,
                                                               const RoutineMoved& m, bool undoable) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const std::size_t made = routines.size();
  for (std::size_t k = 0; k < made; ++k) {
    const CreatedRoutine& r = routines[k];
    if (r.dropped || r.name != m.name || (m.procedure && r.procedure != *m.procedure)) continue;
    // Both named in a schema, and in two: surely two routines. A bare name may be either.
    if (r.schema != m.schema && !r.schema.empty() && !m.schema.empty()) continue;
    const bool surely =
        !undoable && r.schema == m.schema && (!m.parameters || same_signature(*m.parameters, r.parameters));
    CreatedRoutine copy = r;
    copy.name = m.to_name;
    if (m.to_schema) copy.schema = *m.to_schema;
    // Under its new name it is made where the move stands, as a plain making: onto a name standing
    // the server refuses the move.
    copy.replaces = false;
    copy.if_absent = false;
    copy.undoable = undoable;
    if (surely) {
      CreatedRoutine gone;
      gone.dropped = true;
      gone.name = r.name;
      gone.schema = r.schema;
      gone.procedure = r.procedure;
      gone.table = r.table;
      gone.parameters = r.parameters;
      gone.parameters_given = true;
      routines.push_back(std::move(gone));
    }
    routines.push_back(std::move(copy));
    out.emplace_back(k, routines.size() - 1);
  }
  return out;
}

namespace {

// `body` with each read of the firing row's column (NEW.c, OLD.c) made a NULL, the columns so read
// added to `columns` as written.
std::string without_row_reads(std::string_view body, gsp::Dialect d, std::vector<std::string>& columns) {
  const auto tokens = gsp::tokenize(body, d);
  if (!tokens) return std::string(body);
  const auto& t = *tokens;
  std::string out;
  std::size_t from = 0;
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i].kind != gsp::TokenKind::Word || t[i].quote || !t[i + 1].is_punct('.') ||
        t[i + 2].kind != gsp::TokenKind::Word || (i > 0 && t[i - 1].is_punct('.')))
      continue;
    const std::string row = base::ascii_lower(t[i].text);
    if (row != "new" && row != "old") continue;
    columns.emplace_back(t[i + 2].text);
    out.append(body.substr(from, t[i].offset - from)).append("NULL");
    from = t[i + 2].offset + t[i + 2].text.size();
    i += 2;
  }
  return out.append(body.substr(from));
}

// A body that reads the rows its firing statement changed as the tables `inserted` and `deleted`,
// with each such name the trigger's table: they hold that table's columns, the old values among them.
std::string changed_rows_read(std::string_view body, gsp::Dialect d, std::string_view table) {
  const auto tokens = gsp::tokenize(body, d);
  if (!tokens) return std::string(body);
  const auto& t = *tokens;
  std::string out;
  std::size_t from = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // As a relation: after FROM, JOIN or a FROM list's comma (a column may be named deleted).
    if (t[i].kind != gsp::TokenKind::Word || t[i].quote || i == 0 ||
        !(word_at(t, i - 1, "from") || word_at(t, i - 1, "join") || t[i - 1].is_punct(',')))
      continue;
    const std::string name = base::ascii_lower(t[i].text);
    if (name != "inserted" && name != "deleted") continue;
    out.append(body.substr(from, t[i].offset - from)).append(table);
    from = t[i].offset + t[i].text.size();
  }
  return out.append(body.substr(from));
}

// The firing row's columns a body's SETs give values: SET NEW.c = e [, NEW.d := f], wherever the
// SET stands in the body.
std::vector<std::string> row_set(std::string_view body, gsp::Dialect d) {
  std::vector<std::string> out;
  const auto tokens = gsp::tokenize(body, d);
  if (!tokens) return out;
  const auto& t = *tokens;
  bool in_set = false;
  int depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].is_punct('(')) ++depth;
    else if (t[i].is_punct(')')) --depth;
    else if (t[i].is_punct(';')) in_set = false;
    else if (depth == 0 && word_at(t, i, "set")) in_set = true;
    if (!in_set || depth != 0 || !(word_at(t, i, "set") || t[i].is_punct(','))) continue;
    if (i + 4 < t.size() && word_at(t, i + 1, "new") && t[i + 2].is_punct('.') && t[i + 3].kind == gsp::TokenKind::Word &&
        (t[i + 4].is_op("=") || t[i + 4].is_op(":=")))
      out.emplace_back(t[i + 3].text);
  }
  return out;
}

// A body's SET of the firing row's columns or of variables (SET NEW.c = e, @v = e): the values it
// computes, which the row then holds.
std::string set_values(std::string_view items) {
  std::string out;
  for (std::string_view item : top_level_items(items)) {
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    out += (out.empty() ? "SELECT " : ", ") + std::string(trimmed(item.substr(eq + 1)));
  }
  return out;
}

}  // namespace

std::optional<FiredBody> fired_body(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (keyword == "BEGIN") {
    if (!starts_with_word(past_comments(rest), "not") && !starts_with_word(past_comments(rest), "atomic"))
      return std::nullopt;
    const std::string block = "BEGIN " + std::string(rest);
    const auto t = gsp::tokenize(block, d);
    if (!t || !(word_at(*t, 1, "atomic") || (word_at(*t, 1, "not") && word_at(*t, 2, "atomic")))) return std::nullopt;
    return FiredBody{block_statements(*t, block, 0)};
  }
  const auto words = create_words(keyword, rest, d);
  if (!words) return std::nullopt;
  const auto& t = words->t;
  auto word = [&](std::size_t i, std::string_view w) { return words->word(i, w); };
  auto end = [&](std::size_t i) { return words->end(i); };
  std::size_t i = words->kind_at({"or", "replace", "alter", "constraint"}, {"trigger", "event", "rule"});
  const bool trigger = word(i, "trigger"), rule = word(i, "rule");
  if (!trigger && !rule && !word(i, "event")) return std::nullopt;
  // An event trigger runs a function named, whose body is not shown.
  if (word(i, "event") && word(i + 1, "trigger")) return FiredBody{};
  // The word at depth 0 from `from` on, or the end.
  auto top = [&](std::size_t from, std::string_view w) {
    int depth = 0;
    for (std::size_t j = from; !end(j); ++j) {
      if (t[j].is_punct('(')) ++depth;
      else if (t[j].is_punct(')')) --depth;
      else if (depth == 0 && word(j, w)) return j;
    }
    return t.size();
  };
  // The table the firing row belongs to, as written.
  auto table_at = [&](std::size_t j) {
    std::string name;
    while (!end(j) && t[j].kind == gsp::TokenKind::Word) {
      name += t[j].text;
      if (!(j + 1 < t.size() && t[j + 1].is_punct('.'))) break;
      name += '.';
      j += 2;
    }
    return name;
  };
  std::string table, condition;
  std::size_t at = t.size();
  bool changed_rows = false;
  if (trigger) {
    // ... ON table FOR EACH ROW [FOLLOWS | PRECEDES other] statement; a trigger that EXECUTEs a
    // function, or whose body is a block, runs what the text does not show.
    const std::size_t on = top(i, "on");
    if (on >= t.size()) return FiredBody{};
    table = table_at(on + 1);
    const std::size_t each = top(on, "each");
    if (each < t.size() && (word(each + 1, "row") || word(each + 1, "statement"))) {
      at = each + 2;
      if (word(at, "follows") || word(at, "precedes")) at += 2;
      if (end(at) || word(at, "when") || word(at, "execute")) return FiredBody{};
    } else {
      // ... ON table [WITH options] {FOR | AFTER | INSTEAD OF} events AS statements: the body runs
      // once for each statement that fires it, the rows changed held as `inserted` and `deleted`.
      std::size_t after = on + 1;
      while (!end(after + 1) && t[after + 1].is_punct('.')) after += 2;
      ++after;
      if (!word(after, "for") && !word(after, "after") && !word(after, "instead") && !word(after, "with"))
        return FiredBody{};
      std::size_t as = after;
      do as = top(as + 1, "as");
      while (as < t.size() && !word(as - 1, "insert") && !word(as - 1, "update") && !word(as - 1, "delete") &&
             !word(as - 1, "replication"));
      if (as >= t.size()) return FiredBody{};
      at = as + 1;
      changed_rows = true;
    }
  } else if (rule) {
    // RULE name AS ON event TO table [WHERE condition] DO [ALSO | INSTEAD] {NOTHING | command | (commands)}
    const std::size_t to = top(i, "to");
    if (to >= t.size()) return FiredBody{};
    table = table_at(to + 1);
    at = top(to, "do");
    if (at >= t.size()) return FiredBody{};
    if (const std::size_t where = top(to, "where"); where < at)
      condition = std::string(rest.substr(t[where + 1].offset, t[at].offset - t[where + 1].offset));
    ++at;
    if (word(at, "also") || word(at, "instead")) ++at;
  } else {
    // EVENT name ON SCHEDULE ... DO statement
    at = top(i, "do");
    if (at >= t.size()) return FiredBody{};
    ++at;
  }
  if (end(at)) return FiredBody{};
  // A block runs its statements where each is one the reading follows.
  std::optional<std::string> block;
  if (!rule && word(at, "begin") &&
      !(block = block_statements(t, rest, at)))
    return FiredBody{};
  std::string_view body = trimmed(rest.substr(t[at].offset));
  if (rule && word(at, "nothing")) body = {};
  if (rule && t[at].is_punct('(')) {
    const std::size_t close = closing(rest, t[at].offset);
    if (close == std::string_view::npos) return FiredBody{};
    body = trimmed(rest.substr(t[at].offset + 1, close - t[at].offset - 1));
  }
  std::string run = block ? *block : word(at, "set") ? set_values(body.substr(3)) : std::string(body);
  std::vector<std::string> written = row_set(body, d);
  std::vector<std::string> columns;
  run = without_row_reads(run, d, columns);
  if (changed_rows && !table.empty()) run = changed_rows_read(run, d, table);
  if (!condition.empty()) without_row_reads(condition, d, columns);
  if (!columns.empty() && !table.empty()) {
    std::string select;
    for (const auto& c : columns) select += (select.empty() ? "SELECT " : ", ") + c;
    run += (run.empty() ? "" : "\n;\n") + select + " FROM " + table;
  }
  return FiredBody{std::move(run), std::move(table), std::move(written)};
}


std::optional<ProcedureCall> procedure_run(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (std::find(std::begin(kProcedureCallWords), std::end(kProcedureCallWords), keyword) == std::end(kProcedureCallWords))
    return std::nullopt;
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return ProcedureCall{};
  const CreateWords words{*tokens};
  const auto& t = words.t;
  // EXECUTE IMMEDIATE runs a text; EXECUTE AS runs what follows as another user.
  if (keyword != "CALL" && (words.word(0, "immediate") || words.word(0, "as"))) return std::nullopt;
  ProcedureCall out;
  std::size_t i = 0;
  // EXEC @status = p: the procedure's status goes to a variable.
  if (t.size() > 2 && t[0].text.starts_with("@") && t[1].is_op("=")) i = 2;
  // A name held in a variable (EXEC @name) cannot be told.
  if (i < t.size() && t[i].text.starts_with("@")) return out;
  dotted_name(t, i, d, out.name, out.schema);
  if (out.name.empty()) out.schema.clear();
  return out;
}

std::optional<CopyStatement> read_copy(std::string_view rest) {
  rest = past_comments(rest);
  CopyStatement out;
  if (rest.starts_with("(")) {
    const std::size_t close = closing(rest, 0);
    if (close == std::string_view::npos || !starts_with_word(past_comments(rest.substr(close + 1)), "to"))
      return std::nullopt;
    out.query = std::string(rest.substr(1, close - 1));
    return out;
  }
  // The table's name runs to the first blank or '(' outside its quotes; comments are blanks.
  const std::string bare = without_comments(rest);
  const std::string_view named = trimmed(bare);
  const text::Source src(named);
  text::Cursor c(src);
  while (!c.done() && !blank(c.ch()) && c.ch() != '(') c.next();
  const std::size_t end = c.done() ? named.size() : c.pos();
  out.table = std::string(named.substr(0, end));
  std::string_view after = trimmed(named.substr(end));
  if (after.starts_with("(")) {
    const std::size_t close = closing(after, 0);
    if (close == std::string_view::npos) return std::nullopt;
    out.columns = column_names(after.substr(1, close - 1));
    after = trimmed(after.substr(close + 1));
  }
  out.into = starts_with_word(after, "from");
  if (out.table.empty() || (!out.into && !starts_with_word(after, "to"))) return std::nullopt;
  return out;
}

namespace {

// SET and DO compute their values and return no rows: their query stands where nothing it makes is
// shown, and what it gives a variable is still given.
std::string shown_by_none(const std::string& select) { return "SELECT 1 FROM (" + select + ") AS assigned"; }

// Whether a value is computed by a call or a query, which run as it is given (a constant, a name or
// a variable is not).
bool computed(std::string_view e) {
  const text::Source src(e);
  for (text::Cursor c(src); !c.done(); c.next())
    if (c.ch() == '(') return true;
  return false;
}

}  // namespace

std::optional<std::string> query_run_by(std::string_view keyword, std::string_view rest, bool assigns) {
  rest = trimmed(rest);
  if (keyword == "COPY") {
    const auto copy = read_copy(rest);
    if (!copy || copy->into) return std::nullopt;
    if (!copy->query.empty()) return copy->query;
    std::string columns;
    for (const auto& c : copy->columns) columns += (columns.empty() ? "" : ", ") + c;
    return "SELECT " + (columns.empty() ? std::string("*") : columns) + " FROM " + copy->table;
  }
  if (keyword == "DECLARE") {
    const std::size_t cursor = top_level_word(rest, "cursor");
    if (cursor == std::string_view::npos) return std::nullopt;
    const std::size_t from = top_level_word(rest.substr(cursor), "for");
    if (from == std::string_view::npos) return std::nullopt;
    return std::string(trimmed(rest.substr(cursor + from + 3)));
  }
  if (keyword == "PREPARE") {
    const std::size_t as = top_level_word(rest, "as");
    if (as == std::string_view::npos) return std::nullopt;
    return std::string(trimmed(rest.substr(as + 2)));
  }
  if (keyword == "SET") {
    // Variables given values: SET @a = e, @b := f, @@x = g (the settings named bare beside them,
    // sql_mode = '', are left out unless a call or a query computes their value). A user variable keeps its
    // value for the statements after: SELECT @a := e where the dialect reads that.
    std::string select;
    // SET [scope] VARIABLE name = e | TO e keeps e's value for getvariable('name') in the
    // statements after.
    std::string_view items = rest;
    for (std::string_view scope : {"session", "local", "global"})
      if (starts_with_word(items, scope)) items = trimmed(items.substr(scope.size()));
    if (starts_with_word(items, "variable")) {
      std::string_view named = trimmed(items.substr(8));
      std::size_t end = 0;
      while (end < named.size() && !blank(named[end]) && named[end] != '=') ++end;
      std::string_view value = trimmed(named.substr(end));
      if (value.starts_with("=")) value = trimmed(value.substr(1));
      else if (starts_with_word(value, "to")) value = trimmed(value.substr(2));
      else value = {};
      if (value.empty()) return std::nullopt;
      // Kept under its name (as the reading's own call does) for getvariable to read back.
      std::string key;
      for (const char c : named.substr(0, end)) key += c == '\'' ? std::string("''") : std::string(1, base::ascii_lower(c));
      return shown_by_none("SELECT quorlane_set_variable('" + key + "', " + std::string(value) + ")");
    }
    for (std::string_view item : top_level_items(rest)) {
      // A setting named bare takes what its value computes: the calls and queries in it run.
      if (!item.starts_with("@")) {
        const std::size_t eq = item.find('=');
        if (eq != std::string_view::npos && computed(item.substr(eq + 1)))
          select += (select.empty() ? "SELECT " : ", ") + std::string(trimmed(item.substr(eq + 1)));
        continue;
      }
      const std::size_t eq = item.find('=');
      if (eq == std::string_view::npos) continue;
      std::string_view name = item.substr(0, eq);
      if (name.ends_with(":")) name.remove_suffix(1);
      name = trimmed(name);
      const bool user = assigns && !name.starts_with("@@") && name.size() > 1 &&
                        name.find_first_of(" \t\n\r\f\v") == std::string_view::npos;
      select += (select.empty() ? "SELECT " : ", ") + (user ? std::string(name) + " := " : std::string()) +
                std::string(trimmed(item.substr(eq + 1)));
    }
    return select.empty() ? std::nullopt : std::optional(shown_by_none(select));
  }
  if (keyword == "DO" && !rest.empty() && !code_block(rest)) return shown_by_none("SELECT " + std::string(rest));
  if (keyword == "HANDLER") {
    // HANDLER t OPEN [AS h] opens t's rows and HANDLER t READ ... returns them whole, every column.
    const std::string bare = without_comments(rest);
    const std::string_view named = trimmed(bare);
    std::size_t end = 0;
    while (end < named.size() && !blank(named[end])) ++end;
    const std::string_view after = trimmed(named.substr(end));
    if (end > 0 && (starts_with_word(after, "open") || starts_with_word(after, "read")))
      return "SELECT * FROM " + std::string(named.substr(0, end));
  }
  return std::nullopt;
}

std::optional<std::string> statement_analyzed(std::string_view rest, gsp::Dialect d) {
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return std::nullopt;
  const std::vector<gsp::Token>& t = *tokens;
  std::size_t i = 0;
  // FORMAT [=] name: how the report of the run is given.
  if (i < t.size() && t[i].kind == gsp::TokenKind::Word && !t[i].quote && base::ascii_upper(t[i].text) == "FORMAT") {
    ++i;
    if (i < t.size() && t[i].is_op("=")) ++i;
    if (i < t.size() && (t[i].kind == gsp::TokenKind::Word || t[i].kind == gsp::TokenKind::String)) ++i;
  }
  constexpr gsp::Keyword kRun[] = {gsp::Keyword::SELECT, gsp::Keyword::INSERT, gsp::Keyword::UPDATE,
                                   gsp::Keyword::DELETE, gsp::Keyword::MERGE,  gsp::Keyword::VALUES,
                                   gsp::Keyword::REPLACE, gsp::Keyword::WITH};
  if (i >= t.size() || !(t[i].is_punct('(') || std::any_of(std::begin(kRun), std::end(kRun), [&](gsp::Keyword k) {
        return t[i].is(k);
      })))
    return std::nullopt;
  return std::string(rest.substr(t[i].offset));
}

std::optional<std::string> statement_prefixed(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (keyword == "ANALYZE") return statement_analyzed(rest, d);
  if (keyword != "SET") return std::nullopt;
  // SET STATEMENT name = value, ... FOR statement: the settings hold while the statement runs.
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens || tokens->empty() || (*tokens)[0].kind != gsp::TokenKind::Word || (*tokens)[0].quote ||
      base::ascii_upper((*tokens)[0].text) != "STATEMENT")
    return std::nullopt;
  const std::vector<gsp::Token>& t = *tokens;
  for (std::size_t i = 1, depth = 0; i < t.size(); ++i) {
    if (t[i].is_punct('(')) ++depth;
    else if (t[i].is_punct(')') && depth > 0) --depth;
    else if (depth == 0 && t[i].is(gsp::Keyword::FOR)) return std::string(rest.substr(t[i].offset + t[i].text.size()));
  }
  return std::nullopt;
}

std::optional<std::string> query_run_by(std::string_view keyword, std::string_view rest, gsp::Dialect d) {
  if (auto text = text_run_by(keyword, rest, d)) return text;
  if (auto text = statement_prefixed(keyword, rest, d)) return text;
  return query_run_by(keyword, rest, gsp::settings(d).variable_assignment);
}

namespace {

// The first PIVOT or UNPIVOT statement of `sql` written as its query, or nothing where it has none.
std::optional<std::string> first_pivot_as_query(std::string_view sql, gsp::Dialect d) {
  const auto tokens = gsp::tokenize(sql, d);
  if (!tokens) return std::nullopt;
  const auto& t = *tokens;
  const auto word = [&](std::size_t i, std::string_view w) { return word_at(t, i, w); };
  const auto ends = [&](std::size_t i) { return i >= t.size() || t[i].kind == gsp::TokenKind::Eof; };
  const auto trimmed_text = [](std::string_view text) { return std::string(base::trim_white_space(text)); };
  for (std::size_t at = 0; !ends(at); ++at) {
    const bool pivot = word(at, "pivot") || word(at, "pivot_wider");
    if (!pivot && !word(at, "unpivot") && !word(at, "pivot_longer")) continue;
    // A statement starts the text, follows a ';' or opens a parenthesis; the source follows it.
    if (at > 0 && !t[at - 1].is_punct(';') && !t[at - 1].is_punct('(')) continue;
    if (ends(at + 1) || (t[at + 1].kind != gsp::TokenKind::Word && !t[at + 1].is_punct('('))) continue;
    // The statement's clauses at its own depth, up to its end: a ';' or the parenthesis around it.
    std::size_t on = 0, using_ = 0, group = 0, stop = 0, order = 0, end = at + 1;
    int depth = 0;
    for (; !ends(end); ++end) {
      if (t[end].is_punct('(')) ++depth;
      else if (t[end].is_punct(')') && --depth < 0) break;
      if (depth != 0) continue;
      if (t[end].is_punct(';')) break;
      if (word(end, "on") && !on) on = end;
      else if (word(end, "using") && !using_) using_ = end;
      else if (word(end, "group") && word(end + 1, "by") && !group) group = end;
      else if (((word(end, "order") && word(end + 1, "by")) || word(end, "limit") || word(end, "into")) && !stop)
        stop = end;
      if (((word(end, "order") && word(end + 1, "by")) || word(end, "limit")) && !order) order = end;
    }
    const std::size_t end_at = ends(end) ? sql.size() : t[end].offset;
    // Each clause runs to the next one after it.
    const auto upto = [&](std::size_t from) {
      std::size_t to = end_at;
      for (std::size_t other : {on, using_, group, stop})
        if (other > from && t[other].offset < to) to = t[other].offset;
      return to;
    };
    const auto clause = [&](std::size_t from, std::size_t skip) {
      const std::size_t start = t[from + skip].offset, to = upto(from);
      return start < to ? trimmed_text(sql.substr(start, to - start)) : std::string();
    };
    const std::string source = trimmed_text(sql.substr(t[at + 1].offset, upto(at) - t[at + 1].offset));
    if (source.empty()) return std::nullopt;
    std::string query;
    if (!pivot) {
      // An UNPIVOT returns every column of its source, as it is or as a value.
      query = "SELECT * FROM " + source;
    } else {
      // The columns whose values name the new columns, and beside each the test of the values it
      // keeps (c IN (...)), whose list may read too.
      std::string columns;
      const auto add = [&](std::string_view item) {
        if (const std::string text = trimmed_text(item); !text.empty()) columns += (columns.empty() ? "" : ", ") + text;
      };
      if (on) {
        const std::string list = clause(on, 1);
        const auto items = gsp::tokenize(list, d);
        if (!items) return std::nullopt;
        std::size_t from = 0;
        int open = 0;
        bool kept = true;
        for (std::size_t k = 0;; ++k) {
          const gsp::Token* tk = k < items->size() && (*items)[k].kind != gsp::TokenKind::Eof ? &(*items)[k] : nullptr;
          if (tk && tk->is_punct('(')) ++open;
          else if (tk && tk->is_punct(')')) --open;
          const bool in = tk && open == 0 && tk->kind == gsp::TokenKind::Word && !tk->quote &&
                          base::ascii_lower(tk->text) == "in";
          if (in && kept) {
            add(std::string_view(list).substr(from, tk->offset - from));
            kept = false;
          }
          if (!tk || (open == 0 && tk->is_punct(','))) {
            const std::size_t to = tk ? tk->offset : list.size();
            add(std::string_view(list).substr(from, to - from));
            if (!tk) break;
            from = to + 1;
            kept = true;
          }
        }
      }
      const std::string values = using_ ? clause(using_, 1) : "count(*)";
      const std::string rows = group ? clause(group, 2) : "*";
      for (const std::string& part : {rows, columns, values})
        if (!part.empty()) query += (query.empty() ? "SELECT " : ", ") + part;
      query += " FROM " + source + " GROUP BY ALL";
    }
    // Its ORDER BY and LIMIT run over the rows it gives and read what they name, so they stay.
    if (order) query += " " + trimmed_text(sql.substr(t[order].offset, end_at - t[order].offset));
    return std::string(sql.substr(0, t[at].offset)) + query + std::string(sql.substr(end_at));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> pivot_statements_as_queries(std::string_view sql, gsp::Dialect d) {
  std::optional<std::string> out = first_pivot_as_query(sql, d);
  if (!out || gsp::parse_statements(sql, d)) return std::nullopt;
  // A pivot's source may be a pivot in turn: each is written in its turn, within a bound.
  for (int turn = 1; turn < 16; ++turn) {
    auto next = first_pivot_as_query(*out, d);
    if (!next) break;
    out = std::move(next);
  }
  if (!out || !gsp::parse_statements(*out, d)) return std::nullopt;
  return out;
}

std::optional<std::string> executed_into_table(const gsp::Statement& s) {
  // The reading keeps the EXECUTE among the table's options.
  const auto* c = s.as<gsp::CreateTable>();
  if (!c) return std::nullopt;
  for (const gsp::SqlOption& option : c->options)
    if (const std::size_t at = top_level_word(option.text, "execute"); at != std::string_view::npos)
      return std::string(trimmed(std::string_view(option.text).substr(at + 7)));
  return std::nullopt;
}

namespace {
// The readings whose servers refuse a PREPARE of a name already prepared (measured on PostgreSQL:
// "prepared statement already exists"), the statement prepared first staying the one EXECUTE runs.
constexpr gsp::Dialect kPrepareKeepsStanding[] = {gsp::Dialect::PostgreSql};
}  // namespace

namespace {
// Whether a statement only opens, ends or marks a point of a transaction.
bool transaction_bound(std::string_view keyword, std::string_view rest) {
  static constexpr std::string_view kBounds[] = {"COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE", "ABORT"};
  if (keyword == "BEGIN") return begin_opens_transaction(rest);
  if (keyword == "START") return starts_with_word(past_comments(rest), "transaction");
  return std::find(std::begin(kBounds), std::end(kBounds), keyword) != std::end(kBounds);
}
}  // namespace

bool prepared_runs_never(const std::vector<gsp::Statement>& statements, std::size_t at, gsp::Dialect d) {
  const bool kept = std::find(std::begin(kPrepareKeepsStanding), std::end(kPrepareKeepsStanding), d) !=
                    std::end(kPrepareKeepsStanding);
  const auto* made = at < statements.size() ? statements[at].as<gsp::OtherStatement>() : nullptr;
  if (!made || made->keyword != "PREPARE") return false;
  const std::string name = prepared(made->rest).first;
  for (std::size_t k = at + 1; k < statements.size(); ++k) {
    const auto* o = statements[k].as<gsp::OtherStatement>();
    // CREATE TABLE t AS EXECUTE p fills the table with what p returns; the reading keeps its
    // EXECUTE among the table's options.
    if (executed_into_table(statements[k])) return false;
    if (!o) continue;
    if (o->keyword == "PREPARE") {
      if (prepared(o->rest).first == name && !kept) return true;
      continue;
    }
    // A transaction's bounds run nothing, and no rollback brings back a prepared statement dropped.
    if (transaction_bound(o->keyword, o->rest)) continue;
    // DEALLOCATE [PREPARE] s, and MariaDB's DROP PREPARE s.
    std::string_view rest = past_comments(o->rest);
    if (o->keyword != "DEALLOCATE" && !(o->keyword == "DROP" && starts_with_word(rest, "prepare"))) return false;
    if (starts_with_word(rest, "prepare")) rest = past_comments(rest.substr(7));
    const std::string dropped = prepared(rest).first;
    if (dropped == name || dropped == "all") return true;
  }
  return false;
}

bool begin_opens_transaction(std::string_view rest) {
  // BEGIN opens a transaction only when nothing but its modes follow: T-SQL's BEGIN ... END and
  // BEGIN TRY blocks hold statements.
  // BEGIN NOT ATOMIC opens a block; NOT DEFERRABLE is a mode.
  static constexpr std::string_view kModes[] = {"transaction", "work",        "tran",      "isolation",
                                                "read",        "deferrable",  "distributed", "deferred",
                                                "immediate",   "exclusive"};
  const std::string_view first = past_comments(rest);
  if (first.empty() || first.front() == ';') return true;
  if (starts_with_word(first, "not")) return starts_with_word(past_comments(first.substr(3)), "deferrable");
  return std::any_of(std::begin(kModes), std::end(kModes),
                     [&](std::string_view m) { return starts_with_word(first, m); });
}

bool UnreadRuns::runs_unread(std::string_view keyword, std::string_view rest) {
  // SQL given in a text that the dialect's reading does not read cannot be told from SQL that
  // does anything: what it runs is not shown.
  auto read = [this](const std::optional<std::string>& text) {
    return text && gsp::parse_statements(*text, d_).has_value();
  };
  if (keyword == "BEGIN") {
    // A block standing as a statement runs its statements at once, each judged as the text's own;
    // any other block's statements are not read here: what it runs is not shown.
    if (const auto block = fired_body(keyword, rest, d_)) {
      if (!block->body) return true;
      const auto statements = gsp::parse_statements(*block->body, d_);
      if (!statements) return true;
      for (const auto& st : *statements)
        if (const auto* o = st.as<gsp::OtherStatement>(); o && runs_unread(o->keyword, o->rest)) return true;
      return false;
    }
    if (!begin_opens_transaction(rest)) return true;
  }
  rest = trimmed(rest);
  if (create_words(keyword, rest, d_)) {
    // A trigger, rule or event runs its body when fired, later in the text or after it.
    if (auto fired = fired_body(keyword, rest, d_)) return !fired->body || (!fired->body->empty() && !read(fired->body));
    // A procedure made from statements the text shows runs them where it is called.
    if (auto r = routine_created(keyword, rest, d_)) {
      if (!read(r->body)) r->body.reset();
      r->overloads.clear();
      r->undoable = undoable_;
      made_.push_back(std::move(*r));
    }
    return false;
  }
  for (auto& gone : routines_dropped(keyword, rest, d_)) {
    gone.undoable = undoable_;
    made_.push_back(std::move(gone));
  }
  // A procedure given a schema scope of its own reads its bare names there: its body cannot be
  // read against the schema.
  if (auto name = routine_rescoped(keyword, rest, d_))
    for (CreatedRoutine& p : made_)
      if (p.name == *name) p.body.reset();
  // A routine renamed or moved runs under its new name. sp_rename is judged only where it moves
  // a routine the text made: of any other object (a table) what the statements after it read is
  // not shown.
  if (auto moved = routine_moved(keyword, rest, d_)) {
    const bool ours = !move_routines(made_, *moved, undoable_).empty();
    if (keyword != "ALTER") return !ours;
  }
  if (keyword != "EXECUTE" && keyword != "PREPARE")
    if (auto text = query_run_by(keyword, rest, d_); text && !read(text)) return true;
  // A procedure runs what its body shows only where the text made it, in the schema the call names.
  // Each body the call may run must be one the text shows.
  auto made = [this](const ProcedureCall& call) {
    if (call.name.empty()) return false;
    const auto called = routines_called(made_, call.name, true, call.schema);
    return !called.empty() &&
           std::all_of(called.begin(), called.end(), [](const CreatedRoutine* p) { return p->body.has_value(); });
  };
  // A procedure the text made runs its body's statements where it is called, with what the text
  // prepared and declared by then: one of them may run what no reading shows (EXECUTE s of a
  // statement prepared by no one the text shows).
  auto body_unread = [this](const ProcedureCall& call) {
    if (depth_ >= kBodyDepth) return true;
    for (const CreatedRoutine* p : routines_called(made_, call.name, true, call.schema)) {
      const auto statements = gsp::parse_statements(*p->body, d_);
      if (!statements) return true;
      UnreadRuns inner = *this;
      ++inner.depth_;
      for (const auto& st : *statements)
        if (const auto* o = st.as<gsp::OtherStatement>(); o && inner.runs_unread(o->keyword, o->rest)) return true;
    }
    return false;
  };
  const auto call = procedure_run(keyword, rest, d_);
  if (call && keyword != "EXECUTE") return !made(*call) || body_unread(*call);
  if (keyword == "DECLARE") {
    // A cursor the text declares runs the query the text shows.
    if (query_run_by(keyword, rest)) {
      const std::string bare = without_comments(rest);
      const std::string_view named = trimmed(bare);
      std::size_t end = 0;
      while (end < named.size() && !blank(named[end])) ++end;
      declared_.push_back(cursor_key(named.substr(0, end)));
    }
    return false;
  }
  if (keyword == "FETCH") {
    // FETCH [direction] [FROM | IN] name [INTO ...]: rows of a cursor this text did not declare
    // come from a query it does not show.
    const std::string bare = without_comments(rest);
    std::string_view named = trimmed(bare);
    if (const std::size_t into = top_level_word(named, "into"); into != std::string_view::npos)
      named = trimmed(named.substr(0, into));
    std::size_t start = named.size();
    while (start > 0 && !blank(named[start - 1])) --start;
    const std::string name = cursor_key(named.substr(start));
    return std::find(declared_.begin(), declared_.end(), name) == declared_.end();
  }
  if (keyword == "EXECUTE") {
    if (starts_with_word(past_comments(rest), "immediate")) return !read(text_run_by(keyword, rest, d_));
    // A statement this text prepared from a text it reads runs what was judged there; else the
    // procedure of that name, where the dialect's EXECUTE calls one.
    const std::string name = prepared(rest).first;
    if (std::find(prepared_.begin(), prepared_.end(), name) != prepared_.end()) return false;
    return !(call && made(*call)) || body_unread(*call);
  }
  if (keyword == "PREPARE") {
    // MySQL's PREPARE s FROM 'text', read where the text is a literal; PostgreSQL's PREPARE s AS q
    // whose query the text shows.
    const auto [name, after] = prepared(rest);
    const bool from = starts_with_word(after, "from");
    const auto text = from ? text_run_by(keyword, rest, d_) : query_run_by(keyword, rest);
    const bool unread = (from || text) && !read(text);
    // A name prepared again from what is not read runs that from now on.
    prepared_.erase(std::remove(prepared_.begin(), prepared_.end(), name), prepared_.end());
    if (text && !unread) prepared_.push_back(name);
    return unread;
  }
  return keyword == "DO" && code_block(rest);
}

}  // namespace quorlane::front
