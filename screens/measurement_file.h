// The measurement file "archivo.txt" in the working directory: six-line text
// records appended by the data capture screen, each holding the time of day
// and the voltage, current, power and first-block energy of circuits 1 and 2.
// The text is Windows-1252 ("ó" and "í" are single bytes).
#pragma once

#include <string>

inline constexpr const char* ARCHIVO_MEDIDAS = "archivo.txt";

struct HoraDelDia {
    int horas;     // 0-23
    int minutos;   // 0-59
    int segundos;  // 0-59 (60 on a leap second)
};

// The local time of day now.
HoraDelDia HoraActual();

// One record as it goes into the file, '\n' ending each of its six lines:
// 70 asterisks, the time "hh:mm:ss", then per circuit n (1, 2) the line
// "Circuito n:" and the line of its voltage (datos[0]), current (datos[n]),
// power (datos[33+n]) and energy (energia[n-1]), each with six decimals.
// `datos` is a Pruv_KAVRO_Datos_Total result, `energia` a Pruv_KAVRO_Energia one.
std::string RegistroMedidas(const HoraDelDia& hora, const float* datos, const float* energia);

// Appends `registro` to the file `archivo` (created when missing) in text
// mode, in one checked write. 1 when the whole record is in the file. -1 when
// the file cannot be opened or written, with the reason in *motivo (when
// given); the file then holds what it held before: a record cut short by a
// full disk is cut off again.
int EscribirRegistroMedidas(const char* archivo, const std::string& registro, std::string* motivo = nullptr);
