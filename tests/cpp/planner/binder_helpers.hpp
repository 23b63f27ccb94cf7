// What the binder tests share: a session over the fixture schema, planning a text, and the
// validator's classification of planning errors.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "engine/schema/model.hpp"
#include "helpers.hpp"

namespace quorlane::planner::testing {

inline std::string read_fixture(const std::string& relative) {
  std::ifstream in(std::string(QL_TEST_DATA_DIR) + "/../../fixtures/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A session whose catalog holds the tables of a schema document, with the document's catalog and
// schema as its defaults (as the validator starts its sessions).
inline SessionState session_for(std::string_view yaml) {
  auto doc = schema::from_yaml_str(yaml);
  if (!doc) throw std::runtime_error("bad schema: " + doc.error().message);
  SessionState s(SessionConfig{base::to_lower_full(doc->database.value_or("quorlane-core")),
                               base::to_lower_full(doc->schema_name.value_or("public"))});
  SchemaOnlyCatalog::from_schema(s, *doc);
  return s;
}

// The session over tests/fixtures/binder/schema.yaml (customers, orders, items, products).
inline const SessionState& fixture_session() {
  static const SessionState s = session_for(read_fixture("binder/schema.yaml"));
  return s;
}

// The plan of the first statement of `sql`, or the parse or planning error as text.
inline Result<PlanPtr> plan_sql(const SessionState& session, std::string_view sql,
                                gsp::Dialect dialect = gsp::Dialect::Generic, BindOptions options = {},
                                gsp::ParseOptions parse = {}) {
  auto parsed = gsp::parse_statements(sql, dialect, parse);
  if (!parsed) return fail(PlanError::syntax(parsed.error().to_string()));
  if (parsed->empty()) return fail(PlanError::syntax("no statement"));
  return plan_statement(session, parsed->front(), options);
}

inline Result<PlanPtr> plan_sql(std::string_view sql) { return plan_sql(fixture_session(), sql); }

// The plan's indented display with a line end, or "error: " and the rendered error.
inline std::string plan_text(const SessionState& session, std::string_view sql) {
  auto p = plan_sql(session, sql);
  if (!p) return "error: " + p.error().to_string();
  return (*p)->display() + "\n";
}
inline std::string plan_text(std::string_view sql) { return plan_text(fixture_session(), sql); }

// What the validator makes of a planning error: the class of its root cause, by structure for
// schema errors and by the words of the whole text for the rest.
inline ErrorClass classify(const PlanError& e) {
  const PlanError& root = e.root_cause();
  if (const SchemaErrorDetail* d = root.schema_detail()) {
    switch (d->kind) {
      case SchemaErrorDetail::Kind::FieldNotFound: return ErrorClass::Column;
      case SchemaErrorDetail::Kind::AmbiguousReference: return ErrorClass::Ambiguous;
      case SchemaErrorDetail::Kind::TableNotFound: return ErrorClass::Table;
      default: return ErrorClass::Other;
    }
  }
  if (root.kind() != ErrorKind::Plan) return ErrorClass::Other;
  const std::string t = base::to_lower_full(e.to_string());
  const auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
  if ((has("table") && has("not found")) || has("table not found") || has("relation") || has("doesn't exist"))
    return ErrorClass::Table;
  if ((has("column") && has("not found")) || has("invalid column") || has("schema has no field")) return ErrorClass::Column;
  if (has("ambiguous")) return ErrorClass::Ambiguous;
  return ErrorClass::Other;
}

inline const char* class_name(ErrorClass c) {
  switch (c) {
    case ErrorClass::Table: return "table";
    case ErrorClass::Column: return "column";
    case ErrorClass::Ambiguous: return "ambiguous";
    default: return "other";
  }
}

}  // namespace quorlane::planner::testing
