// The general parser's one printer: canonical SQL text of any node. Keywords are upper
// case and separated by single blanks, names keep the quotes they were written with,
// function names are written as they were, and parsing the text gives the same tree.
#pragma once

#include <string>
#include <vector>

#include "engine/gsp/ast.hpp"

namespace quorlane::gsp {

std::string to_sql(const Statement& s);
std::string to_sql(const Query& q);
std::string to_sql(const SetExpr& s);
std::string to_sql(const Select& s);
std::string to_sql(const Expr& e);
std::string to_sql(const DataType& t);
std::string to_sql(const SelectItem& item);
std::string to_sql(const TableFactor& f);
std::string to_sql(const TableWithJoins& t);
std::string to_sql(const Join& j);
std::string to_sql(const OrderByItem& o);
std::string to_sql(const ObjectName& n);
std::string to_sql(const Ident& id);
std::string to_sql(const FunctionArguments& a);  // with its parentheses
std::string to_sql(const FunctionArg& a);
std::string to_sql(const WindowSpec& w);         // with its parentheses
std::string to_sql(const ColumnDef& c);
std::string to_sql(const ColumnOption& o);
std::string to_sql(const TableConstraint& c);
std::string to_sql(const AlterTableAction& a);

// Statements joined by "; ".
std::string to_sql(const std::vector<Statement>& statements);

}  // namespace quorlane::gsp
