// The names each query level of a reading makes visible and what each stands for: the FROM
// items of every SELECT and of every data-changing statement, the common table expressions in
// view there, and the level each one is nested in. One walk of the whole tree builds them, so a
// subquery has its level wherever it stands: select list, WHERE, ORDER BY, a join condition, a
// CASE, a function argument, a CTE, a derived table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/front/names.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::front {

enum class ScopeStyle : std::uint8_t {
  // Named tables, common table expressions and derived tables only.
  Tables,
  // Also table-valued functions, under their aliases.
  Full,
};

struct Frame;

struct Relation {
  // Join: a parenthesised join under an alias, whose relations stand in `inside`.
  enum class Kind : std::uint8_t { Table, Cte, Derived, Function, Join };
  Kind kind = Kind::Table;
  const gsp::TableFactor* factor = nullptr;  // none for a target named outside a FROM list
  std::string name;   // Table, Cte: the parts of the name joined with "."
  std::string shown;  // Table, Cte: the last part, as written
  std::string alias;  // as written; empty when none
  const std::string* table = nullptr;  // Table: the schema's key, when the schema has the table
  // Table: the keys of every table a read of the name may reach (find_read_tables), for the
  // checks that must not miss one.
  std::vector<const std::string*> reached;
  const gsp::Query* query = nullptr;   // Cte, Derived: the query it stands for
  const gsp::Cte* cte = nullptr;       // Cte: its definition (the column names it gives)
  const Frame* inside = nullptr;       // Join: its relations, hidden from the level's qualifiers
  // Stands inside a parenthesised join without an alias, whose relations join the level itself.
  bool joined = false;
  // The place in the reading of the statement it stands in.
  std::size_t statement = 0;

  // Whether `qualifier` names it, ignoring case: its alias when it has one, else its name or
  // the name's last part.
  bool answers(std::string_view qualifier) const;
};

struct Frame {
  const gsp::Select* select = nullptr;  // none for a statement's own level and for TABLE name
  std::vector<Relation> relations;
  const Frame* outer = nullptr;  // the level this one stands in

  // The relation `qualifier` names at this level, else at the nearest enclosing one.
  const Relation* find(std::string_view qualifier) const;
};

class Scopes {
 public:
  Scopes(std::span<const gsp::Statement> statements, const schema::SchemaDefinition& schema, ScopeStyle style);
  // The levels of one query, read as a statement of its own.
  static Scopes of(const gsp::Query& query, const schema::SchemaDefinition& schema, ScopeStyle style);

  // The level of one SELECT of the reading; none for a SELECT of another tree.
  const Frame* frame(const gsp::Select& s) const;
  // The level of a statement itself (an UPDATE's or DELETE's target and FROM items); none for a
  // statement of another tree.
  const Frame* frame(const gsp::Statement& s) const;
  // Every table the statements name as a relation (read or written), not a common table
  // expression in view, in the order the text names them, each name once (ignoring case).
  const std::vector<const Relation*>& tables() const { return tables_; }
  // Every table named as a relation, each time it is named, in the order the text names them.
  const std::vector<const Relation*>& every_table() const { return every_table_; }
  // What a name written as a FROM item, a TABLE statement's relation or an INSERT target stands
  // for (a table or a CTE in view there); none for a name of another tree.
  const Relation* named(const gsp::ObjectName& name) const;
  // Every level, each with all its relations, in the order the walk opened them.
  const std::deque<Frame>& frames() const { return frames_; }

 private:
  friend class ScopeBuilder;
  Scopes() = default;
  std::deque<Frame> frames_;
  std::unordered_map<const gsp::Select*, const Frame*> by_select_;
  std::unordered_map<const gsp::Statement*, const Frame*> by_statement_;
  std::vector<const Relation*> tables_;
  std::vector<const Relation*> every_table_;
  std::unordered_map<const gsp::ObjectName*, std::pair<const Frame*, std::size_t>> by_name_;
};

// The parts of a name as written (unquoted), joined with ".".
std::string dotted(const gsp::ObjectName& name);

}  // namespace quorlane::front
