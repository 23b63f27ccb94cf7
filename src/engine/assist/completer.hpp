// Completion at a cursor: plain text rules (no parser) decide what the user is typing, then
// candidates from the schema and two fixed word lists are ranked against the typed word.
// Positions are byte offsets into the UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::assist::completer {

enum class CompletionKind : std::uint8_t { Table, Column, Function, Keyword, Alias, JoinCondition, Schema };
std::string_view completion_kind_name(CompletionKind k);

struct CompletionItem {
  std::string label;
  CompletionKind kind = CompletionKind::Keyword;
  std::string detail;
  std::optional<std::string> documentation;
  double score = 0.0;
};
template <class W>
void describe(const CompletionItem& r, W& w) {
  w.field("label", r.label);
  w.field("kind", record::Name{completion_kind_name(r.kind)});
  w.field("detail", r.detail);
  w.field_if_present("documentation", r.documentation);
  w.field("score", r.score);
}

struct CompletionResult {
  std::uint64_t cursor_offset = 0;
  std::string context;
  std::vector<CompletionItem> items;
};
template <class W>
void describe(const CompletionResult& r, W& w) {
  w.field("cursor_offset", r.cursor_offset);
  w.field("context", r.context);
  w.field("items", r.items);
}

struct QueryTableRef {
  std::string table;  // lower case
  std::optional<std::string> alias;  // lower case
  bool operator==(const QueryTableRef&) const = default;
};

CompletionResult complete(std::string_view sql, std::uint64_t cursor_pos, const schema::SchemaDefinition& schema);

bool in_from_clause(std::string_view upper);
std::vector<QueryTableRef> extract_table_refs(std::string_view sql);

std::optional<CompletionItem> table_item(const std::string& name, const schema::TableDef& table, std::string_view typed);
std::optional<CompletionItem> keyword_item(std::string_view word, std::string_view typed);
std::optional<CompletionItem> function_item(std::string_view word, std::string_view typed);
std::vector<CompletionItem> qualified_column_items(const std::string& name, const schema::TableDef& table);

}  // namespace quorlane::assist::completer
