// The calls of scan_names.def whose reads are not in the text's own words, as one table for the
// scanner and for the PII check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorlane::safety {

// What such a call reads: the query its text is (Query), the relation its text names, read whole
// (Table), or what no text shows: every table of a schema or database, a cursor, another server,
// the server's files (Everything).
enum class TextReads : std::uint8_t { Query, Table, Everything };
struct TextQueryCall {
  std::string_view name;
  TextReads reads;
  std::size_t argument;  // 1-based place of the text that names what it reads, 0 for every text
};

// Calls that have the server run SQL text they are given, or read whole what they name.
inline constexpr TextQueryCall kTextQueryCalls[] = {
#define QL_TEXT_QUERY_CALL(name, reads, argument) {name, TextReads::reads, argument},
#include "engine/safety/scan_names.def"
};

// Calls that read the server's files, which hold every table's data.
inline constexpr TextQueryCall kFileReadCalls[] = {
#define QL_FILE_CALL(name, writes) {name, TextReads::Everything, 0},
#include "engine/safety/scan_names.def"
};

// Relations of a catalog whose rows hold values of every table's columns.
struct ValueCatalog {
  std::string_view schema, name;
  bool bare;
};
inline constexpr ValueCatalog kValueCatalogs[] = {
#define QL_VALUE_CATALOG(schema, name, bare) {schema, name, bare},
#include "engine/safety/scan_names.def"
};

}  // namespace quorlane::safety
