// A grouper closes its handle once when it goes, unless the command left
// it open for the rest of the process.
#include <gtest/gtest.h>

#include <string>

#include "cli/GrouperApi.h"

namespace casemix::cli {
namespace {

int closes = 0;
casemix_grouper* const kHandle = reinterpret_cast<casemix_grouper*>(0x1000);

GrouperApi countingApi() {
    GrouperApi api;
    api.open = [](const char*, const casemix_options*, casemix_status* status) -> casemix_grouper* {
        if (status != nullptr) *status = casemix_status{CASEMIX_OK, nullptr};
        return kHandle;
    };
    api.close = [](casemix_grouper* handle) {
        if (handle == kHandle) ++closes;
    };
    api.statusClear = [](casemix_status*) {};
    return api;
}

TEST(Grouper, ClosesItsHandleOnceUnlessLeftOpenUntilExit) {
    const struct Case {
        const char* name;
        int leaveOpen;  // calls of leaveOpenAtExit
        int closes;
    } cases[] = {
        {"a grouper that goes is closed", 0, 1},
        {"a grouper left open is not closed when it goes", 1, 0},
        {"leaving it open twice changes nothing", 2, 0},
    };
    const GrouperApi api = countingApi();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closes = 0;
        OpenStatus status;
        {
            auto grouper = Grouper::open(api, "tables/", status);
            ASSERT_NE(grouper, nullptr);
            for (int i = 0; i < c.leaveOpen; ++i) grouper->leaveOpenAtExit();
        }
        EXPECT_EQ(closes, c.closes);
    }
}

}  // namespace
}  // namespace casemix::cli
