// How the guardrails compare the names of a policy with the names a query reads: one rule for
// each kind of comparison, the same on every road.
#pragma once

#include <string>
#include <string_view>

namespace quorlane::guardrails {

// Tables, columns, tags and exceptions: equal in Unicode lower case.
bool same_name(std::string_view a, std::string_view b);

// A policy's table entry names a table the query reads when their dotted parts agree from the
// right, each part by same_name: `public.salaries` names `salaries` and `PUBLIC.Salaries`, but
// not `hr.salaries`; a quoted part (`"Orders"`, `"a.b"`) is one part without its quotes. A bare
// entry names the table in any schema.
bool names_table(std::string_view entry, std::string_view table);

// Statement kinds: the entry in Unicode upper case against the kind.
bool same_statement_kind(std::string_view entry, std::string_view kind);

}  // namespace quorlane::guardrails
