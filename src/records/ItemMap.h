#pragma once
// The items of one record by name: each name once, iterated in ascending
// byte-wise order, with the map operations the modes and tests use.
//
// Records are built and dropped millions of times, so the map avoids a heap
// node per item: items, with their names' text, live in a few growing
// chunks owned by the map and are found through a small open-addressed hash
// table over an index of entries kept in the order the items were added. Each entry carries the name's
// first eight bytes as a number and its length, so most comparisons never
// touch the name's text. Grouping only finds and adds items; the index is
// put in name order only when the items are iterated (begin, lower_bound).
// An item never moves once made: a reference to it stays valid while other
// items are added, as with a node-based map. Iterators are positions in the
// index: begin, lower_bound and erase may reorder it.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/BlockPool.h"
#include "records/NamePrefix.h"

namespace casemix {

// An item's name: a view of text the map keeps with the item, so a name
// of any length costs no allocation of its own. It reads as a string_view
// and converts to a std::string where one is needed.
class ItemName : public std::string_view {
public:
    ItemName() = default;
    explicit ItemName(std::string_view text) : std::string_view(text) {}
    operator std::string() const { return std::string(data(), size()); }  // NOLINT: converts implicitly

    friend std::string operator+(const ItemName& a, const char* b) { return std::string(a) + b; }
    friend std::string operator+(const ItemName& a, const std::string& b) { return std::string(a) + b; }
    friend std::string operator+(const char* a, const ItemName& b) { return a + std::string(b); }
    friend std::string operator+(const std::string& a, const ItemName& b) { return a + std::string(b); }
};

// FirstIndexBytes and FirstChunkBytes are the room a map takes when its
// first item is added: its index (as many entries as fit, at least one) and
// its first chunk of items. A map that outgrows them grows by doubling.
template <typename T, std::size_t FirstIndexBytes = 1024, uint32_t FirstChunkBytes = 2048>
class ItemMap {
public:
    using key_type = ItemName;
    using mapped_type = T;
    using value_type = std::pair<const ItemName, T>;
    using size_type = std::size_t;
    using reference = value_type&;
    using const_reference = const value_type&;

private:
    struct Entry {
        uint64_t prefix;  // the name's first eight bytes, big-endian, zero-padded
        uint32_t size;    // the name's length
        uint32_t hash;
        value_type* item;
    };
    using Index = std::vector<Entry, blockpool::Allocator<Entry>>;
    // Position + 1 of an entry in the index; 0 marks a free slot.
    using Slots = std::vector<uint32_t, blockpool::Allocator<uint32_t>>;

    template <bool Constant>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ItemMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Constant, const value_type&, value_type&>;
        using pointer = std::conditional_t<Constant, const value_type*, value_type*>;
        using Base = std::conditional_t<Constant, typename Index::const_iterator, typename Index::iterator>;

        Iterator() = default;
        explicit Iterator(Base base) : base_(base) {}
        operator Iterator<true>() const
            requires(!Constant)
        {
            return Iterator<true>(base_);
        }

        reference operator*() const { return *base_->item; }
        pointer operator->() const { return base_->item; }
        reference operator[](difference_type n) const { return *base_[n].item; }
        Iterator& operator++() { ++base_; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++base_; return old; }
        Iterator& operator--() { --base_; return *this; }
        Iterator operator--(int) { Iterator old = *this; --base_; return old; }
        Iterator& operator+=(difference_type n) { base_ += n; return *this; }
        Iterator& operator-=(difference_type n) { base_ -= n; return *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.base_ - b.base_; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.base_ == b.base_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.base_ <=> b.base_; }

        Base base() const { return base_; }

    private:
        Base base_{};
    };

public:
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    ItemMap() = default;
    ItemMap(std::initializer_list<std::pair<std::string, T>> items) {
        for (const auto& [name, value] : items) try_emplace(name, value);
    }
    template <typename Compare, typename Allocator>
    ItemMap(const std::map<std::string, T, Compare, Allocator>& items) {  // NOLINT: a map converts implicitly
        appendSorted(items);
    }
    ItemMap(const ItemMap& other) { appendCopies(other); }
    ItemMap(ItemMap&& other) noexcept
        : index_(std::move(other.index_)),
          slots_(std::move(other.slots_)),
          chunks_(std::exchange(other.chunks_, nullptr)),
          ordered_(std::exchange(other.ordered_, true)) {
        other.index_.clear();
        other.slots_.clear();
    }
    ItemMap& operator=(const ItemMap& other) {
        if (this != &other) {
            ItemMap copy(other);
            swap(copy);
        }
        return *this;
    }
    ItemMap& operator=(ItemMap&& other) noexcept {
        ItemMap taken(std::move(other));
        swap(taken);
        return *this;
    }
    template <typename Compare, typename Allocator>
    ItemMap& operator=(const std::map<std::string, T, Compare, Allocator>& items) {
        ItemMap copy(items);
        swap(copy);
        return *this;
    }
    ~ItemMap() { release(); }

    template <typename Compare, typename Allocator>
    operator std::map<std::string, T, Compare, Allocator>() const {  // NOLINT: converts implicitly
        std::map<std::string, T, Compare, Allocator> items;
        for (const Entry& entry : index_) items.emplace(entry.item->first, entry.item->second);
        return items;
    }

    void swap(ItemMap& other) noexcept {
        index_.swap(other.index_);
        slots_.swap(other.slots_);
        std::swap(chunks_, other.chunks_);
        std::swap(ordered_, other.ordered_);
    }

    // Iteration is in name order: begin puts the index in that order first.
    iterator begin() { return iterator(ordered().begin()); }
    iterator end() { return iterator(index_.end()); }
    const_iterator begin() const { return const_iterator(ordered().begin()); }
    const_iterator end() const { return const_iterator(index_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    bool empty() const { return index_.empty(); }
    size_type size() const { return index_.size(); }

    // The first item whose name is not below name.
    iterator lower_bound(std::string_view name) {
        return iterator(ordered().begin() + lowerIndex(name, prefixOf(name)));
    }
    const_iterator lower_bound(std::string_view name) const {
        return const_iterator(ordered().begin() + lowerIndex(name, prefixOf(name)));
    }
    iterator find(std::string_view name) { return iterator(index_.begin() + findIndex(name)); }
    const_iterator find(std::string_view name) const { return const_iterator(index_.begin() + findIndex(name)); }
    size_type count(std::string_view name) const { return findIndex(name) == index_.size() ? 0 : 1; }
    bool contains(std::string_view name) const { return count(name) == 1; }

    // The item of that name, or null: the lookup the records make.
    value_type* findItem(std::string_view name) {
        const size_t at = findIndex(name);
        return at == index_.size() ? nullptr : index_[at].item;
    }
    const value_type* findItem(std::string_view name) const { return const_cast<ItemMap&>(*this).findItem(name); }

    T& at(std::string_view name) {
        value_type* item = findItem(name);
        if (!item) throw std::out_of_range("no item of that name");
        return item->second;
    }
    const T& at(std::string_view name) const { return const_cast<ItemMap&>(*this).at(name); }
    T& operator[](std::string_view name) { return try_emplace(name).first->second; }

    // Adds name with a value made from args unless the name is present.
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(std::string_view name, Args&&... args) {
        const Key key = keyOf(name);
        size_t slot = 0;
        if (!slots_.empty()) {
            slot = slotOf(key.hash);
            for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
                const size_t at = slots_[slot] - 1;
                if (isAt(index_[at], name, key)) return {iterator(index_.begin() + at), false};
            }
        }
        value_type* item = make(name, std::forward<Args>(args)...);
        if (ordered_ && !index_.empty() && !below(index_.back(), name, key.prefix)) ordered_ = false;
        index_.push_back(Entry{key.prefix, static_cast<uint32_t>(name.size()), key.hash, item});
        if (index_.size() * 2 > slots_.size())
            rehash();
        else
            slots_[slot] = static_cast<uint32_t>(index_.size());
        return {iterator(index_.end() - 1), true};
    }
    template <typename Name, typename... Args>
    std::pair<iterator, bool> emplace(Name&& name, Args&&... args) {
        return try_emplace(std::string_view(name), std::forward<Args>(args)...);
    }
    template <typename Name, typename... Args>
    iterator emplace_hint(const_iterator, Name&& name, Args&&... args) {
        return emplace(std::forward<Name>(name), std::forward<Args>(args)...).first;
    }

    // The item's storage stays with the map until it is cleared or destroyed.
    size_type erase(std::string_view name) {
        const size_t at = findIndex(name);
        if (at == index_.size()) return 0;
        eraseAt(at);
        return 1;
    }
    iterator erase(const_iterator position) {
        const auto at = static_cast<size_t>(position.base() - index_.cbegin());
        eraseAt(at);
        return iterator(index_.begin() + at);
    }
    void clear() noexcept { recycle(); }
    // Empty, as a new map is, but keeping the room a new map takes at its
    // first item (the first index, table and chunk), so that the items of
    // the next record built in it take no block. Room a map grew beyond
    // that goes back: a map recycled after a large record holds no more
    // than a new one would after its first item.
    void recycle() noexcept {
        Chunk* first = nullptr;
        while (chunks_) {
            Chunk* older = chunks_->older;
            destroyItems(chunks_);
            if (older == nullptr && chunks_->bytes == kFirstChunkBytes)
                first = chunks_;
            else
                blockpool::give(chunks_, chunks_->bytes);
            chunks_ = older;
        }
        if (first) {
            first->used = 0;
            first->textBytes = 0;
            chunks_ = first;
        }
        index_.clear();
        if (index_.capacity() > kFirstIndex) Index().swap(index_);
        if (slots_.size() == kFirstSlots)
            std::fill(slots_.begin(), slots_.end(), 0);
        else
            Slots().swap(slots_);
        ordered_ = true;
    }

    friend bool operator==(const ItemMap& a, const ItemMap& b) { return sameItems(a, b); }
    template <typename Compare, typename Allocator>
    friend bool operator==(const ItemMap& a, const std::map<std::string, T, Compare, Allocator>& b) {
        return sameItems(a, b);
    }

private:
    // Chunks of item storage, newest first; each takes twice the bytes of the
    // one before, from the thread's block pool. Items fill a chunk from its
    // front, their names' text from its back.
    struct Chunk {
        Chunk* older;
        uint32_t bytes;
        uint32_t used;       // items at the front
        uint32_t textBytes;  // name text at the back
    };
    static constexpr size_t kHeader = (sizeof(Chunk) + alignof(value_type) - 1) / alignof(value_type) * alignof(value_type);
    static constexpr uint32_t kFirstChunkBytes = FirstChunkBytes;
    static constexpr uint32_t kLargestChunkBytes = 16 * 1024;
    static constexpr size_t kFirstIndex = std::max<size_t>(1, FirstIndexBytes / sizeof(Entry));
    // The table starts at most half full when the first index is.
    static constexpr size_t kFirstSlots = std::bit_ceil(2 * kFirstIndex);

    struct Key {
        uint64_t prefix;
        uint32_t hash;
    };

    static value_type* slots(Chunk* chunk) {
        return std::launder(reinterpret_cast<value_type*>(reinterpret_cast<char*>(chunk) + kHeader));
    }
    static size_t freeBytes(const Chunk* chunk) {
        return chunk->bytes - kHeader - chunk->used * sizeof(value_type) - chunk->textBytes;
    }

    template <typename... Args>
    value_type* make(std::string_view name, Args&&... args) {
        if (index_.size() >= std::numeric_limits<uint32_t>::max() - 1) throw std::length_error("too many items");
        if (name.size() > std::numeric_limits<uint32_t>::max() / 2) throw std::length_error("item name too long");
        if (index_.capacity() == 0) index_.reserve(kFirstIndex);
        const size_t need = sizeof(value_type) + name.size();
        if (!chunks_ || freeBytes(chunks_) < need) {
            size_t bytes = chunks_ ? std::min(chunks_->bytes * 2, kLargestChunkBytes) : kFirstChunkBytes;
            bytes = std::max(bytes, kHeader + need);
            void* memory = blockpool::take(bytes);
            chunks_ = new (memory) Chunk{chunks_, static_cast<uint32_t>(bytes), 0, 0};
        }
        chunks_->textBytes += static_cast<uint32_t>(name.size());
        char* text = reinterpret_cast<char*>(chunks_) + chunks_->bytes - chunks_->textBytes;
        copyName(text, name);
        value_type* item = slots(chunks_) + chunks_->used;
        new (item) value_type(std::piecewise_construct, std::forward_as_tuple(std::string_view(text, name.size())),
                              std::forward_as_tuple(std::forward<Args>(args)...));
        ++chunks_->used;
        return item;
    }

    // A name's bytes, copied without a call for the short names most items
    // have: two overlapping loads and stores of the widest size that fits.
    static void copyName(char* to, std::string_view name) {
        const char* from = name.data();
        const size_t size = name.size();
        if (size >= 8 && size <= 16) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 4 && size < 8) {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + size - 4, &tail, 4);
        } else if (size > 0 && size < 4) {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        } else if (size > 16) {
            std::memcpy(to, from, size);
        }
    }

    static void destroyItems(Chunk* chunk) noexcept {
        value_type* items = slots(chunk);
        for (uint32_t i = 0; i < chunk->used; ++i) items[i].~value_type();
    }

    void release() noexcept {
        while (chunks_) {
            Chunk* older = chunks_->older;
            destroyItems(chunks_);
            blockpool::give(chunks_, chunks_->bytes);
            chunks_ = older;
        }
    }

    // Items given in ascending order of their names, as a sorted map holds them.
    template <typename Sorted>
    void appendSorted(const Sorted& items) {
        index_.reserve(std::max(items.size(), kFirstIndex));
        for (const auto& [name, value] : items) {
            const Key key = keyOf(name);
            index_.push_back(Entry{key.prefix, static_cast<uint32_t>(name.size()), key.hash, make(name, value)});
        }
        rehash();
    }

    // Another map's items, in the other's present order.
    void appendCopies(const ItemMap& other) {
        index_.reserve(std::max(other.size(), kFirstIndex));
        for (const Entry& entry : other.index_)
            index_.push_back(Entry{entry.prefix, entry.size, entry.hash, make(entry.item->first, entry.item->second)});
        ordered_ = other.ordered_;
        rehash();
    }

    template <typename Other>
    static bool sameItems(const ItemMap& a, const Other& b) {
        if (a.size() != b.size()) return false;
        auto other = b.begin();
        for (const value_type& item : a) {
            if (item.first != other->first || !(item.second == other->second)) return false;
            ++other;
        }
        return true;
    }

    static uint64_t prefixOf(std::string_view name) { return namePrefix(name); }

    // The name's prefix and a hash of its prefix, length and last eight bytes.
    static Key keyOf(std::string_view name) {
        const uint64_t prefix = prefixOf(name);
        uint64_t mixed = prefix + name.size() * 0xC2B2AE3D27D4EB4Full;
        if (name.size() > 8) {
            uint64_t last;
            std::memcpy(&last, name.data() + name.size() - 8, 8);
            mixed ^= std::rotl(last * 0x165667B19E3779F9ull, 31);
        }
        return Key{prefix, static_cast<uint32_t>((mixed * 0x9E3779B97F4A7C15ull) >> 32)};
    }

    // The first slot to try for a hash: its top bits, as the table is a power of two.
    size_t slotOf(uint32_t hash) const {
        return static_cast<size_t>((uint64_t{hash} * slots_.size()) >> 32);
    }

    // A table at most half full, rebuilt from the entries' hashes.
    void rehash() {
        size_t count = kFirstSlots;
        while (count < index_.size() * 2) count *= 2;
        if (slots_.size() != count) {
            Slots larger(count, 0);
            slots_.swap(larger);
        } else {
            std::fill(slots_.begin(), slots_.end(), 0);
        }
        for (size_t at = 0; at < index_.size(); ++at) {
            size_t slot = slotOf(index_[at].hash);
            while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = static_cast<uint32_t>(at + 1);
        }
    }

    void eraseAt(size_t at) {
        index_.erase(index_.begin() + static_cast<std::ptrdiff_t>(at));
        rehash();
    }

    // The index in name order, sorted on first need; the table follows it.
    Index& ordered() const {
        auto& self = const_cast<ItemMap&>(*this);
        if (!ordered_) {
            std::sort(self.index_.begin(), self.index_.end(), [](const Entry& a, const Entry& b) {
                return a.prefix != b.prefix ? a.prefix < b.prefix : tailBelow(a.item->first, b.item->first);
            });
            self.ordered_ = true;
            self.rehash();
        }
        return self.index_;
    }

    // Order of two names whose first eight bytes are the same: a name of at
    // most eight bytes is then a prefix of the other, so length decides.
    static bool tailBelow(std::string_view a, std::string_view b) {
        if (a.size() <= 8 || b.size() <= 8) return a.size() < b.size();
        return a.substr(8).compare(b.substr(8)) < 0;
    }

    // Names of the same length and first eight bytes: up to sixteen bytes,
    // their last eight bytes cover the rest.
    static bool sameTail(std::string_view a, std::string_view b) {
        const size_t size = a.size();
        if (size <= 8) return true;
        if (size <= 16) {
            uint64_t aLast, bLast;
            std::memcpy(&aLast, a.data() + size - 8, 8);
            std::memcpy(&bLast, b.data() + size - 8, 8);
            return aLast == bLast;
        }
        return a.substr(8) == b.substr(8);
    }

    static bool isAt(const Entry& entry, std::string_view name, const Key& key) {
        if (entry.hash != key.hash || entry.prefix != key.prefix || entry.size != name.size()) return false;
        return sameTail(entry.item->first, name);
    }

    static bool below(const Entry& entry, std::string_view name, uint64_t prefix) {
        return entry.prefix != prefix ? entry.prefix < prefix : tailBelow(entry.item->first, name);
    }

    // Binary search of the ordered index, halving without a branch on each outcome.
    size_t lowerIndex(std::string_view name, uint64_t prefix) const {
        if (index_.empty()) return 0;
        const Entry* base = index_.data();
        for (size_t length = index_.size(); length > 1;) {
            const size_t half = length / 2;
            base += below(base[half], name, prefix) ? half : 0;
            length -= half;
        }
        return static_cast<size_t>(base - index_.data()) + (below(*base, name, prefix) ? 1 : 0);
    }

    size_t findIndex(std::string_view name) const {
        if (slots_.empty()) return index_.size();
        const Key key = keyOf(name);
        for (size_t slot = slotOf(key.hash); slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            const size_t at = slots_[slot] - 1;
            if (isAt(index_[at], name, key)) return at;
        }
        return index_.size();
    }

    Index index_;
    Slots slots_;
    Chunk* chunks_ = nullptr;
    bool ordered_ = true;  // the index is in name order
};

}  // namespace casemix
