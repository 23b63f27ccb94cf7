// Encoding, hashing, encryption and compression calls: one fixed name and the arguments that
// are present, in every dialect.
#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::IntArg;
using generator::keyword_call;
using generator::StringArg;

// The length travels as IntArg, not as a child expression like this_, so a length of 256 on column
// x gives SHA2(x, 256).
GenStatus Generator::visit_SHA2(const SHA2& s) { return keyword_call(*this, "SHA2", s.this_, IntArg{s.length}); }
GenStatus Generator::visit_Encrypt(const Encrypt& e) {
  // Arguments are positional: value, passphrase, aad, then method. visit_Decrypt lists them in the
  // same order, so a change to one needs the same change in the other.
  return keyword_call(*this, "ENCRYPT", e.this_, e.passphrase, e.aad, e.encryption_method);
}
GenStatus Generator::visit_Decrypt(const Decrypt& d) {
  return keyword_call(*this, "DECRYPT", d.this_, d.passphrase, d.aad, d.encryption_method);
}
// The method is wrapped in StringArg because it isn't passed as an expression node; visit_ToBinary
// does the same with its format.
GenStatus Generator::visit_Compress(const Compress& c) {
  return keyword_call(*this, "COMPRESS", c.this_, StringArg{c.method});
}
GenStatus Generator::visit_Encode(const Encode& e) { return keyword_call(*this, "ENCODE", e.this_, e.charset); }
// Not the inverse of visit_Encode: this DECODE takes search and result arguments instead of a
// charset. The default has to stay last, as in DECODE(x, 1, 'a', 'z'), where 'z' is the fallback.
GenStatus Generator::visit_Decode(const DecodeFunc& d) {
  return keyword_call(*this, "DECODE", d.this_, d.search_results, d.default_);
}
GenStatus Generator::visit_Unhex(const Unhex& u) { return keyword_call(*this, "UNHEX", u.this_, u.expression); }
GenStatus Generator::visit_FromBase(const FromBase& f) {
  return keyword_call(*this, "FROM_BASE", f.this_, f.expression);
}
GenStatus Generator::visit_ToBinary(const ToBinary& t) {
  return keyword_call(*this, "TO_BINARY", t.this_, StringArg{t.format});
}

}  // namespace vernatic

namespace vernatic {

// ---- digests and fingerprints

GenStatus Generator::visit_MD5Digest(const MD5Digest& m) { return keyword_call(*this, "MD5", m.this_, m.expressions); }
// The written name keeps the _DIGEST suffix, which separates it from visit_SHA2; visit_MD5Digest
// writes plain MD5.
GenStatus Generator::visit_SHA2Digest(const SHA2Digest& s) {
  return keyword_call(*this, "SHA2_DIGEST", s.this_, IntArg{s.length});
}
GenStatus Generator::visit_StandardHash(const StandardHash& s) {
  return keyword_call(*this, "STANDARD_HASH", s.this_, s.expression);
}
// There is no leading operand here: the whole argument list comes from expressions.
GenStatus Generator::visit_FarmFingerprint(const FarmFingerprint& f) {
  return keyword_call(*this, "FARM_FINGERPRINT", f.expressions);
}

// ---- encodings, decompression and raw encryption

GenStatus Generator::visit_HexEncode(const HexEncode& h) { return keyword_call(*this, "HEX_ENCODE", h.this_); }
// The line length goes before the alphabet. The four decoders below take only the alphabet, so it
// is their second argument but the third one here.
GenStatus Generator::visit_Base64Encode(const Base64Encode& b) {
  return keyword_call(*this, "BASE64_ENCODE", b.this_, b.max_line_length, b.alphabet);
}
GenStatus Generator::visit_Base64DecodeBinary(const Base64DecodeBinary& b) {
  return keyword_call(*this, "BASE64_DECODE_BINARY", b.this_, b.alphabet);
}
GenStatus Generator::visit_Base64DecodeString(const Base64DecodeString& b) {
  return keyword_call(*this, "BASE64_DECODE_STRING", b.this_, b.alphabet);
}
GenStatus Generator::visit_TryBase64DecodeBinary(const TryBase64DecodeBinary& b) {
  return keyword_call(*this, "TRY_BASE64_DECODE_BINARY", b.this_, b.alphabet);
}
GenStatus Generator::visit_TryBase64DecodeString(const TryBase64DecodeString& b) {
  return keyword_call(*this, "TRY_BASE64_DECODE_STRING", b.this_, b.alphabet);
}
// Writes the same name as visit_DecompressString, so the SQL text doesn't show which of the two
// nodes produced it.
GenStatus Generator::visit_DecompressBinary(const DecompressBinary& d) {
  return keyword_call(*this, "DECOMPRESS", d.this_, StringArg{d.method});
}
GenStatus Generator::visit_DecompressString(const DecompressString& d) {
  return keyword_call(*this, "DECOMPRESS", d.this_, StringArg{d.method});
}
// Built by hand because the keyword USING, not a comma, separates the operand from the charset, as
// in CONVERT(x USING utf8). If a step fails, the text already appended stays in output without its
// closing parenthesis, so the returned status must be checked.
GenStatus Generator::visit_ConvertToCharset(const ConvertToCharset& c) {
  kw("CONVERT");
  output += '(';
  QL_GEN_TRY(generate_subexpression(c.this_));
  QL_GEN_TRY(sp_kw_value("USING", c.dest));
  output += ')';
  return {};
}
// Shares the name DECODE with visit_Decode, but takes operand, searches, results and any default
// from one flat list, whose order becomes the argument order.
GenStatus Generator::visit_DecodeCase(const DecodeCase& d) { return keyword_call(*this, "DECODE", d.expressions); }
// Takes an explicit key and iv where visit_Encrypt takes a passphrase. The iv comes before aad,
// and visit_DecryptRaw mirrors this order.
GenStatus Generator::visit_EncryptRaw(const EncryptRaw& e) {
  return keyword_call(*this, "ENCRYPT_RAW", e.this_, e.key, e.iv, e.aad, e.encryption_method);
}
GenStatus Generator::visit_DecryptRaw(const DecryptRaw& d) {
  return keyword_call(*this, "DECRYPT_RAW", d.this_, d.key, d.iv, d.aad, d.encryption_method);
}

}  // namespace vernatic
