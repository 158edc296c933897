// The measurement screens' values as CSV against the simulated meter: the
// copy button puts on the clipboard every value the screen shows, exactly as
// shown, under its name, circuit and unit; a value never read is an empty
// field; the save button writes the same text as UTF-8 to the file the
// operator picks, and says so when it cannot.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QTableWidget>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "screens/capture_screen.h"
#include "screens/demand_screen.h"
#include "screens/energy_screen.h"
#include "screens/maxmin_screen.h"
#include "screens/status_screen.h"
#include "screens/temperature_screen.h"
#include "tests/support/full_disk.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

// Clicks through the screens as an operator would, splits the copied text back into rows and
// compares each row with the widget it came from. PANTALLAS describes five screens as data, so the
// two parameterized tests run on each of them; the status screen, saving and the button labels
// have tests of their own. A test installs the texts, calls Empezar, then opens a screen, then
// copies, in that order, because a screen's handle is a global that is read after the clicks that
// open it. The fixture owns the simulator and the main window, and its TearDown closes whatever a
// test left open.
KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::Click;
using kavro_test::PumpUntil;
using kavro_test::Widget;

namespace {

using Fila = std::vector<std::string>;

// RFC 4180: quoted fields may hold commas and doubled quotes; lines end CR LF.
std::vector<Fila> LeerCSV(const std::string& csv) {
    // Starts with one empty row for the first field to go into. A field is stored only at a comma
    // or at CR LF, so the text must end in CR LF for its last field to count.
    std::vector<Fila> filas(1);
    std::string campo;
    bool citado = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (citado) {
            // Inside quotes a doubled quote stands for one: the index moves to the second quote
            // and adds that. The field a""b in quotes thus gives a"b, while a lone quote ends the
            // quoted part.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') campo += csv[++i];
            else if (c == '"') citado = false;
            else campo += c;
        } else if (c == '"') {
            citado = true;
        } else if (c == ',') {
            filas.back().push_back(campo);
            campo.clear();
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            filas.back().push_back(campo);
            campo.clear();
            filas.emplace_back();
            // Steps over the LF, which would otherwise become the first character of the next row.
            ++i;
        } else {
            campo += c;
        }
    }
    // The last CR LF has already opened a row that nothing follows, so it is dropped. Empty text
    // gives no rows at all, which the callers' size checks rely on.
    if (filas.back().empty()) filas.pop_back();
    return filas;
}

std::string Portapapeles() { return QApplication::clipboard()->text().toStdString(); }

std::string Texto(const QString& t) { return t.toStdString(); }

// A control's label (UTF-8, as the clipboard has it).
std::string Etiqueta(int panel, int control) { return Cp1252ToUtf8(kavro_test::Texto(panel, control, ATTR_LABEL_TEXT)); }

// A tab control on the screen and the table on its pages. The same table id serves each page, so
// the page's own panel handle tells the tables apart.
struct Tabla {
    int tab;
    int tabla;
};

// A screen, and what it shows in the order its CSV lists it: single values
// before the tables, the tables, single values after them.
struct Pantalla {
    const char* nombre;
    int boton;  // on the main window; the Demand screen's is on the Energy screen
    // Points to the screen's global handle instead of holding its value, since the handle has no
    // useful value yet when PANTALLAS is initialized.
    int* panel;
    int copiar, guardar;
    std::vector<int> antes;
    std::vector<Tabla> tablas;
    std::vector<int> despues;
};

// GoogleTest finds this overload by the argument's type and prints the screen's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Pantalla& p, std::ostream* os) { *os << p.nombre; }

// The save test takes the first entry as the energy screen, so that one must stay first. The
// max/min entry lists two tabs holding the same table id, and its rows are expected for the first
// tab before the second.
const Pantalla PANTALLAS[] = {
    {"energy", PRINCIPAL_ENERGIA, &Panel_Energia, ENERGIA_COPIAR_CSV, ENERGIA_GUARDAR_CSV, {},
     {{ENERGIA_TAB, ENERGIA_TABLA}}, {ENERGIA_TOTAL_1, ENERGIA_TOTAL_2}},
    {"demand", ENERGIA_DEMANDA, &Panel_Demanda, DEMANDA_COPIAR_CSV, DEMANDA_GUARDAR_CSV, {},
     {{DEMANDA_TAB, DEMANDA_TABLA}}, {}},
    {"maxmin", PRINCIPAL_MAXMIN, &Panel_MaxMin, MAXMIN_COPIAR_CSV, MAXMIN_GUARDAR_CSV,
     {MAXMIN_TENSION_MAX, MAXMIN_TENSION_MIN}, {{MAXMIN_TAB_CORRIENTE, MAXMIN_TABLA}, {MAXMIN_TAB_POTENCIA, MAXMIN_TABLA}}, {}},
    {"temperature", PRINCIPAL_TEMPERATURA, &Panel_Temperatura, TEMPERATURA_COPIAR_CSV, TEMPERATURA_GUARDAR_CSV,
     {TEMPERATURA_CELSIUS, TEMPERATURA_KELVIN}, {}, {}},
    {"capture", PRINCIPAL_TOMADATOS, &Panel_Tomadatos, TOMADATOS_COPIAR_CSV, TOMADATOS_GUARDAR_CSV,
     {TOMADATOS_TENSION, TOMADATOS_VALOR}, {{TOMADATOS_TAB, TOMADATOS_TABLA}}, {}},
};

// Entry 450 (the first total's label) holds a comma, quotes and an 'é'
// (Windows-1252 0xE9): the CSV quotes it and the file has it in UTF-8.
void InstalarTextos() {
    // The hex escape ends where it does because 'n' is not a hex digit; a letter from a to f right
    // after it would be taken into the character code.
    kavro_test::UsarTablaDeTextos({{TXT_TOTAL_ENERGIA_1, "Total \xE9nergie, \"1\""},
                                   {TXT_TOTAL_ENERGIA_2, "Total energy 2"},
                                   {TXT_CORRIENTE, "Current"},
                                   {TXT_POTENCIA, "Power"},
                                   {TXT_COPIAR_CSV, "Copy CSV"},
                                   {TXT_GUARDAR_CSV, "Save CSV..."},
                                   {TXT_SALIDA_CERRADA, "closed"},
                                   {TXT_SALIDA_ABIERTA, "open"},
                                   {TXT_ARCHIVO_NO_ESCRIBE, "The file cannot be written"}});
}

// Shared start and end of the tests. GoogleTest makes a new fixture object for each test and runs
// TearDown even after a failed ASSERT in the test body.
class ValoresCSV : public ::testing::Test {
protected:
    // The texts go in before Empezar loads the main window, so the panels are built with this
    // table in place.
    void SetUp() override { InstalarTextos(); }

    // The main window, with the link open to a running simulator when
    // `conectar`, else closed (every read then fails).
    void Empezar(bool conectar, std::vector<std::string> args = {}) {
        if (conectar) {
            args.insert(args.begin(), "--frozen");
            // The simulator has to be running before the link is opened to it, and both come
            // before the main window is loaded.
            ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
            ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
        }
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0) << UI_LastError();
        DisplayPanel(principal);
    }

    // Opens the screen by its button and returns its handle, read only after the clicks. Callers
    // check that it is above zero before they use it.
    int Abrir(const Pantalla& p) {
        // The Demand button sits on the Energy screen, so that screen is opened first, and its
        // handle is valid only after the first click. Both screens are then open.
        if (p.boton == ENERGIA_DEMANDA) {
            Click(principal, PRINCIPAL_ENERGIA);
            Click(Panel_Energia, ENERGIA_DEMANDA);
        } else {
            Click(principal, p.boton);
        }
        return *p.panel;
    }

    std::vector<Fila> Copiar(int panel, int boton) {
        // Cleared first, so that a click that copies nothing gives no rows instead of the rows of
        // an earlier copy.
        QApplication::clipboard()->clear();
        Click(panel, boton);
        return LeerCSV(Portapapeles());
    }

    void TearDown() override {
        // The hook is set through a free function and not held by the fixture, so it is taken out
        // here for the tests that follow.
        UI_SetFileSelectHook(nullptr);
        kavro_test::CerrarTodo(
            {&Panel_Demanda, &Panel_Energia, &Panel_MaxMin, &Panel_Temperatura, &Panel_Tomadatos, &Panel_Estado},
            principal, sim);
    }

    SimProcess sim;
    int principal = 0;
};

// Every line against the widgets: a single value is the field's text, number
// and unit; a table line is a cell's text under its column's circuit number
// and its row's label (name and unit).
void CompararConLoMostrado(int panel, const Pantalla& p, const std::vector<Fila>& csv) {
    // Next CSV row to check, shared by the single values and the tables. Each row is used once, so
    // the order in Pantalla must be the order in the CSV.
    std::size_t n = 0;
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv[n++], (Fila{"name", "circuit", "value", "unit", "quantity"}));
    auto campo = [&](int control) {
        ASSERT_LT(n, csv.size());
        const Fila& f = csv[n++];
        ASSERT_EQ(f.size(), 5u);
        // The spin box's text includes its unit, so value and unit are joined with a space before
        // comparing: "1.50" and "V" must match "1.50 V".
        const std::string mostrado = Texto(static_cast<QAbstractSpinBox*>(Widget(panel, control))->text());
        const std::string valor = f[2].empty() ? "\u2014" : f[2];  // the dash of a value never read
        EXPECT_EQ(valor + (f[3].empty() ? "" : " " + f[3]), mostrado) << f[0];
        EXPECT_EQ(f[1], "");
        // rfind with position 0 can match only at the start, so this tests a prefix: the label may
        // go on after the name.
        EXPECT_EQ(Etiqueta(panel, control).rfind(f[0], 0), 0u) << f[0] << ": the label's beginning";
    };
    for (int c : p.antes) campo(c);
    // A table's rows come out by table row first, then by page, then by column: the first row on
    // all three pages, then the second row on all three.
    for (const Tabla& t : p.tablas)
        for (int fila = 0; fila < 2; ++fila)
            for (int pagina = 0; pagina < 3; ++pagina) {
                int panelPagina = 0;
                ASSERT_GE(GetPanelHandleFromTabPage(panel, t.tab, pagina, &panelPagina), 0);
                auto* tabla = static_cast<QTableWidget*>(Widget(panelPagina, t.tabla));
                for (int col = 0; col < tabla->columnCount(); ++col) {
                    ASSERT_LT(n, csv.size());
                    const Fila& f = csv[n++];
                    ASSERT_EQ(f.size(), 5u);
                    const std::string rotulo = Texto(tabla->verticalHeaderItem(fila)->text());
                    const std::string nombre = f[3].empty() ? f[0] : f[0] + " (" + f[3] + ")";
                    // The name may have more text in front of the row's label, so only the end is
                    // compared. The size test comes first because the subtraction is unsigned and
                    // would wrap around for a shorter name.
                    EXPECT_TRUE(nombre.size() >= rotulo.size() && nombre.compare(nombre.size() - rotulo.size(), rotulo.size(), rotulo) == 0)
                        << nombre << " | " << rotulo;
                    EXPECT_EQ(f[1], Texto(tabla->horizontalHeaderItem(col)->text()));
                    const std::string celda = Texto(tabla->item(fila, col)->text());
                    EXPECT_EQ(f[2], celda == "\u2014" ? "" : celda) << f[0] << " circuit " << f[1];
                }
            }
    for (int c : p.despues) campo(c);
    // Together with the bounds checks above, this catches rows left over that no widget accounts
    // for.
    EXPECT_EQ(n, csv.size());
}

class CadaPantalla : public ValoresCSV, public ::testing::WithParamInterface<Pantalla> {};

TEST_P(CadaPantalla, CopiesEveryValueAsShownWithItsCircuitAndUnit) {
    std::vector<std::string> args;
    // Every measurement a float of its own: 0.5, 1.5, 2.5, ...
    for (const auto& [primero, ultimo] : {std::pair{0, 0}, std::pair{6, 272}, std::pair{336, 602}, std::pair{1152, 1282}})
        for (int r = primero; r <= ultimo; r += 2) {
            // The number is half the address plus 0.5: address 6 gets 3.5 and address 336 gets
            // 168.5. As no two are alike, a value listed under the wrong circuit or row shows up.
            args.push_back("--set-float");
            args.push_back(std::to_string(r) + "=" + std::to_string(r / 2 + 0.5));
        }
    Empezar(true, args);
    const Pantalla& p = GetParam();
    const int panel = Abrir(p);
    ASSERT_GT(panel, 0);
    std::vector<Fila> csv;
    // Readings arrive while events are pumped, so the copy is repeated until each row after the
    // header has five fields and a value. The last copy stays in csv for the comparison.
    ASSERT_TRUE(PumpUntil(
        [&] {
            csv = Copiar(panel, p.copiar);
            for (std::size_t i = 1; i < csv.size(); ++i)
                if (csv[i].size() != 5 || csv[i][2].empty()) return false;
            return csv.size() > 1;
        },
        5000))
        << Portapapeles();
    CompararConLoMostrado(panel, p, csv);
    // A comma here would mean a decimal comma or a thousands separator in the number.
    for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(csv[i][2].find(','), std::string::npos);
}

TEST_P(CadaPantalla, ValuesNeverReadAreEmptyNotADash) {
    Empezar(false);  // the link is off: every read fails
    const Pantalla& p = GetParam();
    const int panel = Abrir(p);
    ASSERT_GT(panel, 0);
    // No value is going to arrive that could be waited for, so the screen just gets a fixed time
    // to try its reads.
    kavro_test::Pump(300);
    const std::vector<Fila> csv = Copiar(panel, p.copiar);
    CompararConLoMostrado(panel, p, csv);
    // The comparison above only proves that CSV and screen agree; this proves that the values are
    // really empty.
    for (std::size_t i = 1; i < csv.size(); ++i) EXPECT_EQ(csv[i][2], "") << csv[i][0];
}

// The screen's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pantallas, CadaPantalla, ::testing::ValuesIn(PANTALLAS),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(ValoresCSV, StatusListsEachOutputsSettingsTheInputsAndTheContacts) {
    Empezar(true, {"--set", "2130=1", "--set", "2131=25", "--set", "2132=5", "--set", "2133=100", "--set", "2134=200",
                   "--set", "2135=50", "--set", "2136=0", "--set", "2137=12", "--set", "2138=4", "--set", "2139=10",
                   "--set", "2140=20", "--set", "2141=30", "--set", "289=0x0A00", "--set", "288=0x0200"});
    Click(principal, PRINCIPAL_ESTADO);
    const int estado = Panel_Estado;
    ASSERT_GT(estado, 0);
    std::vector<Fila> csv;
    ASSERT_TRUE(PumpUntil(
        [&] {
            csv = Copiar(estado, ESTADO_COPIAR_CSV);
            // 19 rows are the header, twelve settings, four inputs and two contacts. The last
            // contact's value is the one waited for.
            return csv.size() == 19 && !csv.back()[2].empty();
        },
        5000))
        << Portapapeles();
    const std::string s1 = Cp1252ToUtf8(kavro_test::Texto(estado, ESTADO_TITULO_S1, ATTR_CTRL_VAL));
    const std::string s2 = Cp1252ToUtf8(kavro_test::Texto(estado, ESTADO_TITULO_S2, ATTR_CTRL_VAL));
    const struct {
        int control;
        std::string titulo;
    } ajustes[] = {{ESTADO_S1_AJUSTE_0, s1}, {ESTADO_S1_AJUSTE_1, s1}, {ESTADO_S1_ITEM, s1}, {ESTADO_S1_AJUSTE_3, s1},
                   {ESTADO_S1_AJUSTE_4, s1}, {ESTADO_S1_AJUSTE_5, s1}, {ESTADO_S2_AJUSTE_0, s2}, {ESTADO_S2_AJUSTE_1, s2},
                   {ESTADO_S2_ITEM, s2},     {ESTADO_S2_AJUSTE_3, s2}, {ESTADO_S2_AJUSTE_4, s2}, {ESTADO_S2_AJUSTE_5, s2}};
    // Starts past the header and runs on through the settings, inputs and contacts, so the three
    // loops must keep the CSV's order.
    std::size_t n = 1;
    for (const auto& a : ajustes) {
        const Fila& f = csv[n++];
        EXPECT_EQ(f[0], a.titulo + ": " + Etiqueta(estado, a.control));
        EXPECT_EQ(f[2], Texto(static_cast<QAbstractSpinBox*>(Widget(estado, a.control))->text())) << f[0];
    }
    // Register 2132, the third of output 1's six, was set to 5, and row 3 is the third setting
    // after the header.
    EXPECT_EQ(csv[3][2], "5");  // output 1's item
    for (int entrada : {ESTADO_ENTRADA_1, ESTADO_ENTRADA_2, ESTADO_ENTRADA_3, ESTADO_ENTRADA_4}) {
        const Fila& f = csv[n++];
        int v = -1;
        GetCtrlVal(estado, entrada, &v);
        EXPECT_EQ(f[0], Etiqueta(estado, entrada));
        EXPECT_EQ(f[2], std::to_string(v)) << f[0];
    }
    for (int salida : {ESTADO_SALIDA_1, ESTADO_SALIDA_2}) {
        const Fila& f = csv[n++];
        EXPECT_EQ(f[0], Etiqueta(estado, salida));
        // The screen shows a contact as a picture, so the expected word is derived from the image
        // file in use.
        EXPECT_EQ(f[2], kavro_test::Texto(estado, salida, ATTR_IMAGE_FILE) == IMAGEN_CERRADA ? "closed" : "open");
    }
    EXPECT_NE(csv[17][2], csv[18][2]) << "one contact closed, the other open";
}

std::string rutaElegida;
// Stands in for the file dialog and answers with rutaElegida as it is at the moment of the click.
// It returns -1 for anything but a save, or when the path and its ending zero do not fit in the
// buffer.
int ElegirRuta(int save, const char*, char* path, std::size_t size) {
    if (save != 1 || rutaElegida.size() >= size) return -1;
    std::strcpy(path, rutaElegida.c_str());
    return 1;
}

TEST_F(ValoresCSV, SaveWritesTheCopiedTextInUtf8AndSaysWhenItCannot) {
    std::vector<std::string> args = {"--set-float", "142-206=1.5"};
    Empezar(true, args);
    const int energia = Abrir(PANTALLAS[0]);
    ASSERT_GT(energia, 0);
    // With no single values ahead of its table, the energy screen's row 1 is the first cell. The
    // value 1.5 is expected with two decimals, as shown.
    ASSERT_TRUE(PumpUntil([&] { return Copiar(energia, ENERGIA_COPIAR_CSV).at(1).at(2) == "1.50"; }, 5000));
    const std::string copiado = Portapapeles();
    // Checked on the raw text, since LeerCSV would take the quoting away: the label is in quotes,
    // its inner quotes are doubled and the 'é' is the two bytes C3 A9.
    EXPECT_NE(copiado.find("\"Total \xC3\xA9nergie, \"\"1\"\"\""), std::string::npos) << copiado;

    UI_SetFileSelectHook(ElegirRuta);
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/energy values.csv";
    Click(energia, ENERGIA_GUARDAR_CSV);
    // Binary mode keeps CR LF as written, so the comparison is byte for byte.
    std::ifstream archivo(rutaElegida, std::ios::binary);
    std::stringstream leido;
    leido << archivo.rdbuf();
    EXPECT_EQ(leido.str(), copiado);

    // Created after the successful save, so the counts below cover only the two saves that fail.
    kavro_test::PopupRecorder avisos;
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/no such folder/energy.csv";
    Click(energia, ENERGIA_GUARDAR_CSV);
    ASSERT_EQ(avisos.seen().size(), 1u);
    EXPECT_EQ(avisos.seen()[0].title, "Error");
    EXPECT_NE(avisos.seen()[0].message.find("The file cannot be written"), std::string::npos);
    EXPECT_NE(avisos.seen()[0].message.find(rutaElegida), std::string::npos);

    // On a full disk the earlier file stays whole and the reason is given.
    rutaElegida = kavro_test::GuiEnvironment::WorkDir() + "/energy values.csv";
    {
        DiscoLleno disco(64);
        ASSERT_TRUE(disco.Lleno());
        Click(energia, ENERGIA_GUARDAR_CSV);
    }
    ASSERT_EQ(avisos.seen().size(), 2u);
    EXPECT_NE(avisos.seen()[1].message.find("File too large"), std::string::npos) << avisos.seen()[1].message;
    // Read after the block above has ended, when the disk is no longer held full.
    std::ifstream otra(rutaElegida, std::ios::binary);
    std::stringstream queda;
    queda << otra.rdbuf();
    EXPECT_EQ(queda.str(), copiado);
}

TEST_F(ValoresCSV, TheButtonsAreLabelledFromTheTextTable) {
    Empezar(false);
    for (const Pantalla& p : PANTALLAS) {
        const int panel = Abrir(p);
        ASSERT_GT(panel, 0) << p.nombre;
        EXPECT_EQ(kavro_test::Texto(panel, p.copiar, ATTR_LABEL_TEXT), "Copy CSV") << p.nombre;
        EXPECT_EQ(kavro_test::Texto(panel, p.guardar, ATTR_LABEL_TEXT), "Save CSV...") << p.nombre;
        // Opening Demand leaves Energy open as well, so all five handles are looked at, not just
        // the one under test. Zeroing a handle keeps it from being discarded again on the next
        // round.
        for (int* abierto : {&Panel_Demanda, &Panel_Energia, &Panel_MaxMin, &Panel_Temperatura, &Panel_Tomadatos}) {
            if (*abierto > 0) DiscardPanel(*abierto);
            *abierto = 0;
        }
        // The next Abrir starts with a click on the main window, so it is displayed again first.
        DisplayPanel(principal);
    }
}

}  // namespace
