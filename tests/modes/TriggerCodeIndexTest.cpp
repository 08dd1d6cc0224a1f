// The trigger code index finds the groups of exactly the code looked up,
// short or long.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/TriggerCodeIndex.h"

namespace casemix {
namespace {

TEST(TriggerCodeIndexTest, FindsTheGroupsOfTheCodeAndNoOther) {
    TriggerCodeMap codes;
    const std::vector<std::string> listed = {"", "HD", "H", "HDX", "ABCDEFG", "ABCDEFGH", "ABCDEFGHIJ"};
    for (size_t i = 0; i < listed.size(); ++i) codes[listed[i]].resize(i + 1);
    TriggerCodeIndex index;
    EXPECT_EQ(index.find("HD"), nullptr);
    index.build(codes);
    for (const std::string& code : listed) EXPECT_EQ(index.find(code), &codes.at(code)) << code;
    for (const char* code : {"hd", "D", "HDXY", "ABCDEF", "ABCDEFGI", "ABCDEFGHI", " "})
        EXPECT_EQ(index.find(code), nullptr) << code;
    index.reset();
    EXPECT_EQ(index.find("HD"), nullptr);
}

}  // namespace
}  // namespace casemix
