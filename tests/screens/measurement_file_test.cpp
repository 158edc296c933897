// The measurement file's records, byte for byte; how a record is written:
// appended whole, or not at all; and the data capture screen's file tick
// against the simulated meter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "meter/register_map.h"
#include "platform/ui.h"
#include "screens/capture_screen.h"
#include "screens/measurement_file.h"
#include "tests/support/full_disk.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

namespace fs = std::filesystem;

namespace {

std::string Leer(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CarpetaTemporal : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (fs::temp_directory_path() / "kavro-archivo-XXXXXX").string();
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        carpeta = plantilla;
        archivo = carpeta / ARCHIVO_MEDIDAS;
    }
    void TearDown() override { fs::remove_all(carpeta); }
    fs::path carpeta;
    fs::path archivo;
};

// The worked record: circuit 1 and 2 values at their own indexes, every other
// slot holding a value that would show if a wrong index were read.
struct Lecturas {
    float datos[kavro::LEN_DATOS_TOTAL];
    float energia[kavro::LEN_ENERGIA];
    Lecturas() {
        for (float& v : datos) v = 999.0f;
        for (float& v : energia) v = 999.0f;
        datos[0] = 48.0f;
        datos[1] = 12.5f;
        datos[2] = 3.25f;
        datos[34] = 0.6f;
        datos[35] = 0.156f;
        energia[0] = 1532.25f;
        energia[1] = 87.5f;
    }
};

const std::string REGISTRO_EJEMPLO =
    "**********************************************************************\n"
    "14:05:09\n"
    "Circuito 1:\n"
    "Tensi\xF3n: 48.000000 V, Corriente: 12.500000 A, Potencia: 0.600000 kW, Energ\xED" "a: 1532.250000 kWh\n"
    "Circuito 2:\n"
    "Tensi\xF3n: 48.000000 V, Corriente: 3.250000 A, Potencia: 0.156000 kW, Energ\xED" "a: 87.500000 kWh\n";

}  // namespace

TEST(RegistroMedidas, MatchesTheWorkedRecordByteForByte) {
    const Lecturas l;
    const std::string r = RegistroMedidas(HoraDelDia{14, 5, 9}, l.datos, l.energia);
    EXPECT_EQ(r, REGISTRO_EJEMPLO);
    EXPECT_EQ(r.find(std::string(70, '*') + "\n"), 0u);
    EXPECT_EQ(r.find(std::string(71, '*')), std::string::npos);
}

TEST(RegistroMedidas, TimeIsTwoDigitsEachAndNumbersKeepSixDecimals) {
    Lecturas l;
    l.datos[0] = -0.5f;
    l.energia[0] = 123456.0f;
    const std::string r = RegistroMedidas(HoraDelDia{0, 0, 7}, l.datos, l.energia);
    EXPECT_NE(r.find("\n00:00:07\n"), std::string::npos);
    EXPECT_NE(r.find("Energ\xED" "a: 123456.000000 kWh\nCircuito 2"), std::string::npos);
    // The one voltage goes into both circuit lines.
    const std::string tension = "Tensi\xF3n: -0.500000 V,";
    const auto primera = r.find(tension);
    ASSERT_NE(primera, std::string::npos);
    EXPECT_NE(r.find(tension, primera + 1), std::string::npos);
}

TEST_F(CarpetaTemporal, RecordsAreAppendedToAFileCreatedWhenMissing) {
    const Lecturas l;
    const std::string r1 = RegistroMedidas(HoraDelDia{14, 5, 9}, l.datos, l.energia);
    const std::string r2 = RegistroMedidas(HoraDelDia{14, 5, 19}, l.datos, l.energia);
    ASSERT_FALSE(fs::exists(archivo));
    EXPECT_EQ(EscribirRegistroMedidas(archivo.c_str(), r1), 1);
    EXPECT_EQ(Leer(archivo), r1);
    EXPECT_EQ(EscribirRegistroMedidas(archivo.c_str(), r2), 1);
    EXPECT_EQ(Leer(archivo), r1 + r2);
}

TEST_F(CarpetaTemporal, AFileThatCannotBeOpenedGetsNothing) {
    // A folder standing where the file should be cannot be opened for
    // appending, whoever runs the test (permissions do not stop root).
    fs::create_directory(archivo);
    const Lecturas l;
    EXPECT_EQ(EscribirRegistroMedidas(archivo.c_str(), RegistroMedidas(HoraDelDia{1, 2, 3}, l.datos, l.energia)), -1);
    EXPECT_TRUE(fs::is_directory(archivo));
    EXPECT_TRUE(fs::is_empty(archivo));
}

TEST_F(CarpetaTemporal, ARecordCutShortByAFullDiskIsTakenBackOut) {
    const std::string antes = "one earlier record\n";
    std::ofstream(archivo, std::ios::binary) << antes;
    const Lecturas l;
    const std::string r = RegistroMedidas(HoraDelDia{1, 2, 3}, l.datos, l.energia);

    // A file size limit 100 bytes past the current end: the write of the
    // record stops part-way, as on a disk that fills up.
    int resultado = 0;
    {
        DiscoLleno disco(antes.size() + 100);
        ASSERT_TRUE(disco.Lleno());
        resultado = EscribirRegistroMedidas(archivo.c_str(), r);
    }

    EXPECT_EQ(resultado, -1);
    EXPECT_EQ(Leer(archivo), antes);
    // The next record goes in whole once there is room again.
    EXPECT_EQ(EscribirRegistroMedidas(archivo.c_str(), r), 1);
    EXPECT_EQ(Leer(archivo), antes + r);
}

// ---- The file tick of the data capture screen ------------------------------------

namespace {

class TickArchivo : public ::testing::Test {
protected:
    void SetUp() override {
        static char noDef[] = "NO DEF";
        for (char*& t : tabla) t = noDef;
        etiqueta = tabla;
        fs::remove_all(ARCHIVO_MEDIDAS);  // the working directory of this test program
    }

    // The meter holds the worked record's values; the capture screen opens
    // from the main window, its display timer not yet due.
    void Abrir(std::vector<std::string> args) {
        for (const char* pin : {"6=48", "8=12.5", "10=3.25", "74=0.6", "76=0.156", "142=1532.25", "144=87.5"}) {
            args.push_back("--set-float");
            args.push_back(pin);
        }
        args.push_back("--frozen");
        ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
        ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0);
        DisplayPanel(principal);
        kavro_test::Click(principal, PRINCIPAL_TOMADATOS);
        ASSERT_GT(Panel_Tomadatos, 0);
    }

    void TearDown() override {
        if (Panel_Tomadatos > 0) DiscardPanel(Panel_Tomadatos);
        Panel_Tomadatos = 0;
        if (principal > 0) DiscardPanel(principal);
        if (sim.running()) {
            Pruv_Cerrar_Puerto(PUERTO_TCP);
            sim.stop();
        }
        fs::remove_all(ARCHIVO_MEDIDAS);
        etiqueta = nullptr;
    }

    // One tick of the file timer, as the timer delivers it.
    void Tick() { Guardar_corrientes(Panel_Tomadatos, TOMADATOS_TIMER_ARCHIVO, EVENT_TIMER_TICK, nullptr, 0, 0); }

    // The display shows the meter's voltage within a few display ticks.
    static bool PantallaSigue() {
        return kavro_test::PumpUntil(
            [] {
                double v = 0;
                GetCtrlVal(Panel_Tomadatos, TOMADATOS_TENSION, &v);
                return v == 48.0;
            },
            4000);
    }

    std::string LineaDeEstado() const {
        char texto[1024] = "";
        UI_GetStatusLine(Panel_Tomadatos, texto, sizeof texto);
        return texto;
    }

    int TimerArchivo() const {
        int v = -1;
        GetCtrlAttribute(Panel_Tomadatos, TOMADATOS_TIMER_ARCHIVO, ATTR_ENABLED, &v);
        return v;
    }

    char* tabla[ETIQUETAS_MINIMO];
    SimProcess sim;
    int principal = 0;
};

// The worked record with the time line that the file holds at that place.
std::string EjemploConHora(const std::string& archivo, std::size_t inicio) {
    const std::string hora = archivo.substr(inicio + 71, 8);
    EXPECT_TRUE(std::regex_match(hora, std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"))) << hora;
    std::string r = REGISTRO_EJEMPLO;
    return r.replace(71, 8, hora);
}

}  // namespace

TEST_F(TickArchivo, EachTickAppendsOneWholeRecord) {
    Abrir({});
    Tick();
    EXPECT_EQ(TimerArchivo(), 1);
    const std::string uno = Leer(ARCHIVO_MEDIDAS);
    ASSERT_EQ(uno.size(), REGISTRO_EJEMPLO.size());
    EXPECT_EQ(uno, EjemploConHora(uno, 0));

    Tick();
    const std::string dos = Leer(ARCHIVO_MEDIDAS);
    ASSERT_EQ(dos.size(), 2 * REGISTRO_EJEMPLO.size());
    EXPECT_EQ(dos.substr(0, uno.size()), uno);
    EXPECT_EQ(dos.substr(uno.size()), EjemploConHora(dos, uno.size()));

    // Per record: voltage, currents, powers, the value after them, then the two energy blocks.
    std::vector<int> direcciones;
    for (const SimRequest& r : sim.requests()) direcciones.push_back(r.address);
    const std::vector<int> esperadas = {6, 8, 74, 140, 142, 208, 6, 8, 74, 140, 142, 208};
    EXPECT_EQ(direcciones, esperadas);
}

TEST_F(TickArchivo, AFailedReadAppendsNothingAndStopsOnlyTheFileCapture) {
    // Only the first request fails: the file tick's voltage read.
    Abrir({"--exception-at", "6", "--faults-from", "1", "--faults-until", "1"});
    Tick();
    ASSERT_EQ(sim.requests().size(), 1u);  // no energy request after the failure
    EXPECT_EQ(sim.requests()[0].address, 6);
    EXPECT_FALSE(fs::exists(ARCHIVO_MEDIDAS));
    EXPECT_EQ(TimerArchivo(), 0);

    // The display goes on polling.
    EXPECT_TRUE(PantallaSigue());
    EXPECT_EQ(TimerArchivo(), 0);
    EXPECT_FALSE(fs::exists(ARCHIVO_MEDIDAS));
}

// The status line names the file and the reason while it cannot be written,
// and the display goes on; once the file takes a record the line says no more.
TEST_F(TickArchivo, AFileThatCannotBeWrittenGetsNoPartOfARecordAndIsTriedAgain) {
    Abrir({});
    fs::create_directory(ARCHIVO_MEDIDAS);
    Tick();
    EXPECT_TRUE(fs::is_empty(ARCHIVO_MEDIDAS));
    EXPECT_EQ(TimerArchivo(), 1);
    const std::string aviso = "NO DEF: archivo.txt: Is a directory";
    EXPECT_NE(LineaDeEstado().find(aviso), std::string::npos) << LineaDeEstado();
    EXPECT_TRUE(PantallaSigue());
    EXPECT_NE(LineaDeEstado().find(aviso), std::string::npos) << "a good display read keeps it: " << LineaDeEstado();

    fs::remove(ARCHIVO_MEDIDAS);
    Tick();
    const std::string uno = Leer(ARCHIVO_MEDIDAS);
    EXPECT_EQ(uno, EjemploConHora(uno, 0));
    EXPECT_EQ(LineaDeEstado().find(ARCHIVO_MEDIDAS), std::string::npos) << LineaDeEstado();
}
