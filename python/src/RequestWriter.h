#pragma once
// A request given as Python objects, written as the JSON text of the
// protocol. Every data item of the protocol is a text or a list of texts, so
// numbers and booleans are written as the texts the engine reads: 30 as
// "30", 2.5 as "2.5", a float with no fraction as an integer (30.0 as "30",
// as a column of a data frame with gaps holds whole numbers), True as
// "true". None and NaN leave the item out, as an empty cell of an extract
// does; in a list they are an empty element. Anything else stops the request
// with a TypeError naming the key where it stands.
//
// Needs the GIL: it reads Python objects.

#include <Python.h>

#include <string>

namespace casemix::python {

// A request that cannot be written: the Python exception type to raise and
// the message, which names the key ("Spell.Episodes[0].Age").
struct RequestError {
    PyObject* type;
    std::string message;
};

// Writes the JSON text of request (a dict) into out, replacing what it held.
// Throws RequestError for an object that is no request, and PythonFailure
// when Python raised while an object was read (the error is left set).
void writeRequest(PyObject* request, std::string& out);

// A Python error is set and should travel as it stands.
struct PythonFailure {};

}  // namespace casemix::python
