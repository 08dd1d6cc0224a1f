#pragma once
// A small synthetic set, loaded once for the test program: thousands of
// codes in hundreds of lists, many codes in several, rule sets of every
// rule type and trigger lists of every component.

#include <gtest/gtest.h>

#include "reference/ReferenceDatabase.h"
#include "tablefiles/SyntheticTables.h"

namespace casemix::testing {

inline const ReferenceDatabase& smallSyntheticTables() {
    static const ReferenceDatabase* db = [] {
        auto* loaded = new ReferenceDatabase;
        PlainTextTables texts = synthesizeTables({0.05, 3});
        EXPECT_TRUE(loaded->loadFrom(texts)) << loaded->failureReason();
        return loaded;
    }();
    return *db;
}

}  // namespace casemix::testing
