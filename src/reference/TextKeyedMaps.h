#pragma once
// Tables keyed by text, looked up by a field: a key is made only to be
// stored. The map's own hash where it takes a view (which must agree with it
// on texts), boost's hash of a view otherwise.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include <boost/functional/hash.hpp>

namespace casemix {

template <class Map>
auto findByView(Map& map, std::string_view key) {
    if constexpr (std::is_invocable_v<typename Map::hasher, std::string_view>)
        return map.find(key, map.hash_function(), std::equal_to<>());
    else
        return map.find(key, boost::hash<std::string_view>(), std::equal_to<>());
}

// What the map holds for the key, added empty when it held nothing (added,
// when given, says which).
template <class Map>
typename Map::mapped_type& findOrAdd(Map& map, std::string_view key, bool* added = nullptr) {
    const auto found = findByView(map, key);
    if (added != nullptr) *added = found == map.end();
    return found != map.end() ? found->second : map.try_emplace(std::string(key)).first->second;
}

}  // namespace casemix
