// The Status screen against the simulator: one read per opening in the order
// outputs, inputs, output contacts; what each register shows; a failed read
// ending the snapshot; the running clock.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/ui.h"
#include "screens/status_screen.h"
#include "tests/support/sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::PumpUntil;

namespace {

class StatusScreen : public ::testing::Test {
protected:
    // The screens' reads take no pauses between transactions here.
    void SetUp() override { Pruv_Modbus_FijarPausas(0); }
    void Abrir(std::vector<std::string> args) {
        kavro_test::UsarTablaDeTextos({{TXT_ESTADO, "Status"}, {TXT_FECHA, "Date"}, {TXT_HORA, "Time"}});
        ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
        ASSERT_TRUE(kavro_test::ConectarAlSimulador(sim));
        llamante = NewPanel(0, "caller", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 100);
        DisplayPanel(llamante);
        AbrirPantalla();
    }
    void AbrirPantalla() {
        KAVRO_ESTADO(llamante, 1, EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_GT(Panel_Estado, 0);
        panel = Panel_Estado;
    }
    void TearDown() override {
        if (Panel_Estado > 0) KAVRO_Terminar_programa_estado(Panel_Estado, ESTADO_CERRAR, EVENT_COMMIT, nullptr, 0, 0);
        if (llamante > 0) DiscardPanel(llamante);
        Pruv_Cerrar_Puerto(PUERTO_TCP);
        sim.stop();
    }
    // Requests seen for these start addresses, in order.
    std::vector<int> Direcciones() const {
        std::vector<int> out;
        for (const auto& r : sim.requests()) out.push_back(r.address);
        return out;
    }
    double Num(int control) const { return kavro_test::Numero(panel, control); }
    int Attr(int control, int attribute) const { return kavro_test::Atributo(panel, control, attribute); }
    std::string Texto(int control, int attribute = ATTR_CTRL_VAL) const {
        char buf[128] = "";
        GetCtrlAttribute(panel, control, attribute, buf, sizeof buf);
        return buf;
    }
    bool Esperar(std::size_t requests) {
        // Read timer 0.5 s, then three transactions.
        return PumpUntil([&] { return sim.requests().size() >= requests; }, 4000);
    }

    SimProcess sim;
    int llamante = 0;
    int panel = 0;
};

TEST_F(StatusScreen, ShowsOneSnapshotReadInOrder) {
    Abrir({"--set", "2130=1", "--set", "2131=25", "--set", "2132=5", "--set", "2133=100", "--set", "2134=200",
           "--set", "2135=50", "--set", "2136=0", "--set", "2137=12", "--set", "2138=4", "--set", "2139=10",
           "--set", "2140=20", "--set", "2141=30",
           // inputs: high byte 0xFA, bits 4-7 and the low byte are not inputs
           "--set", "289=0xFA0F", "--set", "288=0x0200"});
    char titulo[64] = "";
    GetPanelAttribute(panel, ATTR_TITLE, titulo, sizeof titulo);
    EXPECT_STREQ(titulo, "Status");
    EXPECT_EQ(Texto(ESTADO_FECHA, ATTR_LABEL_TEXT), "Date");
    EXPECT_EQ(Attr(ESTADO_TIMER, ATTR_ENABLED), 1);

    ASSERT_TRUE(Esperar(3));
    ASSERT_TRUE(PumpUntil([&] { return Texto(ESTADO_VERSION) == "1"; }));
    EXPECT_EQ(Direcciones(), (std::vector<int>{2130, 289, 288}));
    EXPECT_EQ(Attr(ESTADO_TIMER, ATTR_ENABLED), 0);

    // Output 1: 1, 25, 5, 100, 200, 50.
    EXPECT_EQ(Num(ESTADO_S1_AJUSTE_0), 1);
    EXPECT_EQ(Attr(ESTADO_S1_MARCA, ATTR_VISIBLE), 0);
    EXPECT_DOUBLE_EQ(Num(ESTADO_S1_AJUSTE_1), 2.5);
    for (int c : {ESTADO_S1_ITEM, ESTADO_S1_ITEM_B, ESTADO_S1_ITEM_C}) EXPECT_EQ(Num(c), 5);
    EXPECT_DOUBLE_EQ(Num(ESTADO_S1_AJUSTE_3), 10);
    EXPECT_DOUBLE_EQ(Num(ESTADO_S1_AJUSTE_4), 20);
    EXPECT_DOUBLE_EQ(Num(ESTADO_S1_AJUSTE_5), 5);
    for (int c : {ESTADO_S1_AJUSTE_3, ESTADO_S1_AJUSTE_4, ESTADO_S1_AJUSTE_5}) EXPECT_EQ(Attr(c, ATTR_DIMMED), 1);
    // Output 2: mode 0 keeps the marker; item 4 dims nothing.
    EXPECT_EQ(Attr(ESTADO_S2_MARCA, ATTR_VISIBLE), 1);
    EXPECT_DOUBLE_EQ(Num(ESTADO_S2_AJUSTE_1), 1.2);
    for (int c : {ESTADO_S2_ITEM, ESTADO_S2_ITEM_B, ESTADO_S2_ITEM_C}) EXPECT_EQ(Num(c), 4);
    for (int c : {ESTADO_S2_AJUSTE_3, ESTADO_S2_AJUSTE_4, ESTADO_S2_AJUSTE_5}) EXPECT_EQ(Attr(c, ATTR_DIMMED), 0);
    EXPECT_DOUBLE_EQ(Num(ESTADO_S2_AJUSTE_5), 3);

    // 0xFA: inputs 1 and 3 inactive, 2 and 4 active.
    const int entradas[] = {ESTADO_ENTRADA_1, ESTADO_ENTRADA_2, ESTADO_ENTRADA_3, ESTADO_ENTRADA_4};
    const int esperado[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Num(entradas[i]), esperado[i]) << "input " << i + 1;
    // 0x02: output 1 open, output 2 closed.
    EXPECT_EQ(Texto(ESTADO_SALIDA_1, ATTR_IMAGE_FILE), "open3.ico");
    EXPECT_EQ(Texto(ESTADO_SALIDA_2, ATTR_IMAGE_FILE), "close3.ico");
    EXPECT_EQ(Num(ESTADO_SALIDA_CERRADA), 1);
    EXPECT_EQ(Texto(ESTADO_MODELO), "KAVRO");

    // The clock runs; no further reads while the screen stays open.
    EXPECT_TRUE(PumpUntil([&] { return Texto(ESTADO_HORA).size() == 8 && !Texto(ESTADO_FECHA).empty(); }, 2500));
    EXPECT_EQ(sim.requests().size(), 3u);

    // Closing shows the calling window; reopening reads again.
    KAVRO_Terminar_programa_estado(panel, ESTADO_CERRAR, EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(Panel_Estado, 0);
    int visible = 0;
    GetPanelAttribute(llamante, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1);
    AbrirPantalla();
    ASSERT_TRUE(Esperar(6));
    EXPECT_EQ(Direcciones(), (std::vector<int>{2130, 289, 288, 2130, 289, 288}));
}

TEST_F(StatusScreen, OpenContactsLeaveTheClosedIndicatorAlone) {
    // The output bits are in the high byte: a low byte of 0x02 closes nothing.
    Abrir({"--set", "288=0x0002"});
    ASSERT_TRUE(Esperar(3));
    ASSERT_TRUE(PumpUntil([&] { return Texto(ESTADO_VERSION) == "1"; }));
    EXPECT_EQ(Texto(ESTADO_SALIDA_1, ATTR_IMAGE_FILE), "open3.ico");
    EXPECT_EQ(Texto(ESTADO_SALIDA_2, ATTR_IMAGE_FILE), "open3.ico");
    EXPECT_EQ(Num(ESTADO_SALIDA_CERRADA), 0);
}

TEST_F(StatusScreen, FailedInputReadEndsTheSnapshotButNotTheClock) {
    Abrir({"--set", "2130=3", "--set", "2131=7", "--set", "289=0x0F00", "--set", "288=0x0300",
           "--exception-at", "289"});
    ASSERT_TRUE(Esperar(2));
    ASSERT_TRUE(PumpUntil([&] { return Num(ESTADO_S1_AJUSTE_0) == 3; }));
    EXPECT_DOUBLE_EQ(Num(ESTADO_S1_AJUSTE_1), 0.7);
    EXPECT_TRUE(PumpUntil([&] { return !Texto(ESTADO_HORA).empty(); }, 2500));
    EXPECT_EQ(Direcciones(), (std::vector<int>{2130, 289}));
    for (int c : {ESTADO_ENTRADA_1, ESTADO_ENTRADA_2, ESTADO_ENTRADA_3, ESTADO_ENTRADA_4}) EXPECT_EQ(Num(c), 0);
    EXPECT_EQ(Num(ESTADO_SALIDA_CERRADA), 0);
    EXPECT_EQ(Texto(ESTADO_MODELO), "");
    EXPECT_EQ(Texto(ESTADO_VERSION), "");
}

// What the screen has not read looks unread, as on the other screens: no
// "Mode 0" marker, hollow lamps, a dash for a contact. After a good read,
// a failed inputs read leaves the inputs and the contacts unread, never
// drawn inactive and open while the meter has output 2 closed.
TEST_F(StatusScreen, WhatWasNeverReadLooksUnread) {
    Abrir({"--set", "2130=2", "--set", "2136=0", "--set", "289=0xFA00", "--set", "288=0x0200", "--exception-at",
           "289", "--faults-from", "5"});
    const auto imagen = [&](int control) { return kavro_test::Widget(panel, control)->grab().toImage(); };
    const auto sinLeer = [&](int control) {
        auto* cuadro = static_cast<QLabel*>(kavro_test::Widget(panel, control));
        return Texto(control, ATTR_IMAGE_FILE).empty() && cuadro->pixmap().isNull() &&
               cuadro->text() == QString(QChar(0x2014));
    };
    // Before the read.
    EXPECT_EQ(Attr(ESTADO_S1_MARCA, ATTR_VISIBLE), 0);
    EXPECT_EQ(Attr(ESTADO_S2_MARCA, ATTR_VISIBLE), 0);
    EXPECT_TRUE(sinLeer(ESTADO_SALIDA_1));
    EXPECT_TRUE(sinLeer(ESTADO_SALIDA_2));
    const QImage lampSinLeer = imagen(ESTADO_ENTRADA_1);

    // A good read: mode 2 hides output 1's marker, mode 0 shows output 2's;
    // input 1 inactive, output 2 closed.
    ASSERT_TRUE(Esperar(3));
    ASSERT_TRUE(PumpUntil([&] { return Texto(ESTADO_VERSION) == "1"; }));
    EXPECT_EQ(Attr(ESTADO_S1_MARCA, ATTR_VISIBLE), 0);
    EXPECT_EQ(Attr(ESTADO_S2_MARCA, ATTR_VISIBLE), 1);
    EXPECT_EQ(Texto(ESTADO_SALIDA_2, ATTR_IMAGE_FILE), "close3.ico");
    EXPECT_FALSE(sinLeer(ESTADO_SALIDA_1));
    const QImage lampInactiva = imagen(ESTADO_ENTRADA_1);
    EXPECT_NE(lampSinLeer, lampInactiva) << "an unread input is drawn like an inactive one";

    // Reopened, the inputs read fails: inputs and contacts stay unread.
    KAVRO_Terminar_programa_estado(panel, ESTADO_CERRAR, EVENT_COMMIT, nullptr, 0, 0);
    AbrirPantalla();
    ASSERT_TRUE(Esperar(5));
    ASSERT_TRUE(PumpUntil([&] { return Num(ESTADO_S1_AJUSTE_0) == 2; }));
    kavro_test::Pump(200);
    EXPECT_EQ(sim.requests().size(), 5u);
    EXPECT_EQ(Attr(ESTADO_S2_MARCA, ATTR_VISIBLE), 1);
    for (int c : {ESTADO_ENTRADA_1, ESTADO_ENTRADA_4, ESTADO_SALIDA_CERRADA}) {
        EXPECT_EQ(imagen(c), lampSinLeer) << c;
        char mostrado[8] = "x";
        UI_GetShownValue(panel, c, mostrado, sizeof mostrado);
        EXPECT_STREQ(mostrado, "") << c;
    }
    EXPECT_TRUE(sinLeer(ESTADO_SALIDA_1));
    EXPECT_TRUE(sinLeer(ESTADO_SALIDA_2));
}

// The screen only shows: no field takes the focus or a caret, and clicking
// one leaves its text as it is.
TEST_F(StatusScreen, EveryFieldIsReadOnly) {
    Abrir({});
    ASSERT_TRUE(Esperar(3));
    ASSERT_TRUE(PumpUntil([&] { return Texto(ESTADO_MODELO) == "KAVRO"; }));
    QWidget* ventana = kavro_test::Widget(panel, 0);
    const auto campos = ventana->findChildren<QLineEdit*>();
    ASSERT_GE(campos.size(), 4);
    for (QLineEdit* campo : campos) EXPECT_TRUE(campo->isReadOnly()) << campo->text().toStdString();
    // No caret at opening and none reached with Tab; a click selects for copying.
    EXPECT_EQ(qobject_cast<QLineEdit*>(ventana->focusWidget()), nullptr);
    for (int c : {ESTADO_MODELO, ESTADO_VERSION, ESTADO_FECHA, ESTADO_HORA}) {
        QWidget* campo = kavro_test::Widget(panel, c);
        EXPECT_FALSE(campo->focusPolicy() & Qt::TabFocus) << c;
    }
    EXPECT_EQ(Texto(ESTADO_MODELO), "KAVRO");
    EXPECT_EQ(Texto(ESTADO_VERSION), "1");
}

}  // namespace
