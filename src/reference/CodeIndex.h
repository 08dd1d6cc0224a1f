#pragma once
// Values by code in one flat, open-addressed array, for the tables grouping
// looks codes up in for every record (code lists, trigger codes, trim
// points). A short code is one number (its bytes and length), so a lookup
// multiplies once, reads one slot of the array and compares numbers; the
// value sits in the slot beside its key. A node-based map keyed by text
// costs a bucket, a node and a text comparison, each a likely cache miss on
// tables of tens of thousands of codes. Longer codes, rare in the tables,
// go to a map of their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/unordered_map.hpp>

#include "records/CodeHash.h"
#include "reference/CodeDirectory.h"
#include "reference/ShortCode.h"

namespace casemix {

template <typename Value>
class CodeIndex {
public:
    // Empties the index, with room for about count codes.
    void reset(size_t count) {
        link_.leave();
        const OpenTableSize size = openTableSize(count);
        slots_.assign(size.slots, Slot{});
        shift_ = size.shift;
        used_ = 0;
        longCodes_.reset();
    }

    // Each code at most once; a code added again keeps its first value.
    void add(std::string_view code, const Value& value) {
        if (!isShortCode(code)) {
            if (!longCodes_) longCodes_ = std::make_unique<LongCodes>();
            longCodes_->try_emplace(std::string(code), value);
            return;
        }
        addShort(shortCodeNumber(code), value);
    }
    // As add, for a short code given by its number (shortCodeNumber).
    void addShort(uint64_t number, const Value& value) {
        link_.leave();
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const uint64_t key = keyOfNumber(number);
        size_t slot = shortCodeSlot(key, shift_);
        for (; slots_[slot].key != 0; slot = next(slot))
            if (slots_[slot].key == key) return;
        slots_[slot] = Slot{key, value};
        ++used_;
    }

    // Adds the code, or gives a code added before this value instead.
    void assign(std::string_view code, const Value& value) {
        if (const Value* held = find(code); held != nullptr) {
            link_.leave();
            *const_cast<Value*>(find(code)) = value;  // the index's own slot
            return;
        }
        add(code, value);
    }

    // nullptr when the code was not added.
    const Value* find(std::string_view code) const {
        if (!isShortCode(code)) return longCodes_ ? findLong(code) : nullptr;
        if (const CodeDirectory* directory = link_.directory())
            return static_cast<const Value*>(directory->find(shortCodeNumber(code), link_.column()));
        if (used_ == 0) return nullptr;
        const uint64_t key = keyOf(code);
        for (size_t slot = shortCodeSlot(key, shift_);; slot = next(slot)) {
            const Slot& held = slots_[slot];
            if (held.key == key) return &held.value;
            if (held.key == 0) return nullptr;
        }
    }

    size_t size() const { return used_ + (longCodes_ ? longCodes_->size() : 0); }

    // Joins the directory as a column: fillDirectory copies what the index
    // holds for each short code into the code's entry, and once the
    // directory is sealed, readDirectory has lookups read it there if the
    // column found a place. The directory must outlive the index's lookups;
    // any change to the index leaves the directory. Joining leaves any
    // directory read before; an index not wanted in it, an empty one, or
    // one the directory takes no column more for answers from its own slots.
    bool joinDirectory(CodeDirectory& directory, bool wanted = true)
        requires(std::is_trivially_copyable_v<Value> && sizeof(Value) % sizeof(uint64_t) == 0)
    {
        link_.leave();
        return wanted && used_ > 0 && link_.join(directory, sizeof(Value), alignof(Value), used_);
    }
    void fillDirectory(CodeDirectory& directory) const {
        if (!link_.joined()) return;
        for (const Slot& slot : slots_)
            if (slot.key != 0) directory.put(slot.key & ~uint64_t{0x80}, link_.column(), &slot.value);
    }
    bool readDirectory(const CodeDirectory& directory) { return link_.read(directory); }

    CodeIndex() = default;
    CodeIndex(const CodeIndex& other)
        : slots_(other.slots_), used_(other.used_), shift_(other.shift_),
          longCodes_(other.longCodes_ ? std::make_unique<LongCodes>(*other.longCodes_) : nullptr) {}
    CodeIndex& operator=(const CodeIndex& other) {
        if (this != &other) *this = CodeIndex(other);
        return *this;
    }
    CodeIndex(CodeIndex&&) noexcept = default;
    CodeIndex& operator=(CodeIndex&&) noexcept = default;

private:
    struct Slot {
        uint64_t key = 0;  // 0: a free slot
        Value value{};
    };

    // The code's number with a bit set that no short code's number has (its
    // lowest byte holds only the length, at most seven), so that no key is 0.
    static uint64_t keyOfNumber(uint64_t number) { return number | 0x80; }
    static uint64_t keyOf(std::string_view code) { return keyOfNumber(shortCodeNumber(code)); }

    size_t next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

    // Out of line, so that the lookup of a short code stays small enough to inline.
    [[gnu::noinline]] const Value* findLong(std::string_view code) const {
        const auto found = longCodes_->find(code, CodeHash(), std::equal_to<>());
        return found == longCodes_->end() ? nullptr : &found->second;
    }

    void grow() {
        std::vector<Slot> previous;
        previous.swap(slots_);
        const OpenTableSize size = openTableSize(previous.size());
        slots_.assign(size.slots, Slot{});
        shift_ = size.shift;
        used_ = 0;
        for (const Slot& slot : previous) {
            if (slot.key == 0) continue;
            size_t at = shortCodeSlot(slot.key, shift_);
            while (slots_[at].key != 0) at = next(at);
            slots_[at] = slot;
            ++used_;
        }
    }

    std::vector<Slot> slots_;  // a power of two long, at most half used
    size_t used_ = 0;          // short codes held
    int shift_ = 64;
    // Made only for a table that has long codes, as few have.
    using LongCodes = boost::unordered_map<std::string, Value, CodeHash>;
    std::unique_ptr<LongCodes> longCodes_;
    DirectoryLink link_;
};

}  // namespace casemix
