#include "sql/pipeline/session_settings.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/nodes.hpp"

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

std::string word_of(const Expression& e) {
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

}  // namespace

Result<bool> sets_only_what_the_target_does(const Expression& statement, DialectType source, DialectType target) {
  if (const auto* command = statement.get_if<Kind::Command>();
      command && dialect_semantics(source).table_locks_statement && !dialect_semantics(target).table_locks_statement) {
    const std::string_view text(command->this_);
    return starts_with_words(text, "LOCK TABLE") || starts_with_words(text, "UNLOCK TABLE");
  }
  if (const auto* alter = statement.get_if<Kind::AlterTable>(); alter && !alter->actions.empty() &&
                                                                 dialect_semantics(source).index_upkeep_switch &&
                                                                 !dialect_semantics(target).index_upkeep_switch &&
                                                                 std::ranges::all_of(alter->actions, [](const AlterTableAction& a) {
                                                                   const auto* raw = a.get_if<AlterTableAction::Raw>();
                                                                   return raw && (std::string_view(raw->sql) == "DISABLE KEYS" ||
                                                                                  std::string_view(raw->sql) == "ENABLE KEYS");
                                                                 }))
    return true;
  if (const auto* alter = statement.get_if<Kind::AlterTable>();
      alter && dialect_semantics(source).constraints_switch_off)
    return checks_only_constraints(*alter, target);
  const auto* set = statement.get_if<Kind::SetStatement>();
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
