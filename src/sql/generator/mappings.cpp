// The list mappings of mappings.hpp, the projection self-aliasing rewrite and the integer-shape
// test of amounts.
#include "sql/generator/mappings.hpp"

#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic::generator {

namespace {

// clone_val starts the copy and is handed the work list, and drain_clone then works that list off,
// so d must not be used before both have run.
template <typename T>
T copy_record(const T& s) {
  CloneWork work;
  T d;
  clone_val(s, d, work);
  drain_clone(work);
  return d;
}

Identifier plain_identifier(std::string_view name, bool quoted = false) {
  Identifier id;
  id.name = std::string(name);
  id.quoted = quoted;
  return id;
}

Expression column_named(Identifier name) {
  Column c;
  c.name = std::move(name);
  return Expression::make<Kind::Column>(std::move(c));
}

Expression aliased(Expression e, Identifier name) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = std::move(name);
  return Expression::make<Kind::Alias>(std::move(a));
}

Expression call(std::string_view name, std::vector<Expression> args) {
  Function f;
  f.name = std::string(name);
  f.args = std::move(args);
  return Expression::make<Kind::Function>(std::move(f));
}

// Rewrites calls named array into bracket constructors, looking only at the listed expressions
// themselves; an array call nested deeper is cloned as it stands. With `single_only`, array(1)
// becomes [1] while array(1, 2) stays a call.
std::vector<Expression> array_calls(const std::vector<Expression>& args, bool single_only) {
  std::vector<Expression> out;
  out.reserve(args.size());
  for (const Expression& e : args) {
    const Function* f = e.get_if<Kind::Function>();
    // An array call without arguments stays a call in both modes.
    if (f && name_is(f->name, "array") && !f->args.empty() && (!single_only || f->args.size() == 1)) {
      ArrayConstructor a;
      for (const Expression& arg : f->args) a.expressions.push_back(arg.clone());
      a.bracket_notation = true;
      out.push_back(Expression::make<Kind::ArrayFunc>(std::move(a)));
    } else {
      out.push_back(e.clone());
    }
  }
  return out;
}

}  // namespace

std::vector<Expression> convert_array_calls(const std::vector<Expression>& args) { return array_calls(args, false); }

std::vector<Expression> convert_single_array_calls(const std::vector<Expression>& args) {
  return array_calls(args, true);
}

// Renders each hint to text on its own, in input order.
Result<std::vector<std::string>> render_hints(const Generator& g, const std::vector<Expression>& hints) {
  std::vector<std::string> out;
  out.reserve(hints.size());
  for (const Expression& h : hints) {
    // A fresh generator per hint: its unsupported messages stay with it.
    Generator hint = Generator::with_config(g.shared_config());
    // The first hint that fails ends the whole call with its error, and the texts collected so far
    // are dropped.
    if (auto st = hint.generate_subexpression(h); !st) return unexpected(std::move(st).error());
    out.push_back(hint.output_text());
  }
  return out;
}

// A column t.a becomes t.a AS a: the alias takes the column's own name without its qualifier.
// Anything that is not a bare column, an existing alias included, is cloned as is.
std::vector<Expression> alias_columns_to_themselves(const std::vector<Expression>& projections) {
  std::vector<Expression> out;
  out.reserve(projections.size());
  for (const Expression& e : projections) {
    if (const Column* c = e.get_if<Kind::Column>()) {
      out.push_back(aliased(e.clone(), copy_record(c->name)));
    } else {
      out.push_back(e.clone());
    }
  }
  return out;
}

// Turns x + 1 AS y into the bare column y, for use where the aliased expression is computed
// elsewhere and only its name is needed. Entries without an alias are cloned whole.
std::vector<Expression> reference_alias_names(const std::vector<Expression>& projections) {
  std::vector<Expression> out;
  out.reserve(projections.size());
  for (const Expression& e : projections) {
    if (const Alias* a = e.get_if<Kind::Alias>()) {
      out.push_back(column_named(copy_record(a->alias)));
    } else {
      out.push_back(e.clone());
    }
  }
  return out;
}

// Pairs names with projections by position. Given a, b AS c, d and the names x, y, the result is a
// AS x, b AS y, d. Surplus names are ignored, so the result is always as long as `projections`.
std::vector<Expression> apply_output_names(std::vector<Expression>&& projections, std::vector<Identifier>&& names) {
  std::vector<Expression> out;
  out.reserve(projections.size());
  for (std::size_t i = 0; i < projections.size(); ++i) {
    Expression e = std::move(projections[i]);
    // The bound on i is tested first, since names[i] may not exist; an empty name means that this
    // projection keeps what it has.
    if (i >= names.size() || names[i].name.empty()) {
      out.push_back(std::move(e));
      continue;
    }
    // An alias already there is renamed in place; wrapping it again would nest one alias inside
    // another.
    if (Alias* a = e.get_if<Kind::Alias>()) {
      a->alias = std::move(names[i]);
      out.push_back(std::move(e));
    } else {
      out.push_back(aliased(std::move(e), std::move(names[i])));
    }
  }
  // The elements have been moved from by now, so both lists are emptied rather than left holding
  // hollow entries for the caller.
  projections.clear();
  names.clear();
  return out;
}

// The two lists run in step and the result is as long as the shorter one. A missing name leaves
// the argument bare, so 1, 2 with the names a and none gives 1 AS a, 2.
std::vector<Expression> name_struct_arguments(const std::vector<Expression>& args,
                                              const std::vector<std::optional<std::string>>& names) {
  std::vector<Expression> out;
  const std::size_t n = std::min(args.size(), names.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (names[i]) {
      out.push_back(aliased(args[i].clone(), plain_identifier(*names[i])));
    } else {
      out.push_back(args[i].clone());
    }
  }
  return out;
}

// Builds one column reference for each partition name, quoted when a matching column definition is
// quoted. The spelling comes from `names`, not from the definition, and a name without a
// definition is left unquoted.
std::vector<Expression> make_partition_columns(const std::vector<std::string>& names,
                                               const std::vector<ColumnDef>& columns) {
  std::vector<Expression> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    bool quoted = false;
    for (const ColumnDef& c : columns)
      if (c.name.quoted && name_is(c.name.name, name)) quoted = true;
    out.push_back(column_named(plain_identifier(name, quoted)));
  }
  return out;
}

std::vector<Expression> make_plain_columns(const std::vector<std::string>& names) {
  std::vector<Expression> out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back(column_named(plain_identifier(name)));
  return out;
}

// A field's name comes from the pair first, then from a named argument, whose value is then
// unwrapped; otherwise it is the empty string, which stands for an unnamed field.
std::vector<StructFieldValue> collect_struct_fields(
    const std::vector<std::pair<std::optional<std::string>, Expression>>& fields) {
  std::vector<StructFieldValue> out;
  out.reserve(fields.size());
  for (const auto& [name, value] : fields) {
    // With a name in the pair the value is cloned whole, even when it is itself a named argument.
    if (name) {
      out.emplace_back(*name, value.clone());
    } else if (const NamedArgument* a = value.get_if<Kind::NamedArgument>()) {
      out.emplace_back(a->name.name, a->value.clone());
    } else {
      out.emplace_back(std::string(), value.clone());
    }
  }
  return out;
}

// Pairs keys and values by position up to the shorter list. Identifier and string literal keys
// supply the field name; any other key, such as the number 1, gives an empty name but keeps its
// value.
std::vector<StructFieldValue> collect_mapped_nodes(const std::vector<Expression>& keys,
                                                   const std::vector<Expression>& values) {
  std::vector<StructFieldValue> out;
  const std::size_t n = std::min(keys.size(), values.size());
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::string name;
    if (const Identifier* id = keys[i].get_if<Kind::Identifier>()) {
      name = id->name;
    } else if (const Literal* lit = keys[i].get_if<Kind::Literal>()) {
      if (const auto* s = lit->get_if<Literal::String>()) name = s->_0;
    }
    out.emplace_back(std::move(name), values[i].clone());
  }
  return out;
}

// The struct {a: 1, b: 2} becomes ROW(1, 2): field order is kept and field names are lost. Only
// the listed items are converted, so a struct held inside a field is moved along unchanged.
std::vector<Expression> structs_to_row_calls(std::vector<Expression>&& items) {
  std::vector<Expression> out;
  out.reserve(items.size());
  for (Expression& e : items) {
    if (Struct* s = e.get_if<Kind::Struct>()) {
      std::vector<Expression> values;
      values.reserve(s->fields.size());
      for (auto& field : s->fields) values.push_back(std::move(field.second));
      out.push_back(call("ROW", std::move(values)));
    } else {
      out.push_back(std::move(e));
    }
  }
  items.clear();
  return out;
}

std::vector<Expression> wrap_each_in_is_null(const std::vector<Expression>& items) {
  std::vector<Expression> out;
  out.reserve(items.size());
  for (const Expression& e : items) {
    IsNull test;
    test.this_ = e.clone();
    out.push_back(Expression::make<Kind::IsNull>(std::move(test)));
  }
  return out;
}

std::vector<Expression> cast_each_to_varchar(const std::vector<Expression>& items) {
  std::vector<Expression> out;
  out.reserve(items.size());
  for (const Expression& e : items) {
    Cast c;
    c.this_ = e.clone();
    c.to = DataType(DataType::VarChar{std::nullopt, false});
    out.push_back(Expression::make<Kind::Cast>(std::move(c)));
  }
  return out;
}

std::vector<Expression> wrap_each_in_call(const std::vector<Expression>& items, std::string_view name) {
  std::vector<Expression> out;
  out.reserve(items.size());
  for (const Expression& e : items) {
    // The argument is pushed rather than given in a braced list, because the elements of an
    // initializer list are const and cannot be moved out.
    std::vector<Expression> args;
    args.push_back(e.clone());
    out.push_back(call(name, std::move(args)));
  }
  return out;
}

// Field i reads COALESCE(arrays[i], e1)[e2], so a NULL array is replaced by e1 before it is
// indexed. Both shared expressions are cloned for each field, as every tree owns its children.
std::vector<StructFieldValue> make_zip_fields(const std::vector<Expression>& arrays, const Expression& e1,
                                              const Expression& e2) {
  std::vector<StructFieldValue> out;
  out.reserve(arrays.size());
  for (std::size_t i = 0; i < arrays.size(); ++i) {
    VarArgFunc coalesce;
    coalesce.expressions.push_back(arrays[i].clone());
    coalesce.expressions.push_back(e1.clone());
    Subscript s;
    s.this_ = Expression::make<Kind::Coalesce>(std::move(coalesce));
    s.index = e2.clone();
    // Field names count from one: the array at i = 0 is named $1.
    out.emplace_back("$" + std::to_string(i + 1), Expression::make<Kind::Subscript>(std::move(s)));
  }
  return out;
}

// A field a of type INT gives "a: INT", and a field without a name gives the type text alone, with
// no stray colon.
std::vector<std::string> format_struct_fields_colon(const std::vector<StructField>& fields,
                                                    const std::function<std::string(const DataType&)>& type_text) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const StructField& f : fields)
    out.push_back(f.name.empty() ? type_text(f.data_type) : f.name + ": " + type_text(f.data_type));
  return out;
}

std::vector<std::string> format_struct_fields_blank(const std::vector<StructField>& fields,
                                                    const std::function<std::string(const DataType&)>& type_text) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const StructField& f : fields) out.push_back(f.name + " " + type_text(f.data_type));
  return out;
}

std::vector<Cte> rewrite_cte_queries(std::vector<Cte>&& ctes, const std::function<Expression(Expression)>& rewrite) {
  std::vector<Cte> out;
  out.reserve(ctes.size());
  for (Cte& c : ctes) {
    // A CTE with a column list already names its outputs there, so its query is left alone. The
    // callback takes over the old query, and what it returns replaces it.
    if (c.columns.empty()) c.this_ = rewrite(std::move(c.this_));
    out.push_back(std::move(c));
  }
  ctes.clear();
  return out;
}

// ---------------------------------------------------------------- projection self-aliasing

Expression alias_select_projections(Expression query) {
  // The function calls itself for nested queries, so each level runs under maybe_grow to keep deep
  // nesting from exhausting the stack.
  return maybe_grow([&]() -> Expression {
    if (Select* s = query.get_if<Kind::Select>()) {
      for (Expression& p : s->expressions) p = alias_projection_by_name(std::move(p));
      // Derived tables in FROM are rewritten too; a plain table there matches none of the branches
      // and comes back unchanged.
      if (s->from) {
        std::vector<Expression> items;
        items.reserve(s->from->expressions.size());
        for (const Expression& item : s->from->expressions) items.push_back(alias_select_projections(item.clone()));
        s->from->expressions = std::move(items);
      }
    } else if (Subquery* q = query.get_if<Kind::Subquery>()) {
      q->this_ = alias_select_projections(std::move(q->this_));
    } else if (Paren* p = query.get_if<Kind::Paren>()) {
      p->this_ = alias_select_projections(std::move(p->this_));
    }
    // `query` is captured by reference, so a plain return would try to copy it; the move has to be
    // written out.
    return std::move(query);
  });
}

Expression alias_projection_by_name(Expression projection) {
  if (const Identifier* id = projection.get_if<Kind::Identifier>()) {
    // The name is copied out before the projection is moved, since `id` points into it.
    Identifier name = copy_record(*id);
    return aliased(std::move(projection), std::move(name));
  }
  if (const Column* c = projection.get_if<Kind::Column>()) {
    Identifier name = copy_record(c->name);
    return aliased(std::move(projection), std::move(name));
  }
  // A scalar subquery gets no alias itself; the projections of the query inside it do.
  if (projection.is(Kind::Subquery)) return alias_select_projections(std::move(projection));
  return projection;
}

// ---------------------------------------------------------------- integer-valued amounts

bool is_integer_expression(const Expression& e) {
  // `cur` walks down the tree without recursion wherever one operand decides the answer. For (2 +
  // 3) * ROUND(4) the left side is settled by a recursive call, then the loop goes on through
  // ROUND to 4 and returns true.
  const Expression* cur = &e;
  while (true) {
    switch (cur->kind()) {
      case Kind::Literal: {
        const auto* n = cur->get<Kind::Literal>().get_if<Literal::Number>();
        // The number is judged by its text: 10 passes, 10.0 does not, and a literal of another
        // type fails because `n` is null.
        return n && n->_0.find('.') == std::string::npos;
      }
      // The target type alone decides, whatever the operand is.
      case Kind::Cast: {
        const DataType& to = cur->get<Kind::Cast>().to;
        return to.is<DataType::TinyInt>() || to.is<DataType::SmallInt>() || to.is<DataType::Int>() ||
               to.is<DataType::BigInt>();
      }
      case Kind::Add:
      case Kind::Sub:
      case Kind::Mul: {
        const BinaryOp& b = *cur->get_as<BinaryOp>();
        // Both operands must pass: the left is tested by recursion, where long chains such as a +
        // b + c nest, and the right by the next turn of the loop.
        if (!maybe_grow([&] { return is_integer_expression(b.left); })) return false;
        cur = &b.right;
        continue;
      }
      case Kind::Mod: cur = &cur->get<Kind::Mod>().left; continue;
      case Kind::Neg: cur = &cur->get<Kind::Neg>().this_; continue;
      case Kind::Abs: cur = &cur->get<Kind::Abs>().this_; continue;
      case Kind::Sign: cur = &cur->get<Kind::Sign>().this_; continue;
      case Kind::Round: {
        const RoundFunc& r = cur->get<Kind::Round>();
        // Any explicit decimals argument gives false, even a zero.
        if (r.decimals) return false;
        cur = &r.this_;
        continue;
      }
      case Kind::Floor: cur = &cur->get<Kind::Floor>().this_; continue;
      case Kind::Paren: cur = &cur->get<Kind::Paren>().this_; continue;
      // Columns and ordinary function calls end here, so false means that the shape does not show
      // an integer, not that the value is fractional.
      default: return false;
    }
  }
}

}  // namespace vernatic::generator
