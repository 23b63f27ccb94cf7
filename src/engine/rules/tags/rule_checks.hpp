// The tag rules' checks, declared from the tag table, and the walks they share.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/diagnostics.hpp"
#include "engine/rules/tags/tagger.hpp"
#include "sql/ast/ast.hpp"

namespace quorlane::rules::tags {

using vernatic::Expression;
using vernatic::Kind;

struct TagInput {
  TagInput(std::string_view text, vernatic::DialectType d, const Expression* s = nullptr, bool with_spans = true)
      : sql(text), dialect(d), statement(s), spans(with_spans) {}

  std::string_view sql;
  vernatic::DialectType dialect;
  const Expression* statement;  // null for the rules that read the text
  bool spans;  // false when only whether a tag triggers (and its functions) is wanted
  bool keyed_aggregates = true;  // TagOptions::keyed_aggregates
  bool folded_matches = true;    // TagOptions::folded_matches
  bool cast_join_keys = true;    // TagOptions::cast_join_keys

  // The statement's nodes as the statement walk reaches them, walked once for all the rules.
  const std::vector<const Expression*>& nodes() const;

 private:
  mutable std::optional<std::vector<const Expression*>> nodes_;
};

using Reports = Diagnostics<TagReport>;

// Each check reports what it finds and answers whether its tag triggered.
#define QL_TAG_RULE(name, reads, check) bool check_##check(const TagInput& in, Reports& out);
#include "engine/rules/tags/tags.def"
#undef QL_TAG_RULE

// The words of the text outside strings, quoted names, comments and dollar-quoted bodies (which
// separate words as white space does), in order, until f returns false; "#" starts a comment when
// `hash_comments` is set.
void for_each_word(std::string_view sql, bool hash_comments, const std::function<bool(std::string_view)>& f);

// ---- the statement walk and its collectors

// Every node the statement walk reaches from `root`, root first, each before what is beneath it.
std::vector<const Expression*> walk_nodes(const Expression& root);
// From the nodes of a walk, in its order:
using Nodes = std::vector<const Expression*>;
// the SELECT, UPDATE, DELETE and MERGE nodes that join;
Nodes collect_joined_statements(const Nodes& walked);
// the SELECT nodes that are the subject of an EXISTS;
Nodes collect_exists_selects(const Nodes& walked);
// every SELECT node;
Nodes collect_selects(const Nodes& walked);
// the SELECT, UPDATE and DELETE nodes that have a WHERE clause.
Nodes collect_filtered_statements(const Nodes& walked);

// ---- columns under functions

bool is_date_part_word(std::string_view word);
// Whether the expression refers to a column, read from its serialised form.
bool references_column(const Expression& e);
bool value_references_column(const nlohmann::json& value);
// The outermost function-like nodes of the expression that refer to a column.
void collect_column_functions(const Expression& e, std::vector<const Expression*>& out);

}  // namespace quorlane::rules::tags
