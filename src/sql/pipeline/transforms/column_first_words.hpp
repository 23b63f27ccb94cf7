// The words an engine reads as a call where no column of the query level has their name, and as
// the column where one has it (DuckDB's USER and CURRENT_DATE: bare_calls.def's column-first
// words). Such an engine looks for the column in the word's own query level only: a column of an
// outer query's FROM item, which every other engine finds there, is read as the call, quoted or
// not. The levels whose FROM items' columns the text shows (derived tables, WITH queries, no
// FROM at all) say which reading each word has.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/passes.hpp"

namespace vernatic::transforms {

// The dialect's engine reads some words column first.
bool reads_words_column_first(DialectType d);

// For such a source: a bare word over a FROM item the text shows to have a column of its name is
// that column; a column name of such a word, quoted or not, at a level whose FROM items the text
// shows to have no column of its name is the call.
Result<Expression> read_column_first_words(Expression statement, DialectType source, PassNote& note);

// For such a target: a column of such a name that the source finds in an outer query's FROM item,
// the word's own level having none, is written qualified by that item; where the text does not
// say which item has it, refused by name.
Result<Expression> qualify_outer_column_first_words(Expression statement, DialectType target, PassNote& note);

}  // namespace vernatic::transforms
