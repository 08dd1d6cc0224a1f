#pragma once
// A growable run of bytes that is never filled with zeros: the input and
// output pieces of the batch pipeline are written by read() and by the
// library straight into it. Not thread-safe; movable, not copyable.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace casemix::cli {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(size_t capacity) { reserve(capacity); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        swap(other);
        return *this;
    }
    ~ByteBuffer() { std::free(data_); }

    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    size_t room() const { return capacity_ - size_; }
    char* end() { return data_ + size_; }
    std::string_view view() const { return {data_, size_}; }

    // At least capacity bytes in all, keeping the bytes held; throws std::bad_alloc.
    void reserve(size_t capacity) {
        if (capacity <= capacity_) return;
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }
    // Room for at least more bytes after the held ones, growing by doubling.
    void reserveMore(size_t more) {
        if (more <= room()) return;
        reserve(std::max(size_ + more, capacity_ * 2));
    }
    // Gives memory beyond capacity back, so a piece that grew for one long
    // line or response does not keep that size (the bytes held are dropped).
    void shrinkTo(size_t capacity) {
        if (capacity_ <= capacity) return;
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
        reserve(capacity);
    }
    void resize(size_t size) { size_ = size; }  // within capacity: the bytes are written by the caller
    void clear() { size_ = 0; }
    void append(std::string_view bytes) {
        reserveMore(bytes.size());
        if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    void push_back(char c) {
        reserveMore(1);
        data_[size_++] = c;
    }
    void swap(ByteBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace casemix::cli
