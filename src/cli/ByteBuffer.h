#pragma once
// A growable run of bytes that is never filled with zeros: the input and
// output pieces of the batch pipeline are written by read() and by the
// library straight into it. Its memory is mapped pages of its own, apart
// from the heap: memory given back (shrinkTo, the destructor) goes back to
// the system at once, and a buffer that grows and shrinks leaves no holes
// in the heap for the memory of the process to creep up with. Under the
// address sanitizer it takes heap memory instead, so that overruns are
// caught. Not thread-safe; movable, not copyable.

#include <sys/mman.h>
#include <unistd.h>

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
    ~ByteBuffer() { release(); }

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
        resizeStorage(capacity);
    }
    // Room for at least more bytes after the held ones, growing by doubling.
    void reserveMore(size_t more) {
        if (more <= room()) return;
        reserve(std::max(size_ + more, capacity_ * 2));
    }
    // Gives memory beyond capacity back, so a piece that grew for one long
    // line or response does not keep that size (the bytes held are dropped).
    void shrinkTo(size_t capacity) {
        if (capacity_ <= storageFor(capacity)) return;
        size_ = 0;
        if (capacity == 0) return release();
        resizeStorage(capacity);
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
#if defined(__SANITIZE_ADDRESS__)
    static size_t storageFor(size_t bytes) { return bytes; }
    void resizeStorage(size_t capacity) {
        void* moved = std::realloc(data_, capacity);
        if (moved == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(moved);
        capacity_ = capacity;
    }
    void release() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
#else
    // Whole pages, all of them usable.
    static size_t storageFor(size_t bytes) {
        static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        if (bytes > SIZE_MAX - page) throw std::bad_alloc();
        return (bytes + page - 1) / page * page;
    }
    // The pages are mapped, grown or cut to capacity; growing may move the
    // bytes, cutting never does.
    void resizeStorage(size_t capacity) {
        capacity = storageFor(capacity);
        void* mapped = data_ == nullptr
                           ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                           : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(mapped);
        capacity_ = capacity;
    }
    void release() {
        if (data_ != nullptr) ::munmap(data_, capacity_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
#endif

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace casemix::cli
