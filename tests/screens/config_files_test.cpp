// Configuration files on the Configuration screen, against simulators: the
// export (the format of kavro-cli config export), the import into the fields
// and the save after it, checked in the files, the fields and the requests
// that reached the meter.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "meter/config_file.h"
#include "platform/ui.h"
#include "screens/config_messages.h"
#include "screens/configuration_screen.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::Click;
using kavro_test::PopupRecorder;
using kavro_test::PumpUntil;

namespace fs = std::filesystem;

namespace {

// A meter whose every group differs from the simulator's factory settings;
// rated currents with 0 to 3 decimal places, as a file holds them.
const std::vector<std::string> kOrigen = {
    "--set", "2130=1",    "--set", "2131=25",  "--set", "2132=5",   "--set", "2133=100",  "--set", "2134=200",
    "--set", "2135=50",   "--set", "2136=0",   "--set", "2137=12",  "--set", "2138=3",    "--set", "2139=7",
    "--set", "2140=8",    "--set", "2141=9",   "--set", "2125=0x1E02", "--set", "2126=777", "--set", "2127=10",
    "--set", "2128=20",   "--set", "2129=30",  "--set", "2052=0x0B04", "--set", "2053=55",  "--set", "2049=2300",
    "--set", "2051=1950", "--set", "2058=1250", "--set", "2092=2",  "--set", "2059=1250", "--set", "2093=0",
    "--set", "2064=1500", "--set", "2098=1",   "--set", "2070=1234", "--set", "2104=3"};

// The file chosen in the file dialog, answered without a window.
std::string rutaElegida;
std::vector<std::string> titulosVistos;
int Elegir(int, const char* titulo, char* ruta, std::size_t largo) {
    titulosVistos.push_back(titulo);
    if (rutaElegida.size() >= largo) return -2;
    std::snprintf(ruta, largo, "%s", rutaElegida.c_str());
    return 1;
}

std::string Leer(const fs::path& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Escribir(const fs::path& ruta, const std::string& texto) { std::ofstream(ruta, std::ios::binary) << texto; }

// The file without its comment lines (they say when and where it was read).
std::string SinComentarios(const std::string& texto) {
    std::istringstream in(texto);
    std::string s;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("#", 0) != 0) s += l + "\n";
    return s;
}

// The values a file holds, field by field (its register comments aside).
std::vector<std::uint32_t> Valores(const std::string& texto) {
    kavro::ConfigMedidor c;
    std::vector<std::string> errores;
    EXPECT_EQ(kavro::LeerArchivoConfig(texto, c, errores), 1) << (errores.empty() ? "" : errores[0]);
    return std::vector<std::uint32_t>(std::begin(c.valores), std::end(c.valores));
}

std::string Reemplazar(std::string texto, const std::string& de, const std::string& a) {
    const auto p = texto.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos) texto.replace(p, de.size(), a);
    return texto;
}

class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Pruv_Modbus_FijarPausas(0);
        kavro_test::UsarTablaDeTextos(
            {{TXT_EXPORTAR_CONFIG, "Export to file"},
             {TXT_IMPORTAR_CONFIG, "Import from file"},
             {TXT_CONFIG_NO_LEIDA, "The configuration has not been read."},
             {TXT_ARCHIVO_CONFIG_INVALIDO, "%1 is not a valid configuration file. No field was changed:"},
             {TXT_ARCHIVO_NO_LEE, "The file cannot be read"},
             {TXT_ARCHIVO_NO_ESCRIBE, "The file cannot be written"},
             {TXT_CONFIG_LEIDA_DIFIERE, "Read back, these settings differ:"},
             {TXT_NADA_ESCRITO, "Nothing was written to the meter."}});
        kavro_test::AnadirTextosDeGuardado();
        UI_SetFileSelectHook(Elegir);
        titulosVistos.clear();
        dir = fs::path(kavro_test::GuiEnvironment::WorkDir()) / "files";
        fs::create_directories(dir);
        llamante = NewPanel(0, "caller", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 100);
    }
    void TearDown() override {
        Cerrar();
        if (llamante > 0) DiscardPanel(llamante);
        UI_SetFileSelectHook(nullptr);
        fs::remove_all(dir);
    }

    // Connects to the simulator and opens the screen; waits for every read.
    void Abrir(const SimProcess& sim, bool esperarLecturas = true) {
        ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
        KAVRO_CONF(llamante, 1, EVENT_COMMIT, nullptr, 0, 0);
        panel = Panel_Configuracion;
        ASSERT_GT(panel, 0);
        if (esperarLecturas) {
            ASSERT_TRUE(PumpUntil([] { return ConfiguracionLeida(); }, 4000));
        }
    }
    void Cerrar() {
        if (Panel_Configuracion > 0)
            KAVRO_Terminar_programa_config(Panel_Configuracion, CONFIG_CERRAR, EVENT_COMMIT, nullptr, 0, 0);
        panel = 0;
        Pruv_Cerrar_Puerto(PUERTO_TCP);
    }
    // The operator clicks the button and picks this file.
    void Exportar(const fs::path& ruta) {
        rutaElegida = ruta.string();
        Click(panel, CONFIG_EXPORTAR);
    }
    void Importar(const fs::path& ruta) {
        rutaElegida = ruta.string();
        Click(panel, CONFIG_IMPORTAR);
    }
    // Save settings, answering yes; waits for the writes and the read back.
    void Guardar(PopupRecorder& popups) {
        popups.setAnswer(1);
        Click(panel, CONFIG_GUARDAR);
        ASSERT_TRUE(PumpUntil([&] { return !Importacion_Pendiente || popups.seen().size() > 1; }, 6000));
        kavro_test::Pump(100);
    }
    double Num(int control) const { return kavro_test::Numero(panel, control); }
    int Attr(int control, int attribute) const { return kavro_test::Atributo(panel, control, attribute); }
    static std::vector<int> Escrituras(const SimProcess& sim) {
        std::vector<int> v;
        for (const SimRequest& r : sim.requests())
            if (r.function == 16) v.push_back(r.address);
        return v;
    }

    fs::path dir;
    int llamante = 0;
    int panel = 0;
};

// The done-when of the feature: a configuration exported from one meter,
// imported into the screen connected to another and saved, reads back
// identical; the file is the one kavro-cli writes.
TEST_F(ConfigFiles, ExportedFromOneMeterImportedIntoAnotherReadsBackIdentical) {
    SimProcess origen, destino;
    ASSERT_TRUE(origen.start(kOrigen, false, true)) << origen.error();
    ASSERT_TRUE(destino.start({}, false, true)) << destino.error();

    Abrir(origen);
    // An edit not saved is not part of the export: it holds what was read.
    kavro_test::TypeText(panel, CONFIG_BASICA_2, "9");
    Exportar(dir / "a.conf");
    const std::string a = Leer(dir / "a.conf");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(titulosVistos, std::vector<std::string>{"Export to file"});
    EXPECT_EQ(a.rfind("# KAVRO meter configuration\n# Read ", 0), 0u) << a;
    EXPECT_NE(a.find(" from unit 1 on tcp 127.0.0.1:" + std::to_string(origen.rtuTcpPort()) + "\n"), std::string::npos) << a;
    EXPECT_NE(a.find("basic_3 = 55 "), std::string::npos) << a;
    EXPECT_FALSE(fs::exists(dir / "a.conf.tmp"));
    Cerrar();

    ProgramRun cli("config-files");
    ASSERT_EQ(cli.Correr(std::string(KAVRO_BIN_DIR) + "/kavro-cli",
                         {"--tcp", "127.0.0.1:" + std::to_string(origen.rtuTcpPort()), "config", "export", "-"}),
              0)
        << cli.Errores();
    EXPECT_EQ(SinComentarios(a), SinComentarios(cli.Salida()));

    Abrir(destino);
    EXPECT_NEAR(Num(CONFIG_ALARMA_1), 253, 1e-9);
    for (int c : {CONFIG_S2_AJUSTE_3, CONFIG_S2_AJUSTE_4, CONFIG_S2_AJUSTE_5}) EXPECT_EQ(Attr(c, ATTR_DIMMED), 1);
    destino.clearLog();
    PopupRecorder popups(1);
    Importar(dir / "a.conf");
    EXPECT_TRUE(popups.seen().empty());
    // The fields show the file; nothing reached the meter.
    EXPECT_NEAR(Num(CONFIG_S1_AJUSTE_1), 2.5, 1e-9);
    EXPECT_EQ(Num(CONFIG_S2_ITEM_B), 3);
    for (int c : {CONFIG_S2_AJUSTE_3, CONFIG_S2_AJUSTE_4, CONFIG_S2_AJUSTE_5}) EXPECT_EQ(Attr(c, ATTR_DIMMED), 0);
    EXPECT_EQ(Attr(CONFIG_S1_AJUSTE_3, ATTR_DIMMED), 1);
    EXPECT_EQ(Num(CONFIG_DEMANDA_0), 30);
    EXPECT_EQ(Num(CONFIG_BASICA_2), 55);
    EXPECT_NEAR(Num(CONFIG_ALARMA_1), 230, 1e-9);
    EXPECT_NEAR(Num(CONFIG_CORRIENTE), 12.5, 1e-9);
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 13);
    EXPECT_EQ(static_cast<QAbstractSpinBox*>(kavro_test::Widget(panel, CONFIG_CORRIENTE))->text().toStdString(),
              "1.234 A");
    kavro_test::Pump(100);
    EXPECT_TRUE(destino.requests().empty());

    Guardar(popups);
    ASSERT_EQ(popups.seen().size(), 1u) << popups.seen().back().message;
    EXPECT_EQ(popups.seen()[0].title, "SAVE CHANGES");
    EXPECT_FALSE(Importacion_Pendiente);
    // Every group differed: outputs, demand, alarms, basic settings, the
    // currents of several circuits in one block; then the read back.
    EXPECT_EQ(Escrituras(destino), (std::vector<int>{2130, 2125, 2049, 2051, 2052, 2058, 2092}));
    EXPECT_EQ(destino.requests().size(), 7u + 6u);

    // Reopened, the second meter reads back as the first.
    Cerrar();
    Abrir(destino);
    Exportar(dir / "b.conf");
    EXPECT_EQ(SinComentarios(Leer(dir / "b.conf")), SinComentarios(a));
}

// Only the groups that differ from what the screen read are written: a file
// changed in one group writes that group alone.
TEST_F(ConfigFiles, SavingAnImportWritesOnlyTheGroupThatDiffers) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({}, false, true)) << sim.error();
    Abrir(sim);
    Exportar(dir / "meter.conf");
    const std::string original = Leer(dir / "meter.conf");
    struct Caso {
        const char* de;
        const char* a;
        std::vector<int> escrituras;
        int control;
        double mostrado;
    };
    const Caso casos[] = {
        {"alarm_2 = 207.0 V", "alarm_2 = 199.5 V", {2049, 2051}, CONFIG_ALARMA_2, 199.5},
        {"circuit_7 = 10.00 A", "circuit_7 = 12.5 A", {2064, 2098}, CONFIG_CORRIENTE, 12.5},
        {"register_2126 = 0", "register_2126 = 42", {2125}, CONFIG_DEMANDA_0, 15},
        {"value_2 = 200.0", "value_2 = 0.5", {2130}, CONFIG_S1_AJUSTE_4, 0.5},
    };
    PopupRecorder popups(1);
    std::string esperado = original;
    for (const Caso& caso : casos) {
        esperado = Reemplazar(esperado, caso.de, caso.a);
        Escribir(dir / "changed.conf", esperado);
        Importar(dir / "changed.conf");
        if (caso.control == CONFIG_CORRIENTE) kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
        sim.clearLog();
        popups.clear();
        Guardar(popups);
        EXPECT_EQ(popups.seen().size(), 1u) << caso.a;
        EXPECT_EQ(Escrituras(sim), caso.escrituras) << caso.a;
        // Read back and shown.
        EXPECT_EQ(sim.requests().size(), caso.escrituras.size() + 6u) << caso.a;
        EXPECT_NEAR(Num(caso.control), caso.mostrado, 1e-9) << caso.a;
    }
    Exportar(dir / "after.conf");
    EXPECT_EQ(Valores(Leer(dir / "after.conf")), Valores(esperado));
    // The same file again: nothing differs, nothing is written.
    Importar(dir / "changed.conf");
    sim.clearLog();
    Guardar(popups);
    EXPECT_TRUE(Escrituras(sim).empty());
}

// A broken file lists every problem and changes no field; an unreadable one
// says so; nothing reaches the meter.
TEST_F(ConfigFiles, ABrokenFileShowsEveryProblemAndChangesNoField) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(kOrigen, false, true)) << sim.error();
    Abrir(sim);
    Exportar(dir / "meter.conf");
    std::string roto = Leer(dir / "meter.conf");
    roto = Reemplazar(roto, "alarm_1 = 230.0 V", "alarm_1 = 7000.0 V");
    roto = Reemplazar(roto, "circuit_4 = 25.00 A", "circuit_4 = 25.005 A");
    roto = Reemplazar(roto, "basic_3 = 55", "basic_9 = 55");
    roto = Reemplazar(roto, "setpoint = 2.5", "setpoint = 1.0");  // a good line: not taken either
    Escribir(dir / "broken.conf", roto);
    const int controles[] = {CONFIG_S1_AJUSTE_1, CONFIG_ALARMA_1, CONFIG_BASICA_2, CONFIG_CORRIENTE, CONFIG_DEMANDA_0};
    std::vector<double> antes;
    for (int c : controles) antes.push_back(Num(c));
    sim.clearLog();

    PopupRecorder popups(1);
    Importar(dir / "broken.conf");
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].title, "Error");
    const std::string& m = popups.seen()[0].message;
    EXPECT_EQ(m.rfind((dir / "broken.conf").string() + " is not a valid configuration file. No field was changed:\n", 0), 0u) << m;
    for (const char* problema : {"alarms.alarm_1 = 7000.0 V: out of range (0.0 to 6553.5)",
                                 "rated_current.circuit_4 = 25.005 A: more than four digits", "unknown field basic.basic_9",
                                 "basic.basic_3 is missing"})
        EXPECT_NE(m.find(problema), std::string::npos) << problema << "\n" << m;
    for (std::size_t i = 0; i < antes.size(); ++i) EXPECT_EQ(Num(controles[i]), antes[i]) << controles[i];
    EXPECT_FALSE(Importacion_Pendiente);

    popups.clear();
    Importar(dir / "missing.conf");
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].message.rfind("The file cannot be read:\n" + (dir / "missing.conf").string() + "\n", 0), 0u)
        << popups.seen()[0].message;
    for (std::size_t i = 0; i < antes.size(); ++i) EXPECT_EQ(Num(controles[i]), antes[i]) << controles[i];
    kavro_test::Pump(100);
    EXPECT_TRUE(sim.requests().empty());
}

// Errors are shown and nothing is half done: no export from an incomplete
// read, no file left by a failed write, and a failed write during the save
// of an import keeps the imported fields for another save, which then writes
// only what still differs.
TEST_F(ConfigFiles, ErrorsAreShownAndNothingIsHalfDone) {
    SimProcess incompleto;
    // The demand read at the first tick fails: the read stops there.
    ASSERT_TRUE(incompleto.start({"--exception-at", "2126"}, false, true)) << incompleto.error();
    Abrir(incompleto, false);
    ASSERT_TRUE(PumpUntil([&] { return Attr(CONFIG_TIMER, ATTR_ENABLED) == 0 && Leida_ConfSalidas; }, 4000));
    PopupRecorder popups(1);
    Exportar(dir / "partial.conf");
    Importar(dir / "partial.conf");
    ASSERT_EQ(popups.seen().size(), 2u);
    for (const auto& p : popups.seen()) EXPECT_EQ(p.message, "The configuration has not been read.");
    EXPECT_TRUE(titulosVistos.empty()) << "no file dialog";
    EXPECT_FALSE(fs::exists(dir / "partial.conf"));
    Cerrar();
    incompleto.stop();

    // Requests 1-8 open the screen; 9 and 10 write the outputs and the
    // demand, 11 the first alarm, which is refused once.
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--exception-at", "2049", "--faults-from", "11", "--faults-until", "11"}, false, true))
        << sim.error();
    Abrir(sim);
    popups.clear();
    Exportar(dir / "no-such-folder" / "a.conf");
    ASSERT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(popups.seen()[0].message.rfind("The file cannot be written:\n", 0), 0u) << popups.seen()[0].message;
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

    Exportar(dir / "meter.conf");
    std::string texto = Leer(dir / "meter.conf");
    texto = Reemplazar(texto, "mode = 0", "mode = 4");
    texto = Reemplazar(texto, "demand_3 = 60", "demand_3 = 61");
    texto = Reemplazar(texto, "alarm_1 = 253.0 V", "alarm_1 = 250.0 V");
    texto = Reemplazar(texto, "basic_3 = 100", "basic_3 = 101");
    Escribir(dir / "new.conf", texto);
    Importar(dir / "new.conf");
    popups.clear();
    sim.clearLog();
    Guardar(popups);
    ASSERT_EQ(popups.seen().size(), 2u);
    EXPECT_EQ(popups.seen()[1].title, "Error");
    EXPECT_EQ(popups.seen()[1].message,
              "Not written to the meter, the write failed: alarms.\nWritten: digital outputs, demand settings.\n"
              "The fields keep the imported values: save again to write the rest.");
    EXPECT_EQ(Escrituras(sim), (std::vector<int>{2130, 2125, 2049}));
    EXPECT_TRUE(Importacion_Pendiente);
    EXPECT_EQ(Num(CONFIG_BASICA_2), 101);

    // The meter is read back after the failure: the next save writes the rest.
    sim.clearLog();
    popups.clear();
    Guardar(popups);
    EXPECT_EQ(popups.seen().size(), 1u);
    EXPECT_EQ(Escrituras(sim), (std::vector<int>{2049, 2051, 2052}));
    EXPECT_FALSE(Importacion_Pendiente);
    Exportar(dir / "after.conf");
    EXPECT_EQ(Valores(Leer(dir / "after.conf")), Valores(texto));
}

}  // namespace
