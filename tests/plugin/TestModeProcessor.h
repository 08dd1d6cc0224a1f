#pragma once
// A mode processor whose grouping a test writes itself, registered in a
// registry of the test's own, so dispatch and the response are tested
// without the real modes.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/FixedBufferStream.h"
#include "grouping/IModeProcessor.h"
#include "plugin/ModeRegistry.h"
#include "plugin/RequestHandler.h"

namespace casemix::testing {

class TestModeProcessor : public ModeProcessorBase {
public:
    using Grouping = std::function<bool(SpellRecord&)>;

    explicit TestModeProcessor(const char* code, Grouping grouping = {}, const char* description = "Test mode",
                               int32_t maxEpisodes = 1, bool hideSpellOutput = true)
        : ModeProcessorBase(code, description, maxEpisodes, hideSpellOutput), grouping_(std::move(grouping)) {}

    void setLists(FieldNames inputEpisode, FieldNames outputSpell, FieldNames outputEpisode) {
        setFieldLists(std::move(inputEpisode), std::move(outputSpell), std::move(outputEpisode));
    }

    bool prepare(const ReferenceDatabase&) override { return true; }
    bool process(SpellRecord& spell) const override { return grouping_ ? grouping_(spell) : true; }

private:
    Grouping grouping_;
};

// The whole response of one request, from a buffer large enough for it.
inline std::string respond(const ModeRegistry& registry, const char* request) {
    std::vector<char> buffer(1 << 16);
    const uint32_t count = RequestHandler(registry).process(request, buffer.data(), uint32_t(buffer.size()));
    return count == 0 ? std::string() : std::string(buffer.data());
}

}  // namespace casemix::testing
