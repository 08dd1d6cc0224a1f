#pragma once
// The explanation document of the library as indented text for a person:
// steps, codes, verdicts and Table:Row references, in lines of at most 100
// columns.

#include <string>
#include <string_view>

namespace casemix::cli {

constexpr size_t kExplanationColumns = 100;

// The text of one document; a document that is not one of explain's gives
// a single line saying so.
std::string explanationText(std::string_view document);

}  // namespace casemix::cli
