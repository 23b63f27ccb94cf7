// The PII columns of a schema that one query reads or writes, where it does so, and how each
// could be masked. Nothing is kept between calls and nothing fails: a text that is blank, or whose
// reads cannot be judged, is reported in `parse_error`; the latter may read every PII column, and
// all are reported.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front/front.hpp"
#include "engine/lineage/access.hpp"
#include "engine/safety/pii.hpp"
#include "engine/safety/text_query_calls.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::pii {

struct PiiColumnAccess {
  std::string table;   // the schema's key
  std::string column;  // as the schema writes it
  std::vector<std::string> query_targets;  // output names and context labels, first report first
  safety::PiiClassification classification;
  std::optional<std::string> suggested_masking;
};

template <class W>
void describe(const PiiColumnAccess& a, W& w) {
  w.field("table", a.table);
  w.field("column", a.column);
  w.field("query_targets", a.query_targets);
  safety::write_classification(a.classification, w);
  w.field("suggested_masking", a.suggested_masking);
}

struct PiiQueryResult {
  bool accesses_pii = false;
  std::vector<PiiColumnAccess> pii_columns;
  std::vector<std::string> suggested_alternatives;
  safety::RiskLevel risk_level = safety::RiskLevel::None;
  std::optional<std::string> parse_error;
};

template <class W>
void describe(const PiiQueryResult& r, W& w) {
  w.field("accesses_pii", r.accesses_pii);
  w.field("pii_columns", r.pii_columns);
  w.field("suggested_alternatives", r.suggested_alternatives);
  w.field("risk_level", record::Name{safety::risk_level_name(r.risk_level)});
  w.field_if_present("parse_error", r.parse_error);
}

PiiQueryResult check_query_pii(std::string_view sql, const schema::SchemaDefinition& schema);
// The same over the call's input, against its schema.
PiiQueryResult check_query_pii(front::Front& input);

// The schema columns the text's statements write (INSERT targets, UPDATE and MERGE SET
// targets, upserts), also behind WITH: a policy that blocks a column forbids changing it too.
std::vector<lineage::access::ColumnAccess> written_columns(front::Front& input);
// The schema as the text's renames, schema moves and new tables leave it, the old names kept
// beside the new ones (the statements before a rename read them), and for a column of it, the
// given schema's columns it has held; none where the text changes none of these.
struct RenamedSchema {
  schema::SchemaDefinition schema;
  std::function<std::vector<lineage::access::ColumnAccess>(std::string_view table, std::string_view column)> given_columns;
};
std::optional<RenamedSchema> renamed_schema(front::Front& input);
// The given schema's tables (keys) a table the text names has held through the text's renames
// and schema moves; none where the text renames nothing.
std::vector<std::string> tables_held(front::Front& input, std::string_view name);
// The columns of the schema a generated one is computed from, those they are computed from in
// turn: what a read of it reads. `column` is (schema key, column); none for a plain column.
std::vector<lineage::access::ColumnAccess> generated_sources(const schema::SchemaDefinition& schema,
                                                             const lineage::access::ColumnAccess& column);

// A call or statement whose reads are not in the text's own words: its name (the call's in lower
// case, the statement's keyword), what it reads, and, where a literal names it, the query text it
// runs or the relation it reads whole (`text`). Without a text it cannot be judged.
struct UnshownRead {
  std::string name;
  safety::TextReads reads = safety::TextReads::Everything;
  std::optional<std::string> text;
  // A routine's body read where the text makes it and no call of the text runs it: what a later
  // text may run, not what this one reads.
  bool made_only = false;
  // A routine's body, written after the makings of the text before it, which it may call: their
  // length in `text` (`before`). For a making's read, `before` is where in the text's makings it stands.
  bool body = false;
  std::size_t before = 0;
  // The body names the routines it calls where it runs: a call in it may run any body a name had.
  bool late_bound = false;
  // COLUMNS('pattern'): the columns of the tables in scope whose names the pattern matches.
  std::optional<std::string> pattern;
};
// Every such call and statement of the text as the schema's dialect reads it.
std::vector<UnshownRead> unshown_reads(front::Front& input);
// Held by each check that reads the bodies of routines a text makes where they are called: the
// outermost one bounds how many bodies are read under it.
class RoutineReads {
 public:
  RoutineReads();
  ~RoutineReads();
  RoutineReads(const RoutineReads&) = delete;
  RoutineReads& operator=(const RoutineReads&) = delete;
  // Whether one more body may be read.
  static bool take();
};

// The risk a column of this category carries when a query reads it.
safety::RiskLevel query_risk(const safety::PiiClassification& c);

}  // namespace quorlane::pii
