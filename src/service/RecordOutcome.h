#pragma once
// How one grouped record is counted: its mode (the request's "Group" when
// the tables know it, "other" when not, "invalid" for a text the library
// answered with {}) and whether the response says "Success": true.

#include <string>
#include <string_view>

namespace casemix::service {

class OpenTables;
class RecordTally;

// The text of the request's top-level "Group" when it is a string; empty
// otherwise. Reads only as far as that member.
std::string requestedMode(std::string_view request);

void tallyRecord(std::string_view request, std::string_view response, const OpenTables& tables, RecordTally& tally);

// What is wrong with a request the library answered with {}: not JSON (with
// where the reading stopped), not an object, or no "Group" member.
std::string whyNotARequest(std::string_view request);

}  // namespace casemix::service
