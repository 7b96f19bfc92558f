// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The exception type of the output files and of the core in general.
#include <stdexcept>
#include <string>

#include "util/datetime.h"

class EBasicException : public std::runtime_error {
public:
    EBasicException(const std::string& message, int code, std::string className, std::string methodName);
    // Takes over the other exception's message.
    EBasicException(const std::exception& other, int code, std::string className, std::string methodName);

    TDateTime ErrorTime;
    std::string ErrorClassName;
    std::string ErrorMethodName;
    int ErrorCode;
    // The system's reason, taken over from the failure this one wraps.
    std::string SystemReason;
};

// A failure of a system call whose reason is kept apart from the message, so
// that the message stays the operator's text and a console can add the reason.
class ESystemFailure : public std::runtime_error {
public:
    ESystemFailure(const std::string& message, int error);
    // The system's text for the error number, e.g. "Permission denied".
    const std::string& Reason() const { return FReason; }

private:
    std::string FReason;
};

// The system's text for an error number, e.g. "Permission denied".
std::string SystemErrorText(int error);

// The system's reason carried by e, or an empty text.
std::string SystemReasonOf(const std::exception& e);
