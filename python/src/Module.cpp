// casemix._casemix: the native half of the casemix package. It opens
// groupers through casemix.h, turns requests given as dicts or texts into
// the protocol's JSON and responses back, and groups long inputs on worker
// threads with the GIL released. The package's Python layer documents the
// calls; this module keeps to the mechanics.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>

#include "GroupingPipeline.h"
#include "OpenGrouper.h"
#include "RequestWriter.h"
#include "ResponseReader.h"

namespace py = pybind11;

namespace casemix::python {

namespace {

// The package's exception types, handed over when it imports this module.
struct ErrorTypes {
    py::object error;   // casemix.Error(message, code)
    py::object closed;  // casemix.ClosedError(message)
};
ErrorTypes& errorTypes() {
    static auto* types = new ErrorTypes();  // lives until the interpreter ends
    return *types;
}

struct GrouperClosed {};

// What a request was given as, and so what its result is given as.
enum Kind : uint8_t { kText = 0, kBytes = 1, kObjects = 2 };

// The request's JSON text into out; its kind.
Kind encode(PyObject* request, std::string& out) {
    if (PyUnicode_Check(request)) {
        Py_ssize_t length = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(request, &length);
        if (utf8 == nullptr) throw PythonFailure{};
        out.assign(utf8, static_cast<size_t>(length));
        return kText;
    }
    if (PyBytes_Check(request)) {
        out.assign(PyBytes_AS_STRING(request), static_cast<size_t>(PyBytes_GET_SIZE(request)));
        return kBytes;
    }
    if (PyByteArray_Check(request)) {
        out.assign(PyByteArray_AS_STRING(request), static_cast<size_t>(PyByteArray_GET_SIZE(request)));
        return kBytes;
    }
    writeRequest(request, out);
    return kObjects;
}

// A new reference to the result in the request's kind; null with an error set.
PyObject* decode(uint8_t kind, const std::string& response) {
    switch (kind) {
        case kText:
            return PyUnicode_DecodeUTF8(response.data(), static_cast<Py_ssize_t>(response.size()), "surrogateescape");
        case kBytes:
            return PyBytes_FromStringAndSize(response.data(), static_cast<Py_ssize_t>(response.size()));
        default:
            return readResponse(response);
    }
}

py::object decodeOrThrow(uint8_t kind, const std::string& response) {
    PyObject* result = decode(kind, response);
    if (result == nullptr) throw PythonFailure{};
    return py::reinterpret_steal<py::object>(result);
}

class PythonGrouper {
public:
    // (grouper or None, code, reason, info document or "")
    static py::tuple open(const std::string& folder, const std::optional<std::string>& passPhrase) {
        OpenOutcome outcome;
        {
            py::gil_scoped_release release;
            outcome = OpenGrouper::open(folder, passPhrase ? passPhrase->c_str() : nullptr);
        }
        py::object grouper = py::none();
        if (outcome.grouper) grouper = py::cast(PythonGrouper(std::move(outcome.grouper)));
        return py::make_tuple(grouper, outcome.code, py::bytes(outcome.reason).attr("decode")("utf-8", "replace"),
                              py::bytes(outcome.info).attr("decode")("utf-8", "replace"));
    }

    explicit PythonGrouper(std::shared_ptr<const OpenGrouper> grouper) : grouper_(std::move(grouper)) {}

    std::shared_ptr<const OpenGrouper> live() const {
        if (!grouper_) throw GrouperClosed{};
        return grouper_;
    }

    py::object group(py::handle request) const {
        auto grouper = live();
        std::string text;
        std::string_view view;
        Kind kind = kText;
        if (PyUnicode_Check(request.ptr())) {
            // The caller holds the str for the length of the call, so its
            // UTF-8 can be read with the GIL released, without a copy.
            Py_ssize_t length = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(request.ptr(), &length);
            if (utf8 == nullptr) throw PythonFailure{};
            view = std::string_view(utf8, static_cast<size_t>(length));
        } else {
            kind = encode(request.ptr(), text);
            view = text;
        }
        std::string response;
        {
            py::gil_scoped_release release;
            grouper->group(view, response);
        }
        return decodeOrThrow(kind, response);
    }

    py::object explain(py::handle request) const {
        auto grouper = live();
        std::string text;
        const Kind kind = encode(request.ptr(), text);
        std::string document;
        {
            py::gil_scoped_release release;
            document = grouper->explain(text);
        }
        return decodeOrThrow(kind, document);
    }

    py::object schema() const { return decodeOrThrow(kObjects, live()->schema()); }
    py::object info() const { return decodeOrThrow(kObjects, live()->info()); }
    std::string fingerprint() const { return live()->fingerprint(); }

    // The tables are let go once no batch in flight holds them.
    void close() { grouper_.reset(); }
    bool closed() const { return !grouper_; }

private:
    std::shared_ptr<const OpenGrouper> grouper_;
};

class PythonPipeline {
public:
    PythonPipeline(const PythonGrouper& grouper, unsigned jobs, size_t batchSize, size_t window)
        : grouper_(&grouper),
          pipeline_(std::make_unique<GroupingPipeline>(grouper.live(), jobs)),
          batchSize_(batchSize),
          window_(window) {}

    bool room() const { return pipeline_ && pipeline_->inFlight() < window_; }
    size_t inFlight() const { return pipeline_ ? pipeline_->inFlight() : 0; }

    // Pulls up to a batch of requests from iterator and submits them. False
    // when the input has ended. When the input or a request fails, what was
    // pulled before it is submitted and the failure raised.
    bool fill(py::handle iterator) {
        if (!pipeline_) throw GrouperClosed{};
        grouper_->live();
        static constexpr size_t kBytesPerBatch = 256 << 10;
        std::unique_ptr<Batch> batch = pipeline_->blank();
        bool more = true;
        try {
            while (batch->count < batchSize_ && batch->bytes < kBytesPerBatch) {
                PyObject* request = PyIter_Next(iterator.ptr());
                if (request == nullptr) {
                    if (PyErr_Occurred()) throw PythonFailure{};
                    more = false;
                    break;
                }
                const auto held = py::reinterpret_steal<py::object>(request);
                std::string& text = batch->add(kText);
                try {
                    batch->kinds[batch->count - 1] = encode(request, text);
                } catch (...) {
                    --batch->count;
                    throw;
                }
                batch->bytes += text.size();
            }
        } catch (...) {
            submit(std::move(batch));
            throw;
        }
        submit(std::move(batch));
        return more;
    }

    py::list take() {
        if (!pipeline_ || pipeline_->inFlight() == 0) throw std::logic_error("casemix: no batch in flight");
        std::unique_ptr<Batch> batch;
        {
            py::gil_scoped_release release;
            batch = pipeline_->take();
        }
        if (batch->failed) {
            const LibraryFailure failure = batch->failure;
            pipeline_->handBack(std::move(batch));
            throw failure;
        }
        py::list results(batch->count);
        for (size_t i = 0; i < batch->count; ++i) {
            PyObject* result = decode(batch->kinds[i], batch->responses[i]);
            if (result == nullptr) throw PythonFailure{};
            PyList_SET_ITEM(results.ptr(), static_cast<Py_ssize_t>(i), result);
        }
        pipeline_->handBack(std::move(batch));
        return results;
    }

    // Stops the workers; what was still in flight is dropped.
    void close() {
        py::gil_scoped_release release;
        pipeline_.reset();
    }

private:
    void submit(std::unique_ptr<Batch> batch) {
        if (batch->count == 0) {
            pipeline_->handBack(std::move(batch));
            return;
        }
        pipeline_->submit(std::move(batch));
    }

    const PythonGrouper* grouper_;  // kept alive by the Python object holding this pipeline
    std::unique_ptr<GroupingPipeline> pipeline_;
    size_t batchSize_;
    size_t window_;
};

void translate(std::exception_ptr thrown) {
    try {
        if (thrown) std::rethrow_exception(thrown);
    } catch (const RequestError& error) {
        PyErr_SetString(error.type, error.message.c_str());
    } catch (const PythonFailure&) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "casemix: a Python error was lost");
    } catch (const GrouperClosed&) {
        const py::object& type = errorTypes().closed;
        PyErr_SetString(type ? type.ptr() : PyExc_ValueError, "casemix: the grouper is closed");
    } catch (const LibraryFailure& failure) {
        const py::object& type = errorTypes().error;
        if (!type) {
            PyErr_SetString(PyExc_RuntimeError, failure.reason.c_str());
            return;
        }
        PyErr_SetObject(type.ptr(), py::make_tuple(failure.reason, failure.code).ptr());
    }
}

}  // namespace

}  // namespace casemix::python

PYBIND11_MODULE(_casemix, module) {
    using namespace casemix::python;
    module.doc() = "The native half of the casemix package; use the casemix package itself.";
    py::register_exception_translator(&translate);

    module.def(
        "_register_errors",
        [](py::object error, py::object closed) {
            errorTypes().error = std::move(error);
            errorTypes().closed = std::move(closed);
        },
        "Hands over the package's exception types.");
    module.def("version", [] { return std::string(casemix_version()); }, "The library's version, as \"1.1.0\".");
    module.def("version_number", &casemix_version_number, "The library's version as a number, 10100 for 1.1.0.");

    py::class_<PythonGrouper>(module, "Grouper", "One open grouper of the library.")
        .def_static("open", &PythonGrouper::open, py::arg("folder"), py::arg("pass_phrase") = py::none(),
                    "(grouper or None, code, reason, info document): opens and prepares the tables of folder.")
        .def("group", &PythonGrouper::group, py::arg("request"))
        .def("explain", &PythonGrouper::explain, py::arg("request"))
        .def("schema", &PythonGrouper::schema)
        .def("info", &PythonGrouper::info)
        .def("fingerprint", &PythonGrouper::fingerprint)
        .def("close", &PythonGrouper::close)
        .def_property_readonly("closed", &PythonGrouper::closed);

    py::class_<PythonPipeline>(module, "Pipeline", "Batches of requests grouped on worker threads, in order.")
        .def(py::init<const PythonGrouper&, unsigned, size_t, size_t>(), py::arg("grouper"), py::arg("jobs"),
             py::arg("batch_size"), py::arg("window"), py::keep_alive<1, 2>())
        .def("fill", &PythonPipeline::fill, py::arg("iterator"))
        .def("take", &PythonPipeline::take)
        .def("room", &PythonPipeline::room)
        .def("in_flight", &PythonPipeline::inFlight)
        .def("close", &PythonPipeline::close);
}
