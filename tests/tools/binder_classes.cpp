// A test-only driver for the binder's real-database differential: plans each query of its input
// against a schema document and prints what the validator would make of the outcome.
//
//   binder_classes SCHEMA.yaml < cases.jsonl
//
// Each input line is {"id": ..., "sql": ...} ("plan": true adds the plan's text); each output
// line is {"id": ..., "class": ...,
// "message": ..., "columns": [[name, family, named], ...]}. The class is "ok", "table",
// "column", "ambiguous" or "other" (the validator's classes), or "syntax" when the general
// parser refuses the text. `named` tells whether the name is the query's own (an alias or a
// column) rather than one made up for an expression.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/unicode.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "engine/schema/model.hpp"

namespace p = quorlane::planner;
namespace g = quorlane::gsp;

namespace {

// The validator's classes: schema errors by their structure, planning errors by their words.
std::string class_of(const p::PlanError& e) {
  const p::PlanError& root = e.root_cause();
  if (const p::SchemaErrorDetail* d = root.schema_detail()) {
    if (d->kind == p::SchemaErrorDetail::Kind::FieldNotFound) return "column";
    if (d->kind == p::SchemaErrorDetail::Kind::AmbiguousReference) return "ambiguous";
    if (d->kind == p::SchemaErrorDetail::Kind::TableNotFound) return "table";
    return "other";
  }
  if (root.kind() != p::ErrorKind::Plan) return "other";
  const std::string t = quorlane::base::to_lower_full(e.to_string());
  const auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
  if ((has("table") && has("not found")) || has("table not found") || has("relation") || has("doesn't exist"))
    return "table";
  if ((has("column") && has("not found")) || has("invalid column") || has("schema has no field")) return "column";
  if (has("ambiguous")) return "ambiguous";
  return "other";
}

std::string family(const p::DataType& t) {
  switch (t.family()) {
    case p::TypeFamily::Null: return "null";
    case p::TypeFamily::Boolean: return "bool";
    case p::TypeFamily::Integer: return "int";
    case p::TypeFamily::Float: return "float";
    case p::TypeFamily::Decimal: return "decimal";
    case p::TypeFamily::String: return "text";
    case p::TypeFamily::Binary: return "binary";
    case p::TypeFamily::Date:
    case p::TypeFamily::Time:
    case p::TypeFamily::Timestamp: return "temporal";
    case p::TypeFamily::Interval: return "interval";
    case p::TypeFamily::List: return "list";
    case p::TypeFamily::Struct: return "struct";
  }
  return "other";
}

// Which output columns carry a name the query gives (an alias or a column) rather than one made
// up for an expression, read from the first SELECT of the query; with one wildcard, the
// columns it stands for are named.
std::vector<bool> named_outputs(const g::Statement& st, std::size_t width) {
  std::vector<bool> out(width, false);
  const auto* q = st.as<g::Query>();
  const g::SetExpr* body = q ? &q->body : nullptr;
  while (body && !body->as<g::Select>()) {
    if (const auto* op = body->as<g::SetOperation>()) body = op->left.get();
    else if (const auto* qb = body->as<g::QueryBody>()) body = &qb->query->body;
    else body = nullptr;
  }
  if (!body) return out;
  const auto& items = body->as<g::Select>()->projection;
  std::size_t wildcards = 0;
  for (const g::SelectItem& i : items)
    if (i.kind == g::SelectItem::Kind::Wildcard || i.kind == g::SelectItem::Kind::QualifiedWildcard) ++wildcards;
  if (wildcards > 1 || items.size() - wildcards > width) return out;
  std::size_t at = 0;
  for (const g::SelectItem& i : items) {
    if (i.kind == g::SelectItem::Kind::Wildcard || i.kind == g::SelectItem::Kind::QualifiedWildcard) {
      for (std::size_t k = 0; k < width - (items.size() - 1); ++k) out[at++] = true;
      continue;
    }
    out[at++] = i.kind == g::SelectItem::Kind::ExprWithAlias || i.expr.as<g::Identifier>() ||
                i.expr.as<g::CompoundIdentifier>();
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: binder_classes SCHEMA.yaml < cases.jsonl\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  auto doc = quorlane::schema::from_yaml_str(text.str());
  if (!doc) {
    std::cerr << "schema: " << doc.error().message << "\n";
    return 2;
  }
  p::SessionState session;
  p::SchemaOnlyCatalog::from_schema(session, *doc);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const nlohmann::json c = nlohmann::json::parse(line);
    nlohmann::json out{{"id", c.at("id")}};
    auto parsed = g::parse_statements(c.at("sql").get<std::string>(), g::Dialect::Generic);
    if (!parsed || parsed->size() != 1) {
      out["class"] = "syntax";
      out["message"] = parsed ? "not one statement" : parsed.error().to_string();
    } else if (auto plan = p::plan_statement(session, parsed->front()); !plan) {
      out["class"] = class_of(plan.error());
      out["message"] = plan.error().to_string();
    } else {
      out["class"] = "ok";
      const p::PlanSchema& s = (*plan)->schema();
      const std::vector<bool> named = named_outputs(parsed->front(), s.size());
      nlohmann::json columns = nlohmann::json::array();
      for (std::size_t i = 0; i < s.size(); ++i)
        columns.push_back({s.at(i).field.name(), family(s.at(i).field.data_type()), named[i]});
      out["columns"] = std::move(columns);
      if (c.value("plan", false)) out["plan"] = (*plan)->display();
    }
    std::cout << out.dump() << "\n" << std::flush;
  }
  return 0;
}
