#pragma once
// The JSON bodies the service writes itself: every error is
// {"error": a stable code, "detail": what happened and what to do}.

#include <string>
#include <string_view>

namespace casemix::service {

std::string errorBody(std::string_view error, std::string_view detail);

// text as a JSON string, quotes included.
std::string jsonString(std::string_view text);

}  // namespace casemix::service
