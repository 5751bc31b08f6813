// Test helper: the backlog's records as strings, read by walking back from
// the end, oldest first; a code record is shown with its backslash.
#pragma once
#include <string>
#include <vector>

#include "graphics/backlog.h"

namespace backlog_test {

inline std::vector<std::string> Records() {
    std::vector<std::string> records;
    for (int32_t at = FindBacklogRecordBefore(kBacklogEnd); at >= 0; at = FindBacklogRecordBefore(at))
        records.insert(records.begin(), (IsBacklogCodeRecord(at) ? "\\" : "") + GetBacklogRecordString(at));
    return records;
}

// The records joined with blanks.
inline std::string RecordText() {
    std::string out;
    for (const std::string& r : Records()) out += (out.empty() ? "" : " ") + r;
    return out;
}

}  // namespace backlog_test
