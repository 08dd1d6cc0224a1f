#pragma once
// One grouper of the library, opened through casemix.h, shared by the Python
// object that opened it and by the batches being grouped on its behalf; it is
// closed when the last of them lets go, so closing the Python object while a
// batch is in flight never pulls the tables from under a worker.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "casemix/casemix.h"

namespace casemix::python {

// A failure of the library, with its casemix_code.
struct LibraryFailure {
    int32_t code;
    std::string reason;
};

// How an open went. On success grouper is set; on failure info holds the
// library's document about what loaded and why each mode failed, when the
// library could say.
struct OpenOutcome {
    std::shared_ptr<const class OpenGrouper> grouper;
    int32_t code = CASEMIX_OK;
    std::string reason;
    std::string info;
};

class OpenGrouper {
public:
    // Opens and prepares the tables of folder. pass_phrase may be null for
    // the library's setting. Blocks while the tables load; needs no GIL.
    static OpenOutcome open(const std::string& folder, const char* passPhrase);

    explicit OpenGrouper(casemix_grouper* handle) : handle_(handle) {}
    OpenGrouper(const OpenGrouper&) = delete;
    OpenGrouper& operator=(const OpenGrouper&) = delete;
    ~OpenGrouper() { casemix_close(handle_); }

    // Groups one request into response (its capacity is kept for the next
    // call, so a reused string costs no allocation). Safe from many threads.
    void group(std::string_view request, std::string& response) const;

    // The library's documents; throw LibraryFailure when it hands none out.
    std::string schema() const;
    std::string info() const;
    std::string explain(std::string_view request) const;
    std::string fingerprint() const { return casemix_fingerprint(handle_); }

private:
    casemix_grouper* handle_;
};

}  // namespace casemix::python
