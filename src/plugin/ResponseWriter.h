#pragma once
// Writes a grouped spell as the compact JSON response, straight into the
// host's buffer.

#include <string_view>
#include <vector>

#include "plugin/FixedBufferStream.h"
#include "plugin/GroupingRequest.h"
#include "plugin/JsonTextWriter.h"
#include "plugin/OutputItem.h"
#include "records/Records.h"

namespace casemix {

// The names written after the records' fixed keys: the mode's output lists
// and the request's extra items.
struct ResponseOutputs {
    const OutputItems& spellItems;
    const OutputItems& episodeItems;
    const ItemNames& extraSpellItems;
    const ItemNames& extraEpisodeItems;
};

class ResponseWriter {
public:
    explicit ResponseWriter(FixedBufferStream& out) : json_(out) {}

    // outputs is null when the mode was not found or failed: the records'
    // errors are written, their items are not.
    void writeResponse(const SpellRecord& spell, const ResponseOutputs* outputs);
    // The answer to a request that cannot be grouped: "{}".
    void writeEmpty();

private:
    void writeErrors(const std::vector<ErrorEntry>& errors, std::string_view contextSection);
    void writeError(const ErrorEntry& error, std::string_view contextSection);
    void writeEpisode(const EpisodeRecord& episode, const ResponseOutputs* outputs);
    void writeItems(const OutputItems& items, const EpisodeRecord& record);
    // The request's own names: written only when the field catalogue registers the name.
    void writeItems(const ItemNames& names, const EpisodeRecord& record);
    // Written only when the record holds the item; key is the name's key
    // text, or empty to make it from the name.
    void writeItem(std::string_view name, FieldKind kind, std::string_view key, const EpisodeRecord& record);
    void writeKey(std::string_view name, std::string_view key) {
        if (key.empty())
            json_.key(name);
        else
            json_.keyText(key);
    }
    void writeId(const EpisodeRecord& record);

    JsonTextWriter json_;
};

}  // namespace casemix
