// Named token sets of the statement rules (data-changing, session and procedural statements).
#pragma once

#include "sql/tokens/keyword_classes.hpp"

namespace vernatic::parser {

// Tokens that start a variable or parameter operand.
inline constexpr TokenSet kParameterStarts = {TokenType::Parameter, TokenType::Placeholder, TokenType::DAt,
                                              TokenType::AtAt, TokenType::Dollar};

// Literal tokens whose text is not what was written (prefixes and quotes stripped): statement
// texts take them from the source.
inline constexpr TokenSet kVerbatimTokens = {TokenType::HexNumber, TokenType::HeredocStringAlternative,
    TokenType::NationalString, TokenType::DollarString, TokenType::HexString,     TokenType::BitString,
    TokenType::ByteString,     TokenType::RawString,    TokenType::EscapeString,  TokenType::UnicodeString,
    TokenType::HeredocString,  TokenType::TripleDoubleQuotedString, TokenType::TripleSingleQuotedString};

// Where a SHOW's object words stop.
inline constexpr TokenSet kShowWordStops = {TokenType::For,    TokenType::From,      TokenType::In,
                                            TokenType::Like,   TokenType::Limit,     TokenType::Offset,
                                            TokenType::Where,  TokenType::Semicolon, TokenType::Eof};

// Operators that statement text writes without blanks unless the source had them.
inline constexpr TokenSet kTightOperators = {TokenType::Slash, TokenType::Colon, TokenType::Mod, TokenType::DColon,
                                             TokenType::Percent};

// Kinds before whose ( a spaced statement text keeps its space (keywords that are no calls).
inline constexpr TokenSet kSpacedBeforeParen = {
    TokenType::Not,      TokenType::Table,    TokenType::Between,  TokenType::Case,       TokenType::Constraint,
    TokenType::Create,   TokenType::Cross,    TokenType::Default,  TokenType::Delete,     TokenType::Else,
    TokenType::End,      TokenType::Exists,   TokenType::ForeignKey, TokenType::From,     TokenType::Full,
    TokenType::Grant,    TokenType::Having,   TokenType::In,       TokenType::Index,      TokenType::Inner,
    TokenType::Insert,   TokenType::Into,     TokenType::Join,     TokenType::Key,        TokenType::Left,
    TokenType::Like,     TokenType::Null,     TokenType::On,       TokenType::Outer,      TokenType::Over,
    TokenType::Partition, TokenType::PrimaryKey, TokenType::Replace, TokenType::Revoke,   TokenType::References,
    TokenType::Right,    TokenType::Select,   TokenType::Set,      TokenType::Then,       TokenType::Update,
    TokenType::Using,    TokenType::Values,   TokenType::View,     TokenType::When,       TokenType::Where,
    TokenType::Unique,   TokenType::If,       TokenType::Check};

// The statements whose object an EXPLAIN reads as a statement where explain kinds are read.
inline constexpr TokenSet kExplainedStatements = {TokenType::Alter, TokenType::Create, TokenType::Drop,
                                                  TokenType::Insert, TokenType::Set, TokenType::System};

}  // namespace vernatic::parser
