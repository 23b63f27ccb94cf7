// Schemas from CREATE TABLE statements, read with the general parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::schema::ddl {

// The schema model's type text for a parsed column type: a small vocabulary (INT, VARCHAR,
// DECIMAL(10,2), TIMESTAMP, JSON ...) and, for other kinds, the printed type upper-cased.
std::string type_text(const gsp::DataType& type);
// The same, unless the dialect's engine reads what a column stores from its declared text and
// the shared text would read otherwise: then the type as written.
std::string declared_type_text(const gsp::DataType& type, SqlDialect d);
// The type text of an integer column the engine numbers: the dialect's serial of its width, which
// keeps the numbering, else the integer's own text.
std::string numbered_type_text(const std::string& type, SqlDialect d);
// The integer a type text names where it is the dialect's serial and other dialects read that name
// as another integer (MySQL's SERIAL); empty otherwise.
std::string ambiguous_serial_integer(const std::string& type, SqlDialect d);
// The integer a serial's name stands for in the dialect (PostgreSQL's widths where the dialect names
// no serial of its own); empty for a type that names no serial.
std::string serial_integer_text(std::string_view serial, SqlDialect d);

// Whether a floating type holds a double (true) or a single float (false) as the dialect reads
// it; nothing for a type that is no binary float there (Oracle's FLOAT is a decimal number).
std::optional<bool> float_is_double(const gsp::DataType& type, SqlDialect d);

// What a column's declared type text means in the dialect, as one text for every spelling of it:
// INTEGER and INT4 are INT, a MySQL display width and a DuckDB VARCHAR's length are dropped, a bare
// DECIMAL has the dialect's size, a floating type is FLOAT or DOUBLE by the bytes it holds. Two
// columns hold the same values where their meanings are equal.
std::string type_meaning(std::string_view type, SqlDialect d);

// Whether a LIKE element's INCLUDING and EXCLUDING words, read in order, copy `what` (GENERATED,
// INDEXES ...) from the table named: INCLUDING ALL copies each, an EXCLUDING after it takes one back.
bool like_includes(std::string_view options, std::string_view what);

// A CREATE TABLE's columns in the order written: `own` for each column it declares, `like` for each
// table a LIKE names, with its options, where that table's columns stand. CREATE TABLE t LIKE u
// copies u's whole definition, as INCLUDING ALL does, and so does a lone (LIKE u) where the
// dialect reads it as that form (`lone_like_copies_all`).
template <class Own, class Like>
void for_each_column_source(const gsp::CreateTable& c, bool lone_like_copies_all, Own&& own, Like&& like) {
  constexpr std::string_view kWhole = "INCLUDING ALL";
  if (c.like) like(*c.like, kWhole);
  const bool lone = lone_like_copies_all && c.columns.empty() && c.constraints.empty() && c.like_elements.size() == 1;
  std::size_t next = 0;
  for (const gsp::TableLike& l : c.like_elements) {
    for (; next < l.after_columns && next < c.columns.size(); ++next) own(c.columns[next]);
    like(l.table, lone ? kWhole : std::string_view(l.options));
  }
  for (; next < c.columns.size(); ++next) own(c.columns[next]);
}

}  // namespace quorlane::schema::ddl
