#pragma once
// A table keyed by code as the loader fills it and the explanations and
// tools walk it (a map), with a flat index beside it for the lookups that
// grouping makes for every record.
//
// The index is built by index() once the table is complete: the tables are
// read-only from then on, and a change made after it is not seen by lookup.
// A table never indexed is looked up in the map, so a table built by hand
// works the same, only slower.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/CodeIndex.h"
#include "reference/CompactText.h"

namespace casemix {

template <typename Mapped>
class CodeMap : public boost::unordered_map<CompactText, Mapped, CodeHash> {
    using Entries = boost::unordered_map<CompactText, Mapped, CodeHash>;

public:
    CodeMap() = default;
    CodeMap(std::initializer_list<typename Entries::value_type> items) : Entries(items) { index(); }
    CodeMap(const CodeMap& other) : Entries(other) {
        if (other.indexed_) index();
    }
    CodeMap& operator=(const CodeMap& other) {
        if (this != &other) {
            Entries::operator=(other);
            indexed_ = false;
            if (other.indexed_) index();
        }
        return *this;
    }
    // A node-based map moves its nodes whole, so an index of pointers to them stays right.
    CodeMap(CodeMap&&) noexcept = default;
    CodeMap& operator=(CodeMap&&) noexcept = default;

    // Empties the table and its index.
    void clear() noexcept {
        Entries::clear();
        index_ = CodeIndex<Stored>();
        indexed_ = false;
    }

    // Indexes every code of the table as it now stands.
    void index() {
        index_.reset(this->size());
        for (const auto& [code, mapped] : *this) {
            if constexpr (kInline)
                index_.add(code, mapped);
            else
                index_.add(code, &mapped);
        }
        indexed_ = true;
    }

    // Adds one entry, and indexes it when the table is indexed as it is
    // filled: a table whose first entry was added here is indexed from the
    // start, each entry while it is still in the cache.
    typename Entries::iterator addIndexed(std::string_view code) {
        // An index holding values would keep the value as added, not as it is later set.
        static_assert(!kInline, "only a table indexed by pointers is indexed as it is filled");
        if (this->empty()) {
            index_.reset(0);
            indexed_ = true;
        }
        const auto [entry, added] = this->try_emplace(std::string(code));
        if (added && indexed_) index_.add(entry->first, &entry->second);
        return entry;
    }

    bool indexed() const { return indexed_; }
    // The index found through the directory (see CodeIndex), once indexed.
    bool joinDirectory(CodeDirectory& directory) { return index_.joinDirectory(directory, indexed_); }
    void fillDirectory(CodeDirectory& directory) const { index_.fillDirectory(directory); }
    bool readDirectory(const CodeDirectory& directory) { return index_.readDirectory(directory); }

    // What the table holds for the code; nullptr when it holds nothing.
    const Mapped* lookup(std::string_view code) const {
        if (!indexed_) {
            const auto found = this->find(code, CodeHash(), std::equal_to<>());
            return found == this->end() ? nullptr : &found->second;
        }
        if constexpr (kInline) {
            return index_.find(code);
        } else {
            const Mapped* const* found = index_.find(code);
            return found == nullptr ? nullptr : *found;
        }
    }

protected:
    // Drops the index, for a table that finds its codes another way; lookup then reads the map.
    void forgetIndex() {
        index_ = CodeIndex<Stored>();
        indexed_ = false;
    }

private:
    // Small plain values sit in the index itself, saving a second memory
    // access; anything else is pointed at.
    static constexpr bool kInline = sizeof(Mapped) <= 8 && std::is_trivially_copyable_v<Mapped>;
    using Stored = std::conditional_t<kInline, Mapped, const Mapped*>;

    CodeIndex<Stored> index_;
    bool indexed_ = false;
};

}  // namespace casemix
