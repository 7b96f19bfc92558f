// SPDX-License-Identifier: BSD-3-Clause
#include "util/basicexception.h"

#include <system_error>
#include <utility>

// ErrorTime comes from Now(), so it records the local wall-clock time at which the exception was
// built, not when the failure was caught.
EBasicException::EBasicException(const std::string& message, int code, std::string className,
                                 std::string methodName)
    : std::runtime_error(message),
      ErrorTime(Now()),
      ErrorClassName(std::move(className)),
      ErrorMethodName(std::move(methodName)),
      ErrorCode(code)
{
}

EBasicException::EBasicException(const std::exception& other, int code, std::string className,
                                 std::string methodName)
    : EBasicException(std::string(other.what()), code, std::move(className), std::move(methodName))
{
    // This runs after the delegated constructor has set every other field; SystemReasonOf lets a
    // reason pass through any number of wrappings, and it stays empty when other carries none.
    SystemReason = SystemReasonOf(other);
}

ESystemFailure::ESystemFailure(const std::string& message, int error)
    : std::runtime_error(message)
    , FReason(SystemErrorText(error))
{
}

std::string SystemErrorText(int error)
{
    // The generic category maps errno values to the standard text, so EACCES gives "Permission
    // denied".
    return std::generic_category().message(error);
}

std::string SystemReasonOf(const std::exception& e)
{
    if (const auto* system = dynamic_cast<const ESystemFailure*>(&e))
        return system->Reason();
    if (const auto* basic = dynamic_cast<const EBasicException*>(&e))
        return basic->SystemReason;
    return {};
}
