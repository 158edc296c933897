// The InfluxDB output's and the export's parts without a server: the lines
// of a read, the [influx] keys, the disk backlog's bound and its survival of a
// restart, the export's times, and a send to a port nobody listens on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "collect/config.h"
#include "collect/export_command.h"
#include "collect/export_formats.h"
#include "collect/influx_backlog.h"
#include "collect/influx_http.h"
#include "collect/influx_line.h"
#include "collect/influx_output.h"
#include "tests/support/collector_peers.h"

namespace {

using namespace kavro::collect;
namespace fs = std::filesystem;

// A temporary folder that lives as long as the object: the constructor makes it and the destructor
// deletes it with everything inside. Tests declare it before the objects that write into it, so
// those are destroyed first and the folder goes last.
struct Carpeta {
    fs::path dir;
    Carpeta() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char plantilla[] = "/tmp/kavro-influx-XXXXXX";
        dir = mkdtemp(plantilla);
    }
    ~Carpeta() { fs::remove_all(dir); }
};

// Reads the file as raw bytes, so sizes can be compared with byte counts. A file that cannot be
// opened gives an empty string, not an error.
std::string Leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(InfluxLine, OneLinePerCircuitNamesFromTheCatalogueGapsLeftOut) {
    // The last field is the read's result, and only positive ones count. Circuit 2 has nothing but
    // -4 and so gets no line. Circuit 0 is listed after circuit 1 here, yet its line is expected
    // first and without a circuit tag.
    const MuestraHistorial muestras[] = {
        {"current", 1, 11.25, 1}, {"current", 2, 0, -4},  {"power", 1, 2.5, 1}, {"voltage", 0, 230.5, 1},
        {"power", 2, 0, -4},      {"total_power", 0, 0.1f, 1}, {"energy", 3, 1234.5, 1},
    };
    int lineas = 0;
    // Comma, space and equals sign in the meter name must be escaped, or they would end the tag
    // early. 0.1f widened to double is 0.10000000149, which nine significant digits turn into
    // 0.100000001.
    EXPECT_EQ(LineasInflux("Board A,1=x", 1766030400123, muestras, 7, &lineas),
              "kavro,meter=Board\\ A\\,1\\=x voltage=230.5,total_power=0.100000001 1766030400123\n"
              "kavro,meter=Board\\ A\\,1\\=x,circuit=1 current=11.25,power=2.5 1766030400123\n"
              "kavro,meter=Board\\ A\\,1\\=x,circuit=3 energy=1234.5 1766030400123\n");
    EXPECT_EQ(lineas, 3);
    // A read that failed whole has no line at all, never a zero.
    const MuestraHistorial huecos[] = {{"voltage", 0, 0, -1}, {"current", 1, NAN, 1}};
    // The second sample has a good result but the value NAN, and is left out too. The count still
    // holds 3 from the call before, so the 0 below shows that it is set even when there is nothing
    // to write.
    EXPECT_EQ(LineasInflux("m", 1, huecos, 2, &lineas), "");
    EXPECT_EQ(lineas, 0);
}

TEST(InfluxConfig, KeysAndTheirChecks) {
    Carpeta c;
    std::ofstream(c.dir / "token") << "s3cret-token\n";
    const std::string base = "[collector]\nhistory = h.sqlite\n[link a]\ntcp = 127.0.0.1:502\nmeter = 1 A\n[influx]\n";
    ConfiguracionColector cfg;
    std::string error;
    ASSERT_EQ(AnalizarConfiguracion(base + "url = http://127.0.0.1:8186/\ndb = kavro\nrp = year\ntoken_file = " + (c.dir / "token").string() +
                                        "\nbacklog_mb = 2.5\nbatch_lines = 100\nbatch_seconds = 0.5\n",
                                    "s.conf", cfg, error),
              1)
        << error;
    EXPECT_EQ(cfg.influx.host, "127.0.0.1");
    EXPECT_EQ(cfg.influx.puerto, 8186);
    EXPECT_EQ(cfg.influx.token, "s3cret-token");
    EXPECT_EQ(cfg.influx.backlogMb, 2.5);
    EXPECT_EQ(cfg.influx.loteLineas, 100);
    EXPECT_EQ(RutaEscrituraInflux(cfg.influx), "/write?db=kavro&rp=year&precision=ms");
    // The same cfg is parsed into again. The db of the first text must not linger, since db
    // together with org and bucket is refused.
    ASSERT_EQ(AnalizarConfiguracion(base + "url = http://influx.local\norg = My Org\nbucket = b/1\n", "s.conf", cfg, error), 1) << error;
    EXPECT_EQ(cfg.influx.puerto, 8086);
    // Org and bucket select the 2.x path, and their values are percent-encoded: the slash in b/1
    // would otherwise reach the query as it stands.
    EXPECT_EQ(RutaEscrituraInflux(cfg.influx), "/api/v2/write?org=My%20Org&bucket=b%2F1&precision=ms");
    // The token from the environment when no file gives one.
    setenv("KAVRO_INFLUX_TOKEN", "from-env", 1);
    ASSERT_EQ(AnalizarConfiguracion(base + "url = http://127.0.0.1\ndb = k\n", "s.conf", cfg, error), 1) << error;
    EXPECT_EQ(cfg.influx.token, "from-env");
    // Removed again so that the variable does not reach the later parses or other tests in this
    // process.
    unsetenv("KAVRO_INFLUX_TOKEN");

    // Errors about one key name its line, while those about the section as a whole name only the
    // file. The backlog_mb and batch_lines cases have no url either, yet the bad key is what gets
    // reported. A null error marks a message whose end is not fixed and is compared by its start.
    struct Caso {
        const char* texto;
        const char* error;
    } casos[] = {
        {"url = https://127.0.0.1\ndb = k\n", "s.conf:7: bad url https://127.0.0.1 (http://HOST[:PORT])"},
        {"url = http://127.0.0.1:0\ndb = k\n", "s.conf:7: bad url http://127.0.0.1:0 (http://HOST[:PORT])"},
        {"url = http://127.0.0.1\n", "s.conf: [influx] needs db (InfluxDB 1.x) or org and bucket (2.x), not both"},
        {"url = http://127.0.0.1\ndb = k\nbucket = b\norg = o\n", "s.conf: [influx] needs db (InfluxDB 1.x) or org and bucket (2.x), not both"},
        {"db = k\n", "s.conf: [influx] has no url = http://HOST[:PORT]"},
        {"backlog_mb = 0\n", "s.conf:7: bad backlog_mb 0 (MB, 0.1-100000)"},
        {"batch_lines = 0\n", "s.conf:7: bad batch_lines 0 (1-100000)"},
        {"token = x\n", "s.conf:7: unknown key token in [influx]"},
        {"token_file = /nonexistent/token\n", nullptr},
    };
    for (const Caso& k : casos) {
        EXPECT_EQ(AnalizarConfiguracion(base + k.texto, "s.conf", cfg, error), -1) << k.texto;
        if (k.error) {
            EXPECT_EQ(error, k.error) << k.texto;
        } else {
            EXPECT_EQ(error.rfind("s.conf:7: token_file /nonexistent/token: ", 0), 0u) << error;
        }
    }
    // A token never shows in an error, even one about its own file.
    std::ofstream(c.dir / "two") << "line-one\nline-two\n";
    // A token file with two lines is refused. Both lines share the text searched for below, so a
    // leak of either one would show.
    EXPECT_EQ(AnalizarConfiguracion(base + "token_file = " + (c.dir / "two").string() + "\n", "s.conf", cfg, error), -1);
    EXPECT_EQ(error.find("line-"), std::string::npos) << error;
}

TEST(InfluxBacklog, BoundedOldestDroppedAndKeptOverARestart) {
    Carpeta c;
    const std::string ruta = (c.dir / "h.sqlite.influx").string();
    const auto ahora = BacklogInflux::Reloj::now();
    // A line takes 29 bytes for a one-digit i and 30 for two digits. All sixty would need 10 * 29
    // + 50 * 30 = 1790 bytes, well past the bound of 1000.
    auto linea = [](int i) { return "kavro,meter=m voltage=" + std::to_string(i) + " " + std::to_string(1000 + i) + "\n"; };
    {
        BacklogInflux b(ruta, 1000);
        for (int i = 0; i < 5; ++i) b.Agregar(linea(i), 1, ahora);
        EXPECT_FALSE(fs::exists(ruta));  // nothing on disk while the server takes the lines
        // The first failure moves what was held in memory to the file, oldest first. From here on
        // lines added also reach the file, as the size check after the next loop shows.
        b.AlFallar();
        EXPECT_EQ(Leer(ruta), linea(0) + linea(1) + linea(2) + linea(3) + linea(4));
        for (int i = 5; i < 60; ++i) b.Agregar(linea(i), 1, ahora);
        // Past 1000 bytes the oldest go, down to 900; the file follows.
        EXPECT_LE(b.Bytes(), 1000u);
        EXPECT_EQ(Leer(ruta).size(), b.Bytes());
        std::size_t n = 0;
        int lineas = 0;
        // Lote only hands out the oldest entries; they stay in the backlog until Quitar takes them
        // off. Entries and lines are counted apart, and agree here because each Agregar brought
        // one line.
        const std::string lote = b.Lote(3, &n, &lineas);
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(lineas, 3);
        EXPECT_EQ(lote.find(linea(0)), std::string::npos);  // the dropped ones are gone
        EXPECT_NE(Leer(ruta).find(linea(59)), std::string::npos);
        EXPECT_EQ(Leer(ruta).find(linea(5)), std::string::npos);
        b.Quitar(3);
        // Saved before the object goes, so that the next one loads a file without the three
        // entries just taken off.
        b.Guardar();
    }
    // A crash in the middle of a write leaves half a line: it is dropped.
    std::ofstream(ruta, std::ios::app) << "kavro,meter=m volt";
    {
        // A new object on the same path stands for the restarted program.
        BacklogInflux b(ruta, 1000);
        const std::size_t n = b.Cargar();
        EXPECT_GT(n, 10u);
        EXPECT_TRUE(b.EnArchivo());
        std::size_t e = 0;
        int lineas = 0;
        const std::string todo = b.Lote(1000, &e, &lineas);
        EXPECT_EQ(static_cast<std::size_t>(lineas), n);
        EXPECT_EQ(todo.substr(todo.size() - linea(59).size()), linea(59));
        // Whole lines contain "voltage", so only the cut piece, had it been kept and closed with a
        // line end, could match.
        EXPECT_EQ(todo.find("volt\n"), std::string::npos);
        b.Quitar(e);  // all delivered: the file goes
        EXPECT_FALSE(fs::exists(ruta));
    }
}

TEST(InfluxOutput, AServerAwayKeepsTheLinesOnDiskForTheNextRun) {
    Carpeta c;
    const std::string historial = (c.dir / "h.sqlite").string();
    InfluxColector cfg;
    std::string error;
    ASSERT_EQ(AnalizarClaveInflux("url", "http://127.0.0.1:" + std::to_string(PuertoLibre()), cfg, error), 1);
    cfg.baseDatos = "kavro";
    // A short batch time, so that sending is tried, and refused, within the 300 ms wait below.
    cfg.loteSegundos = 0.05;
    const std::vector<MuestraHistorial> muestras = {{"voltage", 0, 230.5, 1}};
    {
        auto salida = SalidaInflux::Crear(cfg, historial);
        for (int i = 0; i < 3; ++i) salida->Entregar("A", 1000 + i, muestras);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Read only after the output is destroyed, so the file is final: all three lines, in the order
    // they were delivered.
    EXPECT_EQ(Leer(SalidaInflux::RutaBacklog(historial)),
              "kavro,meter=A voltage=230.5 1000\nkavro,meter=A voltage=230.5 1001\nkavro,meter=A voltage=230.5 1002\n");
    // State 0 means that no HTTP answer came at all; the reason is then in motivo.
    const RespuestaHttpInflux r = PostInflux("127.0.0.1", cfg.puerto, "/write", "", "x", 1000);
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.motivo, "connection refused");
}

TEST(Export, TimesInIso8601UtcUnlessAnOffsetIsGiven) {
    // An offset is subtracted to reach UTC: 05:30:15+01:00 is 04:30:15Z, and 23:30:15-05:00 on the
    // 17th is the same instant on the 18th. February 29 passes in 2024 and is refused in 2026.
    // Zero is a valid time, the epoch, so refusal is marked with -1.
    struct Caso {
        const char* texto;
        std::int64_t ms;  // -1: refused
    } casos[] = {
        {"1970-01-01", 0},
        {"2026-12-18", 1797552000000},
        {"2026-12-18T04:30", 1797568200000},
        {"2026-12-18 04:30:15", 1797568215000},
        {"2026-12-18T04:30:15.25Z", 1797568215250},
        {"2026-12-18T05:30:15+01:00", 1797568215000},
        {"2026-12-17T23:30:15-05:00", 1797568215000},
        {"2024-02-29", 1709164800000},
        {"2026-02-29", -1},
        {"2026-13-01", -1},
        {"2026-12-18T24:00", -1},
        {"2026-12-18T04:30+1", -1},
        {"18.12.2026", -1},
        {"2026-12-18T04", -1},
        {"", -1},
    };
    for (const Caso& k : casos) {
        std::int64_t ms = -1;
        const bool bien = LeerTiempoExportar(k.texto, ms);
        EXPECT_EQ(bien, k.ms >= 0) << k.texto;
        if (bien) {
            EXPECT_EQ(ms, k.ms) << k.texto;
        }
    }
    // Capitals become lower case, space and hyphen become underscores, and the quantity and
    // circuit follow.
    EXPECT_EQ(IdEstadisticaHa("Board A-1", "energy", 7), "kavro:board_a_1_energy_7");
}

}  // namespace
