#include "engine/front/settings.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/unicode.hpp"
#include "engine/common/with_names.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/names.hpp"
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

// A search-path entry or USE target as the schema it names: where a name may be a catalogue's
// (`memory.vault`), the schema part of one in the session's database; an entry in another
// catalogue stays whole, a schema no table of the document is in.
std::string entry_schema(std::string entry, const schema::SchemaDefinition* schema) {
  if (!schema || entry.find('.') == std::string::npos) return entry;
  const auto catalogue = default_catalogue(schema->dialect);
  if (!catalogue) return entry;
  const auto parts = name_parts(entry);
  if (parts.size() == 1) return parts[0].value;
  if (parts.size() != 2) return entry;
  const std::string first = base::to_lower_full(parts[0].value);
  const bool own = first == base::to_lower_full(std::string(*catalogue)) ||
                   (schema->database && first == base::to_lower_full(*schema->database));
  return own ? base::to_lower_full(parts[1].value) : entry;
}

// What USE names, lower case: a word, or two words and a dot (a catalogue's schema), quoted as the
// dialect quotes names where a part is; none for anything else.
std::optional<std::string> use_target(std::string_view rest, gsp::Dialect d) {
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens || tokens->empty() || tokens->back().kind != gsp::TokenKind::Eof) return std::nullopt;
  const auto& t = *tokens;
  const auto word = [&](std::size_t i) { return t[i].kind == gsp::TokenKind::Word; };
  if (t.size() == 2 && word(0)) {
    std::string one = base::to_lower_full(gsp::token_value(t[0], d));
    if (one.find('.') == std::string::npos) return one;
  }
  if (t.size() == 4 && word(0) && t[1].is_punct('.') && word(2)) {
    const auto quoted = [&](std::size_t i) { return quoted_part(base::to_lower_full(gsp::token_value(t[i], d))); };
    return quoted(0) + "." + quoted(2);
  }
  return std::nullopt;
}

// Whether a scope is the schema as given: its default schema, or for USE its database too.
bool given_scope(std::string_view name, const schema::SchemaDefinition* schema, bool use) {
  const auto same = [&](const std::optional<std::string>& v) { return v && base::to_lower_full(*v) == name; };
  if (schema && use && same(schema->database)) return true;
  // The schema or database the schema places every table keyed by a bare name in.
  if (schema && !schema->schema_name) {
    bool any = false, all = true;
    for (const auto& [key, table] : schema->tables)
      if (name_parts(key).size() == 1) {
        any = true;
        all = all && (same(table.schema) || (use && same(table.database)));
      }
    if (any && all) return true;
  }
  if (schema && schema->schema_name) return same(schema->schema_name);
  const auto own = schema ? quorlane::default_schema(schema->dialect) : std::nullopt;
  return name == base::to_lower_full(std::string(own.value_or("public")));
}

// Whether a name-scope setting's value leaves unqualified names where the schema puts them: its
// one default schema, named alone.
bool default_scope(std::span<const gsp::Token> value, gsp::Dialect d, const schema::SchemaDefinition* schema) {
  if (!schema || value.size() != 1) return false;
  const auto v = constant_value(value, d);
  return v && given_scope(entry_schema(*v, schema), schema, false);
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
      const auto target = use_target(o->rest, d);
      if (schema && target && given_scope(entry_schema(*target, schema), schema, true)) return std::nullopt;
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

// The schema named as the session's user: any schema, for all the text tells.
constexpr std::string_view kSessionUser = "$user";

std::optional<std::vector<std::string>> scopes_named(const gsp::Statement& s, gsp::Dialect d) {
  const auto* o = s.as<gsp::OtherStatement>();
  if (!o) return std::nullopt;
  if (o->keyword == "USE") {
    auto target = use_target(o->rest, d);
    if (!target) return std::nullopt;
    return std::vector<std::string>{std::move(*target)};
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
    if (name.empty() || (name.front() == '$' && name != kSessionUser) ||
        (t.kind == gsp::TokenKind::Word && !t.quote && name == "default"))
      return std::nullopt;
    out.push_back(std::move(name));
    if (k + 1 < end && !tokens[k + 1].is_punct(',')) return std::nullopt;
  }
  return out;
}

bool scopes_names(std::string_view setting) { return name_scope_setting(setting); }

namespace {

// How each engine keeps a name scope, where it differs from the rest: what ROLLBACK (and ROLLBACK
// TO a savepoint) does to a SET or USE of it made since; whether the one string a search path is
// set to lists its schemas between commas; whether SET LOCAL holds to the end of its transaction
// alone; and whether a bare name reaches the scope's schemas alone, or falls back to the
// engine's own schema where they lack it. An engine not listed may or may not undo, so after its
// ROLLBACK both scopes are in force, and its bare names may reach any schema.
enum class Rollback : std::uint8_t { UndoesSet, KeepsAll, Unknown };
struct ScopeFacts {
  gsp::Dialect dialect;
  Rollback rollback;
  bool path_string_lists;
  bool local_ends_with_transaction;
  bool scope_alone;
};
constexpr ScopeFacts kScopeFacts[] = {
    {gsp::Dialect::PostgreSql, Rollback::UndoesSet, false, true, true},
    {gsp::Dialect::Redshift, Rollback::UndoesSet, false, true, true},
    {gsp::Dialect::DuckDb, Rollback::KeepsAll, true, false, false},
    {gsp::Dialect::MySql, Rollback::KeepsAll, false, false, true},
};
std::optional<ScopeFacts> scope_facts(gsp::Dialect d) {
  for (const ScopeFacts& f : kScopeFacts)
    if (f.dialect == d) return f;
  return std::nullopt;
}

using Scopes = std::vector<Scope>;

void add_scopes(Scopes& to, const Scopes& from) {
  for (const Scope& s : from)
    if (std::find(to.begin(), to.end(), s) == to.end()) to.push_back(s);
}

// The tokens of a statement's rest, a word's value lower case.
std::vector<std::string> bare_words(std::string_view rest, gsp::Dialect d) {
  std::vector<std::string> out;
  const auto tokens = gsp::tokenize(rest, d);
  if (!tokens) return out;
  for (const gsp::Token& t : *tokens) {
    if (t.kind == gsp::TokenKind::Eof) break;
    out.push_back(t.kind == gsp::TokenKind::Word ? base::to_lower_full(gsp::token_value(t, d)) : std::string(t.text));
  }
  return out;
}

// A named scope as the schema reads it: the schema as given an empty name, and empty where it is
// that alone.
Scope as_scope(std::vector<std::string> names, const schema::SchemaDefinition* schema, bool use) {
  for (std::string& n : names)
    if (given_scope(n, schema, use)) n.clear();
  if (std::all_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); })) return {};
  return names;
}

// Whether a statement changes what a name reaches for the statements after it: it makes, renames,
// alters or drops a relation, or is one the tree keeps whole other than the settings and the
// transactions (PREPARE, COPY, CALL, DO ...).
bool moves_names(const gsp::Statement& s, gsp::Dialect d) {
  if (const auto* o = s.as<gsp::OtherStatement>()) {
    static constexpr std::string_view kSettled[] = {"SET",      "USE",   "RESET",     "BEGIN",  "START",
                                                    "COMMIT",   "END",   "ROLLBACK",  "ABORT",  "SAVEPOINT",
                                                    "RELEASE", "SHOW"};
    return !listed(kSettled, o->keyword);
  }
  if (s.as<gsp::Insert>() || s.as<gsp::Update>() || s.as<gsp::Delete>() || s.as<gsp::Merge>()) return false;
  if (s.as<gsp::Query>() || s.as<gsp::Explain>()) {
    // SELECT ... INTO a table makes it.
    // The tokens point into the text: it must outlive them.
    const std::string text = gsp::to_sql(s);
    const auto tokens = gsp::tokenize(text, d);
    if (!tokens) return true;
    return std::any_of(tokens->begin(), tokens->end(), [&](const gsp::Token& t) {
      return t.kind == gsp::TokenKind::Word && !t.quote && base::to_lower_full(t.text) == "into";
    });
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string_view>> statement_texts(std::string_view sql, gsp::Dialect d, std::size_t total) {
  const auto tokens = gsp::tokenize(sql, d);
  if (!tokens) return std::nullopt;
  std::vector<std::string_view> out;
  std::optional<std::size_t> start;
  std::size_t end = 0;
  for (const gsp::Token& t : *tokens) {
    if (t.kind == gsp::TokenKind::Eof) break;
    if (!t.is_punct(';')) {
      if (!start) start = t.offset;
      end = t.offset + t.text.size();
    } else if (start) {
      out.push_back(sql.substr(*start, end - *start));
      start.reset();
    }
  }
  if (start) out.push_back(sql.substr(*start, end - *start));
  if (out.size() != total) return std::nullopt;
  return out;
}

std::optional<std::vector<ScopedText>> texts_by_scope(std::string_view sql, const std::vector<gsp::Statement>& statements,
                                                      gsp::Dialect d, const ScopesInForce& scopes) {
  if (scopes.at.size() != statements.size()) return std::nullopt;
  const auto texts = statement_texts(sql, d, statements.size());
  if (!texts) return std::nullopt;
  std::vector<ScopedText> out;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (scopes.settles.size() > i && scopes.settles[i]) {
      out.push_back({{}, std::string((*texts)[i]), true});
      continue;
    }
    if (moves_names(statements[i], d)) return std::nullopt;
    std::vector<std::string> schemas;
    for (const Scope& one : scopes.at[i]) {
      if (one.empty()) schemas.emplace_back();
      for (const std::string& n : one)
        if (std::find(schemas.begin(), schemas.end(), n) == schemas.end()) schemas.push_back(n);
    }
    for (const std::string& n : schemas) {
      auto it = std::find_if(out.begin(), out.end(), [&](const ScopedText& t) { return !t.settles && t.schema == n; });
      if (it == out.end()) it = out.insert(out.end(), ScopedText{n, {}, false});
      if (!it->text.empty()) it->text += ";\n";
      it->text += (*texts)[i];
    }
  }
  return out;
}

bool bare_keys_placed(const schema::SchemaDefinition& given) {
  return given.schema_name || quorlane::default_schema(given.dialect) || given.database;
}

schema::SchemaDefinition scoped_schema(const schema::SchemaDefinition& given, const std::string& scope) {
  schema::SchemaDefinition out = given;
  out.schema_name = scope;
  const auto facts = scope_facts(gsp::dialect_for_queries(given.dialect));
  out.bare_names_scoped = facts && facts->scope_alone;
  const auto own = quorlane::default_schema(given.dialect);
  std::string was(given.schema_name ? std::string_view(*given.schema_name) : own.value_or(""));
  if (!given.schema_name && !own && given.database) was = *given.database;
  // Where the schema does not say where its bare keys live, only the schema as given reaches them
  // (bare_keys_placed): here no name does.
  if (was.empty()) was = "\x01";
  // Keyed by its schema and name: a bare name the text writes must not find it by its key.
  std::vector<std::string> bare;
  for (const auto& [key, table] : out.tables)
    if (!table.schema && name_parts(key).size() == 1) bare.push_back(key);
  for (const std::string& key : bare) {
    const std::string qualified = was + "." + key;
    if (out.tables.contains(qualified)) {
      out.tables.edit(key).schema = was;
      continue;
    }
    auto node = out.tables.extract(key);
    node.key() = qualified;
    out.tables.insert(std::move(node));
  }
  return out;
}

bool ScopesInForce::moved() const {
  return std::any_of(at.begin(), at.end(), [](const std::vector<Scope>& s) {
    return std::any_of(s.begin(), s.end(), [](const Scope& one) { return !one.empty(); });
  });
}

ScopesInForce scopes_in_force(const std::vector<gsp::Statement>& statements, gsp::Dialect d,
                              const schema::SchemaDefinition* schema) {
  ScopesInForce out;
  const auto facts = scope_facts(d);
  // The session's scopes, a transaction's SET LOCAL over them, and what a ROLLBACK (to each
  // savepoint) restores.
  struct State {
    Scopes session{Scope{}};
    std::optional<Scopes> local;
  };
  State now;
  std::optional<State> begun;
  std::vector<std::pair<std::string, State>> savepoints;
  // Once the text nests transactions, releases or reuses a savepoint, which engines read apart,
  // any scope the text has been in may be the one in force.
  bool tangled = false;
  Scopes seen{Scope{}};
  const auto current = [&] { return now.local ? *now.local : now.session; };
  const auto in_force = [&] {
    add_scopes(seen, current());
    return tangled ? seen : current();
  };
  const auto undo_to = [&](const State& was) {
    const Rollback rollback = facts ? facts->rollback : Rollback::Unknown;
    if (rollback == Rollback::UndoesSet) {
      now = was;
      return;
    }
    if (rollback == Rollback::KeepsAll) return;
    // USE stands; a SET may or may not: both scopes are in force.
    add_scopes(now.session, was.session);
    if (now.local && was.local) add_scopes(*now.local, *was.local);
    else if (now.local) add_scopes(*now.local, was.session);
  };
  for (const gsp::Statement& s : statements) {
    out.at.push_back(in_force());
    out.settles.push_back(true);
    const auto* o = s.as<gsp::OtherStatement>();
    const std::string keyword = o ? o->keyword : std::string();
    const std::vector<std::string> words = o ? bare_words(o->rest, d) : std::vector<std::string>{};
    const auto word = [&](std::size_t i, std::string_view w) { return i < words.size() && words[i] == w; };
    const bool opens = o && begin_opens_transaction(o->rest);
    if ((keyword == "BEGIN" && opens) || (keyword == "START" && word(0, "transaction"))) {
      if (begun) tangled = true;
      begun = now;
      savepoints.clear();
      continue;
    }
    if (keyword == "COMMIT" || keyword == "END") {
      now.local.reset();
      begun.reset();
      savepoints.clear();
      continue;
    }
    if (keyword == "ROLLBACK" || keyword == "ABORT") {
      const auto to = std::find(words.begin(), words.end(), "to");
      if (to != words.end()) {
        const std::string& name = words.back();
        const auto mark = std::find_if(savepoints.rbegin(), savepoints.rend(),
                                       [&](const auto& p) { return p.first == name; });
        // To a savepoint the text does not make, the engine refuses it and undoes nothing.
        if (mark != savepoints.rend()) undo_to(mark->second);
        continue;
      }
      if (begun) undo_to(*begun);
      // A text sent in one call is one transaction up to its BEGIN: its ROLLBACK may undo every SET
      // since the text began.
      if (!begun || (facts && facts->rollback == Rollback::UndoesSet)) add_scopes(now.session, Scopes{Scope{}});
      now.local.reset();
      begun.reset();
      savepoints.clear();
      continue;
    }
    if (keyword == "RELEASE") {
      tangled = true;
      continue;
    }
    if (keyword == "SAVEPOINT" && !words.empty()) {
      if (std::any_of(savepoints.begin(), savepoints.end(), [&](const auto& p) { return p.first == words.front(); }))
        tangled = true;
      savepoints.emplace_back(words.front(), now);
      continue;
    }
    // RESET search_path, RESET ALL, SET ... TO DEFAULT: the server's own scope, the schema's.
    std::optional<Scope> set;
    bool local = false, server_wide = false;
    if (keyword == "RESET" && (word(0, "all") || (!words.empty() && name_scope_setting(words.front())))) {
      set = Scope{};
    } else if (o && (keyword == "SET" || keyword == "USE")) {
      local = keyword == "SET" && word(0, "local");
      // A change made for the server (GLOBAL, PERSIST) may not reach the session that makes it, and
      // an engine whose scope is the session's alone refuses it.
      server_wide = keyword == "SET" && (word(0, "global") || word(0, "persist") || word(0, "persist_only"));
      std::vector<std::string> named;
      if (const auto list = scopes_named(s, d)) {
        for (const std::string& n : *list) {
          if (!(facts && facts->path_string_lists)) {
            named.push_back(entry_schema(n, schema));
            continue;
          }
          std::string_view rest = n;
          for (;;) {
            const std::size_t comma = rest.find(',');
            std::string_view one = rest.substr(0, comma);
            while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
            while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
            if (!one.empty()) named.push_back(entry_schema(std::string(one), schema));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
          }
        }
        // "$user" may be any schema: each schema the schema holds tables in stands in its place.
        if (const auto user = std::find(named.begin(), named.end(), kSessionUser); user != named.end()) {
          std::vector<std::string> every{""};
          if (schema)
            for (const auto& [key, table] : schema->tables) {
              const auto parts = name_parts(key);
              std::string in = parts.size() >= 2 ? parts[parts.size() - 2].value : table.schema.value_or("");
              in = base::to_lower_full(in);
              if (!in.empty() && std::find(every.begin(), every.end(), in) == every.end()) every.push_back(in);
            }
          const auto at = user - named.begin();
          named.erase(user);
          named.insert(named.begin() + at, every.begin(), every.end());
        }
        if (!named.empty()) set = as_scope(std::move(named), schema, keyword == "USE");
      } else if (keyword == "SET") {
        std::vector<gsp::Token> tokens;
        const auto assignments = assignments_of(s, d, tokens);
        if (assignments)
          for (const SetItem& a : *assignments)
            if (name_scope_setting(a.name) && a.value.size() == 1 && a.value[0].kind == gsp::TokenKind::Word &&
                !a.value[0].quote && base::to_lower_full(a.value[0].text) == "default")
              set = Scope{};
      }
    }
    if (set) {
      if (&s != &statements.back()) out.scoped = true;
      const bool transactional = facts && facts->local_ends_with_transaction;
      if (local && begun && transactional) now.local = Scopes{*set};
      // Outside a transaction it may hold to the end of the text (sent in one call, the text is one
      // transaction), or not at all.
      else if (local || server_wide) add_scopes(now.session, Scopes{*set});
      else {
        now.session = Scopes{*set};
        now.local.reset();
      }
      continue;
    }
    out.settles.back() = false;
    // The last statement's change reaches no statement of the text.
    if (&s == &statements.back()) break;
    if (auto change = name_scope_change(s, d, schema)) {
      out.unjudged = std::move(change);
      return out;
    }
  }
  return out;
}

}  // namespace quorlane::front
