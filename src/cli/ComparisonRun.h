#pragma once
// Groups every request of a source with two groupers (the old and the new
// table set) and compares the responses. One pass over the input: requests
// are read in chunks, and while the jobs group one chunk the next is read;
// two chunks are all the memory a run holds, whatever the input's size.
// The changed records are written in input order.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/BatchGrouper.h"
#include "cli/GrouperApi.h"
#include "cli/RequestSource.h"
#include "cli/ResponseComparison.h"

namespace casemix::cli {

struct ComparisonSettings {
    unsigned jobs = 1;
    std::string fixedMode;       // the mode of every request (a CSV extract's); empty: each request's "Group"
    bool keyIsLine = true;       // the work's key is its input line (JSON lines) rather than a spell key
    size_t requestsPerJob = 64;  // a chunk holds this many requests per job ...
    size_t bytesPerChunk = 8 << 20;  // ... or closes when its requests reach this size
    uint64_t maxResponse = 64u << 20;  // a longer response stands as "{}"
};

class ComparisonRun {
public:
    ComparisonRun(const Grouper& before, const Grouper& after, ComparisonSettings settings)
        : before_(before), after_(after), settings_(std::move(settings)) {}

    // Compares every request; when changes is not null, each record whose
    // responses differ goes there as one JSON line:
    //   {"Line": n (or "SpellKey": key), "Id": spell Id, "Mode", "Changes": [kinds], "Old": response, "New": response}
    // progress counts the input records compared and the bytes they took.
    // False when writing the changes failed.
    bool run(RequestSource& source, FILE* changes, ComparisonTally& tally, BatchProgress& progress) const;

private:
    const Grouper& before_;
    const Grouper& after_;
    ComparisonSettings settings_;
};

}  // namespace casemix::cli
