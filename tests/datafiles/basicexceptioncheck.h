#pragma once
// Checks an EBasicException's message and its two context texts at once.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "datafiles/basicexception.h"

#define EXPECT_BASIC_EXCEPTION(statement, message, className, methodName)                                \
    do {                                                                                                  \
        try {                                                                                             \
            statement;                                                                                    \
            ADD_FAILURE() << "no exception from " #statement;                                            \
        } catch (const EBasicException& e) {                                                              \
            EXPECT_EQ(std::string(e.what()), std::string(message));                                       \
            EXPECT_EQ(e.ErrorClassName, std::string(className));                                          \
            EXPECT_EQ(e.ErrorMethodName, std::string(methodName));                                        \
            EXPECT_EQ(e.ErrorCode, 0);                                                                    \
        } catch (const std::exception& e) {                                                               \
            ADD_FAILURE() << "wrong exception type from " #statement ": " << e.what();                   \
        }                                                                                                 \
    } while (false)

// The platform's text for an I/O error number, as the file classes put it in their messages.
inline std::string IoReason(int error)
{
    return std::generic_category().message(error);
}
