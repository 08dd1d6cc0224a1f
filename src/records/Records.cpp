#include "records/Records.h"

#include <utility>

namespace casemix {
namespace {

// A recycled spell's list of procedure episodes keeps its room up to this
// many elements; a longer one, left by an unusual request, goes back.
constexpr size_t kKeptProcedureRoom = 1024;

}  // namespace

void EpisodeRecord::recycle() noexcept {
    success = false;
    // The room of a list of errors is not kept: kept in every recycled
    // episode, it would add to a thread's memory more than it saves.
    std::vector<ErrorEntry>().swap(errors);
    values.recycle();
    arrays.recycle();
    observer = nullptr;
}

void SpellRecord::recycle() noexcept {
    EpisodeRecord::recycle();
    outputRecord = this;
    if (procedureEpisodes.capacity() > kKeptProcedureRoom)
        std::vector<EpisodeRecord*>().swap(procedureEpisodes);
    else
        procedureEpisodes.clear();
    if (spare_.capacity() < kSpareEpisodes) {
        try {
            spare_.reserve(kSpareEpisodes);
        } catch (...) {
            // Without the room the episodes are dropped, as a new spell's would be.
        }
    }
    for (EpisodeRecord& episode : episodes) {
        if (spare_.size() == spare_.capacity()) break;  // the room reserved, at most kSpareEpisodes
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

}  // namespace casemix
