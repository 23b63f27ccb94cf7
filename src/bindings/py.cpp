/*
 * Converts text between C++ and Python and supplies the exception for internal failures. The
 * conversions throw PyErrSet when an API call fails, while raise_panic only sets the error
 * indicator, because guard calls it from its catch handlers.
 */
#include "bindings/py.hpp"

namespace quorlane::py {

Ref str(std::string_view text) {
  return Ref::check(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict"));
}

std::string utf8(PyObject* s) {
  Ref bytes = Ref::check(PyUnicode_AsUTF8String(s));
  char* data = nullptr;
  Py_ssize_t size = 0;
  check_status(PyBytes_AsStringAndSize(bytes.get(), &data, &size));
  // Copied while bytes still owns the buffer; the explicit size keeps embedded NUL characters.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string type_name(PyObject* o) {
  Ref name = Ref::check(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(o)), "__name__"));
  return utf8(name.get());
}

PyObject* panic_exception_type() {
  static PyObject* type = nullptr;  // made once, with the interpreter lock held
  // A failed creation leaves type null, so the next call tries again.
  if (!type)
    type = PyErr_NewExceptionWithDoc("quorlane_core.InternalError",
                                     "An unexpected internal failure inside quorlane-core.", PyExc_BaseException,
                                     nullptr);
  return type;
}

void raise_panic(const char* message) noexcept {
  PyObject* type = panic_exception_type();
  if (!type) return;  // the failure to make the class is itself the pending error
  PyErr_SetString(type, message);
}

}  // namespace quorlane::py
