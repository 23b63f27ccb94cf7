// Encoding, hashing, encryption and compression calls: one fixed name and the arguments that
// are present, in every dialect.
#include "sql/generator/function_call.hpp"

namespace vernatic {

using generator::IntArg;
using generator::keyword_call;
using generator::StringArg;

GenStatus Generator::visit_SHA2(const SHA2& s) { return keyword_call(*this, "SHA2", s.this_, IntArg{s.length}); }
GenStatus Generator::visit_Encrypt(const Encrypt& e) {
  return keyword_call(*this, "ENCRYPT", e.this_, e.passphrase, e.aad, e.encryption_method);
}
GenStatus Generator::visit_Decrypt(const Decrypt& d) {
  return keyword_call(*this, "DECRYPT", d.this_, d.passphrase, d.aad, d.encryption_method);
}
GenStatus Generator::visit_Compress(const Compress& c) {
  return keyword_call(*this, "COMPRESS", c.this_, StringArg{c.method});
}
GenStatus Generator::visit_Encode(const Encode& e) { return keyword_call(*this, "ENCODE", e.this_, e.charset); }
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
