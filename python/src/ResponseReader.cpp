#include "ResponseReader.h"

#include <rapidjson/reader.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace casemix::python {

namespace {

PyObject* newReference(PyObject* object) {
    Py_INCREF(object);
    return object;
}

// A text as str; bytes that are not UTF-8 are kept as escapes, never lost.
PyObject* makeText(const char* text, size_t length) {
    return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(length), "surrogateescape");
}

// The names seen so far, each made once. Bounded, since a response echoes
// the names of the extra items a request asks for.
class NameCache {
public:
    // A new reference.
    PyObject* name(const char* text, size_t length) {
        const std::string_view key(text, length);
        const auto found = names_.find(key);
        if (found != names_.end()) {
            Py_INCREF(found->second);
            return found->second;
        }
        PyObject* made = makeText(text, length);
        if (made != nullptr && names_.size() < kMaxNames) {
            Py_INCREF(made);
            names_.emplace(key, made);  // kept for the life of the process
        }
        return made;
    }

private:
    static constexpr size_t kMaxNames = 4096;
    // Looked up by a view of the response's text, without making a string.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, PyObject*, Hash, std::equal_to<>> names_;
};

NameCache& names() {
    static NameCache* cache = new NameCache();  // never freed: lives until the interpreter ends
    return *cache;
}

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    ~Builder() {
        for (PyObject* open : open_) Py_DECREF(open);
        Py_XDECREF(key_);
        Py_XDECREF(root_);
    }

    PyObject* release() {
        PyObject* root = root_;
        root_ = nullptr;
        return root;
    }

    bool Null() { return add(newReference(Py_None)); }
    bool Bool(bool value) { return add(PyBool_FromLong(value)); }
    bool Int(int value) { return add(PyLong_FromLong(value)); }
    bool Uint(unsigned value) { return add(PyLong_FromUnsignedLong(value)); }
    bool Int64(int64_t value) { return add(PyLong_FromLongLong(value)); }
    bool Uint64(uint64_t value) { return add(PyLong_FromUnsignedLongLong(value)); }
    bool Double(double value) { return add(PyFloat_FromDouble(value)); }
    bool String(const char* text, rapidjson::SizeType length, bool) { return add(makeText(text, length)); }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        key_ = names().name(text, length);
        return key_ != nullptr;
    }
    bool StartObject() { return open(PyDict_New()); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(PyList_New(0)); }
    bool EndArray(rapidjson::SizeType) { return close(); }

private:
    // Places a new reference in the open object or list, or as the root.
    bool add(PyObject* value) {
        if (value == nullptr) return false;
        if (open_.empty()) {
            root_ = value;
            return true;
        }
        PyObject* container = open_.back();
        int result = 0;
        if (PyDict_Check(container)) {
            result = PyDict_SetItem(container, key_, value);
            Py_CLEAR(key_);
        } else {
            result = PyList_Append(container, value);
        }
        Py_DECREF(value);
        return result == 0;
    }

    bool open(PyObject* container) {
        if (container == nullptr) return false;
        if (!add(newReference(container))) {
            Py_DECREF(container);
            return false;
        }
        open_.push_back(container);
        return true;
    }

    bool close() {
        Py_DECREF(open_.back());
        open_.pop_back();
        return true;
    }

    std::vector<PyObject*> open_;  // the containers not yet closed, each held
    PyObject* key_ = nullptr;
    PyObject* root_ = nullptr;
};

}  // namespace

PyObject* readResponse(const std::string& json) {
    Builder builder;
    rapidjson::Reader reader;
    // The library escapes every control character, so a response holds no
    // NUL before its end.
    rapidjson::StringStream stream(json.c_str());
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseStopWhenDoneFlag>(stream, builder);
    if (!result) {
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_ValueError, "casemix: a response that is not JSON (at byte %zu)", result.Offset());
        }
        return nullptr;
    }
    return builder.release();
}

}  // namespace casemix::python
