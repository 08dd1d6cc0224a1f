// A large table is deciphered in pieces on threads at once: what comes out,
// and where its first byte that is not text is found, must be what one
// pass over the whole file gives, wherever the pieces fall.
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "reference/DecipheredTable.h"
#include "tablefiles/TableCipher.h"

namespace casemix {
namespace {

using testing::TempFolder;

const std::string kPassPhrase = "QZ_0042marmoset";

std::string rows(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "Core1,OPCS,W" + std::to_string(i % 1000) + ",R1,HC11A,,TRUE,\n";
    return text;
}

// The text with a byte no table holds at each given offset.
std::string withNoise(std::string text, std::initializer_list<size_t> offsets) {
    for (size_t at : offsets) text[at] = '\x01';
    return text;
}

TEST(DecipheredTable, InPiecesAsInOnePass) {
    const std::string plain = rows(600);  // about 24 KiB
    // The last line feed followed, in the last block, by bytes that are never judged.
    std::string padded = rows(3) + "a,b\n\x01\x02\x03";
    padded.insert(0, (8 - padded.size() % 8) % 8, 'x');
    struct Case {
        const char* name;
        std::string text;
        bool damaged;
    } cases[] = {
        {"whole text", plain, false},
        {"damage in a late piece", withNoise(plain, {plain.size() - 5000}), true},
        {"the earlier of two damaged pieces names the damage", withNoise(plain, {9000, plain.size() - 100}), true},
        {"damage on the first byte of a piece", withNoise(plain, {(plain.size() + 7) / 8 / 2 * 8}), true},
        {"noise from the start", withNoise(plain, {3}), true},
        {"padding after the last line feed is not judged", padded, false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cipherText;
        ASSERT_TRUE(encipherTableText(c.text, kPassPhrase, cipherText));
        folder.write("T.csv.enc", cipherText);
        DecipherOptions inOne;
        inOne.pieces = 1;
        const DecipheredTable one = decipherTable(folder.file("T.csv.enc"), kPassPhrase, inOne);
        ASSERT_EQ(one.failure, "");
        EXPECT_EQ(one.damage.empty(), !c.damaged) << one.damage;
        for (const unsigned pieces : {2u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(pieces) + " pieces");
            DecipherOptions inPieces;
            inPieces.bytesPerPiece = 1024;
            inPieces.pieces = pieces;
            const DecipheredTable many = decipherTable(folder.file("T.csv.enc"), kPassPhrase, inPieces);
            EXPECT_EQ(many.text(), one.text());
            EXPECT_EQ(many.readable, one.readable);
            EXPECT_EQ(many.damage, one.damage);
            EXPECT_EQ(many.damagedFromStart, one.damagedFromStart);
        }
    }
}

}  // namespace
}  // namespace casemix
