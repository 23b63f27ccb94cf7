// The tag rules' checks, declared from the tag table, and the walks they share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/common/diagnostics.hpp"
#include "engine/rules/tags/tagger.hpp"
#include "sql/ast/ast.hpp"

namespace quorlane::tagger {

using vernatic::Expression;
using vernatic::Kind;

struct TagInput {
  std::string_view sql;
  vernatic::DialectType dialect;
  const Expression* statement;  // null for the rules that read the text
};

using Reports = Diagnostics<TagReport>;

// Each check reports what it finds and answers whether its tag triggered.
#define QL_TAG_RULE(name, reads, check) bool check_##check(const TagInput& in, Reports& out);
#include "engine/rules/tags/tags.def"
#undef QL_TAG_RULE

// The text with everything that cannot hold a keyword blanked (strings, quoted names, comments,
// dollar-quoted bodies), line feeds kept; "#" starts a comment when `hash_comments` is set.
std::u32string mask_text(std::string_view sql, bool hash_comments);

// ---- the statement walk and its collectors

// Every node the statement walk reaches from `root`, root first, each before what is beneath it.
std::vector<const Expression*> walk_nodes(const Expression& root);
// The SELECT, UPDATE, DELETE and MERGE nodes that join.
std::vector<const Expression*> collect_joined_statements(const Expression& root);
// The SELECT nodes that are the subject of an EXISTS.
std::vector<const Expression*> collect_exists_selects(const Expression& root);
// Every SELECT node.
std::vector<const Expression*> collect_selects(const Expression& root);
// The SELECT, UPDATE and DELETE nodes that have a WHERE clause.
std::vector<const Expression*> collect_filtered_statements(const Expression& root);

// ---- columns under functions

bool is_date_part_word(std::string_view word);
// Whether the expression refers to a column, read from its serialised form.
bool references_column(const Expression& e);
bool value_references_column(const nlohmann::json& value);
// The outermost function-like nodes of the expression that refer to a column.
void collect_column_functions(const Expression& e, std::vector<const Expression*>& out);

}  // namespace quorlane::tagger
