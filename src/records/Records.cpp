#include "records/Records.h"

#include <utility>

namespace casemix {
namespace {

// Lists of a recycled record keep their room up to this many elements; a
// longer one, left by an unusual request, goes back.
constexpr size_t kKeptListRoom = 64;

template <typename T>
void clearKeepingSomeRoom(std::vector<T>& list) noexcept {
    if (list.capacity() > kKeptListRoom)
        std::vector<T>().swap(list);
    else
        list.clear();
}

}  // namespace

void EpisodeRecord::recycle() noexcept {
    success = false;
    clearKeepingSomeRoom(errors);
    values.recycle();
    arrays.recycle();
    observer = nullptr;
}

void SpellRecord::recycle() noexcept {
    EpisodeRecord::recycle();
    outputRecord = this;
    clearKeepingSomeRoom(procedureEpisodes);
    if (spare_.capacity() < kSpareEpisodes) {
        try {
            spare_.reserve(kSpareEpisodes);
        } catch (...) {
            // Without the room the episodes are dropped, as a new spell's would be.
        }
    }
    for (EpisodeRecord& episode : episodes) {
        if (spare_.size() == spare_.capacity() || spare_.size() == kSpareEpisodes) break;
        episode.recycle();
        spare_.push_back(std::move(episode));  // within the room reserved: never throws
    }
    episodes.clear();
    if (episodes.capacity() > kSpareEpisodes) std::vector<EpisodeRecord>().swap(episodes);
}

EpisodeRecord& SpellRecord::newEpisode() {
    if (spare_.empty()) return episodes.emplace_back();
    EpisodeRecord& episode = episodes.emplace_back(std::move(spare_.back()));
    spare_.pop_back();
    return episode;
}

const std::string* EpisodeRecord::findValue(std::string_view name) const {
    auto* item = values.findItem(name);
    return item ? &item->second : nullptr;
}

std::string* EpisodeRecord::findValue(std::string_view name) {
    auto* item = values.findItem(name);
    return item ? &item->second : nullptr;
}

std::string& EpisodeRecord::valueRef(std::string_view name) {
    return values.try_emplace(name).first->second;
}

void EpisodeRecord::setValue(std::string_view name, std::string value) {
    // A new item takes the value as it is made; a present one is overwritten.
    if (auto [item, added] = values.try_emplace(name, std::move(value)); !added) item->second = std::move(value);
}

const TextList* EpisodeRecord::findArray(std::string_view name) const {
    auto* item = arrays.findItem(name);
    return item ? &item->second : nullptr;
}

TextList* EpisodeRecord::findArray(std::string_view name) {
    auto* item = arrays.findItem(name);
    return item ? &item->second : nullptr;
}

TextList& EpisodeRecord::arrayRef(std::string_view name) {
    return arrays.try_emplace(name).first->second;
}

void EpisodeRecord::appendValue(std::string_view name, std::string value) { arrayRef(name).push_back(std::move(value)); }

}  // namespace casemix
