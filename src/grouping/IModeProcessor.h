#pragma once
// What the rest of the system needs from a mode processor.

#include <cstdint>
#include <string>
#include <vector>

#include "records/Records.h"
#include "reference/ReferenceDatabase.h"

namespace casemix {

using FieldNames = std::vector<std::string>;

class IModeProcessor {
public:
    virtual ~IModeProcessor() = default;
    virtual const char* modeCode() const = 0;
    virtual const char* description() const = 0;
    // Reads what the mode needs from the tables and fills the four field lists afresh.
    virtual bool prepare(const ReferenceDatabase& database) = 0;
    // Classifies one spell in place; false only for an internal failure of the mode.
    // Reads shared state only, so requests may be processed concurrently.
    virtual bool process(SpellRecord& spell) const = 0;
    virtual const FieldNames& outputSpellFields() const = 0;
    virtual const FieldNames& outputEpisodeFields() const = 0;
    virtual const FieldNames& inputSpellFields() const = 0;
    virtual const FieldNames& inputEpisodeFields() const = 0;
    virtual int32_t maxEpisodes() const = 0;
    virtual bool hideSpellOutput() const = 0;
};

// The constants and field lists every mode processor holds the same way.
class ModeProcessorBase : public IModeProcessor {
public:
    ModeProcessorBase(const char* code, const char* description, int32_t maxEpisodes, bool hideSpellOutput)
        : code_(code), description_(description), maxEpisodes_(maxEpisodes), hideSpellOutput_(hideSpellOutput) {}
    // A prepared mode's components point at its own engine and lists, so a
    // copy or a move would point into the object it came from.
    ModeProcessorBase(const ModeProcessorBase&) = delete;
    ModeProcessorBase& operator=(const ModeProcessorBase&) = delete;

    const char* modeCode() const override { return code_; }
    const char* description() const override { return description_; }
    const FieldNames& outputSpellFields() const override { return outputSpellFields_; }
    const FieldNames& outputEpisodeFields() const override { return outputEpisodeFields_; }
    const FieldNames& inputSpellFields() const override { return inputSpellFields_; }
    const FieldNames& inputEpisodeFields() const override { return inputEpisodeFields_; }
    int32_t maxEpisodes() const override { return maxEpisodes_; }
    bool hideSpellOutput() const override { return hideSpellOutput_; }

protected:
    // Every preparation starts the lists afresh, so each name appears once.
    void setFieldLists(FieldNames inputEpisode, FieldNames outputSpell, FieldNames outputEpisode) {
        inputSpellFields_.clear();
        inputEpisodeFields_ = std::move(inputEpisode);
        outputSpellFields_ = std::move(outputSpell);
        outputEpisodeFields_ = std::move(outputEpisode);
    }

private:
    const char* code_;
    const char* description_;
    int32_t maxEpisodes_;
    bool hideSpellOutput_;
    FieldNames inputSpellFields_, inputEpisodeFields_, outputSpellFields_, outputEpisodeFields_;
};

}  // namespace casemix
