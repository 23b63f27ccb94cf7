// The auto-fix engine: validates a query, turns the validator's own suggestions into text
// replacements, rewrites the text and validates again. It never invents a name: every
// replacement is one the validator proposed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assist/fixer_edits.hpp"
#include "engine/assist/fixer_types.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::assist::fixer {

struct FixConfig {
  double min_confidence = 0.8;
  std::uint64_t max_iterations = 5;
  bool revalidate = true;
};

// Validation by text, remembered for one call: the loops validate the same texts again and
// again, and a validation plans the whole query.
class ValidationMemo {
 public:
  using Validate = std::function<validate::ValidationResult(std::string_view)>;
  explicit ValidationMemo(Validate validate) : validate_(std::move(validate)) {}
  const validate::ValidationResult& operator()(std::string_view sql);
  std::size_t runs() const { return runs_; }

 private:
  Validate validate_;
  std::unordered_map<std::string, validate::ValidationResult> memo_;
  std::size_t runs_ = 0;
};

// Lower-cased names of the tables a text references, so that references match without
// regard to case; empty when the text cannot be read.
using TableSet = std::unordered_set<std::string>;

// What a text's queries name, lower-cased: the qualifiers of the dotted names their select lists
// read, the bare names that stand in select lists only, and the names and aliases of their FROM
// items (a bare one of those is the whole row, in the dialects that have row values).
struct QueryNames {
  TableSet listed;
  TableSet selected_only;
  TableSet rows;
  // The columns of the query's own named queries (a WITH query, a derived table), by the name
  // they are read under, lower case: names the schema does not hold, but the query does.
  std::map<std::string, std::vector<std::string>> own_columns;
  // The statement's WITH query names as written: tables a FROM item may read, which only the
  // query holds.
  std::set<std::string> with_names;
  // The names each FROM item of a table answers to, by the table's lowered name: its alias, or
  // the table's own name when it has none (an alias hides it).
  std::map<std::string, std::set<std::string>> answers_to;
  // What a bare name sees where it stands, one query level of it: the tables there (each by its
  // lowered name and schema key) and the columns of the named queries read there.
  struct Level {
    TableSet tables;
    // The names the FROM items there that read each of those tables answer to: a table joined
    // to itself holds its columns twice.
    std::map<std::string, std::vector<std::string>> items;
    std::vector<std::string> own;
    // Each column a FROM item there holds, lowered: the names of the items that hold it.
    std::map<std::string, std::vector<std::string>> held_by;
  };
  // Each bare name, lowered: for every place it stands in a query, the levels it sees, its own
  // first and then the ones it is nested in. A name no query level holds has none.
  std::map<std::string, std::vector<std::vector<Level>>> places;
  // Each bare name, lowered: the qualifiers the select lists of the queries it stands in read.
  std::map<std::string, TableSet> listed_at;
};

struct FixServices {
  ValidationMemo* validate;
  std::function<TableSet(std::string_view)> referenced_tables;
  // May be empty: then nothing settles a tie and every column name is a column's.
  std::function<QueryNames(std::string_view)> query_names = {};
  // May be empty: then a replacement name is written as the schema spells it.
  std::function<std::string(std::string_view)> write_name = {};
};

// A tie among the best suggestions is no fix; the FROM item the select list reads settles a tie
// of ambiguity candidates for a name that stands in the select list alone, nowhere else.
std::optional<Fix> find_fix(const validate::ValidationError& error, const TableSet& tables, const FixConfig& config,
                            const QueryNames& names = QueryNames{});
std::string unfixable_reason(const validate::ValidationError& error, const QueryNames& names = QueryNames{});

// Whether `candidate` reads as `typed` mistyped: a slip of a few letters over the whole name
// (underscores aside), letters left out of it (`custid`), or every word of `typed` a slip of a
// word of `candidate` in order (`created` for `created_at`). A near name that drops a word (`amout_total` for `amount`)
// names another thing, however alike the letters.
bool reads_as_misspelling(std::string_view typed, std::string_view candidate);

struct Candidate {
  std::string name;
  double confidence;
};
std::optional<Candidate> accept_qualified_candidate(const TableSet& tables, const validate::Suggestion& suggestion,
                                                    double min_confidence);

FixResult fix_sql(std::string_view sql, const FixConfig& config, const FixServices& services);

// The services of a real call: the validator in the schema's dialect, and the tables read with
// the SQL engine.
TableSet referenced_tables(std::string_view sql, SqlDialect dialect);
QueryNames query_names(std::string_view sql, const schema::SchemaDefinition& schema);
FixResult fix_sql(std::string_view sql, const schema::SchemaDefinition& schema, const FixConfig& config);

}  // namespace quorlane::assist::fixer
