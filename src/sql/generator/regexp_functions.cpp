// Regular-expression functions: the match predicates, written as an operator or a call per
// target, and the search, split, extract and replace calls, the same in every dialect.
#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::forms_of;
using generator::keyword_call;

// A match written as an operator brackets what binds looser than a predicate on either side: the
// source's (a = b) REGEXP p would be a = (b ~ p) where the match binds tighter than =.
GenStatus Generator::write_match_operator(const Expression& left, std::string_view op, const Expression& right) {
  QL_GEN_TRY(write_operand(Kind::RegexpLike, left, false));
  sp();
  kw(op);
  sp();
  return write_operand(Kind::RegexpLike, right, true);
}

GenStatus Generator::visit_RegexpLike(const RegexpFunc& r) {
  const RegexpLikeForm form = forms_of(*this).regexp_like_form;
  if (!r.flags) {
    switch (form) {
      case RegexpLikeForm::Tilde: return write_match_operator(r.this_, "~", r.pattern);
      case RegexpLikeForm::RegexpLikeOperator: return write_match_operator(r.this_, "REGEXP_LIKE", r.pattern);
      case RegexpLikeForm::Rlike: return write_match_operator(r.this_, "RLIKE", r.pattern);
      case RegexpLikeForm::RegexpOperator: return write_match_operator(r.this_, "REGEXP", r.pattern);
      case RegexpLikeForm::RegexpCall:
      case RegexpLikeForm::Call: break;
    }
  }
  // A call, so in the function-name case: the same text read as a plain call is written that way.
  return generator::named_call(*this, form == RegexpLikeForm::RegexpCall ? "REGEXP" : "REGEXP_LIKE", r.this_,
                               r.pattern, r.flags);
}

GenStatus Generator::visit_RegexpILike(const RegexpILike& r) {
  const RegexpILikeForm form = forms_of(*this).regexp_ilike_form;
  if (form == RegexpILikeForm::TildeStar && !r.flag) return write_match_operator(r.this_, "~*", r.expression);
  if (form == RegexpILikeForm::LikeCallWithFlag || form == RegexpILikeForm::MatchesCallWithFlag) {
    kw(form == RegexpILikeForm::LikeCallWithFlag ? "REGEXP_LIKE" : "REGEXP_MATCHES");
    output += '(';
    QL_GEN_TRY(generate_subexpression(r.this_));
    output += ", ";
    QL_GEN_TRY(generate_subexpression(r.expression));
    output += ", ";
    if (r.flag) {
      QL_GEN_TRY(generate_subexpression(*r.flag));
    } else {
      output += "'i'";
    }
    output += ')';
    return {};
  }
  // MySQL's expressions, and those applications give SQLite, read a flag at the pattern's head.
  if ((form == RegexpILikeForm::RlikeInlineFlag || form == RegexpILikeForm::RegexpInlineFlag) && !r.flag) {
    const bool rlike = form == RegexpILikeForm::RlikeInlineFlag;
    QL_GEN_TRY(write_operand(Kind::RegexpLike, r.this_, false));
    sp_kw(rlike ? "RLIKE" : "REGEXP");
    sp();
    const Literal* lit = r.expression.get_if<Kind::Literal>();
    if (const auto* text = lit ? lit->get_if<Literal::String>() : nullptr) {
      write_string_literal("(?i)" + std::string(text->_0.view()));
      return {};
    }
    if (rlike) {
      kw("CONCAT");
      output += "('(?i)', ";
    } else {
      output += "('(?i)' || ";
    }
    QL_GEN_TRY(generate_subexpression(r.expression));
    output += ')';
    return {};
  }
  QL_GEN_TRY(write_match_operator(r.this_, "REGEXP_ILIKE", r.expression));
  if (r.flag) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*r.flag));
  }
  if (!forms_of(*this).regexp_ilike_infix_read) {
    // Written all the same, so the text still shows the intent; the report says it will not run.
    sp();
    return unsupported("REGEXP_ILIKE is not supported in " +
                       std::string(config_->dialect ? dialect_name(*config_->dialect) : "this dialect"));
  }
  return {};
}

GenStatus Generator::visit_RegexpCount(const RegexpCount& r) {
  return keyword_call(*this, "REGEXP_COUNT", r.this_, r.expression, r.position, r.parameters);
}
GenStatus Generator::visit_RegexpInstr(const RegexpInstr& r) {
  return keyword_call(*this, "REGEXP_INSTR", r.this_, r.expression, r.position, r.occurrence, r.option, r.parameters,
                      r.group);
}
GenStatus Generator::visit_RegexpSplit(const RegexpSplit& r) {
  return keyword_call(*this, "REGEXP_SPLIT", r.this_, r.expression, r.limit);
}
GenStatus Generator::visit_RegexpExtract(const RegexpExtractFunc& r) {
  return keyword_call(*this, "REGEXP_EXTRACT", r.this_, r.pattern, r.group);
}
GenStatus Generator::visit_RegexpReplace(const RegexpReplaceFunc& r) {
  return keyword_call(*this, "REGEXP_REPLACE", r.this_, r.pattern, r.replacement, r.flags);
}
GenStatus Generator::visit_RegexpExtractAll(const RegexpExtractAll& r) {
  return keyword_call(*this, "REGEXP_EXTRACT_ALL", r.this_, r.expression, r.group);
}
GenStatus Generator::visit_RegexpFullMatch(const RegexpFullMatch& r) {
  return keyword_call(*this, "REGEXP_FULL_MATCH", r.this_, r.expression);
}

}  // namespace vernatic
