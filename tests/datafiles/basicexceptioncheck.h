// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Checks an EBasicException's message and its two context texts at once.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "testhelpers.h"
#include "util/basicexception.h"

#define EXPECT_BASIC_EXCEPTION(statement, message, className, methodName)                                \
    EXPECT_THROW_CHECKED(statement, EBasicException, {                                                   \
        EXPECT_EQ(std::string(e.what()), std::string(message));                                         \
        EXPECT_EQ(e.ErrorClassName, std::string(className));                                            \
        EXPECT_EQ(e.ErrorMethodName, std::string(methodName));                                          \
        EXPECT_EQ(e.ErrorCode, 0);                                                                      \
    })

// The platform's text for an I/O error number, as the file classes put it in their messages.
inline std::string IoReason(int error)
{
    return std::generic_category().message(error);
}
