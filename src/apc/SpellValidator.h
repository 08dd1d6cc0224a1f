#pragma once
// Checks a spell as a whole: its number of episodes, admission details that
// must agree between consecutive episodes, ages that may only rise as time
// allows, and episode identifiers that must be unique. Its own field rules
// report in the spell section.

#include <string>
#include <vector>

#include "grouping/EpisodeValidator.h"

namespace casemix {

class SpellValidator : public EpisodeValidator {
public:
    static constexpr size_t kMaxEpisodes = 87;

    explicit SpellValidator(const ReferenceDatabase& database) : EpisodeValidator(database) {}
    int32_t sectionIndex() const override { return SpellSection; }

    // Fields whose values must be present and equal in consecutive episodes, checked in this order.
    void addConsistencyField(std::string fieldName) { consistencyFields_.push_back(std::move(fieldName)); }

    // True when the spell passes every check and the field rules.
    bool validate(SpellRecord& spell) const;

private:
    // The checks between consecutive episodes; false when they must stop the validation.
    bool compareConsecutiveEpisodes(SpellRecord& spell, bool& result) const;

    std::vector<std::string> consistencyFields_;
};

}  // namespace casemix
