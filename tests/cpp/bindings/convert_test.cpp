// Drives the value and error conversions inside an embedded interpreter.
#include "bindings/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using quorlane::py::Ref;
using Json = nlohmann::json;

// GoogleTest runs SetUp once before the first test, so the tests here can use the Python C API
// without starting an interpreter themselves.
class Interpreter : public ::testing::Environment {
 public:
  void SetUp() override { Py_Initialize(); }
  void TearDown() override {}  // the interpreter lives until the process ends
};
// The initializer runs before main, which registers the environment ahead of the test run.
// GoogleTest owns the object from then on and deletes it, so nothing here may delete it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new Interpreter);

// Comparing by repr tells apart values that Python calls equal, such as 1, 1.0 and True, and it
// shows a dict's keys in the order they were inserted.
std::string repr_of(const Json& v) {
  Ref obj = quorlane::py::json_value_to_py(v);
  Ref r = Ref::check(PyObject_Repr(obj.get()));
  return quorlane::py::utf8(r.get());
}

TEST(JsonToPython, ScalarsAndContainers) {
  struct Case {
    Json value;
    const char* repr;
  } cases[] = {
      {nullptr, "None"},
      {true, "True"},
      {std::uint64_t{18446744073709551615ull}, "1.8446744073709552e+19"},
      {std::uint64_t{9223372036854775807ull}, "9223372036854775807"},
      {std::int64_t{-1}, "-1"},
      {1.5, "1.5"},
      {std::numeric_limits<double>::quiet_NaN(), "None"},
      {std::numeric_limits<double>::infinity(), "None"},
      {"h\u00e9", "'h\u00e9'"},
      {Json::array(), "[]"},
      {Json::object(), "{}"},
      {Json::parse(R"({"valid": true, "errors": [], "warnings": [], "metadata": {}})"),
       "{'errors': [], 'metadata': {}, 'valid': True, 'warnings': []}"},
      // Byte order: digits and upper case before "_", "_" before lower case.
      {Json::parse(R"({"b": 1, "_": 2, "B": 3, "1": 4, "a": 5})"), "{'1': 4, 'B': 3, '_': 2, 'a': 5, 'b': 1}"},
      {Json::parse(R"([{"z": 1, "a": 2}, {"m": null}])"), "[{'a': 2, 'z': 1}, {'m': None}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(repr_of(c.value), c.repr) << c.value.dump();
}

// The boundary is the largest signed 64-bit value: 9223372036854775807 stays an int, and one more
// becomes a float.
TEST(JsonToPython, LargeUnsignedBecomesFloatNotInt) {
  Ref obj = quorlane::py::json_value_to_py(Json(std::uint64_t{9223372036854775808ull}));
  EXPECT_TRUE(PyFloat_Check(obj.get()));
  obj = quorlane::py::json_value_to_py(Json(std::uint64_t{9223372036854775807ull}));
  EXPECT_TRUE(PyLong_Check(obj.get()));
}

// Raises the error inside guard, as a binding would, and gives back the exception's type and its
// text. The type pointer holds no reference of its own once t is gone, so it is good for comparing
// with the built-in exception types, which outlive the call.
std::pair<PyObject*, std::string> raised_by(void (*fn)(const quorlane::bindings::BindingError&),
                                            const quorlane::bindings::BindingError& e) {
  PyObject* r = quorlane::py::guard([&]() -> PyObject* {
    fn(e);
    return nullptr;
  });
  EXPECT_EQ(r, nullptr);
  PyObject *type, *value, *tb;
  // Fetching clears the pending error and hands its references to this function. Normalizing then
  // makes the value a real exception instance, so that PyObject_Str gives its message.
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  Ref t = Ref::steal(type), v = Ref::steal(value), trace = Ref::steal(tb);
  Ref msg = Ref::check(PyObject_Str(v.get()));
  return {type, quorlane::py::utf8(msg.get())};
}

TEST(ErrorConversion, KindsMapToExceptions) {
  using quorlane::bindings::BindingError;
  struct Case {
    BindingError error;
    PyObject* py_err;
    PyObject* value_err;
    const char* message;
  } cases[] = {
      {BindingError::invalid_input("unknown dialect 'x'"), PyExc_ValueError, PyExc_ValueError, "unknown dialect 'x'"},
      {BindingError::engine("bad project"), PyExc_RuntimeError, PyExc_ValueError, "bad project"},
      {BindingError::serialization("oops"), PyExc_RuntimeError, PyExc_ValueError, "serialization error: oops"},
      {BindingError::not_available("lint"), PyExc_NotImplementedError, PyExc_NotImplementedError,
       "lint is not available yet"},
  };
  for (const auto& c : cases) {
    auto [t1, m1] = raised_by(quorlane::py::raise_py_err, c.error);
    EXPECT_EQ(t1, c.py_err);
    EXPECT_EQ(m1, c.message);
    auto [t2, m2] = raised_by(quorlane::py::raise_py_value_err, c.error);
    EXPECT_EQ(t2, c.value_err);
    EXPECT_EQ(m2, c.message);
  }
}

TEST(Guard, InternalFailuresNeverEscapeAsCppExceptions) {
  PyObject* r = quorlane::py::guard([]() -> PyObject* { throw std::runtime_error("boom"); });
  ASSERT_EQ(r, nullptr);
  // The type derives from BaseException but not from Exception, so a Python "except Exception"
  // does not swallow an internal failure.
  PyObject* panic = quorlane::py::panic_exception_type();
  ASSERT_TRUE(PyErr_ExceptionMatches(panic));
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_BaseException));
  EXPECT_FALSE(PyErr_ExceptionMatches(PyExc_Exception));
  // The pending error must go before the next call, or the next check could match the old
  // exception.
  PyErr_Clear();

  r = quorlane::py::guard([]() -> PyObject* { throw std::bad_alloc(); });
  ASSERT_EQ(r, nullptr);
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_MemoryError));
  PyErr_Clear();

  // An int is not a std::exception, so this passes only if guard also catches values of unrelated
  // types.
  r = quorlane::py::guard([]() -> PyObject* { throw 42; });
  ASSERT_EQ(r, nullptr);
  EXPECT_TRUE(PyErr_ExceptionMatches(panic));
  PyErr_Clear();
}

}  // namespace
