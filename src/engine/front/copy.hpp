// A COPY statement as the general parser keeps it (its keyword and the rest of its text), read
// for what it moves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::front {

// What a COPY statement moves: rows out of the database (TO a file, a program or the client), by
// a query or from a table's columns, or rows into a table's columns (FROM). `columns` is empty
// where the statement lists none (every column).
struct CopyStatement {
  bool into = false;
  std::string query;  // COPY (query) TO ...
  std::string table;  // as written
  std::vector<std::string> columns;
};

// The statement read from the text after its COPY keyword; nothing for a form it does not read.
std::optional<CopyStatement> read_copy(std::string_view rest);

}  // namespace quorlane::front
