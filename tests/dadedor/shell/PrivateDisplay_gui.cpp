// A test run in a copy on a private display fails when the copy ran some other test or none:
// a copy that matched no test would otherwise exit 0 and pass unseen.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/PrivateDisplay.h"

TEST(PrivateDisplayTest, ACopyThatRunsNoTestFails)
{
    if (!qEnvironmentVariableIsEmpty("SYLVA_PRIVATE_DISPLAY"))
        return;  // inside a copy the call starts none
    EXPECT_NONFATAL_FAILURE(RunTestOnPrivateDisplay("PrivateDisplayTest.NoSuchTest", 60000),
                            "did not run PrivateDisplayTest.NoSuchTest");
}
