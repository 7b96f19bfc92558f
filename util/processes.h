// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// Whether a process runs: the one platform call that the clean-up of files
// left by killed runs needs.

// True while a process of that id runs (or exists and belongs to another user).
bool ProcessRuns(long pid);
