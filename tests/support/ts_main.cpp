// The test binaries' main: GoogleTest's, plus the end of each test and test
// suite removing the temporary folders made in it, whatever the outcome, and,
// in the binaries that link the game's wiring, that wiring put back.
#include <gtest/gtest.h>

#include "tests/support/ts_temp.h"

// Defined by ts_wiring.cpp where a binary links trelvane_test_wiring; null
// in the binaries below the game, which have no wiring to put back.
void ts_wiring_restore(void) __attribute__((weak));

namespace {

void restore_wiring(void)
{
    if (ts_wiring_restore)
        ts_wiring_restore();
}

int scope_level(void)
{
    const testing::UnitTest *u = testing::UnitTest::GetInstance();
    if (u->current_test_info())
        return 2;
    return u->current_test_suite() ? 1 : 0;
}

// GoogleTest's listener interface is the one way to hear a test end after
// its TearDown, also when it failed.
struct temp_cleanup : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override
    {
        ts_temp_end_scope(2);
        restore_wiring();
    }
    void OnTestSuiteEnd(const testing::TestSuite &) override { ts_temp_end_scope(1); }
};

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    ts_temp_scope_level = scope_level;
    restore_wiring();
    testing::UnitTest::GetInstance()->listeners().Append(new temp_cleanup);
    return RUN_ALL_TESTS();
}
