// A language chosen from the main window's menu against the shipped language
// file and the simulated meter: a screen opened afterwards is labelled in the
// new language, its panel's own texts included, while the main window,
// labelled once at start-up, keeps the language it started with until the
// program is restarted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "screens/configuration_screen.h"
#include "screens/energy_screen.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

// Labels the main window in English, then works the language menu and checks each choice from
// three sides: the warning popup, the number stored in the registry and the texts of the next
// screen opened. SetUp has to store the language before Pruv_AsignarIdioma picks the table, and to
// have the table before the main window is labelled from etiqueta. Screens are opened and closed
// with clicks, and their global handles, above 0 while open and 0 after closing, tell PumpUntil
// when to go on. The main window's labels are checked again each time it comes back.
KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::ChooseMenuItem;
using kavro_test::Click;
using kavro_test::PopupRecorder;
using kavro_test::PumpUntil;
using kavro_test::Texto;
using kavro_test::Titulo;
using kavro_test::Visible;

namespace {

constexpr const char* CLAVE_IDIOMA = "SOFTWARE\\KAVRO\\Language";

std::string NombreMenu(int panel, int item) {
    // Zeroed, so an attribute read that writes nothing gives an empty name rather than stray
    // bytes.
    char b[256] = {};
    GetMenuBarAttribute(GetPanelMenuBar(panel), item, ATTR_MENU_NAME, b, sizeof b);
    return b;
}

std::string IdiomaGuardado() {
    char b[300] = {};
    int largo = 0;
    // A failed read gives a text that equals no language number, so a missing entry stands out in
    // the failure message instead of looking like an empty string.
    if (WT_RegReadString(REGKEY_HKLM, CLAVE_IDIOMA, "Language", b, sizeof b, &largo) != 0) return "<none>";
    return b;
}

// The program's start in English with the link to the simulated meter open:
// the shipped language file from the program's folder, the main window
// labelled from it and shown.
class CambioDeIdioma : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start({"--frozen"}, false, true)) << sim.error();
        // "2" is the number the English choice stores, so each test starts from a known language
        // whatever the registry held.
        ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, CLAVE_IDIOMA, "Language", "2"), 0);
        ASSERT_NE(Pruv_AsignarIdioma(), nullptr);
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0) << UI_LastError();
        KAVRO_Poner_Etiquetas_PRINCIPAL(principal, etiqueta);

        ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
        DisplayPanel(principal);
    }

    void TearDown() override {
        kavro_test::CerrarTodo({&Panel_Energia, &Panel_Configuracion}, principal, sim);
    }

    // The main window as labelled at start-up in English.
    void EsperarPrincipalEnIngles() const {
        // EXPECT rather than ASSERT, so one wrong label does not hide the others.
        EXPECT_EQ(Texto(principal, PRINCIPAL_ENERGIA, ATTR_LABEL_TEXT), "Energy");
        EXPECT_EQ(Texto(principal, PRINCIPAL_CONFIGURACION, ATTR_LABEL_TEXT), "Configuration");
        EXPECT_EQ(Texto(principal, PRINCIPAL_PUERTO, ATTR_LABEL_TEXT), "Port");
        EXPECT_EQ(Texto(principal, PRINCIPAL_MODO, ATTR_LABEL_TEXT), "Serial format");
        EXPECT_EQ(NombreMenu(principal, MENU_IDIOMA), "Language");
        EXPECT_EQ(NombreMenu(principal, MENU_INFO), "Information");
    }

    SimProcess sim;
    int principal = 0;
    PopupRecorder popups;
};

TEST_F(CambioDeIdioma, EachChoiceLabelsTheNextEnergyScreenInItsLanguageWhileTheMainWindowStaysEnglish) {
    // A hex escape runs on while hex digits follow, so a literal is split where the next letter is
    // one: "H\xF6" has to end before the c, while "M\xE1xima" needs no split because x is no hex
    // digit. English comes last, so that pass has to switch back from Italian.
    const struct {
        int item;
        const char* numero;
        const char* avisoTitulo;
        const char* titulo;    // entry 15
        const char* demanda;   // entry 319
        const char* total1;    // entry 450, "%s ="
        const char* cerrar;    // the resource file's own caption
    } casos[] = {
        {MENU_IDIOMA_ALE, "3", "Warning!!!", "Energie", "H\xF6" "chstlast", "Gesamtenergie 1 =", "Schlie\xDF" "en"},
        {MENU_IDIOMA_ESP, "1", "Advertencia!!!", "Energ\xED" "a", "M\xE1xima demanda", "Energ\xED" "a total 1 =",
         "Cerrar"},
        {MENU_IDIOMA_POR, "4", "Aten\xE7\xE3o!!!", "Energia", "Demanda m\xE1xima", "Energia total 1 =", "Fechar"},
        {MENU_IDIOMA_ITA, "5", "Avvertenza!!!", "Energia", "Domanda massima", "Energia totale 1 =", "Chiudi"},
        {MENU_IDIOMA_ENG, "2", "Warning!!!", "Energy", "Maximum demand", "Total energy 1 =", "Close"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero);
        // Each choice must raise exactly one popup, so those of the pass before are dropped first.
        popups.clear();
        ChooseMenuItem(principal, c.item);
        ASSERT_EQ(popups.seen().size(), 1u);
        // The title is expected in the language just chosen: the Spanish pass follows the German
        // one and wants "Advertencia!!!", so the new texts must be in use by the time the warning
        // shows.
        EXPECT_EQ(popups.seen()[0].title, c.avisoTitulo);
        EXPECT_EQ(IdiomaGuardado(), c.numero);

        Click(principal, PRINCIPAL_ENERGIA);
        ASSERT_TRUE(PumpUntil([] { return Panel_Energia > 0 && Visible(Panel_Energia); }));
        EXPECT_FALSE(Visible(principal));
        EXPECT_EQ(Titulo(Panel_Energia), c.titulo);
        EXPECT_EQ(Texto(Panel_Energia, ENERGIA_DEMANDA, ATTR_LABEL_TEXT), c.demanda);
        EXPECT_EQ(Texto(Panel_Energia, ENERGIA_TOTAL_1, ATTR_LABEL_TEXT), c.total1);
        EXPECT_EQ(Texto(Panel_Energia, ENERGIA_CERRAR, ATTR_LABEL_TEXT), c.cerrar);

        Click(Panel_Energia, ENERGIA_CERRAR);
        // Waiting for both conditions keeps the next pass from using the menu of a window that is
        // still hidden.
        ASSERT_TRUE(PumpUntil([&] { return Panel_Energia == 0 && Visible(principal); }));
        EsperarPrincipalEnIngles();
    }
}

TEST_F(CambioDeIdioma, TheConfigurationScreenReadAfterASwitchIsLabelledInTheNewLanguage) {
    ChooseMenuItem(principal, MENU_IDIOMA_ALE);
    ASSERT_EQ(popups.seen().size(), 1u);

    Click(principal, PRINCIPAL_CONFIGURACION);
    ASSERT_TRUE(PumpUntil([] { return Panel_Configuracion > 0 && Visible(Panel_Configuracion); }, 4000));
    EXPECT_EQ(Titulo(Panel_Configuracion), "Konfiguration");
    // The headings carry their text as a control value, the other controls as a label, hence the
    // two attributes.
    EXPECT_EQ(Texto(Panel_Configuracion, CONFIG_TITULO_DEMANDA, ATTR_CTRL_VAL), "H\xF6" "chstlast");
    EXPECT_EQ(Texto(Panel_Configuracion, CONFIG_CIRCUITO, ATTR_LABEL_TEXT), "Stromkreis");
    EXPECT_EQ(Texto(Panel_Configuracion, CONFIG_ALL_CIRCUITS, ATTR_LABEL_TEXT), "Alle");
    EXPECT_EQ(Texto(Panel_Configuracion, CONFIG_TITULO_ENTRADA, ATTR_CTRL_VAL), "Digitaleing\xE4nge");
    EXPECT_EQ(Texto(Panel_Configuracion, CONFIG_ALARMA_1, ATTR_LABEL_TEXT), "Alarmwert 1");

    Click(Panel_Configuracion, CONFIG_CERRAR);
    ASSERT_TRUE(PumpUntil([&] { return Panel_Configuracion == 0 && Visible(principal); }));
    EsperarPrincipalEnIngles();
}

}  // namespace
