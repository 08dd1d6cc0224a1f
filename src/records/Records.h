#pragma once
// The records every mode works on: a bag of named texts and lists of texts.
// Reads come in two kinds: findValue/findArray leave an absent item absent,
// valueRef/arrayRef create it ("" or an empty list), and a created item shows
// in the response.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/ErrorEntry.h"
#include "records/ItemMap.h"

namespace casemix {

using TextList = std::vector<std::string>;

// Defined by the rules; a record only carries a pointer to one.
class GroupingObserver;

class EpisodeRecord {
public:
    bool success = false;
    std::vector<ErrorEntry> errors;
    ItemMap<std::string> values;
    // A record holds dozens of values but seldom more than ten lists.
    ItemMap<TextList, 256, 512> arrays;
    // Set only while the record's grouping is explained; not owned.
    GroupingObserver* observer = nullptr;

    // Inline: every step of every mode reads and writes items by name.
    const std::string* findValue(std::string_view name) const {
        auto* item = values.findItem(name);
        return item ? &item->second : nullptr;
    }
    std::string* findValue(std::string_view name) {
        auto* item = values.findItem(name);
        return item ? &item->second : nullptr;
    }
    std::string& valueRef(std::string_view name) { return values.try_emplace(name).first->second; }
    void setValue(std::string_view name, std::string value) {
        // A new item takes the value as it is made; a present one is overwritten.
        if (auto [item, added] = values.try_emplace(name, std::move(value)); !added) item->second = std::move(value);
    }

    const TextList* findArray(std::string_view name) const {
        auto* item = arrays.findItem(name);
        return item ? &item->second : nullptr;
    }
    TextList* findArray(std::string_view name) {
        auto* item = arrays.findItem(name);
        return item ? &item->second : nullptr;
    }
    TextList& arrayRef(std::string_view name) { return arrays.try_emplace(name).first->second; }
    void appendValue(std::string_view name, std::string value) { arrayRef(name).push_back(std::move(value)); }

    void addError(ErrorEntry entry) { errors.push_back(std::move(entry)); }

    // Back to a new record's state, keeping the first room of its items
    // (see ItemMap::recycle) for the record built in it next.
    void recycle() noexcept;
};

class SpellRecord : public EpisodeRecord {
public:
    SpellRecord() = default;
    SpellRecord(const SpellRecord&) = delete;  // outputRecord may point at the record itself
    SpellRecord& operator=(const SpellRecord&) = delete;

    // Whose items supply the spell outputs of the response.
    EpisodeRecord* outputRecord = this;
    std::vector<EpisodeRecord> episodes;
    // Element i names the episode that contributed element i of the spell's "Procedure".
    std::vector<EpisodeRecord*> procedureEpisodes;

    // Back to a new spell's state. Its episodes, each recycled, are kept as
    // room for the episodes of the next spell read into it (newEpisode), up
    // to kSpareEpisodes of them, so that a record kept for request after
    // request builds its records in storage it already has.
    void recycle() noexcept;
    // A new episode at the end of episodes, made in a kept one when there is one.
    EpisodeRecord& newEpisode();

    static constexpr size_t kSpareEpisodes = 128;

private:
    std::vector<EpisodeRecord> spare_;
};

}  // namespace casemix
