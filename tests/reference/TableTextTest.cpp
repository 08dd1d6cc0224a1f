#include "tableformat/TableText.h"

#include <string>

#include <gtest/gtest.h>

namespace casemix {
namespace {

TEST(TableText, ControlBytesOtherThanSpacingAreNotText) {
    for (const unsigned char b : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x41, 0x7E, 0x80, 0xC3, 0xFF})
        EXPECT_TRUE(isTableTextByte(b)) << int(b);
    for (const unsigned char b : {0x00, 0x01, 0x08, 0x0E, 0x1B, 0x1F, 0x7F}) EXPECT_FALSE(isTableTextByte(b)) << int(b);
}

// Bytes are judged sixteen at a time and the rest one by one: every byte
// value, at the start, the middle and the end of a block and in the tail
// past the last whole block, is found where it is, and only a byte that is
// not text stops the search.
TEST(TableText, TheFirstByteThatIsNotTextIsFoundWhereverItIs) {
    constexpr size_t kLength = 70;   // four whole blocks and a tail of six
    constexpr size_t kLaterBad = 66;  // in the tail
    for (const size_t at : {size_t{0}, size_t{7}, size_t{15}, size_t{16}, size_t{47}, size_t{63}, size_t{64}, size_t{69}}) {
        for (int value = 0; value < 256; ++value) {
            std::string text(kLength, 'a');
            if (at < kLaterBad) text[kLaterBad] = '\x01';
            text[at] = static_cast<char>(value);
            const size_t expected = !isTableTextByte(static_cast<unsigned char>(value)) ? at
                                    : at < kLaterBad                                     ? kLaterBad
                                                                                         : std::string::npos;
            EXPECT_EQ(firstNonTextByte(text), expected) << "byte " << value << " at " << at;
        }
    }
    EXPECT_EQ(firstNonTextByte(""), std::string::npos);
    EXPECT_EQ(firstNonTextByte(std::string(4096, 'x')), std::string::npos);
}

}  // namespace
}  // namespace casemix
