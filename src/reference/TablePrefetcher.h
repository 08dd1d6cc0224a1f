#pragma once
// Reads and deciphers the files of a table set ahead of the loader, on a few
// threads of its own, while the loader builds the tables from the files
// before: each file read whole, checked against its seal and deciphered in
// memory, and the set's fingerprint digested over the deciphered texts in
// their order as they come. Files are started in order, and one is started
// only while the bytes of the files waiting for the loader stay within a
// budget (a file larger than the budget waits until the loader has taken
// every file before it), so memory stays bounded whatever the files' sizes.
// The loader takes the files in order, each once, on one thread; any file no
// thread has started by then it deciphers itself, so loading goes on when
// no thread can be started.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "reference/DecipheredTable.h"
#include "tableformat/Sha256.h"

namespace casemix {

class TablePrefetcher {
public:
    // One file of the set: its full path and checks, or nullopt for a file
    // that is not to be read (its failure is known without it).
    using File = std::optional<std::pair<std::string, DecipherOptions>>;

    static constexpr uint64_t kDefaultBudgetBytes = uint64_t(64) << 20;
    // The threads a set is deciphered on besides the loader's: a few, fewer
    // on a machine of few cores.
    static unsigned defaultWorkers();

    // Starts at once. Seals that the options point to must outlive the prefetcher.
    TablePrefetcher(std::vector<File> files, std::string passPhrase, unsigned workers = defaultWorkers(),
                    uint64_t budgetBytes = kDefaultBudgetBytes);
    // Stops starting files, waits for those under way and frees them all.
    ~TablePrefetcher();
    TablePrefetcher(const TablePrefetcher&) = delete;
    TablePrefetcher& operator=(const TablePrefetcher&) = delete;

    // File index once it is deciphered (nullptr for a file not to be read,
    // or one taken before whose text the prefetcher has let go).
    // Taking a file is the loader's word that it is done with every file
    // before it. Rethrows what deciphering threw (only running out of memory).
    std::shared_ptr<const DecipheredTable> take(size_t index);

    // The SHA-256 over the deciphered texts of every file in order, as hex,
    // once all are digested; "" when a file was not read, failed or holds
    // bytes that are not text (such a set never loads).
    std::string fingerprint();

private:
    struct Slot {
        bool started = false;
        bool ready = false;
        bool taken = false;
        bool digested = false;
        uint64_t reserved = 0;  // bytes counted against the budget
        std::shared_ptr<const DecipheredTable> table;
        std::exception_ptr error;
    };

    void work();
    // Starts the next file once the budget allows, and deciphers it; false
    // when nothing is left to start or the prefetcher stops. Called with the
    // lock held, which it releases while it deciphers.
    bool startNext(std::unique_lock<std::mutex>& lock);
    void decipher(size_t index, std::unique_lock<std::mutex>& lock);
    void digestReady(std::unique_lock<std::mutex>& lock);
    // The loader is done with the files before index: their bytes no longer count.
    void releaseBefore(size_t index);

    const std::vector<File> files_;
    const std::string passPhrase_;
    const uint64_t budgetBytes_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    size_t nextToStart_ = 0;
    size_t taken_ = 0;          // files before this one the loader is done with
    uint64_t heldBytes_ = 0;    // reserved by files from taken_ on
    bool stopping_ = false;
    size_t digested_ = 0;
    bool digesting_ = false;
    bool fingerprintValid_ = true;
    Sha256 digest_;

    std::vector<std::thread> workers_;
};

}  // namespace casemix
