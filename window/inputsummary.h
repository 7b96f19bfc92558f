// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// What the status bar says of a text once it is read: its format, the station
// and the elements (the file's own for IAGA-2002, the settings' for the line
// format, which names neither), and its samples apart from its other lines.
#include <QString>
#include <string>

struct TInputSummary;

// idc, comp: the settings' observatory code and components, for a text that names none.
QString InputSummaryText(const TInputSummary& summary, const std::string& idc, const std::string& comp);
