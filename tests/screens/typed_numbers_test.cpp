// Numbers typed into the Configuration screen's fields, in each of the five
// languages, with real keys: what reached the simulated meter and what the
// field shows afterwards; what is refused and why. And the way out of a
// rated current whose decimal places the meter keeps refusing, answered on
// the real message box.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "kavro_uir.h"
#include "lang/language_file.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "platform/ui.h"
#include "screens/configuration_screen.h"
#include "tests/support/gui_env.h"
#include "tests/support/gui_meter.h"
#include "tests/support/sim_process.h"
#include "tests/screens/config_screen_fixture.h"

KAVRO_GUI_TEST_ENVIRONMENT();

using kavro_test::PopupRecorder;
using kavro_test::PumpUntil;
using kavro_test::TypeText;

namespace {

using W = std::vector<std::uint16_t>;
using Escritura = std::pair<int, W>;

// Circuit 7 holds 150.0 A (digits 1500, 1 place); basic setting 3 is 100.
const std::vector<std::string> kMedidor = {"--set", "2064=1500", "--set", "2098=1", "--set", "2053=100"};
class TypedNumbers : public PantallaConfiguracion {
protected:
    void Arrancar(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = kMedidor;
        args.insert(args.end(), extra.begin(), extra.end());
        Conectar(args);
    }
    // The language's texts in force, as the language menu puts them, and the
    // screen opened in that language.
    void AbrirEn(int idioma) {
        char** tabla = nullptr;
        ASSERT_EQ(Pruv_ConstruirTablaIdioma(idioma, &tabla), 1);
        Pruv_PonerTablaEnVigor(tabla, idioma);
        Reabrir();
    }
    // The screen opened anew (closed first when it is open).
    void Reabrir() {
        if (Panel_Configuracion > 0)
            KAVRO_Terminar_programa_config(Panel_Configuracion, CONFIG_CERRAR, EVENT_COMMIT, nullptr, 0, 0);
        AbrirPantalla();
    }
    std::string Mostrado(int control) const {
        return static_cast<QAbstractSpinBox*>(kavro_test::Widget(panel, control))->text().toStdString();
    }
    std::string Etiqueta(int control) const {
        char texto[128] = "";
        GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, texto, sizeof texto);
        return texto;
    }

};

// ---- What is typed means what the operator means ----------------------------

struct Idioma {
    int numero;
    const char* nombre;
    char propio;  // the decimal mark the language writes
};
void PrintTo(const Idioma& i, std::ostream* os) { *os << i.nombre; }
class EnCadaIdioma : public TypedNumbers, public ::testing::WithParamInterface<Idioma> {};

TEST_P(EnCadaIdioma, TheLanguagesDecimalMarkIsTakenAndTheOtherRefused) {
    const char s = GetParam().propio;
    const char o = s == ',' ? '.' : ',';
    const auto conMarca = [](const char* patron, char marca) {
        std::string t = patron;
        for (char& c : t)
            if (c == '#') c = marca;
        return t;
    };
    Arrancar();
    AbrirEn(GetParam().numero);
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), conMarca("150#000 A", s));

    // The rated current: written as typed, shown as written.
    TypeText(panel, CONFIG_CORRIENTE, conMarca("1#5", s));
    ASSERT_TRUE(Esperar(2));
    kavro_test::Pump(100);
    EXPECT_EQ(Escrituras(), (std::vector<Escritura>{{2064, W{1500}}, {2098, W{3}}}));
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), conMarca("1#500 A", s));

    // What can be read two ways, or is no number, is refused in the field's
    // own words: its name, what was typed, what it keeps. Nothing is sent.
    struct Rechazo {
        int control;
        std::string tecleado;
    };
    const Rechazo rechazos[] = {
        {CONFIG_CORRIENTE, conMarca("1#5", o)},    {CONFIG_CORRIENTE, conMarca("1#500", o)},
        {CONFIG_CORRIENTE, "1e3"},                 {CONFIG_S1_AJUSTE_1, conMarca("2#55", s)},
        {CONFIG_ALARMA_1, std::string("1") + o + "000" + s + "5"}, {CONFIG_BASICA_2, conMarca("1#5", s)},
    };
    for (const Rechazo& r : rechazos) {
        sim.clearLog();
        const std::string antes = Mostrado(r.control);
        PopupRecorder popups;
        TypeText(panel, r.control, r.tecleado);
        kavro_test::Pump(100);
        EXPECT_TRUE(sim.requests().empty()) << r.tecleado;
        EXPECT_EQ(Mostrado(r.control), antes) << r.tecleado;
        ASSERT_EQ(popups.seen().size(), 1u) << r.tecleado;
        EXPECT_EQ(popups.seen()[0].title, TextoEntrada(TXT_ERROR));
        const std::string& texto = popups.seen()[0].message;
        EXPECT_EQ(texto.rfind(Etiqueta(r.control) + ": \"" + r.tecleado + "\"", 0), 0u) << texto;
        if (r.control != CONFIG_BASICA_2) {  // a whole number has no mark to type
            EXPECT_NE(texto.find(std::string("\"") + s + "\""), std::string::npos) << texto;
        }
        EXPECT_NE(texto.find(antes), std::string::npos) << texto;
    }

    // The settings save: the same rule, and the fields keep what was written.
    TypeText(panel, CONFIG_S1_AJUSTE_1, conMarca("2#5", s));
    TypeText(panel, CONFIG_ALARMA_1, conMarca("23#5", s));
    sim.clearLog();
    PopupRecorder popups(1);
    kavro_test::Click(panel, CONFIG_GUARDAR);
    ASSERT_TRUE(Esperar(5));
    const auto escritas = Escrituras();
    ASSERT_EQ(escritas.size(), 5u);
    ASSERT_EQ(escritas[0].first, 2130);
    EXPECT_EQ(escritas[0].second.at(1), 25);
    EXPECT_EQ(escritas[2], (Escritura{2049, W{235}}));
    EXPECT_EQ(Mostrado(CONFIG_S1_AJUSTE_1), conMarca("2#5", s));
    EXPECT_EQ(Mostrado(CONFIG_ALARMA_1), conMarca("23#5 V", s));
}

INSTANTIATE_TEST_SUITE_P(TypedNumbers, EnCadaIdioma,
                         ::testing::Values(Idioma{1, "Spanish", ','}, Idioma{2, "English", '.'},
                                           Idioma{3, "German", ','}, Idioma{4, "Portuguese", ','},
                                           Idioma{5, "Italian", ','}),
                         [](const ::testing::TestParamInfo<Idioma>& i) { return std::string(i.param.nombre); });

// Leaving the field takes what was typed only when it is one number; else the
// message comes before anything else, and the save writes what the field shows.
TEST_F(TypedNumbers, LeavingAFieldRefusesWhatItCannotReadBeforeTheSaveWrites) {
    Arrancar();
    AbrirEn(3);
    const std::string antes = Mostrado(CONFIG_ALARMA_1);  // 253,0 V: tenths 2530
    PopupRecorder popups(1);
    TypeText(panel, CONFIG_ALARMA_1, "2.5", false);
    kavro_test::Click(panel, CONFIG_GUARDAR);
    ASSERT_TRUE(Esperar(5));
    ASSERT_GE(popups.seen().size(), 2u);
    EXPECT_EQ(popups.seen()[0].kind, 0);
    EXPECT_EQ(popups.seen()[0].message.rfind(Etiqueta(CONFIG_ALARMA_1) + ": \"2.5\"", 0), 0u) << popups.seen()[0].message;
    EXPECT_EQ(Mostrado(CONFIG_ALARMA_1), antes);
    const auto escritas = Escrituras();
    ASSERT_EQ(escritas.size(), 5u);
    EXPECT_EQ(escritas[2], (Escritura{2049, W{2530}}));
}

// ---- The half-written rated current ----------------------------------------

// Answers the program's message boxes as an operator does, one action per
// box; once the list is used up it takes the link away, so that a program
// that keeps asking ends instead of hanging the test.
class Operador {
public:
    enum Accion { SI, NO, ESCAPE, CERRAR };
    explicit Operador(std::vector<Accion> acciones) : acciones_(std::move(acciones)) {
        QObject::connect(&reloj_, &QTimer::timeout, [this] { Mirar(); });
        reloj_.start(20);
    }
    const std::vector<std::string>& textos() const { return textos_; }

private:
    void Mirar() {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Each box is new, though it may stand where the last one stood.
        if (caja == nullptr || caja->property("answered").toBool()) return;
        caja->setProperty("answered", true);
        textos_.push_back(caja->text().toStdString());
        if (textos_.size() > acciones_.size()) {
            Pruv_Cerrar_Puerto(PUERTO_TCP);
            QTest::keyClick(caja, Qt::Key_Escape);
            return;
        }
        switch (acciones_[textos_.size() - 1]) {
        case SI: caja->button(QMessageBox::Yes)->click(); break;
        case NO: caja->button(QMessageBox::No)->click(); break;
        case ESCAPE: QTest::keyClick(caja, Qt::Key_Escape); break;
        case CERRAR: caja->close(); break;
        }
    }
    std::vector<Accion> acciones_;
    std::vector<std::string> textos_;
    QTimer reloj_;
};

struct Salida {
    const char* nombre;
    std::vector<Operador::Accion> respuestas;
    std::vector<Escritura> escrituras;  // after the first digits and places
    const char* mostrado;
};
void PrintTo(const Salida& s, std::ostream* os) { *os << s.nombre; }
class MedioEscrita : public TypedNumbers, public ::testing::WithParamInterface<Salida> {};

TEST_P(MedioEscrita, EveryAnswerSendsOneWriteAtMostAndEscapeLeavesTheMeterAsNamed) {
    // Requests 1-8 are the opening reads; from 9 on the meter refuses every
    // write of circuit 7's decimal places.
    Arrancar({"--exception-at", "2098", "--faults-from", "9"});
    char** tabla = nullptr;
    ASSERT_EQ(Pruv_ConstruirTablaIdioma(2, &tabla), 1);
    Pruv_PonerTablaEnVigor(tabla, 2);
    Reabrir();
    kavro_test::ChooseRingValue(panel, CONFIG_CIRCUITO, 7);
    Operador operador(GetParam().respuestas);
    TypeText(panel, CONFIG_CORRIENTE, "10.11");
    ASSERT_TRUE(PumpUntil([&] { return operador.textos().size() >= GetParam().respuestas.size(); }, 8000));
    kavro_test::Pump(400);
    // Every question named what the meter held then, and the way out.
    ASSERT_EQ(operador.textos().size(), GetParam().respuestas.size());
    EXPECT_NE(operador.textos()[0].find("The meter now holds 101.1 A (digits 1011 with 1 decimal places)."),
              std::string::npos)
        << operador.textos()[0];
    EXPECT_NE(operador.textos()[0].find("Escape or closing this message: leave the meter as it is now (101.1 A)."),
              std::string::npos)
        << operador.textos()[0];
    auto escritas = Escrituras();
    ASSERT_GE(escritas.size(), 2u);
    EXPECT_EQ(escritas[0], (Escritura{2064, W{1011}}));
    EXPECT_EQ(escritas[1], (Escritura{2098, W{2}}));
    escritas.erase(escritas.begin(), escritas.begin() + 2);
    EXPECT_EQ(escritas, GetParam().escrituras);
    EXPECT_EQ(Mostrado(CONFIG_CORRIENTE), GetParam().mostrado);
}

INSTANTIATE_TEST_SUITE_P(
    TypedNumbers, MedioEscrita,
    ::testing::Values(
        // Escape and the close box: nothing more is sent; the field shows what the meter holds.
        Salida{"Escape", {Operador::ESCAPE}, {}, "101.100 A"},
        Salida{"Close", {Operador::CERRAR}, {}, "101.100 A"},
        // No: one more try of the new value, refused again, asked again.
        Salida{"NoThenEscape",
               {Operador::NO, Operador::ESCAPE},
               {{2064, W{1011}}, {2098, W{2}}},
               "101.100 A"},
        // Yes: the previous digits back; its places never changed, so the
        // meter holds the previous value whole and nothing is asked again.
        Salida{"Yes", {Operador::SI}, {{2064, W{1500}}, {2098, W{1}}}, "150.000 A"}),
    [](const ::testing::TestParamInfo<Salida>& s) { return std::string(s.param.nombre); });

}  // namespace
