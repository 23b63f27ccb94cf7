/*
 * Builds the Schema and DataParitySession types on first use and guards access to the C++ objects
 * their instances own. Schema instances come from wrap_schema, which takes over a definition; a
 * method that reads one holds a SchemaBorrow, a shared count, while it runs. A session is made by
 * calling its type, belongs to the thread that made it, and is entered through SessionAccess,
 * which claims it exclusively. Method bodies run inside guard, and those with parameters bind them
 * against a static Signature before calling into class_methods.hpp.
 */
#include "bindings/classes.hpp"

#include <fmt/format.h>

#include "bindings/args.hpp"
#include "bindings/class_methods.hpp"
#include "bindings/convert.hpp"

namespace quorlane::py {
namespace {

constexpr const char* kSessionInternalName = "quorlane_core::data_parity::DataParitySession";

// Types are made once per process, with the interpreter lock held.
PyObject* make_type(PyType_Spec* spec, const char* class_name) {
  // On failure the interpreter's own exception is taken off, replaced by a RuntimeError naming the
  // class, and attached to that as its cause, so a traceback shows both.
  PyObject* type = PyType_FromSpec(spec);
  if (type) return type;
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  PyErr_SetString(PyExc_RuntimeError, fmt::format("An error occurred while initializing class {}", class_name).c_str());
  // The new RuntimeError must be fetched and normalized into an instance before a cause can be set
  // on it, then put back as the pending error.
  if (v) {
    PyObject *t2, *v2, *tb2;
    PyErr_Fetch(&t2, &v2, &tb2);
    PyErr_NormalizeException(&t2, &v2, &tb2);
    PyException_SetCause(v2, v);  // steals v
    PyErr_Restore(t2, v2, tb2);
  }
  Py_XDECREF(t);
  Py_XDECREF(tb);
  return nullptr;
}

// The pending error is printed first because the panic raised next takes its place. The returned
// type is borrowed.
PyObject* type_or_panic(PyObject* (*getter)(), const char* class_name) {
  PyObject* type = getter();
  if (!type) {
    PyErr_Print();
    raise_panic(fmt::format("failed to create type object for {}", class_name).c_str());
    throw PyErrSet{};
  }
  return type;
}

[[noreturn]] void wrong_type(PyObject* obj, const char* class_name) {
  raise(PyExc_TypeError, fmt::format("'{}' object cannot be converted to '{}'", type_name(obj), class_name));
}

// An instance of a heap type holds a reference to its type, so the type is read before the memory
// goes and released after tp_free.
void free_instance(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  auto tp_free = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
  tp_free(self);
  Py_DECREF(reinterpret_cast<PyObject*>(type));
}

// ---- Schema ----

PyObject* schema_new(PyTypeObject*, PyObject*, PyObject*) {
  // Calling Schema(...) from Python ends here; wrap_schema makes instances through tp_alloc and so
  // skips this slot.
  PyErr_SetString(PyExc_TypeError, "No constructor defined for Schema");
  return nullptr;
}

// A SchemaBorrow keeps a reference to its object, so none is outstanding when this runs.
// wrap_schema built the atomic with placement new, hence the explicit destructor call.
void schema_dealloc(PyObject* self) {
  auto* s = reinterpret_cast<SchemaObject*>(self);
  release_schema_definition(s->definition);
  s->borrows.~atomic();
  free_instance(self);
}

template <Ref (*Fn)(const Args&)>
PyObject* static_method(PyObject*, PyObject* args, PyObject* kwargs, const Signature& sig) {
  return guard([&] { return Fn(bind_arguments(sig, args, kwargs)).release(); });
}

// Each use expands to its own captureless lambda with its own Signature, built on the first call;
// the unary plus turns it into a plain function pointer. The variadic parameter lets the commas of
// the braced initializer through the macro.
#define QL_STATIC(fn, ...)                                                      \
  +[](PyObject* self, PyObject* args, PyObject* kwargs) -> PyObject* {          \
    static const Signature sig = __VA_ARGS__;                                   \
    return static_method<fn>(self, args, kwargs, sig);                          \
  }

using KwFn = PyObject* (*)(PyObject*, PyObject*, PyObject*);
// PyMethodDef stores a two-argument function type, while METH_VARARGS | METH_KEYWORDS makes the
// interpreter call with three, so a row using this cast must carry both flags.
template <typename F>
PyCFunction as_cfunction(F f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(static_cast<KwFn>(f)));
}

// The arguments are converted before self is borrowed, and the borrow lasts until the result is
// built, since the definition is passed by reference.
PyObject* column_names_method(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const Signature sig{"column_names", {{"table", Conv::Text}}, 1, {}};
  return guard([&] {
    Args a = bind_arguments(sig, args, kwargs);
    SchemaBorrow b = SchemaBorrow::extract(self);
    return schema_column_names(b.get(), a.text(0)).release();
  });
}

// Text up to the -- line is what the interpreter shows as the signature. from_file and
// from_yaml_file share one function, and from_ddl without a dialect is bound with "generic".
PyMethodDef g_schema_methods[] = {
    {"from_yaml", as_cfunction(QL_STATIC(schema_from_yaml, {"from_yaml", {{"yaml_str", Conv::Text}}, 1, {}})),
     METH_VARARGS | METH_KEYWORDS | METH_STATIC, "from_yaml(yaml_str)\n--\n\nLoad schema from a YAML string."},
    {"from_json", as_cfunction(QL_STATIC(schema_from_json, {"from_json", {{"json_str", Conv::Text}}, 1, {}})),
     METH_VARARGS | METH_KEYWORDS | METH_STATIC, "from_json(json_str)\n--\n\nLoad schema from a JSON string."},
    {"from_file", as_cfunction(QL_STATIC(schema_from_file, {"from_file", {{"path", Conv::Text}}, 1, {}})),
     METH_VARARGS | METH_KEYWORDS | METH_STATIC,
     "from_file(path)\n--\n\nLoad schema from a YAML or JSON file (auto-detected by extension)."},
    {"from_yaml_file", as_cfunction(QL_STATIC(schema_from_file, {"from_yaml_file", {{"path", Conv::Text}}, 1, {}})),
     METH_VARARGS | METH_KEYWORDS | METH_STATIC, "from_yaml_file(path)\n--\n\nLoad schema from a YAML file."},
    {"from_ddl",
     as_cfunction(QL_STATIC(schema_from_ddl,
                            {"from_ddl", {{"ddl", Conv::Text}, {"dialect", Conv::TextDefault, "generic"}}, 1, {}})),
     METH_VARARGS | METH_KEYWORDS | METH_STATIC, "from_ddl(ddl, dialect=\"generic\")\n--\n\nParse DDL statements into a schema."},
    {"table_names",
     [](PyObject* self, PyObject*) -> PyObject* {
       // The temporary borrow lives to the end of the full expression, so the count stays raised
       // while the names are collected.
       return guard([&] { return schema_table_names(SchemaBorrow::extract(self).get()).release(); });
     },
     METH_NOARGS, "table_names($self)\n--\n\nReturn all table names in the schema."},
    {"column_names", as_cfunction(column_names_method), METH_VARARGS | METH_KEYWORDS,
     "column_names($self, table)\n--\n\nReturn column names for a specific table, or None if table not found."},
    {"to_dict",
     [](PyObject* self, PyObject*) -> PyObject* {
       return guard([&] { return schema_to_dict(SchemaBorrow::extract(self).get()).release(); });
     },
     METH_NOARGS, "to_dict($self)\n--\n\nSerialize the schema to a Python dict."},
    {"to_json",
     [](PyObject* self, PyObject*) -> PyObject* {
       return guard([&] { return schema_to_json(SchemaBorrow::extract(self).get()).release(); });
     },
     METH_NOARGS, "to_json($self)\n--\n\nSerialize the schema to a JSON string."},
    {nullptr, nullptr, 0, nullptr},
};

PyObject* schema_repr_slot(PyObject* self) {
  return guard([&] { return schema_repr(SchemaBorrow::extract(self).get()).release(); });
}

// guard wants an object, so Py_None serves as a non-null result that is thrown away. If the borrow
// or schema_len raises, n keeps -1, which tells the interpreter that an error is pending.
Py_ssize_t schema_len_slot(PyObject* self) {
  Py_ssize_t n = -1;
  guard([&]() -> PyObject* {
    n = schema_len(SchemaBorrow::extract(self).get());
    return Py_None;
  });
  return n;
}

PyType_Slot g_schema_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(schema_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(schema_dealloc)},
    {Py_tp_methods, g_schema_methods},
    {Py_tp_repr, reinterpret_cast<void*>(schema_repr_slot)},
    {Py_sq_length, reinterpret_cast<void*>(schema_len_slot)},
    {Py_mp_length, reinterpret_cast<void*>(schema_len_slot)},
    {0, nullptr},
};

PyType_Spec g_schema_spec = {"builtins.Schema", sizeof(SchemaObject), 0, Py_TPFLAGS_DEFAULT, g_schema_slots};

// ---- DataParitySession ----

struct SessionObject {
  PyObject_HEAD
  std::atomic<int> borrowed;  // 0 free, -1 in use
  std::thread::id owner;
  ParitySessionBox* session;
};

// Holds a session for one call. Type, thread and claim are checked in that order, so a foreign
// thread is turned away before it touches the flag. If the constructor throws, the destructor does
// not run, so a refused second claim leaves the first holder's mark in place.
class SessionAccess {
 public:
  explicit SessionAccess(PyObject* obj) {
    PyObject* type = type_or_panic(data_parity_session_type, "DataParitySession");
    if (!PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(type))) wrong_type(obj, "DataParitySession");
    self_ = reinterpret_cast<SessionObject*>(obj);
    if (self_->owner != std::this_thread::get_id()) {
      raise_panic(fmt::format("{} is unsendable, but sent to another thread", kSessionInternalName).c_str());
      throw PyErrSet{};
    }
    // The exchange succeeds from 0 alone: a nested call made while one is running finds -1 and
    // raises instead of entering the session twice.
    int expected = 0;
    if (!self_->borrowed.compare_exchange_strong(expected, -1)) raise(PyExc_RuntimeError, "Already borrowed");
    ref_ = Ref::borrow(obj);
  }
  SessionAccess(const SessionAccess&) = delete;
  ~SessionAccess() { self_->borrowed.store(0); }
  ParitySessionBox& session() const { return *self_->session; }

 private:
  SessionObject* self_ = nullptr;
  Ref ref_;
};

// The engine session is made before the object is allocated: a bad spec then leaves no half-built
// instance for session_dealloc to read, and a failed allocation lets the unique_ptr free the
// session.
PyObject* session_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const Signature sig{"DataParitySession", {{"spec_json", Conv::Text}}, 1, {}};
  return guard([&] {
    Args a = bind_arguments(sig, args, kwargs);
    std::unique_ptr<ParitySessionBox> box = make_parity_session(a.text(0));
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    PyObject* obj = alloc(type, 0);
    if (!obj) throw PyErrSet{};
    auto* s = reinterpret_cast<SessionObject*>(obj);
    // tp_alloc returns zeroed memory without running constructors, so the C++ members are built in
    // place. release then hands the session to the object.
    new (&s->borrowed) std::atomic<int>(0);
    new (&s->owner) std::thread::id(std::this_thread::get_id());
    s->session = box.release();
    return obj;
  });
}

void session_dealloc(PyObject* self) {
  auto* s = reinterpret_cast<SessionObject*>(self);
  if (s->owner == std::this_thread::get_id()) {
    release_parity_session(s->session);
  } else {
    // Another thread may not touch the session; leaking it is the safe choice.
    PyObject* err = PyObject_CallFunction(
        PyExc_RuntimeError, "s",
        fmt::format("{} is unsendable, but is being dropped on another thread", kSessionInternalName).c_str());
    if (err) {
      PyErr_WriteUnraisable(err);
      Py_DECREF(err);
    } else {
      PyErr_Clear();
    }
  }
  s->owner.~id();
  s->borrowed.~atomic();
  free_instance(self);
}

PyObject* session_start(PyObject* self, PyObject*) {
  return guard([&] {
    SessionAccess access(self);
    return parity_start(access.session()).release();
  });
}

// Access is claimed before the arguments are bound, so a wrong thread or a running call is
// reported ahead of a bad argument.
PyObject* session_step(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const Signature sig{"step", {{"responses_json", Conv::Text}}, 1, {}};
  return guard([&] {
    SessionAccess access(self);
    Args a = bind_arguments(sig, args, kwargs);
    return parity_step(access.session(), a.text(0)).release();
  });
}

PyMethodDef g_session_methods[] = {
    {"start", session_start, METH_NOARGS,
     "start($self)\n--\n\nBegin the comparison. Returns the first action as a Python dict."},
    {"step", as_cfunction(session_step), METH_VARARGS | METH_KEYWORDS,
     "step($self, responses_json)\n--\n\nProcess SQL responses and return the next action.\n\n"
     "`responses_json` is a JSON array of SqlResponse objects:\n"
     "[{\"id\": \"fp1_1\", \"rows\": [[\"100\", \"98765\"]]}]"},
    {nullptr, nullptr, 0, nullptr},
};

const char kSessionDoc[] =
    "DataParitySession(spec_json)\n--\n\n"
    "A DataParity session that compares two database tables.\n"
    "\n"
    "Usage from Python:\n"
    "```python\n"
    "import json, quorlane_core\n"
    "\n"
    "session = quorlane_core.DataParitySession(json.dumps({\n"
    "    \"table1\": {\"table\": \"source\"},\n"
    "    \"table2\": {\"table\": \"target\"},\n"
    "    \"dialect1\": \"Snowflake\",\n"
    "    \"dialect2\": \"Snowflake\",\n"
    "    \"config\": {\"key_columns\": [\"id\"], \"extra_columns\": [\"name\"]}\n"
    "}))\n"
    "\n"
    "action = session.start()\n"
    "while action[\"type\"] == \"ExecuteSql\":\n"
    "    responses = execute_tasks(action[\"tasks\"])\n"
    "    action = session.step(json.dumps(responses))\n"
    "# action[\"type\"] is \"Done\" or \"Error\"\n"
    "```";

PyType_Slot g_session_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(session_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(session_dealloc)},
    {Py_tp_methods, g_session_methods},
    {Py_tp_doc, const_cast<char*>(kSessionDoc)},
    {0, nullptr},
};

PyType_Spec g_session_spec = {"builtins.DataParitySession", sizeof(SessionObject), 0, Py_TPFLAGS_DEFAULT,
                              g_session_slots};

}  // namespace

// A failed creation leaves the pointer null, so the next call tries again.
PyObject* schema_type() {
  static PyObject* type = nullptr;
  if (!type) type = make_type(&g_schema_spec, "Schema");
  return type;
}

PyObject* data_parity_session_type() {
  static PyObject* type = nullptr;
  if (!type) type = make_type(&g_session_spec, "DataParitySession");
  return type;
}

SchemaBorrow SchemaBorrow::extract(PyObject* obj) {
  PyObject* type = type_or_panic(schema_type, "Schema");
  if (!PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(type))) wrong_type(obj, "Schema");
  auto* s = reinterpret_cast<SchemaObject*>(obj);
  Py_ssize_t seen = s->borrows.load();
  // A failed exchange reloads seen, so the -1 test is repeated on the fresh count before each
  // attempt. With two readers, seen is 2 and the exchange stores 3.
  do {
    if (seen == -1) raise(PyExc_RuntimeError, "Already mutably borrowed");
  } while (!s->borrows.compare_exchange_weak(seen, seen + 1));
  return SchemaBorrow(Ref::borrow(obj));
}

// An empty obj_ has no count to give back. Otherwise the count drops before obj_ lets go of the
// object that contains it.
SchemaBorrow::~SchemaBorrow() {
  if (obj_) self()->borrows.fetch_sub(1);
}

// Ownership of definition passes in at the call: the failing paths release it, so the caller must
// not free it after an exception.
Ref wrap_schema(schema::SchemaDefinition* definition) {
  PyObject* obj = nullptr;
  try {
    PyObject* type = type_or_panic(schema_type, "Schema");
    auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(reinterpret_cast<PyTypeObject*>(type), Py_tp_alloc));
    obj = alloc(reinterpret_cast<PyTypeObject*>(type), 0);
  } catch (...) {
    release_schema_definition(definition);
    throw;
  }
  if (!obj) {
    release_schema_definition(definition);
    throw PyErrSet{};
  }
  auto* s = reinterpret_cast<SchemaObject*>(obj);
  new (&s->borrows) std::atomic<Py_ssize_t>(0);
  s->definition = definition;
  // Numbering starts at 1. Relaxed order is enough, as the keys need to be distinct and order no
  // other memory.
  static std::atomic<std::uint64_t> next_key{1};
  s->key = next_key.fetch_add(1, std::memory_order_relaxed);
  return Ref::steal(obj);
}

}  // namespace quorlane::py
