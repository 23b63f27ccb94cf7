#include <Python.h>

static PyModuleDef g_def = {PyModuleDef_HEAD_INIT, "_core", nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__core() { return PyModule_Create(&g_def); }
