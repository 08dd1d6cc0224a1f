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
    auto it = values.lower_bound(name);
    if (it == values.end() || it->first != name) it = values.emplace_hint(it, std::string(name), std::string());
    return it->second;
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
    auto it = arrays.lower_bound(name);
    if (it == arrays.end() || it->first != name) it = arrays.emplace_hint(it, std::string(name), TextList());
    return it->second;
}

void EpisodeRecord::appendValue(std::string_view name, std::string value) { arrayRef(name).push_back(std::move(value)); }

}  // namespace casemix
