// How every suggestion writes a name of the schema's: the one decision the completer, the fixer,
// the corrector and the rewriter share, so that a name one of them quotes no other writes bare.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/schema/model.hpp"
#include "sql/dialect_type.hpp"

namespace quorlane::assist {

// How the engine must be given a name: bare when it reads the bare word as that name, else in
// the dialect's name quotes. A name the schema's DDL quoted against the fold stays quoted.
class NameWriter {
 public:
  explicit NameWriter(const schema::SchemaDefinition& s);

  std::string operator()(std::string_view n) const;
  // The quote a name is written in (its opening character), or 0 where it stands bare.
  char quote(std::string_view n) const;

  // A dotted name of the schema's, each part as the engine takes it.
  std::string dotted(std::string_view ref) const;
  // A column behind the qualifier the query writes: the qualifier stays as the user wrote it.
  std::string column(std::string_view ref) const;
  // Where the last name of a dotted table name, or the column behind a qualifier, begins.
  std::size_t table_at(std::string_view ref) const;
  std::size_t column_at(std::string_view ref) const;

 private:
  vernatic::DialectType dialect_;
  SqlDialect schema_dialect_;
  // Whether a dotted text is one table's own name as a whole.
  bool whole(std::string_view n) const;

  std::unordered_set<std::string> kept_;
  // Table keys that are a table's own name, and every column name, so that a dot inside one
  // is not read as a qualifier's.
  std::unordered_set<std::string> whole_tables_;
  std::unordered_set<std::string> columns_;
};

}  // namespace quorlane::assist
