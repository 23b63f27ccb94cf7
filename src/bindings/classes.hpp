// The module's two classes, Schema and DataParitySession.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "bindings/py.hpp"

namespace quorlane::schema {
struct SchemaDefinition;
}

namespace quorlane::py {

struct SchemaObject {
  PyObject_HEAD
  // Number of current readers, or -1 while taken exclusively.
  std::atomic<Py_ssize_t> borrows;
  schema::SchemaDefinition* definition;
  // Never reused within the process: the definition never changes after it is wrapped, so this
  // number stands for its whole content (see SchemaBorrow::key).
  std::uint64_t key;
};

// A shared borrow of a Schema object's definition, released with the borrow.
class SchemaBorrow {
 public:
  static SchemaBorrow extract(PyObject* obj);
  SchemaBorrow(SchemaBorrow&& other) noexcept = default;
  SchemaBorrow& operator=(SchemaBorrow&& other) noexcept = default;
  SchemaBorrow(const SchemaBorrow&) = delete;
  ~SchemaBorrow();
  const schema::SchemaDefinition& get() const { return *self()->definition; }
  // Names this definition, and only it, for as long as the process lives.
  std::uint64_t key() const { return self()->key; }

 private:
  explicit SchemaBorrow(Ref obj) : obj_(std::move(obj)) {}
  SchemaObject* self() const { return reinterpret_cast<SchemaObject*>(obj_.get()); }
  Ref obj_;
};

PyObject* schema_type();  // borrowed; made on first use
PyObject* data_parity_session_type();

// Makes a new Schema object owning `definition` (released if that fails).
Ref wrap_schema(schema::SchemaDefinition* definition);

// Frees a definition owned by a Schema object.
void release_schema_definition(schema::SchemaDefinition* definition) noexcept;

}  // namespace quorlane::py
