// Alt+letter keys of every window in each of the five languages of the
// shipped language file: every button and menu title of a window has a letter
// of its own, Alt+that letter presses that button (or opens that menu), the
// items of each menu have distinct letters, and the program reads every
// caption back exactly as it set it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/traffic_monitor.h"
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/text_table.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "screens/readings_csv.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"

KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

struct Ventana {
    int recurso;
    void (*etiquetar)(int panel, char** tabla);  // as the program labels it; nullptr: the resource's texts
};

const Ventana VENTANAS[] = {
    {PANEL_PRINCIPAL, KAVRO_Poner_Etiquetas_PRINCIPAL},
    {PANEL_ENERGIA, KAVRO_Poner_Etiquetas_ENERGIAS},
    {PANEL_DEMANDA, KAVRO_Poner_Etiquetas_DEMANDA},
    {PANEL_MAXMIN, KAVRO_Poner_Etiquetas_MAXMIN},
    {PANEL_MES_ANTERIOR, nullptr},
    {PANEL_MES_ANTERIOR_2, nullptr},
    {PANEL_TEMPERATURA, KAVRO_Poner_Etiquetas_TEMPERATURA},
    {PANEL_TOMADATOS, KAVRO_Poner_Etiquetas_TOMADATOS},
    {PANEL_ESTADO, KAVRO_Poner_Etiquetas_ESTADO},
    {PANEL_CONFIGURACION, KAVRO_Poner_Etiquetas_CONFIGURACION},
    {PANEL_TENDENCIAS, KAVRO_Poner_Etiquetas_TENDENCIAS},
    {PANEL_INFO, nullptr},
};

std::vector<int> pulsados;
int Pulsado(int, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) pulsados.push_back(control);
    return 0;
}

// The Alt+letter of a caption as a key; 0 when it has none.
QKeyCombination Tecla(const QString& texto) {
    const QKeySequence s = QKeySequence::mnemonic(texto);
    return s.isEmpty() ? QKeyCombination() : s[0];
}

std::string Utf8(const QString& t) { return t.toStdString(); }

// Alt+letter, for any letter (an accented one too).
void Pulsar(QWidget* ventana, QKeyCombination tecla) {
    QTest::sendKeyEvent(QTest::Click, ventana, tecla.key(), QString(QChar(tecla.key())).toLower(), tecla.keyboardModifiers());
}

// The command buttons of a panel's window, by control id.
std::map<int, QPushButton*> Botones(int panel) {
    std::map<int, QPushButton*> botones;
    auto* ventana = kavro_test::Widget(panel, 0);
    for (QPushButton* b : ventana->findChildren<QPushButton*>()) {
        if (b->isCheckable() || !b->objectName().startsWith("ctrl_")) continue;
        const int id = b->objectName().mid(5).toInt();
        if (UI_WidgetOf(panel, id) == b) botones[id] = b;
    }
    return botones;
}

class Atajos : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const std::string idioma = std::to_string(GetParam());
        ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Language", "Language", idioma.c_str()), 0);
        ASSERT_NE(Pruv_AsignarIdioma(), nullptr);
    }
    void TearDown() override { etiqueta = nullptr; }
};

TEST_P(Atajos, EveryButtonAndMenuOfEachWindowHasItsOwnLetterWhichPressesIt) {
    for (const Ventana& v : VENTANAS) {
        SCOPED_TRACE("panel resource " + std::to_string(v.recurso));
        const int panel = LoadPanel(0, "KAVRO.uir", v.recurso);
        ASSERT_GT(panel, 0) << UI_LastError();
        if (v.etiquetar != nullptr) v.etiquetar(panel, etiqueta);
        LecturasCSV_Etiquetar(panel, v.recurso);
        std::map<int, std::string> rotulos;
        for (const auto& [id, b] : Botones(panel)) rotulos[id] = kavro_test::Texto(panel, id, ATTR_LABEL_TEXT);

        DisplayPanel(panel);
        QWidget* ventana = kavro_test::Widget(panel, 0);
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana));
        std::set<int> usadas;
        std::vector<QMenu*> menus;
        if (auto* barra = ventana->findChild<QMenuBar*>()) {
            for (QAction* a : barra->actions()) {
                EXPECT_TRUE(usadas.insert(Tecla(a->text()).toCombined()).second) << Utf8(a->text());
                if (a->menu() != nullptr) menus.push_back(a->menu());
            }
        }
        const std::map<int, QPushButton*> botones = Botones(panel);
        ASSERT_FALSE(botones.empty());
        for (const auto& [id, b] : botones) {
            EXPECT_NE(Tecla(b->text()).toCombined(), 0) << Utf8(b->text());
            EXPECT_TRUE(usadas.insert(Tecla(b->text()).toCombined()).second) << Utf8(b->text());
            EXPECT_EQ(kavro_test::Texto(panel, id, ATTR_LABEL_TEXT), rotulos[id]) << "read back as set";
            InstallCtrlCallback(panel, id, Pulsado, nullptr);
        }
        for (const auto& [id, b] : botones) {
            if (!b->isEnabled() || !b->isVisibleTo(ventana)) continue;
            pulsados.clear();
            Pulsar(ventana, Tecla(b->text()));
            ASSERT_TRUE(QTest::qWaitFor([] { return !pulsados.empty(); }, 1000)) << Utf8(b->text());
            EXPECT_EQ(pulsados, std::vector<int>{id}) << Utf8(b->text());
        }
        for (QMenu* menu : menus) {
            std::set<int> deEsteMenu;
            for (QAction* a : menu->actions())
                EXPECT_TRUE(deEsteMenu.insert(Tecla(a->text()).toCombined()).second) << Utf8(a->text());
            Pulsar(ventana, Tecla(menu->menuAction()->text()));
            EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000)) << Utf8(menu->title());
            menu->hide();
        }
        DiscardPanel(panel);
    }
}

// The traffic monitor's buttons too. Its Pause stays down while paused but
// keeps its caption, so it has a letter like the rest, which pauses and resumes.
TEST_P(Atajos, TheTrafficMonitorsButtonsHaveTheirOwnLettersPauseToo) {
    Pruv_AbrirMonitorTrafico();
    QWidget* monitor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&monitor] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "trafficMonitor" && w->isVisible()) monitor = w;
        return monitor != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(monitor));
    std::set<int> usadas;
    for (QPushButton* b : monitor->findChildren<QPushButton*>()) {
        EXPECT_NE(Tecla(b->text()).toCombined(), 0) << Utf8(b->text());
        EXPECT_TRUE(usadas.insert(Tecla(b->text()).toCombined()).second) << Utf8(b->text());
    }
    auto* pausa = monitor->findChild<QPushButton*>("pause");
    ASSERT_NE(pausa, nullptr);
    Pulsar(monitor, Tecla(pausa->text()));
    EXPECT_TRUE(QTest::qWaitFor([pausa] { return pausa->isChecked(); }, 1000)) << Utf8(pausa->text());
    Pulsar(monitor, Tecla(pausa->text()));
    EXPECT_TRUE(QTest::qWaitFor([pausa] { return !pausa->isChecked(); }, 1000)) << Utf8(pausa->text());
    Pruv_CerrarMonitorTrafico();
    QTest::qWait(20);
}

INSTANTIATE_TEST_SUITE_P(CincoIdiomas, Atajos, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& caso) { return std::string(1, "ESDPI"[caso.param - 1]); });

}  // namespace
