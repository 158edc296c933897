// config export and config import: the meter's whole configuration to and
// from a file (meter/config_file.h), for commissioning identical meters.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/csv_log.h"
#include "cli/errors.h"
#include "link/link.h"
#include "meter/config_file.h"
#include "meter/config_transfer.h"
#include "platform/whole_file.h"

namespace kavro::cli {
namespace {

// Every record the Configuration screen reads, in its order. 1, or -1 with
// the failed request in `motivo`.
int LeerConfiguracion(const Conexion& c, ConfigMedidor& config, std::string& motivo) {
    // The reason is fetched at once, before another request on the link can fail and replace it.
    if (LeerConfigMedidor(*c.enlace, config) == 1) return 1;
    motivo = ExplicarUltimoFallo(c);
    return -1;
}

void Lineas(std::FILE* f, const std::vector<std::string>& lineas, const char* sangria) {
    for (const std::string& l : lineas) std::fprintf(f, "%s%s\n", sangria, l.c_str());
}

// A named device wins over the port number; with no device and port 3 the text is "serial COM3".
std::string DescribirEnlace(const Opciones& o) {
    if (o.medio == MedioEnlace::Tcp) return "tcp " + o.host + ":" + std::to_string(o.puertoTcp);
    return "serial " + (o.dispositivo.empty() ? "COM" + std::to_string(o.puertoSerie) : o.dispositivo);
}

// "-" reads standard input to its end and succeeds even when that is empty, leaving the parser to
// judge the text. `error` is set only when the result is false.
bool LeerTexto(const std::string& archivo, std::string& texto, std::string& error) {
    if (archivo == "-") {
        texto.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::string motivo;
    if (LeerArchivoEntero(archivo, texto, motivo) == 1) return true;
    error = "cannot open " + archivo + ": " + motivo;
    return false;
}

}  // namespace

// The whole configuration is read before any output is opened or written, so a failed read leaves
// an existing file as it was.
int ExportarConfiguracion(const Opciones& o, const Conexion& c, std::FILE* salida, std::FILE* errores) {
    ConfigMedidor config;
    std::string motivo;
    if (LeerConfiguracion(c, config, motivo) != 1) {
        std::fprintf(errores, "kavro-cli: reading the configuration failed: %s\n", motivo.c_str());
        return -1;
    }
    const std::string texto = EscribirArchivoConfig(
        config, CabeceraArchivoConfig(MarcaTiempo(std::chrono::system_clock::now()), o.unidad, DescribirEnlace(o)));
    if (o.archivoConfig == "-") {
        // fwrite may only fill the buffer, so the flush is needed for a full disk or closed pipe
        // to show up as a failure.
        if (std::fwrite(texto.data(), 1, texto.size(), salida) != texto.size() || std::fflush(salida) != 0) {
            std::fprintf(errores, "kavro-cli: cannot write standard output: %s\n", std::strerror(errno));
            return -1;
        }
        return 1;
    }
    // The file holds the whole new configuration or what it held before.
    std::string porque;
    if (EscribirArchivoEntero(o.archivoConfig, texto, porque) != 1) {
        std::fprintf(errores, "kavro-cli: cannot write %s: %s\n", o.archivoConfig.c_str(), porque.c_str());
        return -1;
    }
    return 1;
}

// Works in stages: parse the file, read the meter, write the groups that differ, read back. The
// result is 1 only for a dry run or when the meter is found to hold the file's configuration with
// no failed write; otherwise it is -1.
int ImportarConfiguracion(const Opciones& o, const Conexion& c, std::FILE* salida, std::FILE* errores) {
    std::string texto, error;
    if (!LeerTexto(o.archivoConfig, texto, error)) {
        std::fprintf(errores, "kavro-cli: %s\n", error.c_str());
        return -1;
    }
    // Every field is checked before anything is read or sent.
    ConfigMedidor nueva;
    std::vector<std::string> problemas;
    if (LeerArchivoConfig(texto, nueva, problemas) != 1) {
        std::fprintf(errores, "kavro-cli: %s is not a valid configuration; nothing was sent to the meter:\n",
                     o.archivoConfig.c_str());
        Lineas(errores, problemas, "  ");
        return -1;
    }

    // The present values are needed twice: for the list of differences and to pick the groups to
    // write.
    ConfigMedidor actual;
    std::string motivo;
    if (LeerConfiguracion(c, actual, motivo) != 1) {
        std::fprintf(errores, "kavro-cli: reading the present configuration failed, nothing was written: %s\n", motivo.c_str());
        return -1;
    }
    const std::vector<std::string> cambios = DiferenciasConfig(actual, nueva);
    if (cambios.empty()) {
        std::fprintf(salida, "The meter already holds this configuration; nothing to write.\n");
        return 1;
    }
    std::fprintf(salida, "%zu settings differ from the meter's (meter -> file):\n", cambios.size());
    Lineas(salida, cambios, "  ");
    // The dry run stops only here, so it still needs a valid file and a readable meter, and it
    // lists the same changes a real import would.
    if (o.simulacro) {
        std::fprintf(salida, "Dry run: nothing was written.\n");
        return 1;
    }

    // The groups that differ, in the save order; a failure stops the writes.
    std::vector<std::string> escritos;
    // NUM_GRUPOS_CONFIG lies one past the last group the loop visits, so it can stand for "no
    // group failed".
    GrupoConfig fallido = NUM_GRUPOS_CONFIG;
    for (int g = 0; g < NUM_GRUPOS_CONFIG; ++g) {
        const auto grupo = static_cast<GrupoConfig>(g);
        if (!GrupoDifiere(actual, nueva, grupo)) continue;
        if (EscribirGrupoConfig(*c.enlace, actual, nueva, grupo) != 1) {
            fallido = grupo;
            // Kept now because the reading back below makes new requests on the same link.
            motivo = ExplicarUltimoFallo(c);
            break;
        }
        escritos.push_back(NombreGrupoConfig(grupo));
        std::fprintf(salida, "Wrote the %s.\n", NombreGrupoConfig(grupo));
    }
    // Has to be printed before the reading back, which reuses `motivo`. The function goes on after
    // a failed write so that the user learns what the meter holds.
    if (fallido != NUM_GRUPOS_CONFIG) std::fprintf(errores, "kavro-cli: writing the %s failed: %s\n", NombreGrupoConfig(fallido), motivo.c_str());

    // Read back: what the meter holds now, compared with the file.
    ConfigMedidor leida;
    if (LeerConfiguracion(c, leida, motivo) != 1) {
        std::fprintf(errores, "kavro-cli: reading back failed: %s\n", motivo.c_str());
        // Without a read-back, the accepted writes are all that is known. Two written groups are
        // joined by ", "; none gives "nothing".
        std::string lista;
        for (const std::string& e : escritos) lista += (lista.empty() ? "" : ", ") + e;
        std::fprintf(errores, "kavro-cli: the meter accepted the writes of: %s; %s\n", lista.empty() ? "nothing" : lista.c_str(),
                     fallido != NUM_GRUPOS_CONFIG ? "the failed write may or may not have taken effect; the rest is as before"
                                                  : "nothing could be verified");
        return -1;
    }
    // Compares in the same direction as before, meter first, to match the "meter -> file" heading.
    const std::vector<std::string> resto = DiferenciasConfig(leida, nueva);
    if (resto.empty() && fallido == NUM_GRUPOS_CONFIG) {
        std::fprintf(salida, "Read back: the meter holds the file's configuration.\n");
        return 1;
    }
    // A write was reported as failed, yet no difference is left, so it may have taken effect all
    // the same. The result stays -1 because of that failure.
    if (resto.empty()) {
        std::fprintf(errores, "kavro-cli: read back: the meter nevertheless holds the file's configuration\n");
        return -1;
    }
    // Reached with or without a failed write: even if every group was accepted, a single setting
    // that reads back differently makes the import fail.
    std::fprintf(errores, "kavro-cli: read back: the meter now holds the file's configuration except for %zu settings "
                          "(meter -> file):\n", resto.size());
    Lineas(errores, resto, "  ");
    return -1;
}

}  // namespace kavro::cli
