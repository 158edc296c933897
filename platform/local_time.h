// Local time of a calendar time, thread-safe on every system (localtime_r on
// POSIX, localtime_s on Windows).
#pragma once

#include <ctime>

std::tm HoraLocal(std::time_t t);
