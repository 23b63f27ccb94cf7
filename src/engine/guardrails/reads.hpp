// What a query reads, as the rules that restrict reads judge it: the columns it reads, the
// tables its text names and the calls whose reads it does not show. They come from the text's
// reading in the schema's dialect, or where the general parser does not read the text, from
// the SQL engine's reading of it; a text neither reads cannot be judged.
#pragma once

#include <string>
#include <vector>

#include "engine/front/front.hpp"
#include "engine/lineage/access.hpp"

namespace quorlane::guardrails {

using lineage::access::ColumnAccess;

struct QueryReads {
  bool read = false;                      // some reader read the text
  std::vector<ColumnAccess> columns;      // sorted by bytes, repeats removed
  std::vector<std::string> tables;        // as the text names them, each once
  std::vector<std::string> text_queries;  // the calls of text_queries.def, lower case, each once
};

QueryReads query_reads(front::Front& input);

// The calls of text_queries.def in a reading, lower case, each once.
std::vector<std::string> text_query_calls(const front::Statements& statements);

}  // namespace quorlane::guardrails
