#include "screens/measurement_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "meter/register_map.h"
#include "platform/local_time.h"

namespace {

constexpr int ASTERISCOS = 70;

// A value in fixed point with six decimals, from the float widened to double:
// what "%f" gives, but always with a decimal point whatever the C locale.
void AnadirNumero(std::string& texto, float valor) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(valor), std::chars_format::fixed, 6);
    texto.append(buffer, r.ec == std::errc{} ? r.ptr : buffer);
}

void AnadirCircuito(std::string& texto, int n, const float* datos, const float* energia) {
    texto += "Circuito ";
    texto += static_cast<char>('0' + n);
    texto += ":\nTensi\xF3n: ";
    AnadirNumero(texto, datos[kavro::IDX_TENSION]);
    texto += " V, Corriente: ";
    AnadirNumero(texto, datos[kavro::IdxCorriente(n)]);
    texto += " A, Potencia: ";
    AnadirNumero(texto, datos[kavro::IdxPotencia(n)]);
    texto += " kW, Energ\xED" "a: ";
    AnadirNumero(texto, energia[kavro::IdxBloque1(n)]);
    texto += " kWh\n";
}

}  // namespace

HoraDelDia HoraActual() {
    const std::time_t ahora = std::time(nullptr);
    const std::tm local = HoraLocal(ahora);
    return HoraDelDia{local.tm_hour, local.tm_min, local.tm_sec};
}

std::string RegistroMedidas(const HoraDelDia& hora, const float* datos, const float* energia) {
    std::string texto(ASTERISCOS, '*');
    char linea[16];
    std::snprintf(linea, sizeof linea, "\n%02d:%02d:%02d\n", hora.horas, hora.minutos, hora.segundos);
    texto += linea;
    AnadirCircuito(texto, 1, datos, energia);
    AnadirCircuito(texto, 2, datos, energia);
    return texto;
}

int EscribirRegistroMedidas(const char* archivo, const std::string& registro, std::string* motivo) {
    // Text mode: on systems whose line end is "\r\n" each '\n' becomes one.
    std::FILE* f = std::fopen(archivo, "a");
    if (f == nullptr) {
        if (motivo != nullptr) *motivo = std::strerror(errno);
        return -1;
    }
    std::fseek(f, 0, SEEK_END);
    const long inicio = std::ftell(f);
    int error = 0;
    if (std::fwrite(registro.data(), 1, registro.size(), f) != registro.size()) error = errno;
    if (std::fflush(f) != 0 && error == 0) error = errno;
    if (std::fclose(f) != 0 && error == 0) error = errno;
    if (error == 0) return 1;
    if (motivo != nullptr) *motivo = std::strerror(error);
    // Records are complete or absent: cut off whatever part of this one landed.
    if (inicio >= 0) {
        std::error_code ec;
        std::filesystem::resize_file(archivo, static_cast<std::uintmax_t>(inicio), ec);
    }
    return -1;
}
