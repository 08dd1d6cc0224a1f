#include "criticalcare/NccWeightBand.h"

#include <cstdint>

namespace casemix {
namespace {

constexpr size_t kMaxDigitsPerSide = 3;
// Weights are compared in thousandths, which three decimals hold exactly.
constexpr int32_t kLowBandLimit = 2000;
constexpr int32_t kUsableLimit = 10000;

// The weight in thousandths; false for a text that is not a usable number.
bool readThousandths(std::string_view text, int32_t& thousandths) {
    int32_t whole = 0, fraction = 0;
    size_t wholeDigits = 0, fractionDigits = 0;
    bool point = false;
    for (char c : text) {
        if (c == '.') {
            if (point) return false;
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (point) {
                fraction = fraction * 10 + (c - '0');
                if (++fractionDigits > kMaxDigitsPerSide) return false;
            } else {
                whole = whole * 10 + (c - '0');
                if (++wholeDigits > kMaxDigitsPerSide) return false;
            }
        } else {
            return false;
        }
    }
    if (wholeDigits + fractionDigits == 0) return false;  // "" and "." are no number
    for (size_t d = fractionDigits; d < kMaxDigitsPerSide; ++d) fraction *= 10;
    thousandths = whole * 1000 + fraction;
    return true;
}

}  // namespace

std::string weightBand(std::string_view weight) {
    int32_t thousandths = 0;
    if (!readThousandths(weight, thousandths) || thousandths <= 0 || thousandths >= kUsableLimit)
        return std::string(weight);
    return thousandths <= kLowBandLimit ? "0001_2000" : "2001_9999";
}

std::string* deriveWeightBand(EpisodeRecord& day) {
    const std::string* weight = day.findValue("PerWt");
    std::string* band = day.findValue("PerWtBand");
    if (weight == nullptr || band != nullptr) return band;  // a band given with the day stands
    return &day.values.try_emplace("PerWtBand", weightBand(*weight)).first->second;
}

}  // namespace casemix
