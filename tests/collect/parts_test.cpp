// The collector's parts without a meter: the configuration file's rules, the
// worker's records, a silent meter's back-off, and what the metrics endpoint
// answers.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "collect/config.h"
#include "collect/meter_backoff.h"
#include "collect/metrics.h"
#include "collect/record.h"
#include "platform/serial.h"

namespace {

using namespace kavro::collect;
namespace fs = std::filesystem;

// The configuration test and both metrics tests parse this text, so changing it moves expectations
// in all three. Metric readings address meters by their position across all links: Board A is 0,
// Board B is 1 and Pump house is 2. The read line repeats energy to show that a duplicate block is
// dropped, and the second link leaves out interval and read so that it takes the defaults.
const char* const BUENA =
    "# two links\n"
    "[collector]\n"
    "history = /var/lib/kavro-collect/history.sqlite\n"
    "retention_days = 30\n"
    "prometheus = 9464\n"
    "log_level = debug\n"
    "\n"
    "[link gateway 1]\n"
    "tcp = 192.0.2.10:502\n"
    "interval = 5\n"
    "read = energy measurements energy\n"
    "meter = 1 Board A\n"
    "meter = 2 Board B\n"
    "[link line]\n"
    "serial = COM3\n"
    "baud = 19200\n"
    "framing = 8E1\n"
    "meter = 7 Pump house\n";

TEST(ConfigFile, ReadsLinksMetersAndSettings) {
    ConfiguracionColector c;
    std::string error;
    // Success is the value 1 and a refusal is -1. The parser's own message is streamed so that a
    // failure here shows which line it refused.
    ASSERT_EQ(AnalizarConfiguracion(BUENA, "site.conf", c, error), 1) << error;
    EXPECT_EQ(c.historial, "/var/lib/kavro-collect/history.sqlite");
    EXPECT_EQ(c.retencionDias, 30);
    EXPECT_EQ(c.prometheusHost, "127.0.0.1");  // loopback unless an address is given
    EXPECT_EQ(c.prometheusPuerto, 9464);
    EXPECT_EQ(c.nivel, Nivel::Depuracion);
    ASSERT_EQ(c.enlaces.size(), 2u);
    const EnlaceColector& a = c.enlaces[0];
    EXPECT_EQ(a.nombre, "gateway 1");
    // The file gives no framing for this link, yet the description says modbus-tcp: with port 502
    // that framing is assumed. A link on port 1502 without a framing key is described as rtu in
    // AHashAfterASpaceStartsAComment.
    EXPECT_EQ(a.descripcion, "tcp 192.0.2.10:502 modbus-tcp");
    EXPECT_EQ(a.intervalo, 5);
    // The list "energy measurements energy" keeps the order of first mention and loses its third
    // word.
    EXPECT_EQ(a.bloques, (std::vector<std::string>{"energy", "measurements"}));
    ASSERT_EQ(a.medidores.size(), 2u);
    EXPECT_EQ(a.medidores[1].unidad, 2);
    EXPECT_EQ(a.medidores[1].nombre, "Board B");
    const EnlaceColector& b = c.enlaces[1];
    EXPECT_EQ(b.descripcion, "serial COM3 19200 8E1");
    // The number from COM3 is held twice, in the connection options and on the link itself, and
    // the two have to agree.
    EXPECT_EQ(b.opciones.puertoSerie, 3);
    EXPECT_EQ(b.puertoSerie, 3);
    EXPECT_EQ(b.bloques, (std::vector<std::string>{"measurements", "energy"}));  // the default
}

TEST(ConfigFile, SerialLinksGetPortNumbersOfTheirOwn) {
    // One process opens them all: a device path takes a number no COMn link has.
    const std::string texto =
        "[collector]\nhistory = h\n[link a]\nserial = /dev/ttyUSB0\nmeter = 1 A\n[link b]\nserial = COM1\nmeter = 1 B\n"
        "[link c]\nserial = /dev/ttyUSB1\nmeter = 1 C\n[link d]\ntcp = 127.0.0.1\nmeter = 1 D\n";
    ConfiguracionColector c;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(texto, "f.conf", c, error), 1) << error;
    // The parser needs every link before it can number a device path. Link a comes first in the
    // file but gets 2, because link b, further down, claims 1 by naming COM1. Link c then takes
    // the next number left, 3.
    EXPECT_EQ(c.enlaces[0].puertoSerie, 2);
    EXPECT_EQ(c.enlaces[1].puertoSerie, 1);
    EXPECT_EQ(c.enlaces[2].puertoSerie, 3);
}

TEST(ConfigFile, TheShippedExampleIsGood) {
    ConfiguracionColector c;
    std::string error;
    // The macro is a string literal that joins the path at compile time, so the test parses the
    // example file in the source tree. A change to its number of links, topic prefix or queue
    // limit has to be repeated here.
    ASSERT_EQ(LeerConfiguracion(KAVRO_SOURCE_DIR "/collect/examples/site.conf", c, error), 1) << error;
    EXPECT_EQ(c.enlaces.size(), 3u);
    EXPECT_EQ(c.mqtt.prefijo, "kavro/plant-1");
    EXPECT_EQ(c.mqtt.limiteCola, 50000u);
}

TEST(ConfigFile, RefusesWithTheLineAndTheReason) {
    const std::string base = "[collector]\nhistory = h.sqlite\n[link a]\ntcp = 127.0.0.1:1502\nmeter = 1 A\n";
    struct Caso {
        std::string texto;
        std::string error;
    };
    // Errors about one key name that key's line, while a key missing from a section is reported at
    // the section's header. What the whole file lacks, such as a history or a link, has no line
    // and gives "f.conf:" followed by the reason. The last two cases depend on letter case: meters
    // A and a are different names but share an MQTT topic, and com3 is the same port as COM3.
    const Caso casos[] = {
        {base + "colour = red\n", "f.conf:6: unknown key colour in [link a]"},
        {base + "meter = 1 B\n", "f.conf:6: unit 1 is given twice on link a"},
        {base + "[link b]\ntcp = 127.0.0.1\nmeter = 2 A\n", "f.conf:8: meter A is named twice"},
        {base + "read = energy watts\n", "f.conf:6: unknown block watts"},
        {base + "interval = 0\n", "f.conf:6: bad interval 0"},
        {base + "[mqtt]\nmax_queued = 0\n", "f.conf:7: bad max_queued 0 (1-10000000)"},
        {base + "[link b]\nserial = /dev/ttyUSB0\nbaud = fast\nmeter = 1 B\n", "f.conf:8: link b: bad baud fast"},
        {base + "[link b]\nmeter = 1 B\n", "f.conf:6: link b has no tcp = HOST[:PORT]"},
        {base + "[link b]\ntcp = 10.0.0.1\n", "f.conf:6: link b has no meter = UNIT NAME"},
        {base + "[link a]\n", "f.conf:6: link a is named twice"},
        {"[collector]\nprometheus = example.org:80\n", "f.conf:2: bad prometheus example.org:80"},
        {"[collector]\nconfig_interval = 0.001\n", "f.conf:2: bad config_interval 0.001 (minutes, 0.01-10080; 0 never)"},
        {"[collector]\nconfig_interval = -1\n", "f.conf:2: bad config_interval -1"},
        {"[link a]\ntcp = 127.0.0.1\nmeter = 1 A\n", "f.conf: no history = FILE in [collector]"},
        {"[collector]\nhistory = h\n", "f.conf: no [link NAME] section"},
        {"history = h\n", "f.conf:1: history outside a section"},
        {base + "meter = 2 a\n[mqtt]\nhost = 127.0.0.1\n", "f.conf:6: meter a has the MQTT topic of another (a)"},
        {base + "[link b]\nserial = com3\nmeter = 2 B\n[link c]\nserial = COM3\nmeter = 3 C\n",
         "f.conf:10: links b (line 7) and c (line 10) are both on serial COM3: give its meters to one link"},
    };
    for (const Caso& caso : casos) {
        ConfiguracionColector c;
        std::string error;
        EXPECT_EQ(AnalizarConfiguracion(caso.texto, "f.conf", c, error), -1) << caso.texto;
        // Calling rfind with position 0 can match at the very start alone, so this is a prefix
        // test. A case may therefore give just the beginning of a longer message.
        EXPECT_EQ(error.rfind(caso.error, 0), 0u) << "got: " << error << "\nwanted: " << caso.error;
    }
}

// An error in a link's connection keys points at the key's own line, not at
// the [link] line, wherever the key stands in its section.
TEST(ConfigFile, ConnectionKeyErrorsNameTheKeysOwnLine) {
    const std::string base = "[collector]\nhistory = h.sqlite\n[link a]\n";
    struct Caso {
        std::string seccion;
        std::string error;
    };
    // Whether a value is good depends on the medium: baud belongs to serial links, and framing 8N1
    // is refused on TCP. The medium may be named after the key, as where pause_ms stands above
    // serial, so the parser has to remember each key's line until it knows the whole section.
    const Caso casos[] = {
        {"meter = 1 A\ntcp = 127.0.0.1:99999\n", "f.conf:5: link a: bad TCP port in tcp 127.0.0.1:99999"},
        {"tcp = 127.0.0.1\nmeter = 1 A\nbaud = 9600\n", "f.conf:6: link a: baud applies to serial only"},
        {"tcp = 127.0.0.1\nframing = 8N1\nmeter = 1 A\n", "f.conf:5: link a: bad framing 8N1 on TCP"},
        {"serial = COM2\nmeter = 1 A\n\nframing = 9N1\n", "f.conf:7: link a: bad framing 9N1 on serial"},
        {"meter = 1 A\nserial = COM2\ntimeout = 99\n", "f.conf:6: link a: bad timeout 99"},
        {"pause_ms = -1\nmeter = 1 A\nserial = COM2\n", "f.conf:4: link a: bad pause_ms -1"},
        {"meter = 1 A\nserial = \n", "f.conf:5: link a: serial needs a device"},
    };
    for (const Caso& caso : casos) {
        ConfiguracionColector c;
        std::string error;
        EXPECT_EQ(AnalizarConfiguracion(base + caso.seccion, "f.conf", c, error), -1) << caso.seccion;
        EXPECT_EQ(error.rfind(caso.error, 0), 0u) << "got: " << error << "\nwanted: " << caso.error;
    }
    ConfiguracionColector c;
    std::string error;
    EXPECT_EQ(AnalizarConfiguracion("[collector]\nhistory = h\nreconnect_min = 5\nreconnect_max = 2\n[link a]\ntcp = 127.0.0.1\nmeter = 1 A\n",
                                    "f.conf", c, error), -1);
    EXPECT_EQ(error, "f.conf:4: reconnect_max is below reconnect_min");
}

// Two links on one serial device, named in different words: the second
// would never open it. A device behind a symbolic link, a path with "." or
// a doubled slash, COMn in any case, and the device COMn stands for.
TEST(ConfigFile, RefusesTwoLinksOnOneSerialDeviceHoweverItIsNamed) {
    // The process number keeps test runs that overlap in separate folders, and the removal that
    // follows clears what an interrupted run with the same number may have left.
    const fs::path carpeta = fs::temp_directory_path() / ("kavro-collect-serial-" + std::to_string(::getpid()));
    fs::remove_all(carpeta);
    fs::create_directories(carpeta / "by-id");
    int maestro = -1, esclavo = -1;
    // A pseudo-terminal gives the test a real device node without any serial hardware. Both ends
    // stay open until the last check, because the node under /dev/pts goes away once they are
    // closed.
    ASSERT_EQ(::openpty(&maestro, &esclavo, nullptr, nullptr, nullptr), 0);
    // The name is copied at once, since ttyname returns a pointer into storage that a later call
    // may overwrite.
    const std::string pty = ::ttyname(esclavo);
    // Port0 is the one link created. The last check of this test names port1, which does not exist
    // on disk, and the file is still accepted: a path that leads nowhere counts as a device of its
    // own.
    fs::create_symlink(pty, carpeta / "by-id" / "usb-RS485-port0");
    const std::string enlazado = (carpeta / "by-id" / "usb-RS485-port0").string();
    const std::string rodeo = (carpeta / "by-id" / ".." / "by-id" / "usb-RS485-port0").string();
    ConfiguracionColector c;
    std::string error;
    const std::string portCom1 = SerialDeviceName(1);
    struct Caso {
        std::string a, b;
    };
    // Each pair is two spellings of one device: the node and a link to it, the link and a detour
    // through "..", the node with a doubled slash and a ".", COM4 in two letter cases, and COM1
    // beside the path that SerialDeviceName gives for it. The third pair assumes that the system
    // puts pseudo-terminals in /dev/pts.
    const Caso casos[] = {{pty, enlazado}, {enlazado, rodeo}, {pty, "/dev//pts/./" + fs::path(pty).filename().string()},
                          {"com4", "COM4"}, {"COM1", portCom1}};
    for (const Caso& caso : casos) {
        const std::string texto = "[collector]\nhistory = h\n[link first]\nmeter = 1 A\nserial = " + caso.a +
                                  "\n[link second]\nmeter = 2 B\nbaud = 19200\nserial = " + caso.b + "\n";
        EXPECT_EQ(AnalizarConfiguracion(texto, "f.conf", c, error), -1) << caso.a << " " << caso.b;
        // The check stops before the device name, because the two links spell it differently. The
        // next line looks for the rest of the message separately.
        EXPECT_EQ(error.rfind("f.conf:9: links first (line 5) and second (line 9) are both on serial ", 0), 0u) << error;
        EXPECT_NE(error.find(": give its meters to one link"), std::string::npos) << error;
    }
    // Two devices are two lines.
    EXPECT_EQ(AnalizarConfiguracion("[collector]\nhistory = h\n[link a]\nserial = " + pty + "\nmeter = 1 A\n[link b]\nserial = " +
                                        (carpeta / "by-id" / "usb-RS485-port1").string() + "\nmeter = 1 B\n",
                                    "f.conf", c, error),
              1)
        << error;
    ::close(esclavo);
    ::close(maestro);
    // Removal deletes the symbolic link itself and does not follow it to the device.
    fs::remove_all(carpeta);
}

// A '#' after a space or a tab starts a comment, on any line; one with no
// space before it is part of the value.
TEST(ConfigFile, AHashAfterASpaceStartsAComment) {
    // Comments stand here after section headers, after values, and behind both a space and a tab.
    // "Pump#2" and "pass#word" keep their hash because no blank comes before it, while "Hall", a
    // tab and "#3" is cut back to "Hall", with the tab gone too.
    const std::string texto =
        "[collector]  # the collector itself\nhistory = h.sqlite\t# kept a year\n"
        "[link a] # the gateway\ntcp = 127.0.0.1:1502 # port 1502: RTU over TCP\n"
        "meter = 1 Board A # the first\nmeter = 2 Pump#2\nmeter = 3 Hall\t#3\n"
        "[mqtt]\nhost = 127.0.0.1\npassword = pass#word # from the vault\n";
    ConfiguracionColector c;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(texto, "f.conf", c, error), 1) << error;
    EXPECT_EQ(c.historial, "h.sqlite");
    ASSERT_EQ(c.enlaces.size(), 1u);
    EXPECT_EQ(c.enlaces[0].descripcion, "tcp 127.0.0.1:1502 rtu");
    ASSERT_EQ(c.enlaces[0].medidores.size(), 3u);
    EXPECT_EQ(c.enlaces[0].medidores[0].nombre, "Board A");
    EXPECT_EQ(c.enlaces[0].medidores[1].nombre, "Pump#2");
    EXPECT_EQ(c.enlaces[0].medidores[2].nombre, "Hall");
    EXPECT_EQ(c.mqtt.clave, "pass#word");
    // A value that is all comment is no value.
    EXPECT_EQ(AnalizarConfiguracion("[collector]\nhistory = # none yet\n", "f.conf", c, error), -1);
    EXPECT_EQ(error, "f.conf:2: history needs a file name");
}

TEST(Record, KeepsValuesExactlyAndGapsAsGaps) {
    // The voltage is a float widened to double, so its decimal form is long, and writing it with
    // too few digits would change it. The current carries 0.0 with the failure result -4: that
    // number must not come back as a reading, and the decoder gives NaN instead.
    LecturaMedidor l{5, 1750000000123, -4, {{"voltage", 0, static_cast<double>(230.1f), 1}, {"current", 33, 0.0, -4}}};
    const std::string linea = CodificarLectura(l);
    ASSERT_EQ(linea.back(), '\n');
    LecturaMedidor r;
    // The encoder ends its record with a newline and the decoder expects the line without it, as
    // after reading line by line. The check just above makes sure that the character cut off here
    // is that newline.
    ASSERT_EQ(DecodificarLectura(linea.substr(0, linea.size() - 1), r), 1);
    EXPECT_EQ(r.medidor, 5);
    EXPECT_EQ(r.tiempoMs, 1750000000123);
    EXPECT_EQ(r.resultado, -4);
    ASSERT_EQ(r.muestras.size(), 2u);
    EXPECT_EQ(r.muestras[0].valor, static_cast<double>(230.1f));
    EXPECT_EQ(r.muestras[1].circuito, 33);
    EXPECT_TRUE(std::isnan(r.muestras[1].valor));
    EXPECT_EQ(r.muestras[1].resultado, -4);
    EXPECT_EQ(DecodificarLectura("R 1 2 1 3 voltage 0 1 1", r), -1);  // cut short
}

TEST(Metrics, ShowLastGoodValuesAndNeverAFailedOne) {
    ConfiguracionColector c;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(BUENA, "site.conf", c, error), 1) << error;
    // The quotes are put in after parsing and before Metricas is built, so its labels carry them.
    // In the text each must appear as a backslash and a quote, or it would end the label early.
    c.enlaces[0].medidores[0].nombre = "Board \"A\"";
    Metricas m(c);
    // The first number is the meter's position across all links: 0 is Board A on the gateway and 2
    // is Pump house on the line. Position 1, Board B, gets no reading at all, so that its absence
    // can be checked below.
    m.Anotar({0, 1750000000123, 1, {{"voltage", 0, 230.5, 1}, {"current", 7, 12.25, 1}}});
    m.Anotar({2, 1750000000456, 1, {{"voltage", 0, 231.5, 1}}});
    // A good read followed by a failed one leaves the line link with 2 reads, 1 failure and 1
    // timeout, since result -1 counts as both of the latter. The failure must also take away the
    // 231.5 shown before it.
    m.Anotar({2, 1750000001456, -1, {{"voltage", 0, 0, -1}}});
    const std::string t = m.Texto();
    // Times go in as milliseconds and come out as seconds with three decimals, 1750000000123
    // becoming 1750000000.123. The voltage entry spans two lines to show that the TYPE line stands
    // directly above its first sample.
    for (const char* linea : {
             "kavro_meter_up{meter=\"Board \\\"A\\\"\",link=\"gateway 1\",unit=\"1\"} 1\n",
             "kavro_meter_up{meter=\"Pump house\",link=\"line\",unit=\"7\"} 0\n",
             "kavro_last_read_timestamp_seconds{meter=\"Board \\\"A\\\"\",link=\"gateway 1\"} 1750000000.123\n",
             "# TYPE kavro_voltage_volts gauge\nkavro_voltage_volts{meter=\"Board \\\"A\\\"\",link=\"gateway 1\"} 230.5\n",
             "kavro_current_amperes{meter=\"Board \\\"A\\\"\",link=\"gateway 1\",circuit=\"7\"} 12.25\n",
             "kavro_link_reads_total{link=\"line\"} 2\n",
             "kavro_link_failures_total{link=\"line\"} 1\n",
             "kavro_link_timeouts_total{link=\"line\"} 1\n",
             "kavro_link_reads_total{link=\"gateway 1\"} 1\n",
         }) {
        EXPECT_NE(t.find(linea), std::string::npos) << linea << "\nin:\n" << t;
    }
    EXPECT_EQ(t.find("231.5"), std::string::npos) << "a value read before a failed read is not current";
    EXPECT_EQ(t.find("Board B"), std::string::npos) << "a meter never read has no lines";

    struct Caso {
        const char* peticion;
        const char* estado;
    };
    // The status depends on the request line: a known path with GET gives 200, another path 404,
    // another method 405, and text that is no request 400. Only the start of each answer is
    // compared.
    for (const Caso& caso : {Caso{"GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
                             Caso{"GET /other HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
                             Caso{"POST /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 "},
                             Caso{"nonsense\r\n\r\n", "HTTP/1.1 400 "}}) {
        EXPECT_EQ(RespuestaHttp(caso.peticion, m).rfind(caso.estado, 0), 0u) << caso.peticion;
    }
    const std::string r = RespuestaHttp("GET /metrics HTTP/1.0\r\n\r\n", m);
    EXPECT_NE(r.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    // The four characters skipped are the blank line that ends the headers. Nothing was recorded
    // since t was taken, so the body has to equal it to the last byte.
    EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), t);
}

// A meter's reads round after round: down at its first read without an
// answer, asked again after one interval (1 s at least), then after twice as
// long each time up to 5 minutes, and back at its first good read. A CRC
// error or an exception reply means something answered.
TEST(MeterBackoff, DoublesFromOneIntervalToFiveMinutesAndEndsAtTheFirstAnswer) {
    struct Paso {
        double ronda;       // s: the start of the round the read was in
        int resultado;
        CambioMedidor cambio;
        double pausa;       // s, after the read
    };
    struct Caso {
        double intervalo;
        std::vector<Paso> pasos;
    };
    using C = CambioMedidor;
    // In the first case the pauses run 10, 20, 40, 80 and 160, and the next doubling, 320, is cut
    // to 300. Each round starts where the last pause ended: 30 + 10 = 40, 40 + 20 = 60, up to 640
    // + 300 = 940. Results -2 and -3 do not take a meter down, but the second case shows that -2
    // does not bring one back either: its pause still grows from 2 to 4. An interval of 600 starts
    // at the 300 limit.
    const Caso casos[] = {
        {10, {{0, 1, C::Ninguno, 0}, {10, -2, C::Ninguno, 0}, {20, -3, C::Ninguno, 0}, {30, -4, C::Cae, 10},
              {40, -4, C::SigueCaido, 20}, {60, -1, C::SigueCaido, 40}, {100, -5, C::SigueCaido, 80},
              {180, -4, C::SigueCaido, 160}, {340, -4, C::SigueCaido, 300}, {640, -4, C::SigueCaido, 300},
              {940, 1, C::Vuelve, 0}, {950, 1, C::Ninguno, 0}}},
        {0.1, {{0, -1, C::Cae, 1}, {1, -1, C::SigueCaido, 2}, {3, -2, C::SigueCaido, 4}, {7, 1, C::Vuelve, 0}}},
        {600, {{0, -4, C::Cae, 300}, {600, -4, C::SigueCaido, 300}}},
    };
    for (const Caso& caso : casos) {
        const RelojMedidor::time_point cero{};
        // Time is made up from a fixed zero point and passed in, so minutes of back-off are
        // checked without waiting and the outcome does not depend on how fast the test runs.
        auto en = [&](double s) { return cero + std::chrono::duration_cast<RelojMedidor::duration>(std::chrono::duration<double>(s)); };
        // One state carries through all steps of a case, as each expected pause builds on the one
        // before, and a new case starts with a fresh one.
        PausaMedidor p;
        for (const Paso& paso : caso.pasos) {
            SCOPED_TRACE(testing::Message() << "interval " << caso.intervalo << ", round at " << paso.ronda << " s");
            EXPECT_TRUE(TocaPreguntar(p, en(paso.ronda))) << "each step's round asks the meter";
            EXPECT_EQ(AnotarLecturaMedidor(p, paso.resultado, caso.intervalo, en(paso.ronda)), paso.cambio);
            EXPECT_EQ(p.pausa, paso.pausa);
            if (paso.pausa > 0) {
                EXPECT_EQ(p.resultado, paso.resultado) << "the not-asked rounds' gaps carry it";
                // The end of the pause is inclusive: a millisecond before it the meter is not due,
                // and exactly at it the meter is.
                EXPECT_FALSE(TocaPreguntar(p, en(paso.ronda + paso.pausa - 0.001)));
                EXPECT_TRUE(TocaPreguntar(p, en(paso.ronda + paso.pausa)));
            } else {
                EXPECT_TRUE(TocaPreguntar(p, en(paso.ronda)));
            }
        }
    }
}

// The endpoint names a silent meter as down with its back-off, does not count
// the rounds it is not asked as reads, and shows each meter's reply times as a
// histogram.
TEST(Metrics, ShowADownMeterItsBackoffAndEachMetersReplyTimes) {
    ConfiguracionColector c;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(BUENA, "site.conf", c, error), 1) << error;
    Metricas m(c);
    // Buckets are cumulative and include their bound: 0.004 and 0.01 make 2 at le 0.01, 0.012
    // makes 3 at 0.025, 0.19 makes 4 at 0.2 and 0.6 makes 5 at 1. The 2.5 is above the 2 s bound
    // and shows up in +Inf alone, as the sixth. The six add up to the expected sum, 3.316.
    LecturaMedidor bueno{0, 1750000000000, 1, {{"voltage", 0, 230.5, 1}}};
    bueno.respuestasS = {0.004, 0.01, 0.012, 0.19, 0.6, 2.5};
    m.Anotar(bueno);
    LecturaMedidor caido{1, 1750000000100, -4, {{"voltage", 0, 0, -4}}};
    caido.pausaS = 10;
    m.Anotar(caido);
    // This is what a round leaves when it passes over a meter in back-off. The pause it carries
    // replaces the 10 shown before with 20, but the link stays at 2 reads and 1 timeout, and the
    // last-read time stays at the moment of the real attempt.
    LecturaMedidor noPreguntado{1, 1750000010000, -4, {{"voltage", 0, 0, -4}}};
    noPreguntado.preguntado = false;
    noPreguntado.pausaS = 20;
    m.Anotar(noPreguntado);
    const std::string t = m.Texto();
    // The brace is left open so that either a closing brace or a further label such as le can
    // follow.
    const std::string a = "{meter=\"Board A\",link=\"gateway 1\"";
    for (const std::string& linea : std::vector<std::string>{
             "kavro_meter_up{meter=\"Board B\",link=\"gateway 1\",unit=\"2\"} 0\n",
             "kavro_last_read_timestamp_seconds{meter=\"Board B\",link=\"gateway 1\"} 1750000000.100\n",
             "kavro_meter_backoff_seconds{meter=\"Board B\",link=\"gateway 1\"} 20\n",
             "kavro_meter_backoff_seconds" + a + "} 0\n",
             "kavro_link_reads_total{link=\"gateway 1\"} 2\n",
             "kavro_link_timeouts_total{link=\"gateway 1\"} 1\n",
             "# TYPE kavro_meter_response_seconds histogram\n",
             "kavro_meter_response_seconds_bucket" + a + ",le=\"0.01\"} 2\n"
             "kavro_meter_response_seconds_bucket" + a + ",le=\"0.025\"} 3\n"
             "kavro_meter_response_seconds_bucket" + a + ",le=\"0.05\"} 3\n",
             "kavro_meter_response_seconds_bucket" + a + ",le=\"0.15\"} 3\n"
             "kavro_meter_response_seconds_bucket" + a + ",le=\"0.2\"} 4\n",
             "kavro_meter_response_seconds_bucket" + a + ",le=\"1\"} 5\n"
             "kavro_meter_response_seconds_bucket" + a + ",le=\"2\"} 5\n"
             "kavro_meter_response_seconds_bucket" + a + ",le=\"+Inf\"} 6\n"
             "kavro_meter_response_seconds_sum" + a + "} 3.316\n"
             "kavro_meter_response_seconds_count" + a + "} 6\n",
             "kavro_meter_response_seconds_count{meter=\"Board B\",link=\"gateway 1\"} 0\n",
         }) {
        EXPECT_NE(t.find(linea), std::string::npos) << linea << "\nin:\n" << t;
    }
}

}  // namespace
