// The one parser of a link's description: what each form sets, and refusals
// that name the field as the caller names it (an option of kavro-cli, a key
// of the collector's file).
#include <gtest/gtest.h>

#include <string>

#include "link/link_description.h"

namespace {

// Checks the step from text to link description without opening anything. AnalizarEnlace takes a
// set of optional text fields plus the naming to use in messages, and AnalizarDestino takes a
// single destination string. Accepted input is judged by the fields it fills in, refused input by
// the result -1 together with either the exact message or a medium left at Ninguno.
TEST(LinkDescription, FieldsAndTheirForms) {
    TextosEnlace t;
    // The brackets keep the colons of the address apart from the one before the port, and they are
    // not part of the resulting host.
    t.tcp = "[::1]:4001";
    t.trama = "tcp";
    t.unidad = "247";
    t.espera = "0.5";
    t.pausa = "20";
    DescripcionEnlace d;
    std::string error;
    ASSERT_EQ(AnalizarEnlace(t, CAMPOS_CLAVES, d, error), 1) << error;
    EXPECT_EQ(d.medio, MedioEnlace::Tcp);
    EXPECT_EQ(d.host, "::1");
    EXPECT_EQ(d.puertoTcp, 4001);
    // This is 502 although the connection goes to 4001: the value stands for the framing, not for
    // the port to connect to.
    EXPECT_EQ(PuertoDeTrama(d), 502);
    EXPECT_EQ(d.unidad, 247);
    EXPECT_EQ(d.espera, 0.5);
    // The pause is given in milliseconds but held in seconds, so 20 becomes 0.02. The time-out
    // above is in seconds on both sides.
    EXPECT_EQ(d.pausa, 0.02);
    EXPECT_EQ(TextoEnlace(d), "tcp ::1:4001 modbus-tcp");

    TextosEnlace s;
    s.serie = "com7";
    s.baudios = "19200";
    s.trama = "8N2";
    DescripcionEnlace ds;
    ASSERT_EQ(AnalizarEnlace(s, CAMPOS_OPCIONES, ds, error), 1) << error;
    EXPECT_EQ(ds.puertoSerie, 7);
    // A COMn name in either case leaves only its number; the device path stays empty.
    EXPECT_EQ(ds.dispositivo, "");
    EXPECT_EQ(ds.stops, 2);
    // A field that was not given stays without a value, so a caller can tell it from one that was
    // set.
    EXPECT_FALSE(ds.espera.has_value());
    EXPECT_EQ(TextoEnlace(ds), "serial COM7 19200 8N2");
}

TEST(LinkDescription, RefusalsNameTheFieldAsTheCallerDoes) {
    struct Caso {
        TextosEnlace t;
        const char* opcion;  // as kavro-cli says it
        const char* clave;   // as the collector's file says it
    };
    // A link on TCP, or on serial line COM1, with one field more.
    using Campo = std::optional<std::string> TextosEnlace::*;
    // The link is filled in first and the chosen field second. Naming the tcp field again
    // therefore replaces the address, while serie with the tcp field gives a description with both
    // links, which must be refused.
    auto tcp = [](Campo campo, const char* valor) { TextosEnlace t; t.tcp = "127.0.0.1"; t.*campo = valor; return t; };
    auto serie = [](Campo campo, const char* valor) { TextosEnlace t; t.serie = "COM1"; t.*campo = valor; return t; };
    // Both texts of a row come from the same input and differ in the field names. The last row
    // shows that the names are not always alike: --pause for the option, pause_ms for the key.
    const Caso casos[] = {
        {TextosEnlace{}, "no link given (--tcp HOST[:PORT] or --serial DEVICE|COMn)", "no link given (tcp HOST[:PORT] or serial DEVICE|COMn)"},
        {serie(&TextosEnlace::tcp, "a"), "give one link: --tcp or --serial", "give one link: tcp or serial"},
        {tcp(&TextosEnlace::tcp, "127.0.0.1:0"), "bad TCP port in --tcp 127.0.0.1:0 (1-65535)", "bad TCP port in tcp 127.0.0.1:0 (1-65535)"},
        {serie(&TextosEnlace::serie, ""), "--serial needs a device or COMn", "serial needs a device or COMn"},
        {serie(&TextosEnlace::baudios, "fast"), "bad --baud fast", "bad baud fast"},
        {tcp(&TextosEnlace::baudios, "9600"), "--baud applies to --serial only", "baud applies to serial only"},
        {tcp(&TextosEnlace::trama, "8N1"), "bad --framing 8N1 on TCP (tcp or rtu)", "bad framing 8N1 on TCP (tcp or rtu)"},
        {tcp(&TextosEnlace::unidad, "256"), "bad --unit 256 (0-255)", "bad unit 256 (0-255)"},
        {tcp(&TextosEnlace::espera, "0"), "bad --timeout 0 (seconds, 0.05-60)", "bad timeout 0 (seconds, 0.05-60)"},
        {tcp(&TextosEnlace::pausa, "1.5"), "bad --pause 1.5 (milliseconds, 0-10000)", "bad pause_ms 1.5 (milliseconds, 0-10000)"},
    };
    for (const Caso& c : casos) {
        DescripcionEnlace d;
        std::string error;
        EXPECT_EQ(AnalizarEnlace(c.t, CAMPOS_OPCIONES, d, error), -1) << c.opcion;
        // The whole message is compared, so any change of wording has to be made in both columns.
        EXPECT_EQ(error, c.opcion);
        EXPECT_EQ(AnalizarEnlace(c.t, CAMPOS_CLAVES, d, error), -1) << c.clave;
        EXPECT_EQ(error, c.clave);
    }
}

TEST(LinkDescription, TheWindowsConnectForm) {
    struct Caso {
        const char* destino;
        int resultado;
        MedioEnlace medio;
        const char* host;
        int puerto;  // TCP port, or n of COMn
    };
    // The highest COM number accepted is 98, and 99 is refused. The scheme and COM may be in
    // either case, but a bare device path is not a valid destination here.
    const Caso casos[] = {
        {"tcp://127.0.0.1:1502", 1, MedioEnlace::Tcp, "127.0.0.1", 1502},
        {"TCP://meter-a:502", 1, MedioEnlace::Tcp, "meter-a", 502},
        {"com4", 1, MedioEnlace::Serie, "", 4},
        {"COM98", 1, MedioEnlace::Serie, "", 98},
        {"tcp://127.0.0.1", -1, MedioEnlace::Ninguno, "", 0},          // the port is required
        {"tcp://127.000.000.001.1:502", -1, MedioEnlace::Ninguno, "", 0},  // longer than the address field
        {"tcp://:502", -1, MedioEnlace::Ninguno, "", 0},
        {"COM99", -1, MedioEnlace::Ninguno, "", 0},
        {"/dev/ttyUSB0", -1, MedioEnlace::Ninguno, "", 0},
    };
    for (const Caso& c : casos) {
        DescripcionEnlace d;
        ASSERT_EQ(AnalizarDestino(c.destino, d), c.resultado) << c.destino;
        // Checked for refusals too: a rejected destination must leave the medium of the fresh
        // description at Ninguno.
        EXPECT_EQ(d.medio, c.medio) << c.destino;
        if (c.medio == MedioEnlace::Tcp) {
            EXPECT_EQ(d.host, c.host);
            EXPECT_EQ(d.puertoTcp, c.puerto);
        } else if (c.medio == MedioEnlace::Serie) {
            EXPECT_EQ(d.puertoSerie, c.puerto);
        }
    }
}

}  // namespace
