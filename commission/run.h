// Taking the commissioning check's reads over a link: voltage, currents and
// powers of all circuits, again and again for a set time, through the
// register-map operations. Blocks its caller for the whole time.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commission/readings.h"
#include "commission/thresholds.h"
#include "meter/config_file.h"

struct Enlace;

namespace kavro {

// One read: fills `datos` (LEN_DATOS_TOTAL values: register_map.h) and
// returns 1, or returns anything else and says in `fallo` what failed.
using LectorCircuitos = std::function<int(float* datos, std::string& fallo)>;

// The reader over the link's register-map operation (Pruv_KAVRO_Datos_Total);
// a failure names the request and what the link saw (meter/failure_text.h).
// The link must outlive the reader.
LectorCircuitos LectorDelEnlace(Enlace& enlace);

struct ProgresoComprobacion {
    double transcurrido = 0;  // s
    double duracion = 0;      // s
    int lecturas = 0;         // succeeded so far
    int fallidas = 0;         // failed so far
};

struct AjustesLecturas {
    double duracion = DURACION_COMPROBACION;   // s; no read starts after it
    double intervalo = INTERVALO_COMPROBACION; // s between the starts of two reads (at least)
};

// The reads of one check taken one at a time, for a caller that runs its own
// loop (a window's timer): the same schedule as TomarLecturas.
struct TomaDeLecturas {
    AjustesLecturas ajustes;
    double inicio = 0;    // Timer() at the start
    double proxima = 0;   // Timer() from which the next read is due
    std::vector<LecturaCircuitos> lecturas;
    ProgresoComprobacion progreso;
};

TomaDeLecturas EmpezarLecturas(const AjustesLecturas& ajustes);
// Whether the check is over: a read has been taken and `duracion` has passed.
bool LecturasTerminadas(const TomaDeLecturas& toma);
// Seconds until the next read is due (0: now).
double EsperaHastaLectura(const TomaDeLecturas& toma);
// Takes one read now and schedules the next. False, with nothing kept, when
// the read failed because *parar became non-zero meanwhile.
bool TomarUnaLectura(TomaDeLecturas& toma, const LectorCircuitos& leer,
                     const volatile std::sig_atomic_t* parar = nullptr);

// Reads until `duracion` has passed (at least one read is taken), or until
// *parar becomes non-zero. `progreso` (may be empty) is called after every
// read. Failed reads are kept, with their reason, in their place.
std::vector<LecturaCircuitos> TomarLecturas(const AjustesLecturas& ajustes, const LectorCircuitos& leer,
                                            const std::function<void(const ProgresoComprobacion&)>& progreso,
                                            const volatile std::sig_atomic_t* parar = nullptr);

// The rated input current of every circuit, in amperes, from a configuration
// as read (circuit c at c - 1).
std::array<double, CIRCUITOS> CorrientesNominales(const ConfigMedidor& config);

}  // namespace kavro
