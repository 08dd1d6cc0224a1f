#include "plugin/RequestHandler.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "plugin/FixedBufferStream.h"
#include "plugin/RequestReader.h"
#include "plugin/ResponseWriter.h"

namespace casemix {
namespace {

// The spell record of the thread's last request, recycled, lent to the
// next one: that request builds its records in the storage the last one
// left, and takes few blocks. A request made while the record is lent
// (from inside another request's grouping) gets a new record of its own.
class LentSpellRecord {
public:
    LentSpellRecord() {
        if (lent_) {
            own_.emplace();
            spell_ = &*own_;
        } else {
            lent_ = true;
            spell_ = &kept();
        }
    }
    ~LentSpellRecord() {
        if (own_) return;
        spell_->recycle();
        lent_ = false;
    }
    LentSpellRecord(const LentSpellRecord&) = delete;
    LentSpellRecord& operator=(const LentSpellRecord&) = delete;

    SpellRecord& spell() { return *spell_; }

private:
    static SpellRecord& kept() {
        thread_local SpellRecord record;
        return record;
    }
    static inline thread_local bool lent_ = false;
    std::optional<SpellRecord> own_;
    SpellRecord* spell_ = nullptr;
};

}  // namespace

uint32_t RequestHandler::process(const char* request, char* buffer, uint32_t size) const {
    return process(request ? std::string_view(request) : std::string_view(), buffer, size);
}

uint32_t RequestHandler::process(std::string_view request, char* buffer, uint32_t size) const {
    return process(request, buffer, size, nullptr);
}

uint32_t RequestHandler::process(std::string_view request, char* buffer, uint32_t size,
                                 RequestWatcher* watcher) const {
    if (!buffer || size < kMinimumBufferSize) return 0;
    FixedBufferStream out(buffer, size);
    try {
        respond(request.data(), request.size(), out, watcher);
    } catch (...) {
        // Whatever was written is discarded: the host gets a whole document.
        out = FixedBufferStream(buffer, size);
        ResponseWriter(out).writeEmpty();
    }
    out.finish();
    return out.count();
}

void RequestHandler::respond(const char* request, size_t length, FixedBufferStream& out,
                             RequestWatcher* watcher) const {
    ResponseWriter writer(out);
    if (!request) {
        writer.writeEmpty();
        return;
    }
    // The request is parsed in place, in a copy of the host's text; most
    // requests fit this buffer and need no allocation.
    char localText[4096];
    std::unique_ptr<char[]> longText;
    if (length >= sizeof localText) longText = std::make_unique_for_overwrite<char[]>(length + 1);
    char* text = longText ? longText.get() : localText;
    LentSpellRecord lent;
    SpellRecord& spell = lent.spell();
    GroupingRequest parsed;
    if (!RequestReader::read({request, length}, text, spell, parsed)) {
        writer.writeEmpty();
        return;
    }

    const RegisteredMode* registered = registry_.findRegistered(parsed.group);
    if (!registered) {
        spell.addError(messageError("PLUGIN", kUnknownMode));
        writer.writeResponse(spell, nullptr);
        return;
    }
    const ResponseOutputs outputs{registered->spellItems, registered->episodeItems, parsed.extraSpellItems,
                                  parsed.extraEpisodeItems};
    if (watcher != nullptr) [[unlikely]] watcher->grouping(spell, *registered->mode);
    const bool processed = runMode(*registered->mode, spell);
    if (watcher != nullptr) [[unlikely]] watcher->grouped(spell);
    if (!processed) spell.addError(messageError("PLUGIN", kInternalError));
    writer.writeResponse(spell, processed ? &outputs : nullptr);
}

bool RequestHandler::runMode(const IModeProcessor& mode, SpellRecord& spell) {
    try {
        return mode.process(spell);
    } catch (...) {
        // A spell whose grouping broke off is not a success, nor is any of its episodes.
        spell.success = false;
        for (EpisodeRecord& episode : spell.episodes) episode.success = false;
        return false;
    }
}

}  // namespace casemix
