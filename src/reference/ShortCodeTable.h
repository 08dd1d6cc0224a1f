#pragma once
// Values by the numbers of one or two short codes, in an open-addressed
// table: a lookup multiplies once and compares numbers, where a map keyed by
// text hashes the text byte by byte and compares texts.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reference/ShortCode.h"

namespace casemix {

template <typename Value>
class ShortCodeTable {
public:
    // Empties the table, with room for about count entries.
    void reset(size_t count) {
        const OpenTableSize size = openTableSize(count);
        slots_.assign(size.slots, Slot{});
        shift_ = size.shift;
        used_ = 0;
    }

    // Each pair of numbers at most once.
    void add(uint64_t first, uint64_t second, const Value* value) {
        if (slots_.empty() || (used_ + 1) * 2 > slots_.size()) grow();
        size_t slot = slotOf(first, second);
        while (slots_[slot].value != nullptr) slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = Slot{first, second, value};
        ++used_;
    }

    // nullptr when the pair of numbers was not added.
    const Value* find(uint64_t first, uint64_t second) const {
        if (slots_.empty()) return nullptr;
        for (size_t slot = slotOf(first, second);; slot = (slot + 1) & (slots_.size() - 1)) {
            const Slot& held = slots_[slot];
            if (held.value == nullptr) return nullptr;
            if (held.first == first && held.second == second) return held.value;
        }
    }

private:
    struct Slot {
        uint64_t first = 0;
        uint64_t second = 0;
        const Value* value = nullptr;  // nullptr: a free slot
    };

    void grow() {
        std::vector<Slot> previous;
        previous.swap(slots_);
        reset(previous.size());
        for (const Slot& held : previous) {
            if (held.value != nullptr) add(held.first, held.second, held.value);
        }
    }

    size_t slotOf(uint64_t first, uint64_t second) const {
        return shortCodeSlot(first ^ std::rotl(second * 0xC2B2AE3D27D4EB4Full, 29), shift_);
    }

    std::vector<Slot> slots_;  // a power of two long, at most half used
    size_t used_ = 0;
    int shift_ = 64;
};

}  // namespace casemix
