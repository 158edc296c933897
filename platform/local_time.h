// Local time of a calendar time, thread-safe on every system (localtime_r on
// POSIX, localtime_s on Windows).
#pragma once

#include <chrono>
#include <ctime>
#include <string>

std::tm HoraLocal(std::time_t t);
// Local time in ISO 8601 with the UTC offset: 2024-05-01T12:00:05+02:00.
std::string MarcaTiempo(std::chrono::system_clock::time_point t);
