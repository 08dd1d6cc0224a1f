#include "reference/CompactText.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace casemix {
namespace {

// Texts on either side of the fifteen bytes kept in place, with a zero byte
// and a byte that looks like the mark of a text on the heap.
const std::vector<std::string> kTexts = {
    "", "U", "UZ05", "AA22A", "123456789012345", "1234567890123456", std::string(300, 'x'),
    std::string("A\0B", 3), std::string(14, 'y') + '\x7F', std::string(15, 'z') + '\x7F',
};

TEST(CompactText, KeepsEveryTextWhole) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.size());
        const CompactText held(text);
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        EXPECT_EQ(std::string(held), text);

        CompactText copied(held);
        EXPECT_EQ(copied.view(), text);
        CompactText moved(std::move(copied));
        EXPECT_EQ(moved.view(), text);
        EXPECT_TRUE(copied.empty());  // NOLINT: a moved-from text is left empty

        // Assigning over a text of the other kind (in place or on the heap).
        for (const std::string& before : kTexts) {
            CompactText assigned(before);
            assigned = held;
            EXPECT_EQ(assigned.view(), text);
            CompactText taken(before);
            taken = CompactText(text);
            EXPECT_EQ(taken.view(), text);
        }
        CompactText self(text);
        const CompactText& same = self;
        self = same;
        EXPECT_EQ(self.view(), text);
    }
}

TEST(CompactText, ComparesAsItsText) {
    for (const std::string& a : kTexts) {
        for (const std::string& b : kTexts) {
            const CompactText left(a), right(b);
            EXPECT_EQ(left == right, a == b) << a << " / " << b;
            EXPECT_EQ(left < right, a < b) << a << " / " << b;
            EXPECT_EQ(left == b, a == b);
        }
    }
    EXPECT_EQ("PBC" + CompactText("AB12"), "PBCAB12");
    EXPECT_TRUE(CompactText("UZ05").starts_with("UZ"));
    EXPECT_EQ(CompactText("AA22A").substr(0, 3), "AA2");
}

}  // namespace
}  // namespace casemix
