#pragma once
// A response of the library (JSON text) read into Python objects: objects as
// dicts, arrays as lists, texts as str. The names of a response repeat from
// one response to the next, so each is made once and shared.
//
// Needs the GIL.

#include <Python.h>

#include <string>

namespace casemix::python {

// A new reference to the objects of the JSON text; null with a Python error
// set when the text is not JSON.
PyObject* readResponse(const std::string& json);

}  // namespace casemix::python
