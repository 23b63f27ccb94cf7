#include "engine/guardrails/reads.hpp"

#include <algorithm>
#include <string_view>

#include "base/unicode.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/guardrails/rules.hpp"
#include "engine/sqlbridge/extract.hpp"

namespace quorlane::guardrails {

namespace {

constexpr std::string_view kTextQueries[] = {
#define QL_TEXT_QUERY(name) #name,
#include "engine/guardrails/text_queries.def"
#undef QL_TEXT_QUERY
};

void add_once(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// The call's name when it is one of text_queries.def: its last name part, lower case.
void note_call(std::string_view name, std::vector<std::string>& out) {
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  std::string lower = base::to_lower_full(name);
  if (std::find(std::begin(kTextQueries), std::end(kTextQueries), lower) != std::end(kTextQueries))
    add_once(out, std::move(lower));
}

class Calls final : public gsp::Visitor {
 public:
  explicit Calls(std::vector<std::string>& out) : out_(out) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* f = e.as<gsp::FunctionCall>())
      if (const auto* last = f->name.last()) note_call(last->value, out_);
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (const auto* f = t.as<gsp::FunctionFactor>()) {
      if (const auto* last = f->name.last()) note_call(last->value, out_);
    } else if (const auto* n = t.as<gsp::NamedTable>(); n && n->args) {
      if (const auto* last = n->name.last()) note_call(last->value, out_);
    }
    return gsp::WalkControl::Continue;
  }

 private:
  std::vector<std::string>& out_;
};

}  // namespace

std::vector<std::string> text_query_calls(const front::Statements& statements) {
  std::vector<std::string> out;
  Calls calls(out);
  for (const auto& s : statements) gsp::walk(s, calls);
  return out;
}

QueryReads query_reads(front::Front& input) {
  QueryReads out;
  const schema::SchemaDefinition& schema = input.schema();
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  const lineage::access::AccessReading reading = lineage::access::access_reading(input);
  if (const front::Reading& r = input.read(reading.text, dialect)) {
    out.read = true;
    out.columns = rule_accesses(input);
    if (const front::Scopes* scopes = input.scopes_of(reading.text, dialect, front::ScopeStyle::Tables))
      for (const front::Relation* t : scopes->tables()) out.tables.push_back(t->name);
    out.text_queries = text_query_calls(*r);
    return out;
  }
  // The SQL engine's reading: the tables it names, and each column it references from every
  // one of them that has a column of that name.
  auto meta = sqlbridge::metadata_on_thread(input.sql(), schema.dialect);
  if (!meta) return out;
  out.read = true;
  out.tables = meta->tables;
  std::vector<ColumnAccess> columns;
  for (const auto& c : meta->columns)
    for (const auto& t : meta->tables)
      if (auto found = lineage::access::lookup_column(schema, t, c))
        columns.push_back({*found->first.key, found->second->name});
  out.columns = sorted_accesses(std::move(columns));
  for (const auto& f : meta->functions) note_call(f, out.text_queries);
  return out;
}

}  // namespace quorlane::guardrails
