#pragma once
// One fault found in a record, and the fixed catalogue of messages and
// section names that its code and section index.

#include <cstdint>
#include <string>

namespace casemix {

enum ErrorCode : int32_t {
    None = 0,
    BackwardsCompatibility = 1,  // message entry: the value carries its own text
    IsBlank = 2,
    IsInvalid = 3,
    UZ01 = 4,
    UZ02 = 5,
    NotUniqueInSpell = 6,
    SpellExceedsEpisodes = 7,
    RisesMoreThanExpected = 8,
    FallsInSpell = 9,
    InconsistentInSpell = 10,
    UZ05 = 11,
    UZ06 = 12,
    UZ14 = 13,
    UZ11 = 14,
    UZ21 = 15,
    UZ13 = 16,
    UZ03 = 17,
    UZ04 = 18,
    UZ15 = 19,
};

enum Section : int32_t { EpisodeSection = 0, SpellSection = 1 };

struct ErrorEntry {
    std::string field;
    std::string value;
    std::string index;
    int32_t code = None;
    int32_t section = EpisodeSection;

    bool operator==(const ErrorEntry&) const = default;
};

// The catalogue text of a code; "" for a code outside the catalogue.
const char* errorMessage(int32_t code);
// "episode" or "spell"; "" for any other index.
const char* sectionName(int32_t section);

// The three forms every producer uses.
ErrorEntry indexedError(std::string field, std::string value, int32_t index, int32_t code, int32_t section);
ErrorEntry plainError(std::string field, std::string value, int32_t code, int32_t section);
ErrorEntry messageError(std::string subject, std::string message);

}  // namespace casemix
