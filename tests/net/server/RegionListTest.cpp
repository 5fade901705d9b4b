// The room server's --regions flag: good lists parse, bad ones say what is wrong.
#include <gtest/gtest.h>

#include "net/server/RegionList.h"

namespace net {
namespace {

// Runs one well-formed list through ParseRegions, checking that entries keep their order and that
// port 0 is accepted, then a table of malformed lists, each paired with a fragment its error
// message must contain.
TEST(RegionList, ParsesGoodListsAndExplainsBadOnes) {
    std::string error;
    auto regions = ParseRegions("eu:5056,us:5057,local:0", error);
    ASSERT_TRUE(regions) << error;
    ASSERT_EQ(regions->size(), 3u);
    EXPECT_EQ((*regions)[1].code, "us");
    EXPECT_EQ((*regions)[1].port, 5057);
    EXPECT_EQ((*regions)[2].port, 0);

    struct Case {
        const char* text;
        const char* error;
    };
    // 70000 is past 65535, the largest 16-bit port. A trailing comma leaves an empty last entry,
    // which gets the same message as an empty list.
    const Case bad[] = {
        {"", "is not CODE:PORT"},
        {"eu", "is not CODE:PORT"},
        {"eu:", "bad port"},
        {"eu:70000", "bad port"},
        {"eu:12x", "bad port"},
        {"EU:5056", "lowercase"},
        {"eu:5056,eu:5057", "listed twice"},
        {"eu:5056,us:5056", "used by two regions"},
        {"eu:5056,", "is not CODE:PORT"},
    };
    for (const Case& c : bad) {
        // The string is shared by all cases; without clearing, a message left by the previous case
        // could satisfy this one's search.
        error.clear();
        EXPECT_FALSE(ParseRegions(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
}  // namespace net
