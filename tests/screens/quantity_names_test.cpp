// One meter (the simulator), every output: kavro-cli read (JSON and CSV) and
// log, the collector's history file, MQTT topics and Home Assistant
// discovery, its metrics endpoint, the Trends window's series and the
// screens' CSV. Each output's names and units are read back out of what it
// wrote and found to be the catalogue's (meter/quantities.h), and the
// documentation's table (docs/quantities.md) says the same.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history/history_store.h"
#include "kavro_uir.h"
#include "lang/text_table.h"
#include "meter/quantities.h"
#include "platform/ui.h"
#include "screens/capture_screen.h"
#include "screens/demand_screen.h"
#include "screens/energy_screen.h"
#include "screens/maxmin_screen.h"
#include "screens/status_screen.h"
#include "screens/temperature_screen.h"
#include "screens/trends_series.h"
#include "tests/support/collector_peers.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;
using Pares = std::set<std::pair<std::string, std::string>>;  // name, unit

// The catalogue's (name, unit) of every quantity output `salida` puts out.
Pares Catalogo(unsigned salida) {
    Pares p;
    for (const kavro::Magnitud& m : kavro::MAGNITUDES)
        if ((m.salidas & salida) != 0) p.insert({m.nombre, m.unidad});
    return p;
}

std::string Programa(const char* nombre) { return std::string(KAVRO_BIN_DIR) + "/" + nombre; }

std::vector<std::string> Lineas(const std::string& texto) {
    std::vector<std::string> v;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        v.push_back(l);
    }
    return v;
}

// Fields of a CSV line whose fields hold no comma and no quote.
std::vector<std::string> Campos(const std::string& linea) {
    std::vector<std::string> f(1);
    for (char c : linea) {
        if (c == ',') f.emplace_back();
        else f.back().push_back(c);
    }
    return f;
}

// ---- kavro-cli ----------------------------------------------------------

// The named values and the circuit columns of `read BLOCK --format json`,
// with their units; the output settings ("output_1.mode") are settings, not
// quantities.
Pares DeJson(const std::string& json) {
    Pares p;
    const std::regex valor(R"re("([a-z0-9_.]+)":\{"value":[^{}]*,"unit":"([^"]*)"\})re");
    for (auto i = std::sregex_iterator(json.begin(), json.end(), valor); i != std::sregex_iterator(); ++i)
        if ((*i)[1].str().find('.') == std::string::npos) p.insert({(*i)[1], (*i)[2]});
    const auto u = json.find("\"units\":{");
    if (u != std::string::npos) {
        const std::string unidades = json.substr(u + 9, json.find('}', u) - u - 9);
        const std::regex par(R"re("([a-z0-9_]+)":"([^"]*)")re");
        for (auto i = std::sregex_iterator(unidades.begin(), unidades.end(), par); i != std::sregex_iterator(); ++i)
            p.insert({(*i)[1], (*i)[2]});
    }
    return p;
}

// name and unit of every line of `read BLOCK --format csv`.
Pares DeCsv(const std::string& csv) {
    Pares p;
    const auto l = Lineas(csv);
    for (std::size_t i = 1; i < l.size(); ++i) {
        const auto f = Campos(l[i]);
        if (f.size() == 4 && f[0].find('.') == std::string::npos) p.insert({f[0], f[3]});
    }
    return p;
}

// The log's header: NAME_UNIT for a value of the meter, NAME_C_UNIT per
// circuit; the catalogue says which quantities have circuits.
Pares DeCabeceraRegistro(const std::string& cabecera) {
    Pares p;
    const auto f = Campos(cabecera);
    for (std::size_t i = 1; i < f.size(); ++i) {
        bool hallado = false;
        for (const kavro::Magnitud& m : kavro::MAGNITUDES) {
            const std::string u = *m.unidad ? std::string("_") + m.unidad : "";
            for (int c = m.porCircuito ? 1 : 0; c <= (m.porCircuito ? kavro::CIRCUITOS : 0) && !hallado; ++c) {
                const std::string nombre = std::string(m.nombre) + (c > 0 ? "_" + std::to_string(c) : "");
                if (f[i] == nombre + u) p.insert({m.nombre, m.unidad}), hallado = true;
            }
        }
        EXPECT_TRUE(hallado) << "log column " << f[i];
    }
    return p;
}

// ---- the collector -------------------------------------------------------

// The unit words of metric names, said here again on purpose: the test
// checks the collector's names against the units, not against its own code.
std::string PalabraUnidad(const std::string& u) {
    const std::map<std::string, std::string> p = {{"V", "volts"},        {"A", "amperes"},    {"kW", "kilowatts"},
                                                  {"kWh", "kilowatt_hours"}, {"\u00b0C", "celsius"}, {"K", "kelvin"}};
    const auto i = p.find(u);
    return i == p.end() ? "" : i->second;
}

// ---- the screens ----------------------------------------------------------

// The screens' CSV: a label with a comma is quoted and splits here, so the
// value, unit and quantity are taken from the end of a line.
std::vector<std::vector<std::string>> LeerCSV(const std::string& csv) {
    std::vector<std::vector<std::string>> filas;
    for (const std::string& l : Lineas(csv)) filas.push_back(Campos(l));
    return filas;
}

class NombresDeMagnitudes : public ::testing::Test {
protected:
    void TearDown() override {
        kavro_test::CerrarTodo({&Panel_Demanda, &Panel_Energia, &Panel_MaxMin, &Panel_Temperatura, &Panel_Tomadatos,
                                &Panel_Estado},
                               principal, sim);
    }
    SimProcess sim;
    int principal = 0;
};

TEST_F(NombresDeMagnitudes, EveryOutputGivesTheCataloguesNamesAndUnits) {
    // A meter that shows every value: output 2 closed, inputs 1 and 3 active.
    ASSERT_TRUE(sim.start({"--frozen", "--set-float", "0=31.5", "--set", "288=0x0200", "--set", "289=0x0500"}, true, true))
        << sim.error();
    const std::string enlace = "127.0.0.1:" + std::to_string(sim.tcpPort());        // Modbus TCP
    const std::string enlaceRtu = "127.0.0.1:" + std::to_string(sim.rtuTcpPort());  // RTU frames over TCP

    // kavro-cli read, every block in JSON and in CSV.
    Pares lectura;
    for (const kavro::BloqueMedidor& b : kavro::BLOQUES_MEDIDOR) {
        SCOPED_TRACE(b.nombre);
        Pares esperado;
        for (const kavro::Magnitud* m : kavro::MagnitudesDeBloque(b.nombre, kavro::SALIDA_LECTURA))
            esperado.insert({m->nombre, m->unidad});
        for (const char* formato : {"json", "csv"}) {
            ProgramRun cli("kavro-cli-test");
            ASSERT_EQ(cli.Correr(Programa("kavro-cli"), {"--tcp", enlaceRtu, "read", b.nombre, "--format", formato}), 0)
                << cli.Errores();
            const Pares leido = std::string(formato) == "json" ? DeJson(cli.Salida()) : DeCsv(cli.Salida());
            EXPECT_EQ(leido, esperado) << formato << ":\n" << cli.Salida();
            lectura.insert(leido.begin(), leido.end());
        }
    }
    EXPECT_EQ(lectura, Catalogo(kavro::SALIDA_LECTURA));

    // kavro-cli log: its header.
    {
        ProgramRun cli("kavro-cli-test");
        ASSERT_EQ(cli.Correr(Programa("kavro-cli"), {"--tcp", enlaceRtu, "log", "--count", "1", "--interval", "0.1", "--out", "-"}), 0)
            << cli.Errores();
        const auto l = Lineas(cli.Salida());
        ASSERT_EQ(l.size(), 2u) << cli.Salida();
        EXPECT_EQ(DeCabeceraRegistro(l[0]), Catalogo(kavro::SALIDA_REGISTRO)) << l[0];
        EXPECT_EQ(Campos(l[0]).size(), Campos(l[1]).size());
    }

    // The collector: every block, into the history, the broker and the endpoint.
    Broker broker;
    ASSERT_TRUE(broker.Arrancar()) << broker.Errores();
    const int puertoBroker = broker.Puerto();
    Suscriptor suscriptor(puertoBroker);
    const int puertoMetricas = PuertoLibre();
    ProgramRun colector("kavro-collect-test");
    std::string bloques;
    for (const kavro::BloqueMedidor& b : kavro::BLOQUES_MEDIDOR) bloques += std::string(" ") + b.nombre;
    std::ofstream(colector.Dir() / "site.conf")
        << "[collector]\nhistory = history.sqlite\nprometheus = 127.0.0.1:" << puertoMetricas
        << "\n[mqtt]\nhost = 127.0.0.1\nport = " << puertoBroker << "\n\n[link sim]\ntcp = " << enlace
        << "\nframing = tcp\ninterval = 0.5\npause_ms = 20\ntimeout = 0.5\nread =" << bloques << "\nmeter = 1 board\n";
    ASSERT_TRUE(colector.Lanzar(Programa("kavro-collect"), {(colector.Dir() / "site.conf").string()}));
    std::string metricas;
    for (auto fin = Reloj::now() + std::chrono::seconds(30);
         metricas.find("kavro_input_4_active") == std::string::npos && Reloj::now() < fin;
         std::this_thread::sleep_for(std::chrono::milliseconds(200)))
        metricas = Raspar(puertoMetricas);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the broker passes the last topics on
    colector.Senal(SIGTERM);
    ASSERT_EQ(colector.Esperar(std::chrono::seconds(20)), 0) << colector.Errores();
    const Pares coleccion = Catalogo(kavro::SALIDA_COLECTOR);

    // The metrics: kavro_NAME, then the unit's word or what a state's 1
    // means; a gauge, or for an energy counter a counter ending in _total.
    Pares deMetricas;
    const std::regex tipo(R"(# TYPE (kavro_[a-z0-9_]+) (gauge|counter))");
    std::set<std::string> nombresMetricas;
    for (auto i = std::sregex_iterator(metricas.begin(), metricas.end(), tipo); i != std::sregex_iterator(); ++i)
        nombresMetricas.insert((*i)[1].str() + " " + (*i)[2].str());
    for (const auto& [nombre, unidad] : coleccion) {
        const kavro::Magnitud* m = kavro::BuscarMagnitud(nombre);
        const std::string palabra = *m->uno ? m->uno : PalabraUnidad(unidad);
        const std::string metrica = "kavro_" + nombre + (palabra.empty() ? "" : "_" + palabra) +
                                    (kavro::EsContador(*m) ? "_total counter" : " gauge");
        EXPECT_EQ(nombresMetricas.count(metrica), 1u) << metrica << "\n" << metricas;
        if (nombresMetricas.erase(metrica) == 1) deMetricas.insert({nombre, unidad});
    }
    nombresMetricas.erase("kavro_meter_up gauge");
    nombresMetricas.erase("kavro_last_read_timestamp_seconds gauge");
    nombresMetricas.erase("kavro_meter_backoff_seconds gauge");  // the collector's own, not a quantity
    for (const char* propia : {"kavro_link_reads_total counter", "kavro_link_failures_total counter", "kavro_link_timeouts_total counter"})
        nombresMetricas.erase(propia);
    EXPECT_TRUE(nombresMetricas.empty()) << *nombresMetricas.begin();
    EXPECT_EQ(deMetricas, coleccion);

    // MQTT: PREFIX/METER/NAME[/CIRCUIT], and the unit of each discovery message.
    Pares deMqtt;
    std::set<std::string> temas;
    const std::regex unidadHa(R"re("unit_of_measurement":"([^"]*)")re");
    for (const auto& [tema, carga] : suscriptor.Ultimos()) {
        if (tema.rfind("kavro/board/", 0) == 0) {
            std::string nombre = tema.substr(12);
            nombre = nombre.substr(0, nombre.find('/'));
            if (nombre != "availability") temas.insert(nombre);
        }
        if (tema == "homeassistant/device/kavro_board/config") {
            // One component per quantity and circuit, each starting {"p":
            const std::regex estado(R"re("state_topic":"kavro/board/([a-z0-9_]+))re");
            for (auto i = carga.find("{\"p\":"); i != std::string::npos;) {
                const auto j = carga.find("{\"p\":", i + 1);
                const std::string componente = carga.substr(i, j == std::string::npos ? std::string::npos : j - i);
                std::smatch m, u;
                ASSERT_TRUE(std::regex_search(componente, m, estado)) << componente;
                deMqtt.insert({m[1], std::regex_search(componente, u, unidadHa) ? u[1].str() : std::string()});
                i = j;
            }
        }
    }
    EXPECT_EQ(deMqtt, coleccion);
    std::set<std::string> nombresColeccion;
    for (const auto& p : coleccion) nombresColeccion.insert(p.first);
    EXPECT_EQ(temas, nombresColeccion);

    // The history: its quantities (as its layouts name them), each with values.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((colector.Dir() / "history.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT series FROM layouts", -1, &st, nullptr), SQLITE_OK);
    std::set<std::string> historial;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::istringstream series(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        for (std::string serie; std::getline(series, serie, ';');) historial.insert(serie.substr(0, serie.find(' ')));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    Historial* h = nullptr;
    ASSERT_EQ(Historial_Abrir((colector.Dir() / "history.sqlite").c_str(), true, &h), HISTORIAL_OK);
    for (const std::string& nombre : historial) {
        const int circuito = kavro::BuscarMagnitud(nombre.c_str())->porCircuito ? 1 : 0;
        std::vector<PuntoHistorial> puntos;
        ASSERT_EQ(Historial_Leer(h, 1, nombre.c_str(), circuito, 0, INT64_MAX, &puntos), HISTORIAL_OK);
        EXPECT_TRUE(std::any_of(puntos.begin(), puntos.end(), [](const PuntoHistorial& p) { return !p.hueco; })) << nombre;
    }
    Historial_Cerrar(h);
    EXPECT_EQ(historial, nombresColeccion);

    // The Trends window: every series it can plot.
    EleccionTendencias todo;
    todo.tension = todo.potenciaTotal = todo.corriente = todo.potencia = todo.energia = true;
    todo.circuitos = {1, 33};
    Pares tendencias;
    for (const SerieTendencia& s : SeriesDeEleccion(todo, nullptr)) tendencias.insert({s.magnitud, s.unidad});
    EXPECT_EQ(tendencias, Catalogo(kavro::SALIDA_TENDENCIAS));

    // The screens' CSV: the quantity and unit columns of every screen.
    kavro_test::UsarTablaDeTextos({{TXT_CORRIENTE, "Current"}, {TXT_POTENCIA, "Power"}});
    ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
    principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
    ASSERT_GT(principal, 0) << UI_LastError();
    DisplayPanel(principal);
    const struct {
        int boton;
        int* panel;
        int copiar;
    } pantallas[] = {{PRINCIPAL_ENERGIA, &Panel_Energia, ENERGIA_COPIAR_CSV},  {ENERGIA_DEMANDA, &Panel_Demanda, DEMANDA_COPIAR_CSV},
                     {PRINCIPAL_MAXMIN, &Panel_MaxMin, MAXMIN_COPIAR_CSV},    {PRINCIPAL_TEMPERATURA, &Panel_Temperatura, TEMPERATURA_COPIAR_CSV},
                     {PRINCIPAL_TOMADATOS, &Panel_Tomadatos, TOMADATOS_COPIAR_CSV}, {PRINCIPAL_ESTADO, &Panel_Estado, ESTADO_COPIAR_CSV}};
    Pares dePantallas;
    for (const auto& p : pantallas) {
        kavro_test::Click(p.boton == ENERGIA_DEMANDA ? Panel_Energia : principal, p.boton);
        ASSERT_GT(*p.panel, 0);
        std::vector<std::vector<std::string>> csv;
        ASSERT_TRUE(kavro_test::PumpUntil(
            [&] {
                QApplication::clipboard()->clear();
                kavro_test::Click(*p.panel, p.copiar);
                csv = LeerCSV(QApplication::clipboard()->text().toStdString());
                for (std::size_t i = 1; i < csv.size(); ++i)
                    if (csv[i].size() < 5 || csv[i][csv[i].size() - 3].empty()) return false;
                return csv.size() > 1;
            },
            5000));
        ASSERT_EQ(csv[0].back(), "quantity");
        for (std::size_t i = 1; i < csv.size(); ++i) {
            const std::string& magnitud = csv[i].back();
            EXPECT_FALSE(magnitud.empty()) << csv[i][0];
            if (magnitud.find('.') == std::string::npos) dePantallas.insert({magnitud, csv[i][csv[i].size() - 2]});
        }
        // Back to the main window, for the next screen's button.
        if (p.panel == &Panel_Energia) continue;
        for (int* abierto : {&Panel_Demanda, &Panel_Energia, &Panel_MaxMin, &Panel_Temperatura, &Panel_Tomadatos, &Panel_Estado}) {
            if (*abierto > 0) DiscardPanel(*abierto);
            *abierto = 0;
        }
        DisplayPanel(principal);
    }
    EXPECT_EQ(dePantallas, Catalogo(kavro::SALIDA_PANTALLAS));
}

// docs/quantities.md: one row per quantity, as the catalogue has it.
TEST(TablaDeMagnitudes, TheDocumentListsEveryQuantityAsTheCatalogueHasIt) {
    std::ifstream in(std::string(KAVRO_SOURCE_DIR) + "/docs/quantities.md");
    std::stringstream texto;
    texto << in.rdbuf();
    const std::string doc = texto.str();
    ASSERT_FALSE(doc.empty());
    auto marca = [](const std::string& s) { return "`" + s + "`"; };
    for (const kavro::Magnitud& m : kavro::MAGNITUDES) {
        const std::string u = *m.unidad ? m.unidad : "\u2014";
        std::string registros;
        if (m.calculo == kavro::Calculo::Suma) registros = "sum of " + marca(m.de) + " over the circuits";
        else if (m.calculo == kavro::Calculo::Kelvin) registros = marca(m.de) + " + 273.15";
        else if (std::string(m.bloque) == "status")
            registros = std::to_string(m.registro) + ", high byte, bit " +
                        std::to_string(m.registro == kavro::REG_ESTADO_ENTRADAS.inicio ? m.indice - 2 : m.indice);
        else registros = std::to_string(m.registro) + "-" + std::to_string(m.registro + (m.porCircuito ? 65 : 1));
        const std::string us = *m.unidad ? std::string("_") + m.unidad : "";
        std::string registro = "\u2014";
        if (m.salidas & kavro::SALIDA_REGISTRO)
            registro = m.porCircuito ? marca(std::string(m.nombre) + "_1" + us) + " \u2026 " + marca(std::string(m.nombre) + "_33" + us)
                                     : marca(m.nombre + us);
        const bool coleccion = (m.salidas & kavro::SALIDA_COLECTOR) != 0;
        std::string ha;
        for (const char* c : {m.claseEquipo, m.claseEstado})
            if (*c) ha += (ha.empty() ? "" : ", ") + std::string(c);
        if (!coleccion || ha.empty()) ha = "\u2014";
        std::string salidas;
        const std::pair<unsigned, const char*> nombres[] = {{kavro::SALIDA_LECTURA, "read"},
                                                             {kavro::SALIDA_REGISTRO, "log"},
                                                             {kavro::SALIDA_COLECTOR, "collector"},
                                                             {kavro::SALIDA_TENDENCIAS, "Trends"},
                                                             {kavro::SALIDA_PANTALLAS, "screens"}};
        for (const auto& [bit, nombre] : nombres)
            if (m.salidas & bit) salidas += (salidas.empty() ? "" : ", ") + std::string(nombre);
        const std::string fila = "| " + marca(m.nombre) + " | " + u + " | " + marca(m.bloque) + " | " +
                                 (m.porCircuito ? "1-33" : "\u2014") + " | " + registros + " | " + registro + " | " +
                                 (coleccion ? marca(kavro::NombreMetrica(m)) : "\u2014") + " | " + ha + " | " + salidas + " |";
        EXPECT_NE(doc.find(fila + "\n"), std::string::npos) << fila;
    }
    // No row of a quantity the catalogue does not have.
    const auto tabla = doc.find("| Name | Unit |");
    ASSERT_NE(tabla, std::string::npos);
    std::size_t filas = 0;
    for (const std::string& l : Lineas(doc.substr(tabla, doc.find("\n\n", tabla) - tabla))) filas += l.rfind("| `", 0) == 0;
    EXPECT_EQ(filas, std::size(kavro::MAGNITUDES));
}

}  // namespace
