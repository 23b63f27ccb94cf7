// The extension's entry point: builds the module once per process and registers the
// classes and functions. Nothing else starts at import.
#include <Python.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdint>

#include "bindings/classes.hpp"
#include "bindings/functions.hpp"
#include "bindings/module_support.hpp"
#include "bindings/py.hpp"
#include "telemetry/telemetry.hpp"

namespace quorlane::py {
namespace {

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "_core",
    "quorlane-core Python module \u2014 type-check your SQL, no database required.",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Holds one strong reference for the life of the process. It is set only after module_init
// succeeds, so a failed import leaves it null and the next import builds a new module.
PyObject* g_module = nullptr;
constexpr std::int64_t kNoInterpreter = -1;
std::atomic<std::int64_t> g_interpreter{kNoInterpreter};

// The interpreter id, or kNoInterpreter where the running interpreter cannot tell it
// (the lookup function exists from 3.9 on; resolved at run time to stay loadable on 3.8).
std::int64_t current_interpreter_id() {
  using GetFn = PyInterpreterState* (*)();
  // Looked up once and kept. If the symbol is absent, the caller gets kNoInterpreter and the
  // one-interpreter check in PyInit__core is skipped.
  static auto get = reinterpret_cast<GetFn>(dlsym(RTLD_DEFAULT, "PyInterpreterState_Get"));
  if (!get) return kNoInterpreter;
  std::int64_t id = PyInterpreterState_GetID(get());
  // On failure the call returns -1 with a Python error set. That equals kNoInterpreter, so it must
  // be thrown here: returned as an id, it would skip the check and leave the error pending.
  if (id == -1) throw PyErrSet{};
  return id;
}

void module_init(PyObject* module) {
  telemetry::set_sdk_binding("python");
  for (auto [name, getter] : {std::pair{"Schema", &schema_type}, std::pair{"DataParitySession", &data_parity_session_type}}) {
    PyObject* type = getter();
    if (!type) throw PyErrSet{};
    Ref key = str(name);
    add_to_module(module, key.get(), type);
  }
  add_module_functions(module);
}

}  // namespace

void add_to_module(PyObject* module, PyObject* name, PyObject* value) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    // Only a missing __all__ is expected here; other errors propagate. The AttributeError must be
    // cleared before further API calls run.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyErrSet{};
    PyErr_Clear();
    all = Ref::check(PyList_New(0));
    // The module takes its own reference to the list, so the append below changes the same list
    // that the module exposes.
    check_status(PyObject_SetAttrString(module, "__all__", all.get()));
  }
  check_status(PyList_Append(all.get(), name));
  check_status(PyObject_SetAttr(module, name, value));
}

}  // namespace quorlane::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__core() {
  using namespace quorlane::py;
  return guard([]() -> PyObject* {
    std::int64_t id = current_interpreter_id();
    if (id != kNoInterpreter) {
      std::int64_t expected = kNoInterpreter;
      // The first import swaps -1 for its id, say 0. A later import from interpreter 0 fails the
      // swap, which loads 0 into expected, and passes because the ids match. Interpreter 1 also
      // finds 0 there and gets the ImportError.
      if (!g_interpreter.compare_exchange_strong(expected, id) && expected != id)
        raise(PyExc_ImportError,
              "quorlane_core._core does not support sub-interpreters: it was first imported by another interpreter");
    }
    if (g_module) {
      Py_INCREF(g_module);
      return g_module;
    }
    // The local Ref owns the module until it is complete, so an exception from module_init frees
    // the half-built module.
    Ref module = Ref::check(PyModule_Create(&g_module_def));
    module_init(module.get());
    g_module = module.release();
    // One reference stays with g_module and this second one goes to the importer.
    Py_INCREF(g_module);
    return g_module;
  });
}
