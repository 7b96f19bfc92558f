/*
 * Builds the core's exception: the message goes to std::runtime_error, Now() stamps the time of
 * construction, and the class and method names are moved in.
 */
#include "datafiles/basicexception.h"

#include <utility>

EBasicException::EBasicException(const std::string& message, int code, std::string className,
                                 std::string methodName)
    : std::runtime_error(message),
      ErrorTime(Now()),
      ErrorClassName(std::move(className)),
      ErrorMethodName(std::move(methodName)),
      ErrorCode(code)
{
}

// Delegates, so both constructors stamp the time and fill the fields the same way.
EBasicException::EBasicException(const std::exception& other, int code, std::string className,
                                 std::string methodName)
    : EBasicException(std::string(other.what()), code, std::move(className), std::move(methodName))
{
}
