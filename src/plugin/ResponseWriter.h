#pragma once
// Writes a grouped spell as the compact JSON response, straight into the
// host's buffer.

#include <cstddef>
#include <string_view>
#include <vector>

#include <rapidjson/allocators.h>
#include <rapidjson/writer.h>

#include "plugin/FixedBufferStream.h"
#include "plugin/GroupingRequest.h"
#include "plugin/IModeProcessor.h"
#include "records/Records.h"

namespace casemix {

// The names written after the records' fixed keys: the mode's output lists
// and the request's extra items.
struct ResponseOutputs {
    const FieldNames& spellFields;
    const FieldNames& episodeFields;
    const ItemNames& extraSpellItems;
    const ItemNames& extraEpisodeItems;
};

class ResponseWriter {
public:
    explicit ResponseWriter(FixedBufferStream& out)
        : levels_(levelBuffer_, sizeof levelBuffer_), writer_(out, &levels_, kLevelDepth) {}

    // outputs is null when the mode was not found or failed: the records'
    // errors are written, their items are not.
    void writeResponse(const SpellRecord& spell, const ResponseOutputs* outputs);
    // The answer to a request that cannot be grouped: "{}".
    void writeEmpty();

private:
    void writeErrors(const std::vector<ErrorEntry>& errors, std::string_view contextSection);
    void writeError(const ErrorEntry& error, std::string_view contextSection);
    void writeEpisode(const EpisodeRecord& episode, const ResponseOutputs* outputs);
    template <typename Names>
    void writeItems(const Names& names, const EpisodeRecord& record);
    // Written only when the field catalogue registers the name and the record holds it.
    void writeItem(std::string_view name, const EpisodeRecord& record);
    void key(std::string_view name);
    void string(std::string_view text);

    // The writer's stack of open objects and arrays lives in this buffer, so
    // a response needs no allocation of its own; deeper nesting than the
    // response has grows it in the pool.
    static constexpr size_t kLevelDepth = 8;
    alignas(std::max_align_t) char levelBuffer_[512];
    rapidjson::MemoryPoolAllocator<> levels_;
    rapidjson::Writer<FixedBufferStream, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>>
        writer_;
};

}  // namespace casemix
