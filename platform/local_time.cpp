/*
 * Turns calendar times into local fields and into a text with a UTC offset.
 */
#include "platform/local_time.h"

std::tm HoraLocal(std::time_t t) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

std::string MarcaTiempo(std::chrono::system_clock::time_point t) {
    const std::time_t segundos = std::chrono::system_clock::to_time_t(t);
    const std::tm local = HoraLocal(segundos);
    char fecha[32], zona[8];
    std::strftime(fecha, sizeof fecha, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zona, sizeof zona, "%z", &local);  // +0200
    const std::string z = zona;
    // A five-character offset gets its colon: "+0200" becomes "+02" + ":" + "00". One of another
    // length, even empty, is appended unchanged.
    return fecha + (z.size() == 5 ? z.substr(0, 3) + ":" + z.substr(3) : z);
}
