#include "records/Records.h"

namespace casemix {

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
