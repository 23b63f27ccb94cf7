/*
 * Binds the arguments of a Python call to a signature and converts them to C++ values.
 * bind_arguments places the objects in slots, positional parameters before keyword-only ones,
 * checks that the required ones are there, then passes each slot to convert, which chooses by the
 * parameter's kind. Values keep the slot order, so the accessors of Args take the same index. A
 * failure travels as the C++ exception PyErrSet while the Python error indicator stays set.
 */
#include "bindings/args.hpp"

#include <array>
#include <limits>

#include <fmt/format.h>

namespace quorlane::py {
namespace {

std::string call_name(const Signature& sig) { return std::string(sig.name) + "()"; }

// Gives 'a' for one name, 'a' and 'b' for two, and 'a', 'b', and 'c' for three.
std::string quoted_list(const std::vector<const char*>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += fmt::format("'{}'", names[i]);
  }
  return out;
}

[[noreturn]] void cannot_convert(PyObject* obj, const char* target) {
  raise(PyExc_TypeError, fmt::format("'{}' object cannot be converted to '{}'", type_name(obj), target));
}

std::string to_text(PyObject* obj) {
  if (!PyUnicode_Check(obj)) cannot_convert(obj, "PyString");
  return utf8(obj);
}

// The view points into the buffer of the bytes object, so the result carries the reference that
// keeps this buffer alive. Moving the reference does not move the buffer.
TextInPlace to_text_in_place(PyObject* obj) {
  if (!PyUnicode_Check(obj)) cannot_convert(obj, "PyString");
  Ref bytes = Ref::check(PyUnicode_AsUTF8String(obj));
  char* data = nullptr;
  Py_ssize_t size = 0;
  check_status(PyBytes_AsStringAndSize(bytes.get(), &data, &size));
  return {std::move(bytes), std::string_view(data, static_cast<std::size_t>(size)), obj};
}

// A count or an offset out of the unsigned 64-bit range is a wrong value, not an arithmetic
// failure: a ValueError naming the parameter, as every other refused input is.
std::uint64_t to_u64(PyObject* obj, const char* param) {
  // PyNumber_Index accepts any object with __index__ and refuses a float with a TypeError, which
  // later gains the parameter's name.
  Ref index = PyLong_Check(obj) ? Ref::borrow(obj) : Ref::check(PyNumber_Index(obj));
  unsigned long long v = PyLong_AsUnsignedLongLong(index.get());
  // All bits set is both the error result and the valid value 18446744073709551615, so only the
  // error indicator tells them apart.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw PyErrSet{};
    // The overflow error must be gone before more Python calls are made to build the message.
    PyErr_Clear();
    Ref shown = Ref::check(PyObject_Str(index.get()));
    raise(PyExc_ValueError, fmt::format("argument '{}': must be an integer from 0 to {}, not {}", param,
                                        std::numeric_limits<std::uint64_t>::max(), utf8(shown.get())));
  }
  return v;
}

bool to_bool(PyObject* obj) {
  if (!PyBool_Check(obj)) cannot_convert(obj, "PyBool");
  return obj == Py_True;
}

std::vector<std::string> to_list(PyObject* obj) {
  // A str is itself a sequence, so without this test "ab" would be read as the list "a", "b".
  if (PyUnicode_Check(obj)) raise(PyExc_TypeError, "a str cannot be taken as a list of strings");
  if (!PySequence_Check(obj)) cannot_convert(obj, "Sequence");
  std::vector<std::string> out;
  // The size only serves to reserve space. An object that cannot tell its size has that error
  // cleared, and the iteration below decides what the list holds.
  Py_ssize_t n = PySequence_Size(obj);
  if (n > 0) out.reserve(static_cast<std::size_t>(n));
  else PyErr_Clear();
  Ref it = Ref::check(PyObject_GetIter(obj));
  while (PyObject* raw = PyIter_Next(it.get())) {
    Ref item = Ref::steal(raw);
    out.push_back(to_text(item.get()));
  }
  // PyIter_Next returns null both at the end and on an error, so the indicator has to be checked
  // after the loop.
  if (PyErr_Occurred()) throw PyErrSet{};
  return out;
}

// A null obj means the argument was not given. None counts as absent only for the Opt kinds; for a
// kind with a default it goes to the conversion, so None for TextDefault is a TypeError. Text,
// TextView, U64, List and Bool inspect obj at once and need a filled slot.
Value convert(const Param& p, PyObject* obj) {
  bool absent = obj == nullptr;
  switch (p.conv) {
    case Conv::Text: return to_text(obj);
    case Conv::TextView: return to_text_in_place(obj);
    case Conv::TextDefault: return absent ? std::string(p.default_text) : to_text(obj);
    case Conv::OptText: return absent || obj == Py_None ? Value{} : Value{to_text(obj)};
    case Conv::Schema: return SchemaBorrow::extract(obj);
    case Conv::OptSchema: return absent || obj == Py_None ? Value{} : Value{SchemaBorrow::extract(obj)};
    case Conv::U64: return to_u64(obj, p.name);
    case Conv::U64Default: return absent ? p.default_u64 : to_u64(obj, p.name);
    case Conv::List: return to_list(obj);
    case Conv::OptList: return absent || obj == Py_None ? Value{} : Value{to_list(obj)};
    case Conv::Bool: return to_bool(obj);
    case Conv::BoolDefault: return absent ? p.default_bool : to_bool(obj);
  }
  return {};
}

// A TypeError from a conversion is raised again with the parameter's name in front.
[[noreturn]] void rename_type_error(const char* param) {
  // Errors of other types pass through unchanged; the ValueError from to_u64 already names its
  // parameter.
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PyErrSet{};
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  // The fetched value may not yet be an exception instance, which reading its cause below
  // requires.
  PyErr_NormalizeException(&type, &value, &tb);
  Ref t = Ref::steal(type), v = Ref::steal(value), trace = Ref::steal(tb);
  Ref msg = Ref::check(PyObject_Str(v.get()));
  Ref cause = v ? Ref::steal(PyException_GetCause(v.get())) : Ref();
  Ref renamed = Ref::check(PyObject_CallFunction(PyExc_TypeError, "s",
                                                 fmt::format("argument '{}': {}", param, utf8(msg.get())).c_str()));
  // PyException_SetCause takes over the reference, hence the release. Without this step the new
  // exception would lose the original cause.
  if (cause) PyException_SetCause(renamed.get(), cause.release());
  PyErr_SetObject(PyExc_TypeError, renamed.get());
  throw PyErrSet{};
}

}  // namespace

// The view points into the string held in values_, so it must not outlive this Args. A value of
// another alternative gives nullopt.
std::optional<std::string_view> Args::opt_text(std::size_t i) const {
  if (auto* s = std::get_if<std::string>(&values_[i])) return std::string_view(*s);
  return std::nullopt;
}

const schema::SchemaDefinition* Args::opt_schema(std::size_t i) const {
  if (auto* s = std::get_if<SchemaBorrow>(&values_[i])) return &s->get();
  return nullptr;
}

std::optional<std::vector<std::string>> Args::opt_list(std::size_t i) const {
  if (auto* l = std::get_if<std::vector<std::string>>(&values_[i])) return *l;
  return std::nullopt;
}

Args bind_arguments(const Signature& sig, PyObject* args, PyObject* kwargs) {
  const std::size_t npos = sig.positional.size();
  const Py_ssize_t given = args ? PyTuple_Size(args) : 0;
  // Borrowed, on the stack: binding happens on every call. No signature has more parameters.
  constexpr std::size_t kMaxParams = 8;
  const std::size_t nslots = npos + sig.keyword_only.size();
  // Checked before any slot is written, because the array has a fixed size.
  if (nslots > kMaxParams) raise(PyExc_SystemError, fmt::format("{} has too many parameters", call_name(sig)));
  std::array<PyObject*, kMaxParams> slots{};

  if (static_cast<std::size_t>(given) > npos) {
    const char* verb = given == 1 ? "was" : "were";
    // With required 1 and two positional parameters, three arguments give "takes from 1 to 2
    // positional arguments but 3 were given".
    if (sig.required < npos)
      raise(PyExc_TypeError, fmt::format("{} takes from {} to {} positional arguments but {} {} given", call_name(sig),
                                         sig.required, npos, given, verb));
    raise(PyExc_TypeError,
          fmt::format("{} takes {} positional arguments but {} {} given", call_name(sig), npos, given, verb));
  }
  for (Py_ssize_t i = 0; i < given; ++i) slots[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);

  if (kwargs) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      auto matches = [&](const Param& p) { return PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, p.name) == 0; };
      bool placed = false;
      // No test for a filled slot is needed here: positional arguments stop before npos, and a
      // dict holds each key once.
      for (std::size_t k = 0; k < sig.keyword_only.size() && !placed; ++k)
        if (matches(sig.keyword_only[k])) {
          slots[npos + k] = value;
          placed = true;
        }
      for (std::size_t k = 0; k < npos && !placed; ++k)
        if (matches(sig.positional[k])) {
          // The slot is already filled when the same parameter was also given by position.
          if (slots[k])
            raise(PyExc_TypeError, fmt::format("{} got multiple values for argument '{}'", call_name(sig), sig.positional[k].name));
          slots[k] = value;
          placed = true;
        }
      if (!placed) {
        Ref shown = Ref::check(PyObject_Str(key));
        raise(PyExc_TypeError, fmt::format("{} got an unexpected keyword argument '{}'", call_name(sig), utf8(shown.get())));
      }
    }
  }

  // With at least required positional arguments, the required slots are filled already. Otherwise
  // keywords may have filled the gap: with required 2, one positional and the second by keyword
  // leave missing empty, and the call goes on.
  if (static_cast<std::size_t>(given) < sig.required) {
    std::vector<const char*> missing;
    for (std::size_t k = 0; k < sig.required; ++k)
      if (!slots[k]) missing.push_back(sig.positional[k].name);
    if (!missing.empty())
      raise(PyExc_TypeError, fmt::format("{} missing {} required positional {}: {}", call_name(sig), missing.size(),
                                         missing.size() == 1 ? "argument" : "arguments", quoted_list(missing)));
  }

  std::vector<Value> values;
  values.reserve(nslots);
  for (std::size_t k = 0; k < nslots; ++k) {
    const Param& p = k < npos ? sig.positional[k] : sig.keyword_only[k - npos];
    // Conversion starts only once the shape of the call is accepted, and runs in slot order, so
    // the first bad argument in that order is the one reported.
    try {
      values.push_back(convert(p, slots[k]));
    } catch (const PyErrSet&) {
      rename_type_error(p.name);
    }
  }
  return Args(std::move(values));
}

}  // namespace quorlane::py
