#pragma once

#include <Python.h>

namespace quorlane::py {

// Sets module.<name> = value and appends the name to the module's __all__.
void add_to_module(PyObject* module, PyObject* name, PyObject* value);

}  // namespace quorlane::py
