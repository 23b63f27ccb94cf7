#pragma once

#include <Python.h>

namespace quorlane::py {

// Adds the module's functions, in their public order, to the module and its __all__.
void add_module_functions(PyObject* module);

}  // namespace quorlane::py
