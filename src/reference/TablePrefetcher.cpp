#include "reference/TablePrefetcher.h"

#include <sys/stat.h>

#include <algorithm>

#include "tableformat/GcryptLibrary.h"

namespace casemix {

namespace {

uint64_t sizeOnDisk(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? uint64_t(status.st_size) : 0;
}

}  // namespace

unsigned TablePrefetcher::defaultWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores - 1, 4u);
}

TablePrefetcher::TablePrefetcher(std::vector<File> files, std::string passPhrase, unsigned workers,
                                 uint64_t budgetBytes)
    : files_(std::move(files)), passPhrase_(std::move(passPhrase)), budgetBytes_(budgetBytes), slots_(files_.size()) {
    // The cipher library is made ready once, before any thread uses it.
    gcryptReady();
    try {
        for (unsigned i = 0; i < workers && i < files_.size(); ++i) workers_.emplace_back([this] { work(); });
    } catch (...) {
        // Fewer threads, or none: the loader deciphers what no thread started.
    }
}

TablePrefetcher::~TablePrefetcher() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void TablePrefetcher::work() {
    std::unique_lock<std::mutex> lock(lock_);
    while (startNext(lock)) {
    }
}

bool TablePrefetcher::startNext(std::unique_lock<std::mutex>& lock) {
    size_t index = 0;
    uint64_t bytes = 0;
    for (;;) {
        if (stopping_ || nextToStart_ == files_.size()) return false;
        index = nextToStart_;
        // A file the loader has passed already counts for nothing.
        bytes = files_[index] && index >= taken_ ? sizeOnDisk(files_[index]->first) : 0;
        // Files start in order, so the bytes held are those of files before
        // this one; when none is held, even a file over the budget starts.
        if (heldBytes_ == 0 || heldBytes_ + bytes <= budgetBytes_) break;
        changed_.wait(lock);
    }
    ++nextToStart_;
    Slot& slot = slots_[index];
    slot.started = true;
    slot.reserved = bytes;
    heldBytes_ += bytes;
    decipher(index, lock);
    return true;
}

void TablePrefetcher::decipher(size_t index, std::unique_lock<std::mutex>& lock) {
    std::shared_ptr<const DecipheredTable> table;
    std::exception_ptr error;
    if (files_[index]) {
        lock.unlock();
        try {
            table = std::make_shared<const DecipheredTable>(
                decipherTable(files_[index]->first, passPhrase_, files_[index]->second));
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
    }
    Slot& slot = slots_[index];
    slot.table = std::move(table);
    slot.error = error;
    slot.ready = true;
    changed_.notify_all();
    digestReady(lock);
}

// Whoever finishes a file digests every file from the first undigested one
// that is ready, so the digest follows the file order whichever thread
// finishes first.
void TablePrefetcher::digestReady(std::unique_lock<std::mutex>& lock) {
    while (!digesting_ && digested_ < slots_.size() && slots_[digested_].ready) {
        digesting_ = true;
        std::shared_ptr<const DecipheredTable> table = slots_[digested_].table;
        lock.unlock();
        // Every byte counts, also those after bytes that are not text where a
        // table ends before them; a file that failed leaves no fingerprint.
        const bool valid = table && table->failure.empty();
        if (valid) digest_.add(table->text());
        table.reset();
        lock.lock();
        fingerprintValid_ = fingerprintValid_ && valid;
        Slot& slot = slots_[digested_];
        slot.digested = true;
        if (slot.taken) slot.table.reset();
        ++digested_;
        digesting_ = false;
        changed_.notify_all();
    }
}

void TablePrefetcher::releaseBefore(size_t index) {
    for (; taken_ < index; ++taken_) {
        heldBytes_ -= slots_[taken_].reserved;
        slots_[taken_].reserved = 0;
    }
    changed_.notify_all();
}

std::shared_ptr<const DecipheredTable> TablePrefetcher::take(size_t index) {
    std::unique_lock<std::mutex> lock(lock_);
    releaseBefore(index);
    Slot& slot = slots_[index];
    while (!slot.ready) {
        // Nothing is held from here on, so the file starts at once.
        if (!slot.started && nextToStart_ == index && startNext(lock)) continue;
        changed_.wait(lock);
    }
    if (slot.error) std::rethrow_exception(slot.error);
    slot.taken = true;
    std::shared_ptr<const DecipheredTable> table = slot.table;
    if (slot.digested) slot.table.reset();
    return table;
}

std::string TablePrefetcher::fingerprint() {
    std::unique_lock<std::mutex> lock(lock_);
    releaseBefore(slots_.size());
    while (digested_ < slots_.size()) {
        if (nextToStart_ < slots_.size() && startNext(lock)) continue;
        changed_.wait(lock);
    }
    return fingerprintValid_ ? digest_.hex() : std::string();
}

}  // namespace casemix
