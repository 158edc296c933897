/*
 * Tracks which reply sizes a line still owes, and uses them to choose and judge probe reads. An
 * unanswered probe has to be recorded through Pruv_Paso_SinRespuesta like any other request, or
 * the next probe would have the same size.
 */
#include "link/line_step.h"

#include <algorithm>

#include "link/frames.h"
#include "link/reply_match.h"

void Pruv_Paso_SinRespuesta(PasoLinea& paso, const unsigned char* request, int largo) {
    paso.enDuda = true;
    // Other requests put the line in doubt without adding a size.
    if (largo < 6 || request[1] != FC_LEER_REGISTROS) return;
    const int cuenta = (2 * ((request[4] << 8) | request[5])) & 0xFF;  // the reply's one-byte count
    auto& c = paso.cuentasPendientes;
    // A size already owed keeps its older place in the list.
    if (std::find(c.begin(), c.end(), cuenta) == c.end()) c.push_back(cuenta);
}

void Pruv_Paso_EnPaso(PasoLinea& paso) {
    paso.enDuda = false;
    paso.cuentasPendientes.clear();
}

int Pruv_Paso_Sonda(PasoLinea& paso, unsigned char unidad, unsigned char* trama) {
    auto& c = paso.cuentasPendientes;
    int registros = 0;
    while (registros == 0) {
        // With 2 and 4 owed, the probe reads 3 registers and expects 6 bytes. If no size is free,
        // the outer loop drops entries until one is.
        for (int n = 1; n <= SONDA_REGISTROS_MAXIMO && registros == 0; ++n)
            if (std::find(c.begin(), c.end(), 2 * n) == c.end()) registros = n;
        // Every count owed: the oldest read has had the longest time to come.
        if (registros == 0) c.erase(c.begin());
    }
    Pruv_Comando_Lectura(unidad, FC_LEER_REGISTROS, SONDA_PRIMER_REGISTRO, registros, trama);
    Pruv_CalculoCRC_2(trama, 6);
    return LARGO_SONDA;
}

bool Pruv_Paso_RespondeSonda(const PasoLinea& paso, const unsigned char* sonda, const unsigned char* reply,
                             int pduLength) {
    // An exception reply carries no byte count, so its size cannot show which read it belongs to.
    switch (Pruv_JuzgarRespuesta(sonda, reply, pduLength, nullptr)) {
    case RESPUESTA_VALIDA: return true;
    case RESPUESTA_EXCEPCION: return paso.cuentasPendientes.empty();
    case RESPUESTA_AJENA: return false;
    }
    return false;
}
