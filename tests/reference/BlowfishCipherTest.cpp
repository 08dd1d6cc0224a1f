// The cipher against the published Blowfish test vectors, and the byte
// order of the table files: each 32-bit half is a little-endian word.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tableformat/BlowfishCipher.h"
#include "tablefiles/TableCipher.h"

namespace casemix {
namespace {

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The published vectors write each half most significant byte first.
std::string toFileOrder(std::string block) {
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    std::swap(block[4], block[7]);
    std::swap(block[5], block[6]);
    return block;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

void PrintTo(const Vector& c, std::ostream* out) { *out << c.key; }

class BlowfishVectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(BlowfishVectorTest, EnciphersAndDeciphersPublishedBlock) {
    const Vector& v = GetParam();
    BlowfishCipher cipher;
    ASSERT_TRUE(cipher.setKey(fromHex(v.key)));
    std::string block = toFileOrder(fromHex(v.plain));
    cipher.encipher(reinterpret_cast<uint8_t*>(block.data()), 1);
    EXPECT_EQ(block, toFileOrder(fromHex(v.cipher)));
    cipher.decipher(reinterpret_cast<uint8_t*>(block.data()), 1);
    EXPECT_EQ(block, toFileOrder(fromHex(v.plain)));
}

INSTANTIATE_TEST_SUITE_P(
    Published, BlowfishVectorTest,
    ::testing::Values(Vector{"0000000000000000", "0000000000000000", "4EF997456198DD78"},
                      Vector{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                      Vector{"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                      Vector{"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
                      Vector{"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                      Vector{"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
                      // Variable key lengths; a pass phrase has 15 bytes.
                      Vector{"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
                      Vector{"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
                      Vector{"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210",
                             "05044B62FA52D080"},
                      // Pass phrases UU_8454zgtabthd and XW_9196fvcfodxu, whose
                      // S-boxes repeat an entry: some libraries call such keys weak
                      // and refuse them, the published schedule keys them as any other.
                      Vector{"55555F383435347A67746162746864", "0000000000000000", "418E6F2150D166DB"},
                      Vector{"58575F39313936667663666F647875", "0000000000000000", "7EE4EEBA6A91F6DA"}));

TEST(BlowfishCipherTest, ZeroBlockOfZeroKeyInFileOrder) {
    // Written out by hand: 4EF99745 and 6198DD78 stored low byte first.
    BlowfishCipher cipher;
    ASSERT_TRUE(cipher.setKey(std::string(8, '\0')));
    uint8_t block[8] = {0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61};
    cipher.decipher(block, 1);
    EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(8, 0));
}

TEST(BlowfishCipherTest, KeyBytesAfterTheSeventySecondAreNotUsed) {
    const std::string key72(72, 'k');
    BlowfishCipher a, b;
    ASSERT_TRUE(a.setKey(key72));
    ASSERT_TRUE(b.setKey(key72 + "ignored"));
    uint8_t x[8] = {1, 2, 3, 4, 5, 6, 7, 8}, y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    a.encipher(x, 1);
    b.encipher(y, 1);
    EXPECT_EQ(std::vector<uint8_t>(x, x + 8), std::vector<uint8_t>(y, y + 8));
}

TEST(BlowfishCipherTest, ManyBlocksAtOnceDecipherAsEachOnItsOwn) {
    // Runs of blocks are deciphered in pieces: lengths around the piece size.
    std::mt19937 random(7);
    for (size_t blocks : {size_t(1), size_t(2), size_t(8191), size_t(8192), size_t(8193), size_t(20000)}) {
        SCOPED_TRACE(blocks);
        std::vector<uint8_t> plain(blocks * 8);
        for (uint8_t& b : plain) b = uint8_t(random());
        BlowfishCipher cipher;
        ASSERT_TRUE(cipher.setKey("QZ_0042marmoset"));
        std::vector<uint8_t> text = plain;
        for (size_t i = 0; i < blocks; ++i) cipher.encipher(text.data() + i * 8, 1);
        std::vector<uint8_t> oneByOne = text;
        for (size_t i = 0; i < blocks; ++i) cipher.decipher(oneByOne.data() + i * 8, 1);
        cipher.decipher(text.data(), blocks);
        EXPECT_EQ(text, plain);
        EXPECT_EQ(oneByOne, plain);
    }
}

TEST(BlowfishCipherTest, EmptyPassPhraseCannotKeyTheCipher) {
    BlowfishCipher cipher;
    EXPECT_FALSE(cipher.setKey(""));
    std::string out;
    EXPECT_FALSE(encipherTableText("a,b\n", "", out));
}

TEST(TableCipherTest, PadsTheLastBlockWithLineFeedsAndRoundTrips) {
    struct Case {
        std::string plain;
        std::string padded;
    };
    const std::vector<Case> cases = {{"", ""},
                                     {"a,b\n", "a,b\n\n\n\n\n"},
                                     {"1234567\n", "1234567\n"},
                                     {"no line feed", "no line feed\n\n\n\n"}};
    for (const Case& c : cases) {
        std::string cipherText, plain;
        ASSERT_TRUE(encipherTableText(c.plain, "AB_1234abcdefgh", cipherText));
        EXPECT_EQ(cipherText.size(), c.padded.size());
        if (!c.plain.empty()) {
            EXPECT_NE(cipherText.substr(0, 8), c.padded.substr(0, 8));
        }
        ASSERT_TRUE(decipherTableText(cipherText, "AB_1234abcdefgh", plain));
        EXPECT_EQ(plain, c.padded);
    }
}

TEST(TableCipherTest, TextOfPartialBlocksIsNotDeciphered) {
    std::string plain;
    EXPECT_FALSE(decipherTableText("1234567", "AB_1234abcdefgh", plain));
}

}  // namespace
}  // namespace casemix
