#pragma once
// A text that a table holds once per row (an entry's HRG, its error code),
// in sixteen bytes instead of a string's thirty-two: up to fifteen bytes lie
// in place, which every HRG and error code fits, and a longer text lies on
// the heap. The trigger table has one entry per row, so its entries take
// half the memory they would with strings. It reads as a string_view; it
// converts to a std::string where one is wanted.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace casemix {

class CompactText {
public:
    CompactText() noexcept { setInline(0); }
    CompactText(std::string_view text) { assign(text); }  // NOLINT: converts implicitly, as a string does
    CompactText(const std::string& text) : CompactText(std::string_view(text)) {}  // NOLINT
    CompactText(const char* text) : CompactText(std::string_view(text)) {}  // NOLINT
    CompactText(const CompactText& other) : CompactText(other.view()) {}
    CompactText(CompactText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.setInline(0);
    }
    CompactText& operator=(const CompactText& other) {
        if (this != &other) {
            CompactText copy(other);
            swap(copy);
        }
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        CompactText taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~CompactText() {
        if (onHeap()) delete[] heapData();
    }

    void swap(CompactText& other) noexcept {
        char held[sizeof bytes_];
        std::memcpy(held, bytes_, sizeof bytes_);
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        std::memcpy(other.bytes_, held, sizeof bytes_);
    }

    std::string_view view() const noexcept {
        if (onHeap()) return {heapData(), heapSize()};
        return {bytes_, static_cast<size_t>(bytes_[kTag])};
    }
    operator std::string_view() const noexcept { return view(); }  // NOLINT: reads as a string_view
    operator std::string() const { return std::string(view()); }   // NOLINT: converts as a string is copied
    std::string str() const { return std::string(view()); }

    bool empty() const noexcept { return view().empty(); }
    size_t size() const noexcept { return view().size(); }
    char front() const { return view().front(); }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    std::string_view substr(size_t at, size_t count = std::string_view::npos) const { return view().substr(at, count); }

    friend bool operator==(const CompactText& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CompactText& a, std::string_view b) noexcept { return a.view() <=> b; }

    friend std::string operator+(const std::string& a, const CompactText& b) { return a + std::string(b.view()); }
    friend std::string operator+(const char* a, const CompactText& b) { return a + std::string(b.view()); }
    friend std::string operator+(const CompactText& a, const char* b) { return std::string(a.view()) + b; }
    friend std::string operator+(const CompactText& a, const std::string& b) { return std::string(a.view()) + b; }

    // Writes the text to a stream (test messages and logs).
    template <class Stream>
    friend Stream& operator<<(Stream& out, const CompactText& text) {
        out << text.view();
        return out;
    }

private:
    // The last byte is the length of a text in place, or kOnHeap; a text on
    // the heap keeps its pointer in the first eight bytes and its length in
    // the next four.
    static constexpr size_t kTag = 15;
    static constexpr size_t kLongestInPlace = kTag;
    static constexpr char kOnHeap = static_cast<char>(0x7F);

    bool onHeap() const noexcept { return bytes_[kTag] == kOnHeap; }
    char* heapData() const noexcept {
        char* data;
        std::memcpy(&data, bytes_, sizeof data);
        return data;
    }
    size_t heapSize() const noexcept {
        uint32_t size;
        std::memcpy(&size, bytes_ + sizeof(char*), sizeof size);
        return size;
    }
    void setInline(size_t size) noexcept { bytes_[kTag] = static_cast<char>(size); }

    void assign(std::string_view text) {
        if (text.size() <= kLongestInPlace) {
            if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
            setInline(text.size());
            return;
        }
        if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("text too long");
        char* data = new char[text.size()];
        std::memcpy(data, text.data(), text.size());
        const auto size = static_cast<uint32_t>(text.size());
        std::memcpy(bytes_, &data, sizeof data);
        std::memcpy(bytes_ + sizeof(char*), &size, sizeof size);
        bytes_[kTag] = kOnHeap;
    }

    char bytes_[16];
};

static_assert(sizeof(CompactText) == 16);

}  // namespace casemix
