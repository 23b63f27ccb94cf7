// Named classes of token kinds that the grammar rules test, so that a rule says which class it
// means instead of spelling a switch.
#pragma once

#include "sql/tokens/keyword_classes.hpp"

namespace vernatic::parser {

// clang-format off
// Tokens that are names by themselves.
inline constexpr TokenSet kNameTokens = {TokenType::Identifier, TokenType::QuotedIdentifier, TokenType::Var};

// Keywords that may begin a name although they may also begin a join or a clause.
inline constexpr TokenSet kNameStartKeywords = {
    TokenType::All, TokenType::Full, TokenType::Left, TokenType::Next, TokenType::Only, TokenType::Outer,
    TokenType::Right, TokenType::If};

// Tokens taken as they stand by the alias-name rule.
inline constexpr TokenSet kAliasNameTokens = {
    TokenType::Identifier, TokenType::QuotedIdentifier, TokenType::Var, TokenType::All, TokenType::Full,
    TokenType::Kill, TokenType::Next, TokenType::Only, TokenType::Outer, TokenType::Right, TokenType::If};

// Tokens that are always an implicit alias after a projection item.
inline constexpr TokenSet kImplicitAliasTokens = {
    TokenType::QuotedIdentifier, TokenType::Var, TokenType::If, TokenType::Only, TokenType::Outer,
    TokenType::Right, TokenType::Full, TokenType::Left, TokenType::Next, TokenType::All};

inline constexpr TokenSet kSetOperations = {TokenType::Union, TokenType::Intersect, TokenType::Except};

inline constexpr TokenSet kComparisonOperators = {
    TokenType::Eq, TokenType::Neq, TokenType::Lt, TokenType::Lte, TokenType::Gt, TokenType::Gte};

// Tokens that begin a predicate after an operand.
inline constexpr TokenSet kComparisonStarts = {
    TokenType::Eq, TokenType::Neq, TokenType::Lt, TokenType::Lte, TokenType::Gt, TokenType::Gte,
    TokenType::Not, TokenType::Between, TokenType::In, TokenType::Is, TokenType::Like, TokenType::ILike,
    TokenType::RLike, TokenType::SimilarTo};

// Operators after an operand whose node kinds are not built yet.
inline constexpr TokenSet kUnbuiltOperators = {
    TokenType::AtAt, TokenType::LtAt, TokenType::AtGt, TokenType::DAmp, TokenType::Adjacent,
    TokenType::QMarkAmp, TokenType::QMarkPipe, TokenType::AmpLt, TokenType::AmpGt, TokenType::HashDash,
    TokenType::CaretAt, TokenType::LrArrow, TokenType::Operator};

// The words after NOT that begin a negated predicate.
inline constexpr TokenSet kNegatedPredicateWords = {
    TokenType::Between, TokenType::ILike, TokenType::In, TokenType::Like, TokenType::Null, TokenType::RLike};

// Where a projection item would start, these end the list.
inline constexpr TokenSet kProjectionListEnd = {
    TokenType::Except, TokenType::From, TokenType::Intersect, TokenType::Into, TokenType::Limit,
    TokenType::Union, TokenType::Where, TokenType::Order, TokenType::Semicolon};

// Tokens after which a clause keyword in the projection list reads as a name (FROM + 1).
inline constexpr TokenSet kOperatorLike = {
    TokenType::RParen, TokenType::LBracket, TokenType::Comma, TokenType::Dot, TokenType::Dash,
    TokenType::Plus, TokenType::Semicolon, TokenType::Star, TokenType::Slash, TokenType::Lt, TokenType::Lte,
    TokenType::Gt, TokenType::Gte, TokenType::Not, TokenType::Eq, TokenType::Neq, TokenType::And,
    TokenType::Or, TokenType::Amp, TokenType::DPipe, TokenType::Pipe, TokenType::Between, TokenType::In,
    TokenType::Is, TokenType::Like, TokenType::Percent, TokenType::As};

// After a comma in a projection list where keywords may be names: words that still end the list.
inline constexpr TokenSet kProjectionClauseWords = {
    TokenType::GroupBy, TokenType::Having, TokenType::Intersect, TokenType::Limit, TokenType::RParen,
    TokenType::Semicolon, TokenType::Union, TokenType::Where, TokenType::Order};

// Operators a projection star may stand left of, and those after it that are not built yet.
inline constexpr TokenSet kStarBinaryOperators = {
    TokenType::Or, TokenType::And, TokenType::Dash, TokenType::Plus, TokenType::Lt, TokenType::Lte,
    TokenType::Gt, TokenType::Gte, TokenType::Eq, TokenType::Neq};
inline constexpr TokenSet kStarPredicateOperators = {TokenType::Not, TokenType::Like, TokenType::In, TokenType::Between};

// Prefix operators that apply to a unary operand.
inline constexpr TokenSet kUnaryPrefixOperators = {
    TokenType::Dash, TokenType::PipeSlash, TokenType::DPipeSlash, TokenType::Tilde};

// After *, these are transformers not built yet.
inline constexpr TokenSet kStarTransformers = {TokenType::Except, TokenType::Exclude, TokenType::Replace};

// An EXCLUDE list without parentheses ends before these.
inline constexpr TokenSet kExcludeListEnd = {
    TokenType::RParen, TokenType::Semicolon, TokenType::From, TokenType::Where};

// After a set-operation word, these show that it is the operator and not a table name.
inline constexpr TokenSet kSetOperandStarts = {
    TokenType::LParen, TokenType::All, TokenType::Distinct, TokenType::Select};

// After GROUP BY ALL or GROUP BY DISTINCT, these show that no grouping list follows.
inline constexpr TokenSet kGroupByAllEnd = {
    TokenType::Except, TokenType::Fetch, TokenType::For, TokenType::Having, TokenType::Intersect,
    TokenType::Limit, TokenType::Lock, TokenType::Offset, TokenType::Order, TokenType::Qualify,
    TokenType::RParen, TokenType::Semicolon, TokenType::Union, TokenType::Where, TokenType::Window};

// A name at the start of a window specification is its base window when one of these follows.
inline constexpr TokenSet kWindowBaseNameFollowers = {
    TokenType::RParen, TokenType::Comma, TokenType::Partition, TokenType::Range, TokenType::Rows,
    TokenType::Groups, TokenType::Order};

// A bare column list after LATERAL VIEW ... AS ends before these keywords.
inline constexpr TokenSet kLateralViewColumnStops = {
    TokenType::Where, TokenType::Group, TokenType::Order, TokenType::Having, TokenType::Lateral, TokenType::Limit};

// A dashed table-name part takes the glued tokens up to one of these.
inline constexpr TokenSet kDashedNameStops = {TokenType::LParen, TokenType::RParen, TokenType::Dot, TokenType::Dash};

// A FETCH count begins with one of these.
inline constexpr TokenSet kFetchCountStarts = {
    TokenType::DAt, TokenType::Number, TokenType::HexNumber, TokenType::HexString, TokenType::Var, TokenType::LParen};

// After a comma in FROM, these end the list.
inline constexpr TokenSet kFromListEnd = {
    TokenType::RParen, TokenType::Semicolon, TokenType::Cluster, TokenType::Distribute, TokenType::Except,
    TokenType::GroupBy, TokenType::Having, TokenType::Intersect, TokenType::Limit, TokenType::Offset,
    TokenType::Pivot, TokenType::Qualify, TokenType::Union, TokenType::Where, TokenType::Window,
    TokenType::Order};

// What may follow a % that means PERCENT.
inline constexpr TokenSet kPercentFollowers = {
    TokenType::RParen, TokenType::Comma, TokenType::Semicolon, TokenType::Except, TokenType::From,
    TokenType::GroupBy, TokenType::Having, TokenType::Intersect, TokenType::Union, TokenType::Where,
    TokenType::With, TokenType::OrderBy, TokenType::Offset};

// Tokens at which a join may start.
inline constexpr TokenSet kJoinStarts = {
    TokenType::Full, TokenType::Inner, TokenType::Join, TokenType::Left, TokenType::Natural, TokenType::Cross,
    TokenType::Outer, TokenType::Right};

inline constexpr TokenSet kSideJoinWords = {TokenType::Left, TokenType::Right, TokenType::Full};

// Token types that may name a call in a table hint: keyword-typed names such as LEFT and INDEX are
// function names too.
inline constexpr TokenSet kHintCallNameTokens = {
    TokenType::Identifier, TokenType::Var, TokenType::Index, TokenType::Insert, TokenType::Left,
    TokenType::Replace, TokenType::Right, TokenType::Row, TokenType::If};

// After "(" in FROM, these begin a derived table.
inline constexpr TokenSet kParenthesisedQueryStarts = {
    TokenType::Select, TokenType::With, TokenType::From, TokenType::Describe, TokenType::Merge,
    TokenType::Pivot, TokenType::Unpivot};

// After a doubly parenthesised factor, these begin its joins inside the outer parentheses.
inline constexpr TokenSet kParenthesisedJoinStarts = {
    TokenType::Full, TokenType::Inner, TokenType::Join, TokenType::Left, TokenType::Cross, TokenType::Right};

// The tokens a stage path is made of (with the words that may stand as names).
inline constexpr TokenSet kStagePathTokens = {
    TokenType::Dot, TokenType::Dash, TokenType::Star, TokenType::Number, TokenType::Identifier,
    TokenType::Var, TokenType::To, TokenType::Slash};

// Where the operands of FOR SYSTEM_TIME end: a table boundary before the alias, the words inside
// BETWEEN and FROM ... TO, and the boundary after the alias.
inline constexpr TokenSet kTableBoundaryStops = {
    TokenType::Except, TokenType::Full, TokenType::Having, TokenType::Inner, TokenType::Intersect,
    TokenType::Join, TokenType::Left, TokenType::Limit, TokenType::Outer, TokenType::Pivot,
    TokenType::RParen, TokenType::Comma, TokenType::Semicolon, TokenType::Cross, TokenType::Right,
    TokenType::Union, TokenType::Unpivot, TokenType::Where, TokenType::With, TokenType::As,
    TokenType::Group, TokenType::Order};
inline constexpr TokenSet kSystemTimeBetweenStops = {TokenType::And};
inline constexpr TokenSet kSystemTimeFromStops = {TokenType::To};
inline constexpr TokenSet kCloseParenthesis = {TokenType::RParen};
inline constexpr TokenSet kSystemTimeAfterAliasStops = {
    TokenType::Except, TokenType::Full, TokenType::Having, TokenType::Inner, TokenType::Intersect,
    TokenType::Join, TokenType::Left, TokenType::Limit, TokenType::Outer, TokenType::RParen,
    TokenType::Comma, TokenType::Semicolon, TokenType::Cross, TokenType::Right, TokenType::Union,
    TokenType::Where, TokenType::Group, TokenType::Order};

// After "(" at statement start, these begin a nested statement.
inline constexpr TokenSet kNestedStatementStarts = {
    TokenType::Select, TokenType::With, TokenType::Pivot, TokenType::Unpivot, TokenType::From};

// These begin a query inside parentheses.
inline constexpr TokenSet kQueryStarts = {TokenType::Select, TokenType::With, TokenType::From};

// The statements EXPLAIN may introduce inside parentheses.
inline constexpr TokenSet kExplainTargets = {
    TokenType::Select, TokenType::Set, TokenType::System, TokenType::Create, TokenType::Drop,
    TokenType::Insert, TokenType::Table, TokenType::Alter};


// Operators that continue an absolute-value operand written @name.
inline constexpr TokenSet kAbsChainOperators = {
    TokenType::Dash, TokenType::Plus, TokenType::Star, TokenType::Slash, TokenType::Amp, TokenType::Pipe,
    TokenType::Caret, TokenType::LtLt, TokenType::GtGt, TokenType::Percent, TokenType::Div, TokenType::DPipe,
    TokenType::DQMark};

// IF( after one of these stands inside an expression, where no IF statement can: it is a call.
inline constexpr TokenSet kExpressionLeads = {
    TokenType::Select, TokenType::Comma, TokenType::LParen, TokenType::Eq,    TokenType::Neq,  TokenType::Lt,
    TokenType::Lte,    TokenType::Gt,    TokenType::Gte,    TokenType::Plus,  TokenType::Dash, TokenType::Star,
    TokenType::Slash,  TokenType::Where, TokenType::And,    TokenType::Or,    TokenType::When, TokenType::Having,
    TokenType::On,     TokenType::By};

// PRIOR followed by one of these is a name, not the operator.
inline constexpr TokenSet kPriorEnd = {
    TokenType::RParen, TokenType::Comma, TokenType::Semicolon, TokenType::As};

// DIV as a plain word followed by one of these is a name, not the operator.
inline constexpr TokenSet kDivWordEnd = {
    TokenType::RParen, TokenType::Comma, TokenType::Semicolon, TokenType::From, TokenType::Where};

// BINARY followed by one of these (or nothing) is a name, not the cast.
inline constexpr TokenSet kBinaryWordEnd = {
    TokenType::LParen, TokenType::RParen, TokenType::Dot, TokenType::Comma, TokenType::Semicolon,
    TokenType::Eof};

// Cast and JSON operators after an operand.
inline constexpr TokenSet kCastOperators = {
    TokenType::DColon, TokenType::DColonDollar, TokenType::DColonPercent, TokenType::DColonQMark,
    TokenType::ColonGt, TokenType::NColonGt, TokenType::QDColon};
inline constexpr TokenSet kJsonExtractOperators = {
    TokenType::DColon, TokenType::DColonDollar, TokenType::DColonPercent, TokenType::DColonQMark};
inline constexpr TokenSet kJsonArrowOperators = {
    TokenType::DArrow, TokenType::HashArrow, TokenType::DHashArrow};

inline constexpr TokenSet kCurrentDateTimeTokens = {
    TokenType::CurrentDate, TokenType::CurrentDateTime, TokenType::CurrentTime, TokenType::CurrentTimestamp};

inline constexpr TokenSet kCastKeywords = {TokenType::Cast, TokenType::TryCast, TokenType::SafeCast};

inline constexpr TokenSet kDateTimeKeywords = {
    TokenType::Time, TokenType::Timestamp, TokenType::DateTime, TokenType::Date};

// Tokens that begin a parameter or a variable.
inline constexpr TokenSet kMarkerTokens = {
    TokenType::Colon, TokenType::DAt, TokenType::AtAt, TokenType::Dollar, TokenType::Parameter,
    TokenType::QDColon};

// After INTERVAL, these begin its value.
inline constexpr TokenSet kIntervalValueStarts = {
    TokenType::String, TokenType::Number, TokenType::Dash, TokenType::Plus, TokenType::LParen,
    TokenType::Identifier, TokenType::QuotedIdentifier, TokenType::Var};

// The sample methods that may precede the size.
inline constexpr TokenSet kSampleMethodTokens = {
    TokenType::Bernoulli, TokenType::System, TokenType::Block, TokenType::Row};

// ---------------------------------------------------------------- predicates, operands, core helpers

// After IS, these end the clause: IS is then no predicate.
inline constexpr TokenSet kIsPredicateEnd = {
    TokenType::RParen, TokenType::Comma, TokenType::Semicolon, TokenType::Except, TokenType::From,
    TokenType::GroupBy, TokenType::Having, TokenType::Intersect, TokenType::Limit, TokenType::OrderBy,
    TokenType::Union, TokenType::Where};

// After OVERLAPS, these end the clause: OVERLAPS is then no predicate.
inline constexpr TokenSet kOverlapsPredicateEnd = {
    TokenType::RParen, TokenType::Comma, TokenType::Semicolon, TokenType::Except, TokenType::From,
    TokenType::GroupBy, TokenType::Having, TokenType::Intersect, TokenType::Join, TokenType::Limit,
    TokenType::On, TokenType::OrderBy, TokenType::Union, TokenType::Where, TokenType::As, TokenType::Eof};

// The words after NOT that a FOR loop head reads as its predicate.
inline constexpr TokenSet kLoopHeadPredicates = {
    TokenType::Like, TokenType::ILike, TokenType::In, TokenType::Is, TokenType::Between, TokenType::Null};

// A keyword followed by one of these begins something other than a column name.
inline constexpr TokenSet kOperandStartTokens = {
    TokenType::String, TokenType::Number, TokenType::Identifier, TokenType::QuotedIdentifier, TokenType::Var,
    TokenType::LParen};

// The strictness words of a ClickHouse join.
inline constexpr TokenSet kClickHouseJoinStrictness = {
    TokenType::All, TokenType::Anti, TokenType::Any, TokenType::AsOf, TokenType::Semi};

// Keywords that may stand as parts of a dotted path.
inline constexpr TokenSet kPathKeywords = {
    TokenType::Database, TokenType::Column, TokenType::Schema, TokenType::Table, TokenType::All, TokenType::Anti,
    TokenType::Apply, TokenType::Asc, TokenType::Begin, TokenType::Cache, TokenType::Cluster, TokenType::Comment,
    TokenType::Commit, TokenType::Constraint, TokenType::Copy, TokenType::Cube, TokenType::Delete, TokenType::Desc,
    TokenType::Describe, TokenType::End, TokenType::Execute, TokenType::Filter, TokenType::First, TokenType::Format,
    TokenType::Full, TokenType::Function, TokenType::Index, TokenType::Keep, TokenType::Left, TokenType::Limit,
    TokenType::Load, TokenType::Match, TokenType::Merge, TokenType::Natural, TokenType::Next, TokenType::Offset,
    TokenType::Over, TokenType::Partition, TokenType::Pivot, TokenType::Procedure, TokenType::Range,
    TokenType::Recursive, TokenType::Refresh, TokenType::Rename, TokenType::Replace, TokenType::References,
    TokenType::Right, TokenType::Rollup, TokenType::Row, TokenType::Rows, TokenType::Semi, TokenType::Sequence,
    TokenType::Set, TokenType::Show, TokenType::Temporary, TokenType::Top, TokenType::Truncate, TokenType::Unpivot,
    TokenType::Update, TokenType::Use, TokenType::View, TokenType::Volatile, TokenType::Window, TokenType::Unique,
    TokenType::Analyze, TokenType::Last, TokenType::Type};

// After these, a "(" in rebuilt SQL text is written with a blank before it.
inline constexpr TokenSet kParenSpaceTokens = {
    TokenType::Not, TokenType::Table, TokenType::Between, TokenType::Case, TokenType::Constraint,
    TokenType::Create, TokenType::Cross, TokenType::Default, TokenType::Delete, TokenType::Else, TokenType::End,
    TokenType::Exists, TokenType::ForeignKey, TokenType::From, TokenType::Full, TokenType::Grant,
    TokenType::Having, TokenType::In, TokenType::Index, TokenType::Inner, TokenType::Insert, TokenType::Into,
    TokenType::Join, TokenType::Key, TokenType::Left, TokenType::Like, TokenType::Null, TokenType::On,
    TokenType::Outer, TokenType::Over, TokenType::Partition, TokenType::PrimaryKey, TokenType::Replace,
    TokenType::Revoke, TokenType::References, TokenType::Right, TokenType::Select, TokenType::Set,
    TokenType::Then, TokenType::Update, TokenType::Using, TokenType::Values, TokenType::View, TokenType::When,
    TokenType::Where, TokenType::Unique, TokenType::If, TokenType::Check};
// ---------------------------------------------------------------- expression parser, part B
// The reserved keywords, which still name a segment of a colon JSON path (v:select).
inline constexpr TokenSet kReservedKeywords = {
    TokenType::Not, TokenType::And, TokenType::Or, TokenType::Table, TokenType::Alter, TokenType::All,
    TokenType::Between, TokenType::Case, TokenType::Constraint, TokenType::Create, TokenType::Cross,
    TokenType::Default, TokenType::Delete, TokenType::Distinct, TokenType::Drop, TokenType::Else, TokenType::End,
    TokenType::Except, TokenType::Exists, TokenType::False, TokenType::From, TokenType::Full, TokenType::Having,
    TokenType::In, TokenType::Index, TokenType::Inner, TokenType::Insert, TokenType::Intersect, TokenType::Into,
    TokenType::Is, TokenType::Join, TokenType::Key, TokenType::Left, TokenType::Like, TokenType::Limit,
    TokenType::Null, TokenType::Offset, TokenType::On, TokenType::Outer, TokenType::References, TokenType::Right,
    TokenType::Select, TokenType::Set, TokenType::Then, TokenType::True, TokenType::Union, TokenType::Update,
    TokenType::Values, TokenType::View, TokenType::When, TokenType::Where, TokenType::Unique, TokenType::As,
    TokenType::By, TokenType::Group, TokenType::Order, TokenType::Check};

// After INTERVAL, these make it a name (interval = 1, (interval), interval AS x).
inline constexpr TokenSet kIntervalNameFollowers = {
    TokenType::RParen, TokenType::As, TokenType::Comma, TokenType::DColon, TokenType::Lt, TokenType::Lte, TokenType::Gt,
    TokenType::Gte, TokenType::Eq, TokenType::Neq, TokenType::And, TokenType::Or, TokenType::Between,
    TokenType::Else, TokenType::End, TokenType::ILike, TokenType::In, TokenType::Is, TokenType::Like,
    TokenType::Then, TokenType::When};

// Where an interval's value would start, these show that no value follows.
inline constexpr TokenSet kIntervalValueStops = {
    TokenType::RParen, TokenType::RBracket, TokenType::Comma, TokenType::Semicolon, TokenType::Else,
    TokenType::End, TokenType::Except, TokenType::From, TokenType::GroupBy, TokenType::Having,
    TokenType::Intersect, TokenType::Limit, TokenType::OrderBy, TokenType::Then, TokenType::Union,
    TokenType::When, TokenType::Where};

// clang-format on

}  // namespace vernatic::parser
