// kavro-collect export: what a history file holds, in a form another system
// takes in.
//
//   kavro-collect export --history FILE [--meter NAME] [--from T] [--to T]
//                        --format line|ha-statistics|consumption [--period P] [--utc]
//                        [--output FILE]
//
// T is ISO 8601 in UTC unless it carries an offset: 2026-12-01,
// 2026-12-01T08:00, 2026-12-01T08:00:00Z, 2026-12-01T09:00:00+01:00. --from
// is included, --to is not. Without --output the text goes to standard
// output; with it the file gets the whole text or, on any failure, is left
// as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavro::collect {

// The command after "export"; the exit status (0, 1 failure, 2 bad command line).
int OrdenExportar(const std::vector<std::string>& args);

// T as above, in ms since 1970-01-01 UTC; false when it is not such a time.
bool LeerTiempoExportar(const std::string& texto, std::int64_t& ms);

}  // namespace kavro::collect
