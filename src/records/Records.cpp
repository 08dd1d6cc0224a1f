#include "records/Records.h"

namespace casemix {

const std::string* EpisodeRecord::findValue(std::string_view name) const {
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

std::string* EpisodeRecord::findValue(std::string_view name) {
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

std::string& EpisodeRecord::valueRef(std::string_view name) {
    return values.try_emplace(name).first->second;
}

void EpisodeRecord::setValue(std::string_view name, std::string value) { valueRef(name) = std::move(value); }

const TextList* EpisodeRecord::findArray(std::string_view name) const {
    auto it = arrays.find(name);
    return it == arrays.end() ? nullptr : &it->second;
}

TextList* EpisodeRecord::findArray(std::string_view name) {
    auto it = arrays.find(name);
    return it == arrays.end() ? nullptr : &it->second;
}

TextList& EpisodeRecord::arrayRef(std::string_view name) {
    return arrays.try_emplace(name).first->second;
}

void EpisodeRecord::appendValue(std::string_view name, std::string value) { arrayRef(name).push_back(std::move(value)); }

}  // namespace casemix
