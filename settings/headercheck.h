#pragma once
// The check of the header texts before a run: every IMFV1.22 header puts them
// in fixed columns, so a text shorter than its field would move every later
// column, and the observatory code also names the files' extension.
#include <cstddef>
#include <string>

#include "datafiles/basicexception.h"

// A header text the day files cannot use. what() names the field, the text and
// the field's width, e.g. Colatitude "45" is shorter than its field of 4 characters.
class EHeaderTextError : public EBasicException {
public:
    EHeaderTextError(const std::string& message, std::string key, std::size_t width);

    std::string Key;   // the settings key: IDC, COMP, GIN, COLA, LONG or DECBAS
    std::size_t Width; // the field's width in characters
};

// Checks the six header texts (the globals HeaderIDC ... HeaderDECBAS, or the
// texts given, in that order): each must fill its field (3, 4, 3, 4, 4, 6
// characters; a longer text is cut anyway), and the observatory code must serve
// as a file extension (no '/', '\\', '.' or control character). Raises
// EHeaderTextError for the first text that fails.
void CheckHeaderTexts();
void CheckHeaderTexts(const std::string& idc, const std::string& comp, const std::string& gin,
                      const std::string& cola, const std::string& lon, const std::string& decbas);
