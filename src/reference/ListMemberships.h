#pragma once
// Every code list a code is listed in, with its value in each, kept per
// code: what the rules ask of a code ("is it in list L, with which value?")
// answered from one entry per code.
//
// A record's few codes are tested against hundreds of lists. Looked up list
// by list, each test reads a slot of another large table, likely a cache
// miss; looked up here, the first test of a code brings its entry and its
// memberships into the cache and the tests after it find them there.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <boost/unordered_map.hpp>

#include "reference/CodeIndex.h"
#include "reference/Rule.h"

namespace casemix {

class ListMemberships {
    // A row added, until build. Short codes, nearly all, are sorted by their
    // numbers in rows of 24 bytes; the few longer ones by their text.
    struct Listed {
        uint64_t key;    // the short code's number, which tells short codes apart
        uint32_t list;
        uint32_t order;  // of the rows added
        ListedValue listed;
    };
    struct LongListed {
        std::string_view code;
        uint32_t list;
        uint32_t order;
        ListedValue listed;
    };

public:
    // The list's number, given from 1 in the order lists are first numbered
    // (the loader numbers each list as it starts it, so its rules can name it).
    uint32_t number(const CodeList* list);
    // The list's number; 0 for a list never numbered.
    uint32_t numberOf(const CodeList* list) const;
    // A row of a list, as the loader reads it: the code's text must stay
    // where it is (the list's own key), and a later row for the same code
    // and list replaces an earlier one, as it does in the list.
    void add(std::string_view code, uint32_t list, ListedValue listed);
    // Rows gathered apart (a run of a table read on a thread of its own),
    // each naming its list by a place of the gatherer's, so that they are
    // added in one go once the lists have their numbers.
    class Batch {
    public:
        // A row as add takes it, its list's number left to the place's.
        void add(std::string_view code, uint32_t place, ListedValue listed);

    private:
        friend class ListMemberships;
        std::vector<ListMemberships::Listed> short_;  // each list a place until added
        std::vector<ListMemberships::LongListed> long_;
    };
    // Adds the batch's rows after those added so far, in the order they
    // were gathered, the list of place p numbered numbers[p]; the batch is
    // left empty, its rows taken over where none were added before.
    void add(Batch&& batch, std::span<const uint32_t> numbers);
    // Gathers the rows added into each code's memberships.
    void build();
    size_t rowsAdded() const { return added_.size() + addedLong_.size(); }
    // Each code's memberships found through the directory (see CodeIndex), once built.
    bool joinDirectory(CodeDirectory& directory) { return codes_.joinDirectory(directory); }
    void fillDirectory(CodeDirectory& directory) const { codes_.fillDirectory(directory); }
    bool readDirectory(const CodeDirectory& directory) { return codes_.readDirectory(directory); }
    void clear();

    // Where a code's memberships lie: found once for a code that many rules
    // test, then asked of list after list without finding the code again.
    struct Range {
        uint64_t lists = 0;  // bit n set when one of the code's lists has a number of n modulo 64
        uint32_t first = 0;  // into memberships_, which are in list order for each code
        uint32_t count = 0;
    };
    // The code's memberships; nullptr when it is in no list.
    const Range* rangeOf(std::string_view code) const { return codes_.find(code); }

    // The code's value in the list numbered list; nullptr when it is not listed there.
    const ListedValue* find(std::string_view code, uint32_t list) const { return find(rangeOf(code), list); }
    // The same for a code's memberships as rangeOf found them.
    const ListedValue* find(const Range* range, uint32_t list) const {
        // Most tests find the code not listed: its lists' mask tells most of them at once.
        if (range == nullptr || (range->lists >> (list & 63) & 1) == 0) return nullptr;
        const Membership* at = memberships_.data() + range->first;
        const Membership* end = at + range->count;
        // Most codes are in a few lists, where a scan beats a search; a code in many is searched.
        if (range->count > 8) return search(at, end, list);
        for (; at != end && at->list < list; ++at) {
        }
        return at != end && at->list == list ? &at->listed : nullptr;
    }

private:
    struct Membership {
        uint32_t list;
        ListedValue listed;
    };

    [[gnu::noinline]] static const ListedValue* search(const Membership* at, const Membership* end, uint32_t list) {
        at = std::lower_bound(at, end, list, [](const Membership& held, uint32_t wanted) { return held.list < wanted; });
        return at != end && at->list == list ? &at->listed : nullptr;
    }
    // Each code's rows, side by side in list order, as memberships.
    template <class Row, class SameCode, class AddCode>
    void gather(const std::vector<Row>& rows, SameCode sameCode, AddCode addCode);

    std::vector<Listed> added_;
    std::vector<LongListed> addedLong_;
    CodeIndex<Range> codes_;
    std::vector<Membership> memberships_;
    boost::unordered_map<const CodeList*, uint32_t> numbers_;
};

}  // namespace casemix
