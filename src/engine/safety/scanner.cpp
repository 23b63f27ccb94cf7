#include "engine/safety/scanner.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/front/kept.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"

namespace quorlane::safety {
namespace {

using RuleOperation = Findings (*)(const ScanText&);

Findings rule_none(const ScanText&) { return {}; }

struct RuleRow {
  std::string_view name;
  RuleOperation run;
  bool by_default;
};

constexpr std::array kRules = {
#define QL_INJECTION_RULE(id, name, fn, by_default) RuleRow{name, &fn, by_default},
#include "engine/safety/injection_rules.def"
};

const RuleRow& row(InjectionRule r) { return kRules[static_cast<std::size_t>(r)]; }

// The first white-space-separated word, upper-cased.
std::optional<std::string> first_word_upper(std::string_view text) {
  std::size_t i = 0;
  const auto ws_at = [&](std::size_t p, std::size_t& len) {
    char32_t cp;
    len = base::decode_utf8_at(text, p, cp);
    const bool ws = len != 0 && base::is_white_space(cp);
    if (len == 0) len = 1;
    return ws;
  };
  std::size_t len = 0;
  while (i < text.size() && ws_at(i, len)) i += len;
  const std::size_t start = i;
  while (i < text.size() && !ws_at(i, len)) i += len;
  if (i == start) return std::nullopt;
  return base::to_upper_full(text.substr(start, i - start));
}

bool has_with(const gsp::Query& q) {
  if (q.with) return true;
  if (const auto* inner = q.body.as<gsp::QueryBody>()) return inner->query && has_with(*inner->query);
  return false;
}

bool changes_data(const std::optional<std::string>& type) {
  return type && *type != "SELECT" && *type != "WITH";
}

std::optional<std::string> type_of_query(const gsp::Query& q) {
  if (const auto* body = q.body.as<gsp::StatementBody>(); body && body->statement) {
    auto t = statement_type_of(*body->statement);
    if (changes_data(t)) return t;
  }
  if (const auto* inner = q.body.as<gsp::QueryBody>(); inner && inner->query) {
    auto t = type_of_query(*inner->query);
    if (changes_data(t)) return t;
  }
  if (q.with)
    for (const auto& cte : q.with->ctes)
      if (cte.query)
        if (auto t = type_of_query(*cte.query); changes_data(t)) return t;
  return has_with(q) ? "WITH" : "SELECT";
}

// The statement words a WITH may hold, and the types they give.
constexpr std::string_view kWithStatements[] = {"select", "values", "table", "insert", "update", "delete", "merge", "replace"};

bool word_is(const Lexed& r, std::size_t i, std::string_view w) {
  return i < r.code.size() && spells(r, r.code_token(i), w) && r.code_token(i).kind == Tok::Word;
}

bool punct_is(const Lexed& r, std::size_t i, char c) {
  return i < r.code.size() && r.code_token(i).kind == Tok::Punct && r.sql[r.code_token(i).start] == c;
}

// The type of the statement an EXPLAIN, DESCRIBE or DESC before code token `from` shows, from its
// words: a read's type, as it reads at most; a change's where ANALYZE runs it; else `head`.
std::optional<std::string> explained_type(const Lexed& r, const StatementSpan& s, std::size_t from,
                                          const std::string& head) {
  bool runs = false;
  for (std::size_t k = from; k <= s.last; ++k) {
    if (word_is(r, k, "analyze") || word_is(r, k, "analyse")) runs = true;
    // A WITH run by ANALYZE may change data in any of its queries.
    if (word_is(r, k, "with")) return runs ? head : "WITH";
    for (std::string_view w : kWithStatements)
      if (word_is(r, k, w)) {
        if (w == "select" || w == "values" || w == "table") return "SELECT";
        return runs ? base::to_upper_full(w) : head;
      }
  }
  return head;
}

// The type a statement's words show where the parser does not read it: its first word, and for
// a WITH the statement it leads to or the first common table expression that changes data.
std::optional<std::string> type_from_words(const Lexed& r, const StatementSpan& s) {
  std::size_t i = s.first;
  while (i <= s.last && punct_is(r, i, '(')) ++i;
  const Token& first = r.code_token(i > s.last ? s.first : i);
  if (first.kind != Tok::Word) return first_word_upper(r.statement_text(s));
  const std::string head = base::to_upper_full(r.text(first));
  if (head == "EXPLAIN" || head == "DESCRIBE" || head == "DESC") return explained_type(r, s, i + 1, head);
  // ANALYZE [FORMAT=JSON] followed by a statement runs it and reports how it ran, where the engine
  // has that form; ANALYZE TABLE and ANALYZE t gather statistics.
  if (head == "ANALYZE") {
    std::size_t k = i + 1;
    if (word_is(r, k, "format") && k + 2 <= s.last) k += 3;
    for (std::string_view w : kWithStatements)
      if (w != "table" && (word_is(r, k, w) || word_is(r, k, "with"))) return explained_type(r, s, i, head);
    return head;
  }
  if (head != "WITH") return head;
  int depth = 0;
  std::optional<std::string> main;
  for (std::size_t k = i + 1; k <= s.last; ++k) {
    if (punct_is(r, k, '(')) {
      ++depth;
      // AS ( DELETE ... ) and AS MATERIALIZED ( ... ): a body that changes data.
      if (k + 1 <= s.last)
        for (std::string_view w : kWithStatements)
          if (word_is(r, k + 1, w) && w != "select" && w != "values" && w != "table") return base::to_upper_full(w);
      continue;
    }
    if (punct_is(r, k, ')')) {
      --depth;
      continue;
    }
    if (depth != 0 || main) continue;
    for (std::string_view w : kWithStatements)
      if (word_is(r, k, w)) main = base::to_upper_full(w);
  }
  if (main && *main != "SELECT" && *main != "VALUES" && *main != "TABLE") return main;
  return "WITH";
}

// Whether an EXPLAIN's option list, (COSTS OFF, ANALYZE) or (ANALYZE true), has it run the statement.
bool analyze_option(std::string_view options) {
  std::string low = base::to_lower_full(options);
  // ANALYSE is the same option spelled the British way.
  for (std::size_t k = low.find("analyse"); k != std::string::npos; k = low.find("analyse", k + 1)) low[k + 5] = 'z';
  const std::size_t at = low.find("analyze");
  if (at == std::string::npos) return false;
  std::size_t k = at + 7;
  while (k < low.size() && (low[k] == ' ' || low[k] == '\t' || low[k] == '\n')) ++k;
  for (std::string_view no : {"false", "off", "0"})
    if (low.compare(k, no.size(), no) == 0) return false;
  return true;
}

// Whether a query's first SELECT writes its rows INTO a table it creates (not into variables).
bool selects_into_table(const gsp::Statement& s) {
  const auto* q = s.as<gsp::Query>();
  const gsp::SetExpr* b = q ? &q->body : nullptr;
  while (b) {
    if (const auto* op = b->as<gsp::SetOperation>()) b = op->left.get();
    else if (const auto* p = b->as<gsp::QueryBody>()) b = p->query ? &p->query->body : nullptr;
    else break;
  }
  const auto* select = b ? b->as<gsp::Select>() : nullptr;
  if (!select || !select->into || select->into->name.parts.empty()) return false;
  const std::string_view first = select->into->name.parts.front().value;
  return !first.starts_with('@') && !first.starts_with(':');
}

// Whether a statement is DO with its body one literal, DO [LANGUAGE l] '...' [LANGUAGE l]: read
// whole where the reading's quotes hold the body, whatever statements the body's text spells.
bool literal_body(const Lexed& r, const StatementSpan& s) {
  if (!word_is(r, s.first, "do")) return false;
  std::size_t k = s.first + 1;
  const auto language = [&] {
    if (word_is(r, k, "language") && k + 1 <= s.last) k += 2;
  };
  language();
  if (k > s.last || r.code_token(k).kind != Tok::String || !r.code_token(k).closed) return false;
  ++k;
  language();
  return k == s.last + 1;
}

// The statement with the forms its engine reads that the general parser does not written as
// the parser reads them: a $name parameter as ?, a string standing as an alias after AS. Empty
// where it holds none: the engine runs such a statement, so a reading's split must not be judged
// by the parser's refusal of it.
std::string as_parsed(const Lexed& r, const StatementSpan& s) {
  const LexDialect& d = *r.dialect;
  if (!d.string_aliases && !d.dollar_names) return {};
  std::string out;
  bool changed = false;
  std::uint32_t at = r.code_token(s.first).start;
  for (std::size_t k = s.first; k <= s.last; ++k) {
    const Token& t = r.code_token(k);
    out.append(r.live_text, at, t.start - at);
    at = t.end;
    if (d.dollar_names && t.kind == Tok::Param && r.sql[t.start] == '$') {
      out += '?';
      changed = true;
      continue;
    }
    if (d.string_aliases && k > s.first && t.kind == Tok::String && t.prefix == 0 && t.closed) {
      const Token& before = r.code_token(k - 1);
      const bool item_ends = before.kind == Tok::Word || before.kind == Tok::QuotedName ||
                             before.kind == Tok::Number || (before.kind == Tok::Punct && r.sql[before.start] == ')');
      if (item_ends && !(before.kind == Tok::Word && word_is(r, k - 1, "as"))) {
        out += " AS ";
        changed = true;
      }
    }
    out.append(r.sql, t.start, t.end - t.start);
  }
  return changed ? out : std::string();
}

// The type of a block standing as a statement (BEGIN [NOT] ATOMIC ... END), which runs its
// statements at once: the first of theirs that changes data, as a WITH takes its change's, a text
// prepared or run from a literal as what it holds; SELECT where it runs only queries and
// declarations; else none. A block whose statements cannot be read is of its own first word.
std::optional<std::string> block_type(const gsp::Statement& s, gsp::Dialect d, int depth = 0) {
  const auto* o = s.as<gsp::OtherStatement>();
  if (!o || depth > 8) return std::nullopt;
  const auto fired = front::fired_body(o->keyword, o->rest, d);
  if (o->keyword != "BEGIN" || !fired || !fired->body) return std::nullopt;
  // The body in the reading's dialect, else in the first other reading that reads it: an engine
  // whose blocks stand as statements runs its own syntax in them.
  auto inner = gsp::parse_statements(*fired->body, d);
  for (const gsp::Dialect other : scan_readings())
    if (!inner && other != d) inner = gsp::parse_statements(*fired->body, other);
  if (!inner) return std::nullopt;
  bool queries = true;
  for (const auto& st : *inner) {
    auto t = block_type(st, d, depth + 1);
    if (!t && st.kind() != gsp::StatementKind::OtherStatement) t = statement_type_of(st);
    const auto* other = st.as<gsp::OtherStatement>();
    if (!t && other && (other->keyword == "PREPARE" || other->keyword == "EXECUTE"))
      if (const auto text = front::query_run_by(other->keyword, other->rest, d))
        if (const auto ran = gsp::parse_statements(*text, d); ran && ran->size() == 1) {
          t = ran->front().kind() == gsp::StatementKind::OtherStatement ? block_type(ran->front(), d, depth + 1)
                                                                      : statement_type_of(ran->front());
          if (!changes_data(t) && other->keyword == "PREPARE") t.reset();  // prepared, not yet run
        }
    if (changes_data(t)) return t;
    // A DECLARE gives a name; a handler's runs a statement when a condition is raised.
    queries = queries && (t || (other && other->keyword == "DECLARE" &&
                                base::ascii_lower(other->rest).find("handler") == std::string::npos));
  }
  if (queries) return "SELECT";
  return std::nullopt;
}

std::optional<std::string> type_in(const Lexed& r, const StatementSpan& s, bool* parsed_out = nullptr) {
  auto parsed = gsp::parse_statements(r.statement_text(s), r.dialect->parser);
  bool ok = parsed && parsed->size() == 1;
  if (!ok)
    if (const std::string spelled = as_parsed(r, s); !spelled.empty()) {
      parsed = gsp::parse_statements(spelled, r.dialect->parser);
      ok = parsed && parsed->size() == 1;
    }
  // A statement kept whole by its first word is one the parser did not read, unless all it holds
  // is a literal body the reading's quotes close.
  if (parsed_out)
    *parsed_out = ok && (parsed->front().kind() != gsp::StatementKind::OtherStatement || literal_body(r, s));
  // SELECT ... INTO a table is CREATE TABLE ... AS where the engine reads it so, also where an
  // EXPLAIN that runs its statement holds it.
  if (ok && r.dialect->select_into_creates) {
    const gsp::Statement* run = &parsed->front();
    if (const auto* e = run->as<gsp::Explain>(); e && e->statement && (e->analyze || analyze_option(e->options)))
      run = e->statement.get();
    if (selects_into_table(*run)) return "CREATE";
  }
  // A statement kept whole is typed by its words, as one the parser does not read.
  if (ok && parsed->front().kind() != gsp::StatementKind::OtherStatement) return statement_type_of(parsed->front());
  if (ok)
    if (auto t = block_type(parsed->front(), r.dialect->parser)) return t;
  return type_from_words(r, s);
}

std::vector<StatementRead> statements_of(const Lexed& r) {
  std::vector<StatementRead> out;
  for (const auto& s : r.statements) {
    const std::uint32_t from = r.code_token(s.first).start, to = r.code_token(s.last).end;
    StatementRead read{std::string(r.statement_text(s)), Location{from, to - from}, std::nullopt, false};
    read.type = type_in(r, s, &read.parsed);
    out.push_back(std::move(read));
  }
  return out;
}

// ["A", "B"], each entry quoted with backslash escapes.
std::string render_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (const char c : items[i]) {
      const auto u = static_cast<unsigned char>(c);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
          } else {
            out += c;
          }
      }
    }
    out += '"';
  }
  return out + "]";
}

}  // namespace

std::string_view rule_name(InjectionRule r) { return row(r).name; }

std::string_view severity_name(ThreatSeverity s) {
  static constexpr std::array<std::string_view, 4> names = {"low", "medium", "high", "critical"};
  return names[static_cast<std::size_t>(s)];
}

double risk_weight(ThreatSeverity s) {
  static constexpr std::array<double, 4> weights = {0.25, 0.5, 0.75, 1.0};
  return weights[static_cast<std::size_t>(s)];
}

InjectionScanConfig default_scan_config() {
  InjectionScanConfig c;
  for (std::size_t i = 0; i < kRules.size(); ++i)
    if (kRules[i].by_default) c.rules.push_back(static_cast<InjectionRule>(i));
  c.allowed_statement_types = {"SELECT", "WITH"};
  return c;
}

std::optional<std::string> statement_type_of(const gsp::Statement& s) {
  using K = gsp::StatementKind;
  switch (s.kind()) {
    case K::Query: return type_of_query(*s.as<gsp::Query>());
    case K::Insert: return "INSERT";
    case K::Update: return "UPDATE";
    case K::Delete: return "DELETE";
    case K::Truncate: return "TRUNCATE";
    case K::CreateTable:
    case K::CreateView:
    case K::CreateIndex: return "CREATE";
    case K::AlterTable:
    case K::AlterIndex:
    case K::AlterView: return "ALTER";
    case K::Drop: return "DROP";
    case K::Grant: return "GRANT";
    case K::Revoke: return "REVOKE";
    case K::Merge: return "MERGE";
    case K::Explain: {
      // An EXPLAIN of a read reads at most; one of a change makes it where it runs the statement.
      const auto* e = s.as<gsp::Explain>();
      if (!e->statement) return "EXPLAIN";
      auto inner = statement_type_of(*e->statement);
      const bool runs = e->analyze || analyze_option(e->options);
      return !changes_data(inner) || runs ? inner : std::optional<std::string>("EXPLAIN");
    }
    default: return first_word_upper(gsp::to_sql(s));
  }
}

std::vector<StatementRead> read_statements(std::string_view sql, gsp::Dialect dialect) {
  return statements_of(lex(sql, lex_dialect(dialect)));
}

std::vector<StatementRead> read_statements(std::string_view sql, SqlDialect dialect) {
  return statements_of(lex(sql, lex_dialect(dialect)));
}

ScanText::ScanText(std::string_view text) : ScanText(text, scan_readings()) {}

ScanText::ScanText(std::string_view text, TokensOnly) : sql(text) {
  for (const gsp::Dialect d : scan_readings()) readings.push_back(lex(text, lex_dialect(d)));
}

namespace {

// The index of the first code token `a` reads otherwise than `b` (other bounds or another kind),
// or none where they read the text alike.
std::optional<std::size_t> parting(const Lexed& a, const Lexed& b) {
  const std::size_t n = std::min(a.code.size(), b.code.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Token& x = a.code_token(i);
    const Token& y = b.code_token(i);
    if (x.start != y.start || x.end != y.end || x.kind != y.kind) return i;
  }
  if (a.code.size() != b.code.size()) return n;
  return std::nullopt;
}

// The first statement of `a` that `b` bounds otherwise though the tokens up to its end are alike
// (a block's inner ';' that only `b` keeps inside the block); none where they part first.
std::optional<std::size_t> bounds_part(const Lexed& a, const Lexed& b, std::optional<std::size_t> tokens_part) {
  for (std::size_t k = 0; k < a.statements.size(); ++k) {
    if (tokens_part && a.statements[k].first >= *tokens_part) return std::nullopt;
    if (k >= b.statements.size() || a.statements[k].first != b.statements[k].first ||
        a.statements[k].last != b.statements[k].last) {
      // Only a ';' that `a` ends the statement at: a batch's end is no misreading.
      const std::size_t end = a.statements[k].last + 1;
      const bool semicolon = end < a.code.size() && a.code_token(end).kind == Tok::Punct &&
                             a.code_token(end).end == a.code_token(end).start + 1 && a.sql[a.code_token(end).start] == ';';
      return !semicolon || (tokens_part && a.statements[k].last >= *tokens_part) ? std::nullopt
                                                                              : std::optional<std::size_t>(k);
    }
  }
  return std::nullopt;
}

// Whether the code token `i` of `a` starts inside a string `b` reads.
bool inside_string(const Lexed& a, std::size_t i, const Lexed& b) {
  const std::uint32_t at = a.code_token(i).start;
  for (const std::uint32_t k : b.code) {
    const Token& t = b.tokens[k];
    if (t.start >= at) return false;
    if (t.kind == Tok::String && t.end > at) return true;
  }
  return false;
}

// Whether the code token `i` of `r` stands inside an executable comment: code the server runs,
// which a reading that takes it for a comment misses, not one that misreads the text.
bool executable_at(const Lexed& r, std::size_t i) {
  if (i >= r.code.size()) return false;
  bool inside = false;
  for (std::size_t k = 0; k < r.code[i]; ++k) {
    if (r.tokens[k].kind == Tok::ExecOpen) inside = true;
    if (r.tokens[k].kind == Tok::ExecClose) inside = false;
  }
  return inside;
}

struct Refusal {
  std::size_t statement = 0;  // which statement of the reading
  std::size_t first = 0;      // the refused statement's first code token
  std::size_t at = 0;         // the code token at which the parser refuses it
};

// The reading's first statement the parser refuses, and where.
std::optional<Refusal> refused_at(const Lexed& r, const std::vector<StatementRead>& list) {
  for (std::size_t k = 0; k < list.size() && k < r.statements.size(); ++k) {
    if (list[k].parsed) continue;
    const StatementSpan& s = r.statements[k];
    const std::string_view text = r.statement_text(s);
    const auto parsed = gsp::parse_statements(text, r.dialect->parser);
    if (parsed) return Refusal{k, s.first, s.first};  // read whole, but as a statement kept by its first word
    std::uint32_t line = 1, column = 1;
    std::size_t at = 0;
    while (at < text.size() && (line < parsed.error().line || (line == parsed.error().line && column < parsed.error().column))) {
      if (text[at] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
        ++column;
      }
      ++at;
    }
    const std::uint32_t offset = r.code_token(s.first).start + static_cast<std::uint32_t>(at);
    std::size_t i = s.first;
    while (i < s.last && r.code_token(i).end <= offset) ++i;
    return Refusal{k, s.first, i};
  }
  return std::nullopt;
}

}  // namespace

ScanText::ScanText(std::string_view text, std::span<const gsp::Dialect> dialects) : sql(text) {
  for (const gsp::Dialect d : dialects) {
    readings.push_back(lex(text, lex_dialect(d)));
    statements.push_back(statements_of(readings.back()));
  }
  std::vector<bool> clean;
  for (const auto& list : statements)
    clean.push_back(std::all_of(list.begin(), list.end(), [](const StatementRead& s) { return s.parsed; }));
  // A reading whose parser reads every statement, as a tree or whole by its first word (a
  // routine's making with its block, a CALL), overrules one that parts from it as clean ones do.
  std::vector<bool> read_whole;
  for (std::size_t i = 0; i < statements.size(); ++i)
    read_whole.push_back(clean[i] || std::all_of(statements[i].begin(), statements[i].end(), [&](const StatementRead& s) {
                           const auto whole = gsp::parse_statements(s.text, readings[i].dialect->parser);
                           return whole && whole->size() == 1;
                         }));
  const bool any_clean = std::find(read_whole.begin(), read_whole.end(), true) != read_whole.end();
  // A reading the parser refuses is overruled by one it reads whole only where the refusal is owed
  // to the reading itself: where the two part (a prefix letter left before a string, a string ended
  // early) or right after, or in a statement that starts inside the other's string. A refusal
  // elsewhere is the parser's, of a form the engine may run.
  // An engine that reads and runs a text one statement at a time has run the statements before
  // the one it refuses: an overruled reading of such an engine still counts as those statements.
  std::vector<bool> ran_before_refusal;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    bool overruled = false;
    std::size_t runs = 0;
    if (!clean[i] && any_clean)
      if (const auto refused = refused_at(readings[i], statements[i]))
        for (std::size_t j = 0; j < statements.size() && !overruled; ++j)
          if (read_whole[j]) {
            const auto part = parting(readings[i], readings[j]);
            if (const auto bounds = bounds_part(readings[i], readings[j], part); bounds && *bounds == refused->statement) {
              // Alike up to a statement that another reading's parser reads whole within other
              // bounds: the refusal is owed to where this reading ends it.
              overruled = true;
              runs = refused->statement;
            } else if (part && !executable_at(readings[i], *part)) {
              overruled = (refused->at >= *part && refused->at <= *part + 1) ||
                          inside_string(readings[i], refused->first, readings[j]);
              runs = refused->statement;
            }
          }
    admissible.push_back(!overruled);
    const bool ran = overruled && readings[i].dialect->runs_in_turn && runs > 0;
    if (ran) statements[i].resize(runs);
    ran_before_refusal.push_back(ran);
  }
  const auto non_queries = [](const std::vector<StatementRead>& list) {
    return std::count_if(list.begin(), list.end(),
                         [](const StatementRead& s) { return s.type && *s.type != "SELECT" && *s.type != "WITH"; });
  };
  // Where an admissible reading ends a client batch at a line holding only GO, a reading that
  // starts a statement with that GO takes for a word what no engine runs as one (the client does
  // not send it), and is not the reading reported.
  std::vector<std::uint32_t> batch_ends;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (!admissible[i] || !readings[i].dialect->go_batches) continue;
    for (std::size_t k = 0; k < readings[i].code.size(); ++k) {
      const Token& t = readings[i].code_token(k);
      if (t.kind == Tok::Punct && t.end - t.start > 1 && (sql[t.start] == 'g' || sql[t.start] == 'G'))
        batch_ends.push_back(t.start);
    }
  }
  std::sort(batch_ends.begin(), batch_ends.end());
  std::vector<bool> batch_end_as_word;
  for (const Lexed& r : readings)
    batch_end_as_word.push_back(!r.dialect->go_batches &&
                                std::any_of(r.statements.begin(), r.statements.end(), [&](const StatementSpan& span) {
                                  return std::binary_search(batch_ends.begin(), batch_ends.end(),
                                                            r.code_token(span.first).start);
                                }));
  bool first = true;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if ((!admissible[i] && !ran_before_refusal[i]) || batch_end_as_word[i]) continue;
    const auto& best = statements[reported];
    if (first || statements[i].size() > best.size() ||
        (statements[i].size() == best.size() && non_queries(statements[i]) > non_queries(best)))
      reported = i;
    first = false;
  }
}

std::vector<std::string> split_statements(std::string_view sql) {
  const ScanText text(sql);
  std::vector<std::string> out;
  if (text.statements.empty()) return out;
  for (const auto& s : text.statements[text.reported]) out.push_back(s.text);
  return out;
}

std::optional<std::string> statement_type(std::string_view statement) {
  const Lexed r = lex(statement, lex_dialect(gsp::Dialect::Generic));
  if (r.statements.empty()) return first_word_upper(statement);
  return type_in(r, r.statements.front());
}

InjectionScanResult scan_sql(std::string_view sql, const InjectionScanConfig& config) {
  InjectionScanResult result;
  Findings& found = result.threats;
  const ScanText text(sql);
  for (InjectionRule r : config.rules) {
    Findings more = row(r).run(text);
    std::move(more.begin(), more.end(), std::back_inserter(found));
  }
  {
    Findings more = rule_template_injection(text);
    std::move(more.begin(), more.end(), std::back_inserter(found));
  }
  std::erase_if(found, [&](const InjectionFinding& f) { return f.severity < config.min_severity; });

  std::vector<std::string> allowed_upper;
  for (const auto& a : config.allowed_statement_types) allowed_upper.push_back(base::to_upper_full(a));
  static const std::vector<StatementRead> kNone;
  const std::vector<StatementRead>& statements = text.statements.empty() ? kNone : text.statements[text.reported];
  result.statement_count = statements.size();
  for (const auto& s : statements)
    if (s.type) result.statement_types.push_back(*s.type);

  if (statements.size() >= 2 && !config.allow_multi_statement &&
      std::none_of(found.begin(), found.end(),
                   [](const InjectionFinding& f) { return f.rule == InjectionRule::StackedQueries; })) {
    const std::string n = std::to_string(statements.size());
    found.push_back({InjectionRule::StackedQueries, ThreatSeverity::High,
                     "Multiple statements detected (" + n + ") but multi-statement is disabled",
                     "The safety config disallows multi-statement SQL.", std::nullopt, n + " statements"});
  }

  for (const auto& t : result.statement_types) {
    const std::string u = base::to_upper_full(t);
    if (std::find(allowed_upper.begin(), allowed_upper.end(), u) != allowed_upper.end()) continue;
    found.push_back({InjectionRule::MultiStatement, ThreatSeverity::Critical, "Disallowed statement type: " + u,
                     "Statement type '" + u + "' is not in the allowed list: " + render_list(config.allowed_statement_types),
                     std::nullopt, u});
  }

  if (!found.empty()) {
    double top = 0.0;
    for (const auto& f : found) top = std::max(top, risk_weight(f.severity));
    result.risk_score = std::min(1.0, top + std::min(0.25, 0.1 * static_cast<double>(found.size())));
  }
  result.safe = found.empty();
  return result;
}

bool is_safe(std::string_view sql) { return scan_sql(sql, default_scan_config()).safe; }

}  // namespace quorlane::safety
