/*
 * Turns the JSON text of a policy into a PolicyConfig in one pass, with no document tree in
 * between. PolicyConfig::from_json drives it: the Reader walks the text over the lexer, and each
 * record has a table of fields whose readers write straight into the config. Whatever goes wrong
 * is thrown as a ReadError with a byte offset, which from_json catches and turns into a message
 * with line and column. The readers share one position: each expects to stand at the first
 * character of its value and must leave the position just past it.
 */
#include "engine/guardrails/policy.hpp"

#include <charconv>
#include <functional>
#include <span>
#include <utility>

#include "base/json_events.hpp"
#include "engine/front/kinds.hpp"

namespace quorlane::guardrails {
namespace {

// Thrown by the Reader and caught only in from_json. `at` is a byte offset into the policy text,
// turned into line and column only there.
struct ReadError {
  std::string message;
  std::size_t at;
};

// What a value is, as the type messages name it.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    // Unsigned, because bytes of 0x80 and above are negative where char is signed and would then
    // pass for control characters below. As it is, multi-byte UTF-8 goes through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20) {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string render_float(double v) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, end);
  // A whole number prints without a point, so 2.0 comes out as "2" and gets its ".0" back;
  // otherwise a message would show a float that looks like an integer. The 'n' in the set keeps
  // "inf" and "nan" as they are.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// `kind` says which one of u, i and f holds the value; the other two stay zero.
struct Number {
  enum class Kind : std::uint8_t { Unsigned, Negative, Float } kind;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string found() const {
    switch (kind) {
      case Kind::Unsigned: return "integer `" + std::to_string(u) + "`";
      case Kind::Negative: return "integer `" + std::to_string(i) + "`";
      case Kind::Float: return "floating point `" + render_float(f) + "`";
    }
    return {};
  }
};

// A policy is read as it goes, over the shared lexer; it takes only UTF-8 (a policy's names
// reach messages and callers) and words four of the lexer's faults its own way.
class Reader {
 public:
  explicit Reader(std::string_view text) : lex_(text, {.utf8_only = true, .negative_zero_float = true}) {}

  // Reports the current position. Once a value has been consumed, use fail_at with a position
  // saved before it, or the error points past the culprit.
  [[noreturn]] void fail(std::string message) const { throw ReadError{std::move(message), lex_.pos()}; }
  [[noreturn]] void fail_at(std::string message, std::size_t at) const { throw ReadError{std::move(message), at}; }

  void ws() { lex_.skip_ws(); }
  bool at_end() const { return lex_.at_end(); }
  char peek() const { return lex_.peek(); }
  std::size_t pos() const { return lex_.pos(); }
  void advance() { lex_.advance(); }

  // At the opening quote.
  std::string string_value() {
    std::string out;
    if (!lex_.string(out)) lex_fail();
    return out;
  }

  Number number() {
    base::json::Event e;
    if (!lex_.number(e)) lex_fail();
    // The braces fill kind, u, i and f by position, so reordering the members of Number would put
    // values in the wrong field.
    switch (e.kind) {
      case base::json::Kind::UInt: return {Number::Kind::Unsigned, e.u};
      case base::json::Kind::Int: return {Number::Kind::Negative, 0, e.i};
      default: return {Number::Kind::Float, 0, 0, e.f};
    }
  }

  void literal(std::string_view word) {
    if (!lex_.literal(word)) lex_fail();
  }

  // What the value at the current position is, for a type message; reads scalars whole.
  std::string found() {
    // Consumes a scalar but leaves a list or map unread, so it suits only a path that ends in an
    // error. A malformed scalar such as `trux` raises the lexer's fault instead of a type message.
    const char c = peek();
    switch (c) {
      case 'n': literal("null"); return "null";
      case 't': literal("true"); return "boolean `true`";
      case 'f': literal("false"); return "boolean `false`";
      case '"': return "string " + guardrails::quoted(string_value());
      case '[': return "sequence";
      case '{': return "map";
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number().found();
        fail("expected value");
    }
  }

  // A value at the current position: ws already skipped; errors on EOF.
  void need_value() {
    // Callers coming straight from a colon or from the start of the text rely on this skip; the
    // readers that follow look at the first character without skipping anything.
    ws();
    if (at_end()) fail("EOF while parsing a value");
  }

  [[noreturn]] void wrong_type(std::string_view expected) {
    // Taken before found(), which moves past scalars, so the error points at the start of the
    // value: "x" given for a count reports `invalid type: string "x", expected u64` at its opening
    // quote.
    const std::size_t at = pos();
    const std::string what = found();
    fail_at("invalid type: " + what + ", expected " + std::string(expected), at);
  }

  // Any well-formed value, iteratively so that nesting depth costs no stack.
  void skip_value() {
    // The brackets still open, innermost last. For {"a":[1]} it grows to `{`, then `{[`; after the
    // 1 the inner loop pops both and the value is complete.
    std::vector<char> open;
    while (true) {
      need_value();
      const char c = peek();
      bool done = true;
      if (c == '{' || c == '[') {
        advance();
        ws();
        const char close = c == '{' ? '}' : ']';
        if (!at_end() && peek() == close) {
          advance();
        } else {
          open.push_back(c);
          if (c == '{') key_then_colon();
          // The container has just been opened and its first value is still to come; for an object
          // the key before that value is already read.
          done = false;
        }
      } else if (c == '"') {
        string_value();
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        number();
      } else if (c == 't') {
        literal("true");
      } else if (c == 'f') {
        literal("false");
      } else if (c == 'n') {
        literal("null");
      } else {
        fail("expected value");
      }
      if (!done) continue;
      bool next_value = false;
      // A value has just ended: close every container that ends here too, until a comma calls for
      // another value or nothing is open. A scalar at the top skips this loop and returns at once.
      while (!open.empty() && !next_value) {
        ws();
        const bool object = open.back() == '{';
        if (at_end()) fail(object ? "EOF while parsing an object" : "EOF while parsing a list");
        const char d = peek();
        if (d == ',') {
          advance();
          ws();
          if (!at_end() && peek() == (object ? '}' : ']')) fail("trailing comma");
          if (object) key_then_colon();
          next_value = true;
        } else if (d == (object ? '}' : ']')) {
          advance();
          open.pop_back();
        } else {
          fail(object ? "expected `,` or `}`" : "expected `,` or `]`");
        }
      }
      if (open.empty() && !next_value) return;
    }
  }

  // Inside an object, at a key: reads it and the colon.
  std::string key_then_colon() {
    // Stops right after the colon; the whitespace before the value is left to need_value.
    ws();
    if (at_end()) fail("EOF while parsing an object");
    if (peek() != '"') fail("key must be a string");
    std::string key = string_value();
    ws();
    if (at_end()) fail("EOF while parsing an object");
    if (peek() != ':') fail("expected `:`");
    advance();
    return key;
  }

  // The elements of a list at '[' (already checked), each read by `element`.
  void list(const std::function<void()>& element) {
    // `element` must consume exactly one value, since a comma or the closing bracket is looked for
    // right after it. For an empty list it is not called.
    advance();
    ws();
    if (!at_end() && peek() == ']') {
      advance();
      return;
    }
    while (true) {
      need_value();
      element();
      ws();
      if (at_end()) fail("EOF while parsing a list");
      if (peek() == ']') {
        advance();
        return;
      }
      if (peek() != ',') fail("expected `,` or `]`");
      advance();
      ws();
      // Caught here so that `[1,]` is reported as a trailing comma and not as a bad element.
      if (!at_end() && peek() == ']') fail("trailing comma");
    }
  }

 private:
  // Call it only right after a lexer call has returned false: message and position both come from
  // the fault the lexer recorded, not from the current position.
  [[noreturn]] void lex_fail() const {
    using base::json::Fault;
    const base::json::LexFault& f = lex_.fault();
    std::string_view message = base::json::fault_message(f.fault);
    if (f.fault == Fault::HexEnd || f.fault == Fault::SurrogateEnd) message = "unexpected end of hex escape";
    if (f.fault == Fault::LoneSurrogate) message = "lone leading surrogate in hex escape";
    if (f.fault == Fault::NumberEnd) message = "invalid number";
    fail_at(std::string(message), f.at);
  }

  base::json::Lexer lex_;
};

// `read` captures the record being filled by reference, so a table of fields must not outlive the
// function that builds it. The order of the table is also the order of the values in a record's
// array form.
struct Field {
  std::string_view key;
  bool required;
  std::function<void(Reader&)> read;  // at the value, ws skipped
};

// A record in object or array form; the current position is at '{' or '['.
void read_record(Reader& r, std::string_view array_text, std::span<const Field> fields) {
  if (r.peek() == '[') {
    // In array form values go to fields by position: ["pii", "block"] for a tag rule sets tag and
    // action, and the rest keep their defaults.
    std::size_t given = 0;
    r.advance();
    r.ws();
    bool closed = !r.at_end() && r.peek() == ']';
    if (closed) r.advance();
    while (!closed) {
      r.need_value();
      // Tested before the index is used, so a surplus element is refused and never read past the
      // table.
      if (given >= fields.size()) r.fail("trailing characters");
      fields[given++].read(r);
      r.ws();
      if (r.at_end()) r.fail("EOF while parsing a list");
      if (r.peek() == ']') {
        r.advance();
        break;
      }
      if (r.peek() != ',') r.fail("expected `,` or `]`");
      r.advance();
      r.ws();
      if (!r.at_end() && r.peek() == ']') r.fail("trailing comma");
    }
    // A short array is fine as long as no required field is cut off. ["users"] for a blocked
    // column lacks `columns` and fails with invalid length 1, placed at the closing bracket.
    for (std::size_t i = given; i < fields.size(); ++i)
      if (fields[i].required)
        r.fail_at("invalid length " + std::to_string(given) + ", expected " + std::string(array_text), r.pos() - 1);
    return;
  }
  std::vector<bool> seen(fields.size(), false);
  // A key the record does not define is refused, not skipped: a misplaced key would leave its
  // guardrail off without a word. The refusal waits for the end of the record, so a text that is
  // not JSON at all still gets the reader's own message first.
  std::optional<std::pair<std::string, std::size_t>> unknown;
  r.advance();
  r.ws();
  if (!r.at_end() && r.peek() == '}') {
    r.advance();
  } else {
    while (true) {
      const std::size_t key_at = r.pos();
      const std::string key = r.key_then_colon();
      std::size_t i = 0;
      while (i < fields.size() && fields[i].key != key) ++i;
      if (i < fields.size()) {
        if (seen[i]) r.fail_at("duplicate field `" + key + "`", key_at);
        seen[i] = true;
        r.need_value();
        fields[i].read(r);
      } else {
        if (!unknown) unknown.emplace(key, key_at);
        // The value is passed over but must still be well formed, as the scan has to reach the
        // next key.
        r.skip_value();
      }
      r.ws();
      if (r.at_end()) r.fail("EOF while parsing an object");
      if (r.peek() == '}') {
        r.advance();
        break;
      }
      if (r.peek() != ',') r.fail("expected `,` or `}`");
      r.advance();
      r.ws();
      if (!r.at_end() && r.peek() == '}') r.fail("trailing comma");
    }
  }
  // Comes before the check for missing fields, so a misspelt required key is named as such:
  // {"tabel": "x"} for a blocked table reports the unknown field `tabel`, not a missing `table`.
  if (unknown) {
    std::string expected;
    for (const auto& f : fields) expected += (expected.empty() ? "`" : ", `") + std::string(f.key) + "`";
    r.fail_at("unknown field `" + unknown->first + "`, expected " + (fields.size() == 1 ? "" : "one of ") + expected,
              unknown->second);
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].required && !seen[i]) r.fail_at("missing field `" + std::string(fields[i].key) + "`", r.pos() - 1);
}

// The value readers, by type.
constexpr std::string_view kU64 = "u64";

// For optional values null means the same as leaving the key out: the reader returns and the
// target stays unset.
bool take_null(Reader& r) {
  if (r.peek() != 'n') return false;
  r.literal("null");
  return true;
}

void read_string(Reader& r, std::string& out) {
  if (r.peek() != '"') r.wrong_type("a string");
  out = r.string_value();
}

void read_opt_string(Reader& r, std::optional<std::string>& out) {
  if (take_null(r)) return;
  // An empty string still sets the optional; only null or a missing key leaves it unset.
  read_string(r, out.emplace());
}

// Keeps three states apart: true, false, and unset for null or a missing key.
void read_opt_flag(Reader& r, std::optional<bool>& out) {
  if (take_null(r)) return;
  if (r.peek() == 't') {
    r.literal("true");
    out = true;
  } else if (r.peek() == 'f') {
    r.literal("false");
    out = false;
  } else {
    r.wrong_type("a boolean");
  }
}

void read_opt_count(Reader& r, std::optional<std::uint64_t>& out) {
  if (take_null(r)) return;
  const char c = r.peek();
  if (c != '-' && !(c >= '0' && c <= '9')) r.wrong_type(kU64);
  // Saved before the number is consumed, for the two refusals below: -1 is an invalid value, while
  // 2.0 is an invalid type even though it is whole.
  const std::size_t at = r.pos();
  const Number n = r.number();
  if (n.kind == Number::Kind::Unsigned) {
    out = n.u;
    return;
  }
  if (n.kind == Number::Kind::Negative) r.fail_at("invalid value: " + n.found() + ", expected " + std::string(kU64), at);
  r.fail_at("invalid type: " + n.found() + ", expected " + std::string(kU64), at);
}

template <class T>
void read_list(Reader& r, std::vector<T>& out, void (*element)(Reader&, T&)) {
  if (r.peek() != '[') r.wrong_type("a sequence");
  // Each element is created first and then filled in place. If its reader throws, a half-filled
  // element stays behind, which does no harm because from_json drops the whole config.
  r.list([&] { element(r, out.emplace_back()); });
}

// Unlike read_list it accepts null, which leaves the list unset, whereas `[]` sets it to an empty
// list. Whoever reads the config can tell the two apart.
template <class T>
void read_opt_list(Reader& r, std::optional<std::vector<T>>& out, void (*element)(Reader&, T&)) {
  if (take_null(r)) return;
  if (r.peek() != '[') r.wrong_type("a sequence");
  read_list(r, out.emplace(), element);
}

void read_action(Reader& r, TagRuleAction& out) {
  const auto from_name = [&](const std::string& name, std::size_t at) {
    if (name == "block")
      out = TagRuleAction::Block;
    else if (name == "warn")
      out = TagRuleAction::Warn;
    else
      r.fail_at("unknown variant `" + name + "`, expected `block` or `warn`", at);
  };
  const std::size_t at = r.pos();
  if (r.peek() == '"') {
    from_name(r.string_value(), at);
    return;
  }
  if (r.peek() != '{') r.fail("expected value");
  // The one-member object form: {"warn": null}.
  r.advance();
  const std::size_t key_at = r.pos();
  const std::string key = r.key_then_colon();
  // The name is checked before its value, so {"stop": 1} complains of the variant and not of the
  // 1.
  from_name(key, key_at);
  r.need_value();
  if (!take_null(r)) r.wrong_type("unit variant");
  r.ws();
  if (r.at_end()) r.fail("EOF while parsing an object");
  // Exactly one member is allowed: a comma here, as in {"warn": null, "block": null}, is refused.
  if (r.peek() != '}') r.fail("expected `}`");
  r.advance();
}

template <class T>
void read_record_value(Reader& r, T& out, std::string_view expected, void (*read)(Reader&, T&)) {
  // read_record depends on this check: it takes whatever is not `[` for an object and steps over
  // the first character unseen.
  if (r.peek() != '{' && r.peek() != '[') r.wrong_type(expected);
  read(r, out);
}

template <class T>
void read_opt_record(Reader& r, std::optional<T>& out, std::string_view expected, void (*read)(Reader&, T&)) {
  if (take_null(r)) return;
  // `{}` sets the record with its fields at their defaults, while null leaves the whole record
  // unset.
  read_record_value(r, out.emplace(), expected, read);
}

void read_tag_rule(Reader& r, TagRuleConfig& t) {
  // A new field belongs at the end, or array-form policies shift their values to other fields; the
  // element count in the text below has to follow.
  const Field fields[] = {
      {"tag", true, [&](Reader& x) { read_string(x, t.tag); }},
      {"action", true, [&](Reader& x) { read_action(x, t.action); }},
      {"message", false, [&](Reader& x) { read_opt_string(x, t.message); }},
      {"exceptions", false, [&](Reader& x) { read_list<std::string>(x, t.exceptions, read_string); }},
  };
  read_record(r, "struct TagRuleConfig with 4 elements", fields);
}

void read_blocked_column(Reader& r, BlockedColumnConfig& b) {
  const Field fields[] = {
      {"table", true, [&](Reader& x) { read_string(x, b.table); }},
      {"columns", true, [&](Reader& x) { read_list<std::string>(x, b.columns, read_string); }},
      {"message", false, [&](Reader& x) { read_opt_string(x, b.message); }},
  };
  read_record(r, "struct BlockedColumnConfig with 3 elements", fields);
}

void read_blocked_table(Reader& r, BlockedTableConfig& b) {
  const Field fields[] = {
      {"table", true, [&](Reader& x) { read_string(x, b.table); }},
      {"message", false, [&](Reader& x) { read_opt_string(x, b.message); }},
  };
  read_record(r, "struct BlockedTableConfig with 2 elements", fields);
}

template <class T>
void record_element(Reader& r, T& out, std::string_view expected, void (*read)(Reader&, T&)) {
  read_record_value(r, out, expected, read);
}

void read_cost(Reader& r, CostControlConfig& c) {
  const Field fields[] = {
      {"max_joins", false, [&](Reader& x) { read_opt_count(x, c.max_joins); }},
      {"max_tables", false, [&](Reader& x) { read_opt_count(x, c.max_tables); }},
      {"block_select_star", false, [&](Reader& x) { read_opt_flag(x, c.block_select_star); }},
      {"require_limit", false, [&](Reader& x) { read_opt_flag(x, c.require_limit); }},
      {"max_limit", false, [&](Reader& x) { read_opt_count(x, c.max_limit); }},
      {"block_cross_join", false, [&](Reader& x) { read_opt_flag(x, c.block_cross_join); }},
      {"max_complexity_score", false, [&](Reader& x) { read_opt_count(x, c.max_complexity_score); }},
  };
  // The array text can be empty because it is used only when a required field is missing, and no
  // field here is required. Making one required calls for a real text.
  read_record(r, "", fields);
}

void read_protection(Reader& r, DataProtectionConfig& d) {
  const Field fields[] = {
      {"blocked_columns", false,
       [&](Reader& x) {
         // The element type is spelled out because it cannot be deduced from a lambda, and the
         // lambda captures nothing because only then does it convert to the function pointer
         // read_list takes.
         read_list<BlockedColumnConfig>(x, d.blocked_columns, [](Reader& y, BlockedColumnConfig& b) {
           record_element(y, b, "struct BlockedColumnConfig", read_blocked_column);
         });
       }},
      {"blocked_tables", false,
       [&](Reader& x) {
         read_list<BlockedTableConfig>(x, d.blocked_tables, [](Reader& y, BlockedTableConfig& b) {
           record_element(y, b, "struct BlockedTableConfig", read_blocked_table);
         });
       }},
      {"require_where_clause", false, [&](Reader& x) { read_opt_flag(x, d.require_where_clause); }},
  };
  read_record(r, "", fields);
}

// A kind of statement: one that a statement can be of, or the entry would match nothing and
// leave its rule silently off (a block list of "DELET" blocks nothing).
void read_statement_kind(Reader& r, std::string& out) {
  // Kept so that the refusal points at the opening quote of the name, not behind it.
  const std::size_t at = r.pos();
  read_string(r, out);
  if (!front::known_statement_kind(out))
    r.fail_at("unknown statement kind " + guardrails::quoted(out) + ", expected the first word of a statement (SELECT, "
              "INSERT, UPDATE, DELETE, MERGE, CREATE, DROP ...)", at);
}

void read_patterns(Reader& r, QueryPatternsConfig& q) {
  const Field fields[] = {
      {"allowed_statements", false,
       [&](Reader& x) { read_opt_list<std::string>(x, q.allowed_statements, read_statement_kind); }},
      {"block_statements", false,
       [&](Reader& x) { read_opt_list<std::string>(x, q.block_statements, read_statement_kind); }},
  };
  read_record(r, "", fields);
}

void read_policy(Reader& r, PolicyConfig& p) {
  // Every section may be left out, so `{}` is a valid policy. Null is accepted for the first three
  // but refused for tag_rules, which is a plain list.
  const Field fields[] = {
      {"cost_control", false,
       [&](Reader& x) { read_opt_record(x, p.cost_control, "struct CostControlConfig", read_cost); }},
      {"data_protection", false,
       [&](Reader& x) { read_opt_record(x, p.data_protection, "struct DataProtectionConfig", read_protection); }},
      {"query_patterns", false,
       [&](Reader& x) { read_opt_record(x, p.query_patterns, "struct QueryPatternsConfig", read_patterns); }},
      {"tag_rules", false,
       [&](Reader& x) {
         read_list<TagRuleConfig>(x, p.tag_rules, [](Reader& y, TagRuleConfig& t) {
           record_element(y, t, "struct TagRuleConfig", read_tag_rule);
         });
       }},
  };
  read_record(r, "", fields);
}

std::string with_position(std::string_view text, const ReadError& e) {
  const std::size_t at = std::min(e.at, text.size());
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n') ++line, line_start = i + 1;
  // At the end of the text there is no character to point at, so the column is that of the last
  // one: "{" alone fails at column 1, and an empty text at column 0.
  const std::size_t column = at - line_start + (at < text.size() ? 1 : 0);
  return e.message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace

base::Expected<PolicyConfig, std::string> PolicyConfig::from_json(std::string_view text) {
  Reader r(text);
  PolicyConfig p;
  try {
    r.need_value();
    read_record_value(r, p, "struct PolicyConfig", read_policy);
    r.ws();
    // Only whitespace may follow the policy; `{} {}` fails at the second opening brace.
    if (!r.at_end()) r.fail("trailing characters");
  } catch (const ReadError& e) {
    // The partly filled config is discarded here, so a caller gets either a policy read to its end
    // or a message, never a part of one.
    return base::unexpected(with_position(text, e));
  }
  return p;
}

}  // namespace quorlane::guardrails
