// A thin RAII layer over the CPython limited API. A Python error raised inside our code is
// carried as PyErrSet (the exception stays set in the interpreter) until the boundary
// guard turns it back into a NULL return; nothing else may cross into the interpreter.
#pragma once

#include <Python.h>

#include <string>
#include <string_view>
#include <utility>

namespace quorlane::py {

// The interpreter's error indicator is set; unwind to the boundary.
struct PyErrSet {};

// An owned (strong) reference.
class Ref {
 public:
  Ref() = default;
  static Ref steal(PyObject* o) { return Ref(o); }
  static Ref borrow(PyObject* o) {
    Py_XINCREF(o);
    return Ref(o);
  }
  // Takes a new reference returned by an API call; a NULL means the call raised.
  static Ref check(PyObject* o) {
    if (!o) throw PyErrSet{};
    return Ref(o);
  }
  Ref(const Ref& other) : p_(other.p_) { Py_XINCREF(p_); }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() { Py_XDECREF(p_); }

  PyObject* get() const { return p_; }
  PyObject* release() { return std::exchange(p_, nullptr); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit Ref(PyObject* o) : p_(o) {}
  PyObject* p_ = nullptr;
};

inline void check_status(int status) {
  if (status < 0) throw PyErrSet{};
}

// Sets a Python exception of `type` with `message` and unwinds.
[[noreturn]] inline void raise(PyObject* type, std::string_view message) {
  PyErr_SetString(type, std::string(message).c_str());
  throw PyErrSet{};
}

Ref str(std::string_view text);       // UTF-8 text to str
std::string utf8(PyObject* s);         // str to UTF-8 text (UnicodeEncodeError on lone surrogates)
std::string type_name(PyObject* o);    // the __name__ of the object's type

// The exception class for internal failures; it derives from BaseException so that
// handlers for Exception do not swallow it.
PyObject* panic_exception_type();

// Runs `body` for a call coming from the interpreter: Python errors unwind to NULL,
// memory exhaustion becomes MemoryError, anything else the panic exception.
template <typename F>
PyObject* guard(F&& body) noexcept;

void raise_panic(const char* message) noexcept;

template <typename F>
PyObject* guard(F&& body) noexcept {
  try {
    return body();
  } catch (const PyErrSet&) {
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    return nullptr;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return nullptr;
  } catch (const std::exception& e) {
    raise_panic(e.what());
    return nullptr;
  } catch (...) {
    raise_panic("unknown internal failure");
    return nullptr;
  }
}

}  // namespace quorlane::py
