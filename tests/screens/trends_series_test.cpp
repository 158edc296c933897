// What the Trends window makes of the operator's choice: the circuit list it
// accepts, and the shortest interval one read's requests and pauses allow on
// each kind of link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_settings.h"
#include "screens/trends_series.h"

namespace {

TEST(CircuitosElegidos, ListsAndRangesOfCircuitsOneTo33) {
    const struct {
        const char* texto;
        int resultado;
        std::vector<int> circuitos;
    } casos[] = {
        {"1-3, 7", 1, {1, 2, 3, 7}},
        {"7 3 3", 1, {3, 7}},
        {"1,,2", 1, {1, 2}},
        {" 30 - 33 ", 1, {30, 31, 32, 33}},
        {"", 1, {}},
        {"0", -1, {}},
        {"34", -1, {}},
        {"5-2", -1, {}},
        {"1-", -1, {}},
        {"1--3", -1, {}},
        {"a", -1, {}},
        {"2.5", -1, {}},
        {"99999999999999999999", -1, {}},
    };
    for (const auto& c : casos) {
        std::vector<int> circuitos{99};
        EXPECT_EQ(LeerCircuitos(c.texto, &circuitos), c.resultado) << "\"" << c.texto << "\"";
        if (c.resultado == 1) {
            EXPECT_EQ(circuitos, c.circuitos) << "\"" << c.texto << "\"";
        }
    }
}

TEST(IntervaloMinimo, OneReadsRequestsPausesAndBytesOnTheLink) {
    EleccionTendencias tension;
    tension.tension = true;  // voltage: the four requests of the 68-value read
    EleccionTendencias energia;
    energia.energia = true;  // energy of a circuit: two requests
    energia.circuitos = {1};
    EleccionTendencias ambas = tension;
    ambas.energia = true;
    ambas.circuitos = {1};
    const struct {
        int puerto, tcpPuerto, velocidad, paridad;
        const EleccionTendencias* eleccion;
        double segundos;
    } casos[] = {
        {99, 5020, 0, 0, &tension, 0.6},  // RTU over TCP: 0.15 s a request
        {99, 5020, 0, 0, &energia, 0.3},
        {99, 5020, 0, 0, &ambas, 0.9},
        {99, 502, 0, 0, &tension, 1.2},   // Modbus TCP: 0.15 s more after each request
        // Serial 9600 8N1: 324 bytes of requests and replies at 10 bits, 0.3375 s, plus the pauses.
        {1, 0, 9600, 0, &tension, 1.0},
        {1, 0, 115200, 0, &tension, 0.7},
    };
    for (const auto& c : casos) {
        Puerto = c.puerto, TCP_Puerto = c.tcpPuerto, Velocidad = c.velocidad, Paridad = c.paridad;
        Bits = 8, Stops = 1;
        EXPECT_DOUBLE_EQ(IntervaloMinimo(*c.eleccion), c.segundos) << c.puerto << " " << c.tcpPuerto << " " << c.velocidad;
    }
}

}  // namespace
