#include "engine/front/settings.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/unicode.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/token.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::front {

namespace {

// The settings that change what a later statement's unqualified names reach, compared in any
// case: after one, the statement may read tables other than the schema's of the name it writes.
constexpr std::string_view kNameScopeSettings[] = {"search_path", "schema"};

// The settings that change how the server reads the rest of a text it reads a statement at a
// time (a backslash in a string, a double quote, the bytes of a character): after one, where a
// later statement ends and what it is cannot be told from the text. Compared in any case.
// What a value must be for the setting to change nothing of that: a character set whose bytes
// below 0x80 are each that ASCII character alone (a multi-byte one may take a backslash into a
// character before it), a collation of one, or a list of modes none of which touches lexing.
enum class Harmless : std::uint8_t { AsciiCharset, AsciiCollation, Modes };
struct LexingSetting {
  std::string_view name;
  Harmless harmless;
};
constexpr LexingSetting kLexingSettings[] = {{"sql_mode", Harmless::Modes},
                                             {"names", Harmless::AsciiCharset},
                                             {"character", Harmless::AsciiCharset},
                                             {"charset", Harmless::AsciiCharset},
                                             {"character_set_client", Harmless::AsciiCharset},
                                             {"character_set_connection", Harmless::AsciiCharset},
                                             {"collation_connection", Harmless::AsciiCollation}};
constexpr std::string_view kAsciiCharsets[] = {"utf8", "utf8mb3", "utf8mb4", "latin1", "ascii", "binary", "default"};
// The modes that change how values are checked and stored, never how a text is lexed or parsed;
// the empty list and DEFAULT (the server's own, the one the text is read in) likewise.
constexpr std::string_view kPlainModes[] = {
    "",
    "default",
    "strict_trans_tables",
    "strict_all_tables",
    "traditional",
    "error_for_division_by_zero",
    "no_zero_date",
    "no_zero_in_date",
    "no_engine_substitution",
    "no_auto_create_user",
    "only_full_group_by",
    "allow_invalid_dates",
    "no_auto_value_on_zero",
    "no_dir_in_create",
    "no_unsigned_subtraction",
    "pad_char_to_full_length",
    "real_as_float",
    "time_round_fractional",
    "simultaneous_assignment",
    "empty_string_is_null",
};
// The words that only say where a setting holds.
constexpr std::string_view kSettingScopes[] = {"session", "local", "global", "persist", "persist_only"};

template <class Table>
bool listed(const Table& table, std::string_view word) {
  return std::find(std::begin(table), std::end(table), word) != std::end(table);
}

// One assignment of a SET, as the dialect's tokenizer reads it: the setting's name, lower case,
// without @@ or its scope (SET @@session.sql_mode, SET LOCAL search_path), and its value's
// tokens. A user variable's name keeps its @.
struct SetItem {
  std::string name;
  std::span<const gsp::Token> value;
};

// Each assignment of SET's list, in order.
std::vector<SetItem> set_assignments(const std::vector<gsp::Token>& t, gsp::Dialect d) {
  std::vector<SetItem> out;
  std::size_t i = 0;
  const std::size_t end = t.empty() || t.back().kind != gsp::TokenKind::Eof ? t.size() : t.size() - 1;
  while (i < end) {
    // The item runs to the next comma outside parentheses.
    std::size_t stop = i;
    for (int depth = 0; stop < end; ++stop) {
      if (t[stop].is_punct('(')) ++depth;
      else if (t[stop].is_punct(')')) --depth;
      else if (depth <= 0 && t[stop].is_punct(',')) break;
    }
    std::size_t k = i;
    const auto bare = [&](std::size_t at) {
      return at < stop && t[at].kind == gsp::TokenKind::Word && !t[at].quote ? base::to_lower_full(t[at].text)
                                                                            : std::string();
    };
    while (k < stop && listed(kSettingScopes, bare(k))) ++k;
    // The name: @@[scope.]name, a word, or the last of dotted words; then the sign of assignment
    // (=, :=, TO), which the forms NAMES x, CHARACTER SET x and SCHEMA 'x' go without.
    std::string name;
    if (k < stop && t[k].kind == gsp::TokenKind::Placeholder) {
      std::string_view text = t[k].text;
      const bool system = text.starts_with("@@");
      text.remove_prefix(system ? 2 : 1);
      if (const std::size_t dot = text.rfind('.'); dot != std::string_view::npos) text.remove_prefix(dot + 1);
      name = (system ? "" : "@") + std::string(text);
      ++k;
      if (system && text.empty() && k < stop && t[k].kind == gsp::TokenKind::Word) name = gsp::token_value(t[k++], d);
    } else if (k < stop && t[k].kind == gsp::TokenKind::Word) {
      name = gsp::token_value(t[k++], d);
    } else {
      // @@`name` and @`name`: the signs stand apart from a quoted name.
      std::string signs;
      while (k < stop && t[k].kind == gsp::TokenKind::Operator &&
             t[k].text.find_first_not_of('@') == std::string_view::npos)
        signs += t[k++].text;
      if (!signs.empty() && k < stop && t[k].kind == gsp::TokenKind::Word)
        name = (signs == "@" ? "@" : "") + gsp::token_value(t[k++], d);
    }
    while (k + 1 < stop && t[k].is_punct('.') && t[k + 1].kind == gsp::TokenKind::Word) {
      name = gsp::token_value(t[k + 1], d);
      k += 2;
    }
    if (!name.empty()) {
      name = base::to_lower_full(name);
      if (k < stop && (t[k].is_op("=") || t[k].is_op(":=") || bare(k) == "to")) ++k;
      else if (name == "character" && bare(k) == "set") ++k;
      out.push_back({std::move(name), std::span<const gsp::Token>(t.data() + k, stop - k)});
    }
    i = stop + 1;
  }
  return out;
}

// The value of an assignment as one constant word or string, lower case; none where it is
// anything else (an expression, a variable).
std::optional<std::string> constant_value(std::span<const gsp::Token> value, gsp::Dialect d) {
  if (value.empty() || (value[0].kind != gsp::TokenKind::Word && value[0].kind != gsp::TokenKind::String))
    return std::nullopt;
  // NAMES x COLLATE y: the character set decides.
  if (value.size() > 1 && !(value[1].kind == gsp::TokenKind::Word && !value[1].quote &&
                            base::to_lower_full(value[1].text) == "collate"))
    return std::nullopt;
  return base::to_lower_full(gsp::token_value(value[0], d));
}

bool harmless(const LexingSetting& row, std::span<const gsp::Token> value, gsp::Dialect d) {
  const auto v = constant_value(value, d);
  if (!v) return false;
  switch (row.harmless) {
    case Harmless::AsciiCharset: return listed(kAsciiCharsets, *v);
    case Harmless::AsciiCollation: return listed(kAsciiCharsets, std::string_view(*v).substr(0, v->find('_')));
    case Harmless::Modes: {
      std::string_view rest = *v;
      for (;;) {
        const std::size_t comma = rest.find(',');
        std::string_view mode = rest.substr(0, comma);
        while (!mode.empty() && mode.front() == ' ') mode.remove_prefix(1);
        while (!mode.empty() && mode.back() == ' ') mode.remove_suffix(1);
        if (!listed(kPlainModes, mode)) return false;
        if (comma == std::string_view::npos) return true;
        rest.remove_prefix(comma + 1);
      }
    }
  }
  return false;
}

bool name_scope_setting(std::string_view name) { return listed(kNameScopeSettings, base::to_lower_full(name)); }

// Whether a name-scope setting's value leaves unqualified names where the schema puts them: its
// one default schema, named alone.
bool default_scope(std::span<const gsp::Token> value, gsp::Dialect d, const schema::SchemaDefinition* schema) {
  if (!schema || value.size() != 1) return false;
  const auto v = constant_value(value, d);
  return v && *v == base::to_lower_full(schema->schema_name.value_or("public"));
}

// A constant text an expression folds to: a string, or strings joined by || (where || joins
// strings); none where any part is not a plain constant.
std::optional<std::string> folded_text(const gsp::Expr& e, gsp::Dialect d) {
  const std::string sql = gsp::to_sql(e);
  const auto tokens = gsp::tokenize(sql, d);
  if (!tokens) return std::nullopt;
  std::string out;
  bool want_string = true;
  for (const gsp::Token& t : *tokens) {
    if (t.kind == gsp::TokenKind::Eof) break;
    if (want_string && t.kind == gsp::TokenKind::String && t.string_kind == gsp::StringKind::SingleQuoted) {
      out += gsp::token_value(t, d);
      want_string = false;
    } else if (!want_string && t.is_op("||") && !gsp::settings(d).double_pipe_is_or) {
      want_string = true;
    } else {
      return std::nullopt;
    }
  }
  if (want_string) return std::nullopt;
  return out;
}

// set_config() of a name-scope setting, or of one no constant names.
class NameScopeCalls final : public gsp::Visitor {
 public:
  explicit NameScopeCalls(gsp::Dialect d) : d_(d) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* f = e.as<gsp::FunctionCall>();
    const auto* last = f ? f->name.last() : nullptr;
    if (!last || base::to_lower_full(last->value) != "set_config") return gsp::WalkControl::Continue;
    const auto& args = f->args.list.args;
    if (f->args.kind != gsp::FunctionArguments::Kind::List || args.empty() || !args.front().arg.expr) {
      found = true;
      return gsp::WalkControl::Continue;
    }
    const auto setting = folded_text(*args.front().arg.expr, d_);
    if (!setting || name_scope_setting(*setting)) found = true;
    return gsp::WalkControl::Continue;
  }
  bool found = false;

 private:
  gsp::Dialect d_;
};

// The assignments of a SET statement; none for any other statement, and a lone unnamed one
// where its tokens are not read.
std::optional<std::vector<SetItem>> assignments_of(const gsp::Statement& s, gsp::Dialect d,
                                                      std::vector<gsp::Token>& tokens) {
  const auto* o = s.as<gsp::OtherStatement>();
  if (!o || o->keyword != "SET") return std::nullopt;
  auto read = gsp::tokenize(o->rest, d);
  if (!read) return std::vector<SetItem>{{"", {}}};
  tokens = std::move(*read);
  return set_assignments(tokens, d);
}

}  // namespace

std::optional<std::string> lexing_change(const gsp::Statement& s, gsp::Dialect d) {
  std::vector<gsp::Token> tokens;
  const auto list = assignments_of(s, d, tokens);
  if (!list) return std::nullopt;
  for (const SetItem& a : *list) {
    if (a.name.empty()) return "SET";
    const auto row = std::find_if(std::begin(kLexingSettings), std::end(kLexingSettings),
                                  [&](const LexingSetting& r) { return r.name == a.name; });
    if (row != std::end(kLexingSettings) && !harmless(*row, a.value, d)) return "SET " + a.name;
  }
  return std::nullopt;
}

std::optional<std::string> name_scope_change(const gsp::Statement& s, gsp::Dialect d,
                                             const schema::SchemaDefinition* schema) {
  if (auto lexing = lexing_change(s, d)) return lexing;
  if (const auto* o = s.as<gsp::OtherStatement>()) {
    if (o->keyword == "USE") {
      const auto tokens = gsp::tokenize(o->rest, d);
      if (schema && tokens && tokens->size() == 2 && (*tokens)[0].kind == gsp::TokenKind::Word) {
        const std::string db = gsp::token_value((*tokens)[0], d);
        if (db == schema->database || db == schema->schema_name) return std::nullopt;
      }
      return "USE";
    }
    std::vector<gsp::Token> tokens;
    const auto list = assignments_of(s, d, tokens);
    if (!list) return std::nullopt;
    // search_path = public, hr: a list after the name goes on past a comma.
    for (const SetItem& a : *list)
      if (name_scope_setting(a.name) && !(&a == &list->back() && default_scope(a.value, d, schema)))
        return "SET " + a.name;
    return std::nullopt;
  }
  NameScopeCalls calls(d);
  gsp::walk(s, calls);
  if (calls.found) return "set_config";
  return std::nullopt;
}

std::optional<std::vector<std::string>> scopes_named(const gsp::Statement& s, gsp::Dialect d) {
  const auto* o = s.as<gsp::OtherStatement>();
  if (!o) return std::nullopt;
  if (o->keyword == "USE") {
    const auto tokens = gsp::tokenize(o->rest, d);
    if (!tokens || tokens->size() != 2 || (*tokens)[0].kind != gsp::TokenKind::Word) return std::nullopt;
    return std::vector<std::string>{base::to_lower_full(gsp::token_value((*tokens)[0], d))};
  }
  std::vector<gsp::Token> tokens;
  const auto list = assignments_of(s, d, tokens);
  if (!list) return std::nullopt;
  const auto a = std::find_if(list->begin(), list->end(), [](const SetItem& item) { return name_scope_setting(item.name); });
  if (a == list->end() || a->value.empty()) return std::nullopt;
  // The value runs to the end of the statement, past the commas that split assignments: a list
  // of names or strings, each one schema; "$user" and DEFAULT name ones only the session knows.
  std::vector<std::string> out;
  const std::size_t end = tokens.back().kind == gsp::TokenKind::Eof ? tokens.size() - 1 : tokens.size();
  for (std::size_t k = static_cast<std::size_t>(a->value.data() - tokens.data()); k < end; k += 2) {
    const gsp::Token& t = tokens[k];
    if (t.kind != gsp::TokenKind::Word && t.kind != gsp::TokenKind::String) return std::nullopt;
    std::string name = base::to_lower_full(gsp::token_value(t, d));
    if (name.empty() || name.front() == '$' || (t.kind == gsp::TokenKind::Word && !t.quote && name == "default"))
      return std::nullopt;
    out.push_back(std::move(name));
    if (k + 1 < end && !tokens[k + 1].is_punct(',')) return std::nullopt;
  }
  return out;
}

bool scopes_names(std::string_view setting) { return name_scope_setting(setting); }

}  // namespace quorlane::front
