#include "RequestWriter.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace casemix::python {

namespace {

// Deeper than any request of the protocol; stops a list that holds itself.
constexpr int kMaxDepth = 32;

// A Python reference owned for the length of a scope.
struct Owned {
    PyObject* object;
    explicit Owned(PyObject* o) : object(o) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { Py_XDECREF(object); }
};

void appendQuoted(std::string& out, const char* text, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t plain = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text + plain, i - plain);
        plain = i + 1;
        out.push_back('\\');
        switch (c) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '\n': out.push_back('n'); break;
            case '\r': out.push_back('r'); break;
            case '\t': out.push_back('t'); break;
            default:
                out.append("u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
        }
    }
    out.append(text + plain, length - plain);
    out.push_back('"');
}

// Where the writer stands in the request, spelled only when it fails.
class KeyPath {
public:
    void pushKey(PyObject* key) { steps_.push_back({key, 0}); }
    void pushIndex(Py_ssize_t index) { steps_.push_back({nullptr, index}); }
    void pop() { steps_.pop_back(); }

    std::string text() const {
        std::string path;
        for (const Step& step : steps_) {
            if (step.key == nullptr) {
                path += "[" + std::to_string(step.index) + "]";
                continue;
            }
            Py_ssize_t length = 0;
            const char* name = PyUnicode_AsUTF8AndSize(step.key, &length);
            if (name == nullptr) {
                PyErr_Clear();
                name = "?";
                length = 1;
            }
            if (!path.empty()) path.push_back('.');
            path.append(name, static_cast<size_t>(length));
        }
        return path.empty() ? "the request" : path;
    }

private:
    struct Step {
        PyObject* key;  // borrowed from the dict being written, which holds it
        Py_ssize_t index;
    };
    std::vector<Step> steps_;
};

[[noreturn]] void fail(PyObject* type, const KeyPath& path, const std::string& why) {
    throw RequestError{type, "casemix request: " + path.text() + " " + why};
}

std::string typeName(PyObject* object) { return Py_TYPE(object)->tp_name; }

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void object(PyObject* dict, int depth) {
        if (depth > kMaxDepth) fail(PyExc_ValueError, path_, "is nested too deeply (does it hold itself?)");
        out_.push_back('{');
        bool first = true;
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        while (PyDict_Next(dict, &position, &key, &value)) {
            if (!PyUnicode_Check(key)) {
                fail(PyExc_TypeError, path_, "has a key of type " + typeName(key) + "; keys are texts");
            }
            if (isAbsent(value)) continue;
            // Reading a value may run Python code (a number's __index__):
            // hold both while they are used.
            Py_INCREF(key);
            Py_INCREF(value);
            Owned heldKey(key), heldValue(value);
            if (!first) out_.push_back(',');
            first = false;
            text(key);
            out_.push_back(':');
            path_.pushKey(key);
            item(value, depth + 1);
            path_.pop();
        }
        out_.push_back('}');
    }

private:
    static bool isAbsent(PyObject* value) {
        return value == Py_None || (PyFloat_Check(value) && std::isnan(PyFloat_AS_DOUBLE(value)));
    }

    void text(PyObject* string) {
        Py_ssize_t length = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(string, &length);
        if (utf8 == nullptr) throw PythonFailure{};
        appendQuoted(out_, utf8, static_cast<size_t>(length));
    }

    void integer(PyObject* number) {
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
        if (value == -1 && PyErr_Occurred()) throw PythonFailure{};
        if (overflow == 0) {
            out_.push_back('"');
            out_.append(std::to_string(value));
            out_.push_back('"');
            return;
        }
        Owned digits(PyObject_Str(number));
        if (digits.object == nullptr) throw PythonFailure{};
        text(digits.object);
    }

    void real(double value) {
        if (std::isinf(value)) fail(PyExc_ValueError, path_, "is an infinite number");
        if (std::isnan(value)) {
            out_.append("\"\"");
            return;
        }
        if (value == std::floor(value) && std::fabs(value) < 1e15) {
            out_.push_back('"');
            out_.append(std::to_string(static_cast<long long>(value)));
            out_.push_back('"');
            return;
        }
        // The shortest text that reads back as the same number, as repr gives.
        char* digits = PyOS_double_to_string(value, 'r', 0, 0, nullptr);
        if (digits == nullptr) throw PythonFailure{};
        out_.push_back('"');
        out_.append(digits);
        out_.push_back('"');
        PyMem_Free(digits);
    }

    void array(PyObject* sequence, int depth) {
        if (depth > kMaxDepth) fail(PyExc_ValueError, path_, "is nested too deeply (does it hold itself?)");
        out_.push_back('[');
        const Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence);
        for (Py_ssize_t i = 0; i < size; ++i) {
            if (i > 0) out_.push_back(',');
            PyObject* element = PySequence_Fast_GET_ITEM(sequence, i);
            Py_INCREF(element);
            Owned held(element);
            path_.pushIndex(i);
            if (element == Py_None) {
                out_.append("\"\"");
            } else {
                item(element, depth + 1);
            }
            path_.pop();
        }
        out_.push_back(']');
    }

    void item(PyObject* value, int depth) {
        if (PyUnicode_Check(value)) return text(value);
        if (PyBool_Check(value)) {
            out_.append(value == Py_True ? "\"true\"" : "\"false\"");
            return;
        }
        if (PyLong_Check(value)) return integer(value);
        if (PyFloat_Check(value)) return real(PyFloat_AS_DOUBLE(value));
        if (PyDict_Check(value)) return object(value, depth);
        if (PyList_Check(value) || PyTuple_Check(value)) {
            // A list may change while Python code runs; write a snapshot.
            Owned snapshot(PySequence_Fast(value, "a list"));
            if (snapshot.object == nullptr) throw PythonFailure{};
            return array(snapshot.object, depth);
        }
        if (PyIndex_Check(value)) {  // an integer of another kind (NumPy's)
            Owned number(PyNumber_Index(value));
            if (number.object == nullptr) throw PythonFailure{};
            return integer(number.object);
        }
        fail(PyExc_TypeError, path_,
             "is of type " + typeName(value) + "; a data item is a text, a number, a boolean or a list of them");
    }

    std::string& out_;
    KeyPath path_;
};

}  // namespace

void writeRequest(PyObject* request, std::string& out) {
    out.clear();
    if (!PyDict_Check(request)) {
        throw RequestError{PyExc_TypeError,
                           "casemix request: a request is a dict or a JSON text, not " + typeName(request)};
    }
    Writer(out).object(request, 0);
}

}  // namespace casemix::python
