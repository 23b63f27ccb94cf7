// The one decision of every writer of names (the generator's identifiers, completion's labels):
// whether a name written bare reads as itself, or must be quoted.
#pragma once

#include <string>
#include <string_view>

#include "sql/dialect_type.hpp"
#include "sql/reserved.hpp"

namespace vernatic {

// What a dialect's engine takes a bare word to be, for a name written without quotes.
struct BareNames {
  const ReservedWordSet* reserved = nullptr;  // words that never stand bare (null: none)
  bool digit_first = false;                   // a bare name may start with a digit
  // Only ASCII letters, digits, _ and bytes beyond ASCII stand bare. A name the parser read bare
  // is a word already; one from a schema or a user may hold anything.
  bool words_only = false;
  bool ascii_only = false;  // bytes beyond ASCII do not stand bare either (for portable text)
  NameFold fold = NameFold::AsWritten;  // how the engine folds a bare word: a name it would change is not bare
};

// True when `name` written bare reads as `name`: it is not empty, its characters and its first
// stand bare under the rules, the fold keeps it, and it is no reserved word. Otherwise it must be
// quoted.
bool reads_bare(std::string_view name, const BareNames& rules);

// Whether an engine folding bare words by `fold` would read the bare word as another name: an
// ASCII capital where it folds to lower case, an ASCII small letter where it folds to upper case.
// Letters beyond ASCII are not folded (the schema's DDL reader keeps them as written).
bool fold_changes(std::string_view name, NameFold fold);

// The name an engine folding bare words by `fold` stores for the bare word `bare`: its ASCII
// letters folded, the others as written.
std::string folded_name(std::string_view bare, NameFold fold);

// A name from a schema or a user, as dialect d's engine must be given it: bare where the bare
// word reads as the name (a plain word, not reserved, one the engine's fold keeps), else in the
// dialect's name quotes with the closing quote doubled.
std::string name_for_engine(std::string_view name, DialectType d);

}  // namespace vernatic
