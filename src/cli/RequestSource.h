#pragma once
// Where the grouping requests of a run come from: JSON lines, or a CSV
// extract whose rows are assembled into requests.

#include <cstdint>
#include <string>

namespace casemix::cli {

struct GroupingWork {
    std::string request;  // one JSON request
    std::string key;      // names the spell in CSV output: its spell key, or its input line
    int64_t records = 0;  // input records (lines or rows) the request was made of
    int64_t line = 0;     // the input line the request starts on
    uint64_t inputEnd = 0;  // bytes of the input read up to the end of this request
    // Why the request is answered "{}" without grouping it ("" when it is
    // grouped); a fault found while grouping is put here too. Every fault
    // is reported with its line and the detail, and counted by its kind.
    std::string fault;        // the kind: a short fixed text, "blank line"
    std::string faultDetail;  // what of this request: sizes, offsets, the option to use
};

class RequestSource {
public:
    virtual ~RequestSource() = default;
    // The next request; false when the input is used up or reading failed.
    virtual bool next(GroupingWork& work) = 0;
    // True when the next request can be had without waiting for more input.
    virtual bool requestWaiting() const { return true; }
    // Input rows rejected so far (reported on stderr as they are met).
    virtual int64_t rejected() const { return 0; }
    // Why reading stopped before the end of the input; "" when it did not.
    virtual std::string failure() const { return ""; }
};

}  // namespace casemix::cli
