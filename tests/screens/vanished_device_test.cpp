// A serial device that goes away while the link is on (an adapter pulled
// out; here the simulator's pseudo-terminal closes and the path that named it
// is removed): the link does not spin on the dead device, the status line and
// the traffic monitor name what happened, and the link reads again, without
// the operator switching it off and on, once a device is back at that path.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>
#include <QApplication>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/traffic_monitor.h"
#include "kavro_uir.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "screens/status_line.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"

KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

namespace fs = std::filesystem;
using kavro_test::Pump;
using kavro_test::PumpUntil;

// Write and read calls this process has made so far (the kernel's count).
struct Llamadas {
    long lecturas = 0, escrituras = 0;
};
Llamadas LlamadasAlSistema() {
    Llamadas l;
    std::ifstream io("/proc/self/io");
    std::string clave;
    long valor = 0;
    while (io >> clave >> valor) {
        if (clave == "syscr:") l.lecturas = valor;
        if (clave == "syscw:") l.escrituras = valor;
    }
    return l;
}

QWidget* Ventana(const char* nombre) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == nombre && w->isVisible()) return w;
    return nullptr;
}

std::string Monitor() {
    QWidget* w = Ventana("trafficMonitor");
    auto* texto = w != nullptr ? w->findChild<QPlainTextEdit*>("frames") : nullptr;
    return texto != nullptr ? texto->toPlainText().toStdString() : std::string("<no monitor>");
}

class DispositivoPerdido : public ::testing::Test {
protected:
    void SetUp() override {
        kavro_test::UsarTablaDeTextos({{TXT_NO_RESPONDE, "No answer"},
                                       {TXT_ENLACE_CONECTADO, "Connected"},
                                       {TXT_ENLACE_FALLO, "Communication failed"},
                                       {TXT_ENLACE_ESPERANDO, "Waiting for the reply"},
                                       {TXT_ENLACE_ENVIANDO, "Sending the request"},
                                       {TXT_ENLACE_DISPOSITIVO_PERDIDO, "Serial device gone"},
                                       {TXT_RESULTADO_RESPUESTA, "reply"},
                                       {TXT_RESULTADO_TIEMPO, "time-out"},
                                       {TXT_RESULTADO_DISPOSITIVO_PERDIDO, "device gone"}});
        // Short waits for a silent meter; the pauses and the pace of
        // reopening a vanished device as shipped.
        TiemposModbus t = TIEMPOS_MODBUS;
        t.serieRespuesta = 0.3;
        t.serieEscrituraReintento = 0.3;
        t.silencioSerie = 0.1;
        Pruv_Modbus_FijarTiempos(&t);
        principal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(principal, 0) << UI_LastError();
        SetCtrlVal(principal, PRINCIPAL_ON_OFF, 0);
        LineaDeEstado_Agregar(principal, LINEA_ENLACE);
        DisplayPanel(principal);
        // COM3 is a path of the test's own that names the simulator's pseudo-terminal.
        ruta = kavro_test::GuiEnvironment::WorkDir() + "/meter";
        ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, "SOFTWARE\\KAVRO\\Ports", "COM3", ruta.c_str()), 0);
    }
    void TearDown() override {
        if (Interruptor() == 1) {
            SetCtrlVal(principal, PRINCIPAL_ON_OFF, 0);
            KAVRO_Comunicaciones_On_Off(principal);
        }
        if (QWidget* w = Ventana("trafficMonitor")) w->close();
        Pump(50);
        DiscardPanel(principal);
        std::error_code e;
        fs::remove(ruta, e);
        Pruv_Modbus_FijarTiempos(nullptr);
        etiqueta = nullptr;
    }
    int Interruptor() const {
        int v = -1;
        GetCtrlVal(principal, PRINCIPAL_ON_OFF, &v);
        return v;
    }
    std::string Linea() const {
        QWidget* w = kavro_test::Widget(principal, 0);
        auto* texto = w != nullptr ? w->findChild<QLabel*>("status_text") : nullptr;
        return texto != nullptr ? texto->text().toStdString() : std::string("<no status line>");
    }
    // The device at the path is now `dispositivo` ("" removes it).
    void Apuntar(const std::string& dispositivo) {
        std::error_code e;
        fs::remove(ruta, e);
        if (!dispositivo.empty()) fs::create_symlink(dispositivo, ruta);
    }
    static int Leer() {
        Pruv_Comando_Lectura(1, 3, 0, 2, Buffer_Tx_Modbus);
        return Pruv_Transmitir_Modbus(Puerto, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, Telefono, TCP_Puerto, IP);
    }

    int principal = 0;
    std::string ruta;
};

TEST_F(DispositivoPerdido, IsNamedPacedAndReadAgainWhenItComesBack) {
    SimProcess primero;
    ASSERT_TRUE(primero.start({"--frozen"}, false, false, true)) << primero.error();
    Apuntar(primero.ptyPath());
    kavro_test::ChooseRingValue(principal, PRINCIPAL_PUERTO, 3);
    SetCtrlVal(principal, PRINCIPAL_IDENTIDAD, 1);
    kavro_test::Click(principal, PRINCIPAL_ON_OFF);
    ASSERT_EQ(Interruptor(), 1);
    Pruv_AbrirMonitorTrafico();
    ASSERT_TRUE(PumpUntil([] { return Ventana("trafficMonitor") != nullptr; }));
    ASSERT_EQ(Leer(), MODBUS_OK);

    // Pulled out.
    primero.stop();
    Apuntar("");
    EXPECT_NE(Leer(), MODBUS_OK);
    EXPECT_EQ(Linea(), "Communication failed: Serial device gone");
    EXPECT_TRUE(PumpUntil([] { return Monitor().find("--  device gone") != std::string::npos; })) << Monitor();

    // Left alone for a second, and read on as the Trends window would: the
    // dead device is not hammered (a busy loop makes thousands of calls).
    const Llamadas antes = LlamadasAlSistema();
    Pump(1000);
    const double inicio = Timer();
    int lecturas = 0;
    while (Timer() - inicio < 2.0) {
        EXPECT_NE(Leer(), MODBUS_OK);
        ++lecturas;
        Pump(20);
    }
    const Llamadas despues = LlamadasAlSistema();
    EXPECT_LT(despues.escrituras - antes.escrituras, 200) << lecturas << " reads";
    EXPECT_LT(despues.lecturas - antes.lecturas, 400) << lecturas << " reads";
    EXPECT_EQ(Linea(), "Communication failed: Serial device gone");
    EXPECT_EQ(Interruptor(), 1);

    // Plugged in again: another pseudo-terminal behind the same path.
    SimProcess segundo;
    ASSERT_TRUE(segundo.start({"--frozen"}, false, false, true)) << segundo.error();
    Apuntar(segundo.ptyPath());
    int r = MODBUS_SIN_RESPUESTA;
    for (int i = 0; i < 3 && r != MODBUS_OK; ++i) r = Leer();
    EXPECT_EQ(r, MODBUS_OK);
    EXPECT_EQ(Linea(), "Connected");
    EXPECT_EQ(Interruptor(), 1);
    EXPECT_TRUE(segundo.waitForRequests(1));
}

}  // namespace
