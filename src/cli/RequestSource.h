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
};

class RequestSource {
public:
    virtual ~RequestSource() = default;
    // The next request; false when the input is used up.
    virtual bool next(GroupingWork& work) = 0;
    // Input rows rejected so far (reported on stderr as they are met).
    virtual int64_t rejected() const { return 0; }
};

}  // namespace casemix::cli
