// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The window's wording of a run's question about an input line: the line
// number said to count from 0 (as the pane's first line is line 0), and for a
// break in the one-second series how far the samples jump, so that the
// operator sees at once whether a minute or a day is missing.
#include <QString>
#include <string>

class TLineText;

// message: the run's question about input line lineIndex of text.
QString PromptText(const std::string& message, const TLineText& text, int lineIndex);
