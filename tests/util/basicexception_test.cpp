// SPDX-License-Identifier: BSD-3-Clause
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "util/basicexception.h"
#include "util/datetime.h"

// These checks cover the message, code, class and method, and that ErrorTime falls between two
// calls to Now(). The second constructor takes what() from another std::exception while keeping
// its own class and method names.
TEST(BasicException, CarriesTheContextsAndTakesOverAnotherMessage)
{
    const TDateTime before = Now();
    const EBasicException e("Boom", 7, "TSomeClass", "SomeMethod");
    EXPECT_EQ(std::string(e.what()), "Boom");
    EXPECT_EQ(e.ErrorClassName, "TSomeClass");
    EXPECT_EQ(e.ErrorMethodName, "SomeMethod");
    EXPECT_EQ(e.ErrorCode, 7);
    EXPECT_GE(e.ErrorTime, before);
    EXPECT_LE(e.ErrorTime, Now());

    const EBasicException wrapped(std::runtime_error("Inner"), 0, "TOuter", "Outer");
    EXPECT_EQ(std::string(wrapped.what()), "Inner");
    EXPECT_EQ(wrapped.ErrorClassName, "TOuter");
    EXPECT_EQ(wrapped.ErrorMethodName, "Outer");
}
