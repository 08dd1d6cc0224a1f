#pragma once
// Every code list a code is listed in, with its value in each, kept per
// code: what the rules ask of a code ("is it in list L, with which value?")
// answered from one entry per code.
//
// A record's few codes are tested against hundreds of lists. Looked up list
// by list, each test reads a slot of another large table, likely a cache
// miss; looked up here, the first test of a code brings its entry and its
// memberships into the cache and the tests after it find them there.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered_map.hpp>

#include "reference/CodeIndex.h"
#include "reference/Rule.h"

namespace casemix {

class ListMemberships {
public:
    // Numbers the lists from 1 in the map's order and records every code of
    // each; the lists must not change while the memberships are used.
    void build(const boost::unordered_map<std::string, CodeList>& lists);

    // The number build gave the list; 0 for a list it was not given.
    uint32_t numberOf(const CodeList* list) const;

    // The code's value in the list numbered list; nullptr when it is not listed there.
    const ListedValue* find(std::string_view code, uint32_t list) const {
        const Range* range = codes_.find(code);
        // Most tests find the code not listed: its lists' mask tells most of them at once.
        if (range == nullptr || (range->lists >> (list & 63) & 1) == 0) return nullptr;
        const Membership* at = memberships_.data() + range->first;
        const Membership* end = at + range->count;
        // Most codes are in a few lists: a scan in list order beats a search.
        for (; at != end && at->list < list; ++at) {
        }
        return at != end && at->list == list ? &at->listed : nullptr;
    }

private:
    struct Membership {
        uint32_t list;
        ListedValue listed;
    };
    struct Range {
        uint64_t lists = 0;  // bit n set when one of the code's lists has a number of n modulo 64
        uint32_t first = 0;  // into memberships_, which are in list order for each code
        uint32_t count = 0;
    };

    CodeIndex<Range> codes_;
    std::vector<Membership> memberships_;
    boost::unordered_map<const CodeList*, uint32_t> numbers_;
};

}  // namespace casemix
