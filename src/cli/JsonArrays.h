#pragma once
// Arrays of texts and counts written with a RapidJSON writer, as the
// report and difference documents write them.

#include <cstdint>
#include <string>
#include <vector>

namespace casemix::cli {

template <typename Writer>
void writeTextArray(Writer& writer, const std::vector<std::string>& texts) {
    writer.StartArray();
    for (const std::string& text : texts) writer.String(text);
    writer.EndArray();
}

template <typename Writer>
void writeCountArray(Writer& writer, const std::vector<int64_t>& counts) {
    writer.StartArray();
    for (const int64_t count : counts) writer.Int64(count);
    writer.EndArray();
}

}  // namespace casemix::cli
