#pragma once
// The exception type of the output files and of the core in general.
#include <stdexcept>
#include <string>

#include "datafiles/datetime.h"

class EBasicException : public std::runtime_error {
public:
    EBasicException(const std::string& message, int code, std::string className, std::string methodName);
    // Takes over the other exception's message.
    EBasicException(const std::exception& other, int code, std::string className, std::string methodName);

    TDateTime ErrorTime;
    std::string ErrorClassName;
    std::string ErrorMethodName;
    int ErrorCode;
};
