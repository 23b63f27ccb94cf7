#include "sql/pipeline/session_settings.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.hpp"

#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/normalise/statement_rewrite.hpp"

namespace vernatic::pipeline {
namespace {

// An option and the value under which its session reads and compares as the other engines do
// (ISO nulls, double quotes around names, trailing blanks kept), or whose every value only
// changes the messages the client is sent (an empty value).
struct SessionOption {
  std::string_view name;
  std::string_view as_elsewhere;
};
// IDENTITY_INSERT lets the statements give an identity its values, which every other engine's
// numbered column takes without it (what follows the count past them is the INSERT's own step).
constexpr std::array<SessionOption, 6> kSessionOptions = {{
    {"IDENTITY_INSERT", ""},
    {"ANSI_NULLS", "ON"},
    {"QUOTED_IDENTIFIER", "ON"},
    {"ANSI_PADDING", "ON"},
    {"CONCAT_NULL_YIELDS_NULL", "ON"},
    {"NOCOUNT", ""},
}};

// The variables a MySQL client's session sets (a dump's header sets and restores them), and the
// value under which the session stores and reads rows as the other engines do (that set of
// characters, or one of its collations): an empty value for one whose every value only changes the
// notes the client is sent. A client whose characters are not UTF-8 has its text stored otherwise
// (read as another set, or refused where it holds a character outside it). Rows given 0 for a
// numbered column keep the 0 elsewhere, as NO_AUTO_VALUE_ON_ZERO has them kept; whatever
// UNIQUE_CHECKS says, a key is kept by rows that hold to it, as a dump's rows do.
constexpr std::array<SessionOption, 11> kClientVariables = {{
    {"NAMES", "utf8mb4"},
    {"COLLATE", "utf8mb4"},
    {"CHARACTER SET", "utf8mb4"},
    {"CHARACTER_SET_CLIENT", "utf8mb4"},
    {"CHARACTER_SET_RESULTS", "utf8mb4"},
    {"CHARACTER_SET_CONNECTION", "utf8mb4"},
    {"COLLATION_CONNECTION", "utf8mb4"},
    {"SQL_NOTES", ""},
    {"UNIQUE_CHECKS", ""},
    {"SQL_MODE", "'NO_AUTO_VALUE_ON_ZERO'"},
    {"FOREIGN_KEY_CHECKS", "1"},
}};

// A value written bare or quoted, as the value wanted or as one of its collations (utf8mb4_bin).
bool is_value_or_its_collation(std::string_view value, std::string_view wanted) {
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front() &&
      !(wanted.starts_with('\'')))
    value = value.substr(1, value.size() - 2);
  if (normalise::iequals(value, wanted)) return true;
  return value.size() > wanted.size() + 1 && value[wanted.size()] == '_' &&
         normalise::iequals(value.substr(0, wanted.size()), wanted);
}

// The table options ALTER TABLE takes among its actions where CREATE TABLE takes them, and whether
// one only chooses how the rows are stored (the engine, the row format, a size hint), never which.
// An engine chooses which where it is not transactional or keeps no foreign keys: only the one
// that behaves as every other engine's tables do is storage alone.
struct TableOption {
  std::string_view name;
  bool storage_only;
  std::string_view only_at = {};
};
constexpr std::array<TableOption, 20> kTableOptions = {{
    {"ENGINE", true, "InnoDB"}, {"ROW_FORMAT", true},       {"KEY_BLOCK_SIZE", true},
    {"PACK_KEYS", true},      {"STATS_AUTO_RECALC", true},  {"STATS_PERSISTENT", true},
    {"STATS_SAMPLE_PAGES", true}, {"MAX_ROWS", true},       {"MIN_ROWS", true},
    {"CHECKSUM", true},       {"DELAY_KEY_WRITE", true},    {"COMPRESSION", true},
    {"TABLESPACE", true},     {"ENCRYPTION", true},         {"CONNECTION", false},
    {"COMMENT", false},       {"CHARACTER SET", false},     {"DEFAULT CHARACTER SET", false},
    {"COLLATE", false},       {"DEFAULT COLLATE", false},
}};

// The options of CREATE TABLE that choose the set of characters its text holds, and the set that
// holds every character.
constexpr std::array<std::string_view, 4> kTableCharacterSets = {"CHARACTER SET", "DEFAULT CHARACTER SET", "COLLATE",
                                                                 "DEFAULT COLLATE"};
constexpr std::string_view kEveryCharacterSet = "utf8mb4";

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The option an ALTER TABLE action sets, as the reader keeps it (NAME=value), or none.
const TableOption* table_option(const AlterTableAction& a, std::string_view* value = nullptr) {
  const auto* raw = a.get_if<AlterTableAction::Raw>();
  if (!raw) return nullptr;
  const std::string_view text(raw->sql);
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return nullptr;
  for (const TableOption& o : kTableOptions)
    if (normalise::iequals(trimmed(text.substr(0, eq)), o.name)) {
      if (value) *value = trimmed(text.substr(eq + 1));
      return &o;
    }
  return nullptr;
}

// The option at this value only chooses how the rows are stored, in the source's engine: an engine
// word chooses nothing more where the source has one kind of table (`storage_engines`).
bool stores_alone(const TableOption& option, std::string_view value, DialectType source) {
  return option.storage_only && (option.only_at.empty() || !dialect_semantics(source).storage_engines ||
                                 is_value_or_its_collation(value, option.only_at));
}

// An engine word the source's one kind of table ignores would choose, in a target with engines, a
// table that keeps rows otherwise (through a ROLLBACK, against foreign keys): it is left out, and the
// target's default engine keeps them as the source does.
bool engine_left_out(const TableOption& option, std::string_view value, DialectType source, DialectType target) {
  return !option.only_at.empty() && !dialect_semantics(source).storage_engines &&
         dialect_semantics(target).storage_engines && !is_value_or_its_collation(value, option.only_at);
}

bool action_stores_alone(const AlterTableAction& a, DialectType source) {
  std::string_view value;
  const TableOption* option = table_option(a, &value);
  return option && stores_alone(*option, value, source);
}

Result<void> refused_option(std::string_view statement, const TableOption& option, std::string_view value,
                            DialectType target) {
  return unexpected(Error::unsupported(std::string(statement) + " ... " + std::string(option.name) + " =" +
                                           (option.only_at.empty() ? std::string() : " " + std::string(value)),
                                       dialect_name(target)));
}

std::string word_of(const Expression& e) {
  if (const auto* p = e.get_if<Kind::Parameter>(); p && p->name)
    return (p->style == PlaceholderStyle::DoubleAt ? "@@" : "@") + std::string(std::string_view(*p->name));
  if (const auto* v = e.get_if<Kind::Var>()) return std::string(v->this_);
  if (const auto* id = e.get_if<Kind::Identifier>()) return std::string(std::string_view(id->name));
  if (const auto* c = e.get_if<Kind::Column>(); c && !c->table()) return std::string(std::string_view(c->name.name));
  if (const auto* b = e.get_if<Kind::Boolean>()) return b->value ? "ON" : "OFF";
  return {};
}

bool starts_with_words(std::string_view text, std::string_view words) {
  return text.size() >= words.size() && normalise::iequals(text.substr(0, words.size()), words);
}

// ALTER TABLE t [WITH CHECK] CHECK CONSTRAINT c checks rows against c from now on, as every
// constraint of the target always does; NOCHECK, which stops that, has no form there.
Result<bool> checks_only_constraints(const AlterTable& alter, DialectType target) {
  if (alter.actions.empty() || dialect_semantics(target).constraints_switch_off) return false;
  for (const AlterTableAction& a : alter.actions) {
    const auto* raw = a.get_if<AlterTableAction::Raw>();
    if (!raw) return false;
    if (starts_with_words(raw->sql, "NOCHECK CONSTRAINT"))
      return unexpected(Error::unsupported("NOCHECK CONSTRAINT", dialect_name(target)));
    if (!starts_with_words(raw->sql, "CHECK CONSTRAINT")) return false;
  }
  return true;
}

// A user variable (@name) or a setting read (@@name), as a dump saves a setting before it changes it.
bool names_variable(const Expression& e) {
  return e.is(Kind::Parameter) || word_of(e).starts_with('@');
}

std::string value_text(const Expression& e) {
  if (const Literal* l = e.get_if<Kind::Literal>()) {
    if (const auto* text = l->get_if<Literal::String>()) return "'" + std::string(std::string_view(text->_0)) + "'";
    if (const auto* n = l->get_if<Literal::Number>()) return std::string(std::string_view(n->_0));
  }
  if (e.is(Kind::Null)) return "NULL";
  return word_of(e);
}

// The session's setting a name reads or sets, as @@[SESSION. | LOCAL.]name or the bare name write it;
// empty for a user variable (@name) and for a server-wide setting (@@GLOBAL.name).
std::string setting_named(std::string_view word) {
  if (!word.starts_with("@@")) return word.starts_with('@') ? std::string() : std::string(word);
  word.remove_prefix(2);
  for (std::string_view scope : {"SESSION.", "LOCAL."})
    if (starts_with_words(word, scope)) return std::string(word.substr(scope.size()));
  return starts_with_words(word, "GLOBAL.") ? std::string() : std::string(word);
}

std::string setting_read(const Expression& e) { return setting_named(word_of(e)); }

// The client's variables a setting of this name sets: SET NAMES chooses the client's, the results'
// and the connection's sets and the connection's collation at once; SET CHARACTER SET the client's
// and the results' (the connection's is then the database's, which the text does not tell).
std::vector<std::string> variables_set(const std::string& name) {
  if (name == "NAMES")
    return {"CHARACTER_SET_CLIENT", "CHARACTER_SET_RESULTS", "CHARACTER_SET_CONNECTION", "COLLATION_CONNECTION"};
  if (name == "CHARACTER SET") return {"CHARACTER_SET_CLIENT", "CHARACTER_SET_RESULTS"};
  if (name == "COLLATE") return {"COLLATION_CONNECTION"};
  return {name};
}

// One item of a SET of the client's variables: a save of a setting in a user variable (`saved`, the
// setting's name), a restore of one saved so, or a setting of kClientVariables (`name`, and the
// error naming it where its value leaves the session storing or reading rows otherwise than the
// target always does). None for any other item.
struct ClientItem {
  std::string name;
  std::string saved;
  std::optional<Error> refused;
};

// A user's variable (@name), where a dump saves a setting.
bool user_variable(const Expression& e) {
  const std::string word = word_of(e);
  return word.starts_with('@') && !word.starts_with("@@");
}

std::optional<ClientItem> client_item(const SetItem& item, DialectType target) {
  const bool names = item.kind && normalise::iequals(*item.kind, "NAMES");
  if (item.kind && !names && !normalise::iequals(*item.kind, "SESSION") && !normalise::iequals(*item.kind, "LOCAL"))
    return std::nullopt;
  ClientItem out;
  if (user_variable(item.name)) {
    if (!names_variable(item.value)) return std::nullopt;
    out.saved = quorlane::base::ascii_upper(setting_read(item.value));
    return out;
  }
  const std::string name =
      names ? std::string("NAMES")
            : quorlane::base::ascii_upper(setting_read(item.name));
  const SessionOption* option = nullptr;
  for (const SessionOption& o : kClientVariables)
    if (name == o.name) option = &o;
  if (!option) return std::nullopt;
  out.name = std::string(option->name);
  if (option->as_elsewhere.empty() || user_variable(item.value)) return out;
  // A setting read from the server (@@character_set_server) has a value the text does not tell.
  if (names_variable(item.value)) {
    out.refused = Error::unsupported("SET " + word_of(item.name) + " = " + word_of(item.value), dialect_name(target));
    return out;
  }
  const std::string value = value_text(item.value);
  if (!is_value_or_its_collation(value, option->as_elsewhere)) {
    const bool bare = out.name == "NAMES" || out.name == "CHARACTER SET" || out.name == "COLLATE";
    out.refused = Error::unsupported("SET " + (bare ? out.name : word_of(item.name)) + (bare ? " " : " = ") + value,
                                     dialect_name(target));
  }
  return out;
}

// A SET of the client's variables that leaves the session storing and reading rows as the target
// always does: each item saves a setting in a user variable, restores one saved so, or sets one of
// kClientVariables to its value there. An error names the first item that does otherwise.
Result<bool> sets_only_client_variables(const SetStatement& set, DialectType target) {
  for (const SetItem& item : set.items) {
    std::optional<ClientItem> read = client_item(item, target);
    if (!read) return false;
    if (read->refused) return unexpected(std::move(*read->refused));
  }
  return true;
}

// The names a source without a client's variables gives the encoding that holds every character,
// which a MySQL client calls utf8mb4 (its utf8 holds characters of up to three bytes).
constexpr std::array<std::string_view, 3> kEveryCharacterNames = {"UTF8", "UTF-8", "UNICODE"};

}  // namespace

Result<void> client_encoding_for_target(Expression& statement, DialectType source, DialectType target) {
  SetStatement* set = statement.get_if<Kind::SetStatement>();
  if (!set || dialect_semantics(source).client_variables || !dialect_semantics(target).client_variables) return {};
  for (SetItem& item : set->items) {
    if (!(item.kind && normalise::iequals(*item.kind, "NAMES")) && !normalise::iequals(word_of(item.name), "NAMES"))
      continue;
    const std::string written = value_text(item.value);
    std::string_view value = written;
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (std::ranges::any_of(kEveryCharacterNames, [&](std::string_view n) { return normalise::iequals(value, n); })) {
      item.value = Expression::identifier("utf8mb4");
      continue;
    }
    return unexpected(Error::unsupported("SET NAMES " + written, dialect_name(target)));
  }
  return {};
}

Result<void> table_options_for_target(AlterTable& alter, DialectType source, DialectType target) {
  std::erase_if(alter.actions, [&](const AlterTableAction& a) {
    std::string_view value;
    const TableOption* option = table_option(a, &value);
    return option && engine_left_out(*option, value, source, target);
  });
  if (generator_dialect_facts(target).mysql_table_options) return {};
  for (const AlterTableAction& a : alter.actions) {
    std::string_view value;
    if (const TableOption* option = table_option(a, &value); option && !stores_alone(*option, value, source))
      return refused_option("ALTER TABLE", *option, value, target);
  }
  std::erase_if(alter.actions, [](const AlterTableAction& a) { return table_option(a) != nullptr; });
  return {};
}

Result<void> table_engine_for_target(CreateTable& table, DialectType source, DialectType target) {
  std::erase_if(table.mysql_table_options, [&](const auto& option) {
    return std::ranges::any_of(kTableOptions, [&](const TableOption& o) {
      return normalise::iequals(std::string_view(option.first), o.name) &&
             engine_left_out(o, std::string_view(option.second), source, target);
    });
  });
  if (generator_dialect_facts(target).mysql_table_options) return {};
  for (const auto& [name, value] : table.mysql_table_options)
    for (const TableOption& o : kTableOptions)
      if (!o.only_at.empty() && normalise::iequals(name, o.name) && !stores_alone(o, value, source))
        return refused_option("CREATE TABLE", o, value, target);
  // The text of a table whose set is not the one of every character holds fewer characters (and
  // reads them otherwise) than the target's text: refused by name; utf8mb4 or one of its collations
  // says nothing the target's text does not do. A collation by case or accents (utf8mb4_general_ci)
  // compares, and keeps UNIQUE, otherwise than the target's text: refused as a column's is.
  for (const auto& option : table.mysql_table_options) {
    const std::string_view name(option.first);
    const std::string_view value(option.second);
    if (std::ranges::any_of(kTableCharacterSets, [&](std::string_view o) { return normalise::iequals(name, o); }) &&
        (!is_value_or_its_collation(value, kEveryCharacterSet) ||
         (name.ends_with("COLLATE") && normalise::collation_compares_otherwise(unquoted(value), source, target))))
      return unexpected(Error::unsupported("CREATE TABLE ... " + std::string(name) + " = " + std::string(value),
                                           dialect_name(target)));
  }
  return {};
}

std::string session_setting(const SetItem& item) {
  if (item.kind && !normalise::iequals(*item.kind, "SESSION") && !normalise::iequals(*item.kind, "LOCAL")) return {};
  return setting_read(item.name);
}

Result<bool> ClientSettings::left_out(const Expression& statement) {
  const auto* set = statement.get_if<Kind::SetStatement>();
  if (set && !set->items.empty() && dialect_semantics(source_).client_variables &&
      !dialect_semantics(target_).client_variables) {
    std::vector<ClientItem> items;
    for (const SetItem& item : set->items) {
      std::optional<ClientItem> read = client_item(item, target_);
      if (!read) break;
      items.push_back(std::move(*read));
    }
    if (items.size() == set->items.size()) {
      for (ClientItem& item : items) {
        if (!item.saved.empty()) {
          // A setting saved while it stands refused would come back with its restore.
          for (const Pending& p : pending_)
            if (p.variable == item.saved)
              return unexpected(p.error);
          continue;
        }
        if (item.name.empty()) continue;
        for (const std::string& variable : variables_set(item.name)) {
          std::erase_if(pending_, [&](const Pending& p) { return p.variable == variable; });
          if (item.refused) pending_.push_back({variable, *item.refused});
        }
      }
      return true;
    }
  }
  auto dropped = sets_only_what_the_target_does(statement, source_, target_);
  if (!dropped || *dropped) return dropped;
  if (!pending_.empty()) return unexpected(pending_.front().error);
  return false;
}

Result<void> ClientSettings::finish() const {
  if (!pending_.empty()) return unexpected(pending_.front().error);
  return {};
}

Result<bool> sets_only_what_the_target_does(const Expression& statement, DialectType source, DialectType target) {
  if (const auto* command = statement.get_if<Kind::Command>();
      command && dialect_semantics(source).table_locks_statement && !dialect_semantics(target).table_locks_statement) {
    const std::string_view text(command->this_);
    return starts_with_words(text, "LOCK TABLE") || starts_with_words(text, "UNLOCK TABLE");
  }
  if (const auto* command = statement.get_if<Kind::Command>();
      command && starts_with_words(std::string_view(command->this_), "DBCC ") && !dialect_semantics(target).dbcc_statements) {
    std::string_view text(command->this_);
    text.remove_prefix(5);
    const std::size_t end = text.find_first_of(" (");
    return unexpected(Error::unsupported("DBCC " + std::string(text.substr(0, end)), dialect_name(target)));
  }
  // An ALTER that only switches the upkeep of indexes off or on, or only chooses how the rows are
  // stored, where the target has neither.
  const bool switches_kept = !dialect_semantics(source).index_upkeep_switch || dialect_semantics(target).index_upkeep_switch;
  const bool options_kept = generator_dialect_facts(target).mysql_table_options;
  if (const auto* alter = statement.get_if<Kind::AlterTable>();
      alter && !alter->actions.empty() && std::ranges::all_of(alter->actions, [&](const AlterTableAction& a) {
        const auto* raw = a.get_if<AlterTableAction::Raw>();
        std::string_view value;
        if (const TableOption* option = table_option(a, &value))
          return (action_stores_alone(a, source) && !options_kept) || engine_left_out(*option, value, source, target);
        return raw && !switches_kept &&
               (std::string_view(raw->sql) == "DISABLE KEYS" || std::string_view(raw->sql) == "ENABLE KEYS");
      }))
    return true;
  if (const auto* alter = statement.get_if<Kind::AlterTable>();
      alter && dialect_semantics(source).constraints_switch_off)
    return checks_only_constraints(*alter, target);
  const auto* set = statement.get_if<Kind::SetStatement>();
  if (set && !set->items.empty() && dialect_semantics(source).client_variables && !dialect_semantics(target).client_variables)
    return sets_only_client_variables(*set, target);
  if (!set || set->items.empty() || !dialect_semantics(source).session_options ||
      dialect_semantics(target).session_options)
    return false;
  for (const SetItem& item : set->items) {
    if (item.kind) return false;
    // The reader keeps the state of SET name ON | OFF in the name: "ANSI_NULLS ON".
    std::string name = word_of(item.name);
    std::string state = word_of(item.value);
    if (const std::size_t blank = name.find(' '); blank != std::string::npos && state.empty()) {
      state = name.substr(blank + 1);
      name.resize(blank);
    }
    const SessionOption* option = nullptr;
    for (const SessionOption& o : kSessionOptions)
      if (normalise::iequals(name, o.name)) option = &o;
    if (!option) return false;
    if (!option->as_elsewhere.empty() && !normalise::iequals(state, option->as_elsewhere))
      return unexpected(Error::unsupported("SET " + name + " " + state, dialect_name(target)));
  }
  return true;
}

}  // namespace vernatic::pipeline
