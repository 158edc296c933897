// Events kept beside the reads: written, read back by meter and period, the
// last one of a kind before a moment, and a file written before events
// existed reads as having none (also when opened read-only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "history/history_events.h"
#include "history/history_store.h"

namespace {

// Every test gets its own history file in a new temporary folder, with two meters registered while
// the file is open for writing. The tests write and query through the single handle h and the
// meter ids a and b. A test may close h and open the same path another way, since TearDown closes
// whatever h then holds.
class EventosTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (std::filesystem::temp_directory_path() / "kavro-events-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // buffer, and the folder name is taken only afterwards.
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        carpeta = plantilla;
        ruta = carpeta + "/history.sqlite";
        ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
        ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &a), HISTORIAL_OK);
        ASSERT_EQ(Historial_Medidor(h, "Board B", "", 2, &b), HISTORIAL_OK);
    }
    void TearDown() override {
        Historial_Cerrar(h);
        std::filesystem::remove_all(carpeta);
    }
    std::string carpeta, ruta;
    Historial* h = nullptr;
    int a = 0, b = 0;
};

TEST_F(EventosTest, EventsReadBackByMeterAndPeriodInTimeOrder) {
    std::vector<EventoHistorial> ev;
    ASSERT_EQ(Historial_Eventos(h, 0, 0, 1'000'000, &ev), HISTORIAL_OK);  // no table yet
    EXPECT_TRUE(ev.empty());

    // Written in the order 2000, 1500, 1000, 3000, so insertion order cannot pass for time order.
    ASSERT_EQ(Historial_EscribirEvento(h, a, 2000, EVENTO_CONFIGURACION, "rated_current_1=50"), HISTORIAL_OK);
    ASSERT_EQ(Historial_EscribirEvento(h, b, 1500, EVENTO_CONTADOR, "energy 3 went down"), HISTORIAL_OK);
    ASSERT_EQ(Historial_EscribirEvento(h, a, 1000, EVENTO_CONFIGURACION, "rated_current_1=30"), HISTORIAL_OK);
    ASSERT_EQ(Historial_EscribirEvento(h, a, 3000, EVENTO_RELOJ, "30 s back"), HISTORIAL_OK);

    // Both ends of the period count: the events at exactly 1000 and 2000 come back.
    ASSERT_EQ(Historial_Eventos(h, a, 1000, 2000, &ev), HISTORIAL_OK);
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].tiempoMs, 1000);
    EXPECT_EQ(ev[0].detalle, "rated_current_1=30");
    EXPECT_EQ(ev[1].detalle, "rated_current_1=50");

    // Meter 0 asks for all meters: the times are 1000, 1500, 2000, 3000, which puts Board B's
    // event at index 1.
    ASSERT_EQ(Historial_Eventos(h, 0, 0, 5000, &ev), HISTORIAL_OK);
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[1].medidor, b);
    EXPECT_EQ(ev[1].tipo, EVENTO_CONTADOR);

    EventoHistorial ultimo;
    bool hay = false;
    ASSERT_EQ(Historial_UltimoEvento(h, a, EVENTO_CONFIGURACION, 2500, &ultimo, &hay), HISTORIAL_OK);
    ASSERT_TRUE(hay);
    EXPECT_EQ(ultimo.detalle, "rated_current_1=50");
    // One millisecond before the first event: finding none is still HISTORIAL_OK, and only hay
    // tells.
    ASSERT_EQ(Historial_UltimoEvento(h, a, EVENTO_CONFIGURACION, 999, &ultimo, &hay), HISTORIAL_OK);
    EXPECT_FALSE(hay);
    EXPECT_EQ(Historial_EscribirEvento(h, a, 1, "", "x"), HISTORIAL_ERROR_ARGUMENTO);
}

TEST_F(EventosTest, AFileWithoutEventsOpenedReadOnlyHasNone) {
    Historial_Cerrar(h);
    // TearDown closes h, so it must not keep the closed handle if opening fails.
    h = nullptr;
    ASSERT_EQ(Historial_Abrir(ruta.c_str(), true, &h), HISTORIAL_OK) << Historial_UltimoError(h);
    // Starts with one element, so an empty result proves the call cleared it; hay starts true
    // likewise.
    std::vector<EventoHistorial> ev{EventoHistorial{}};
    ASSERT_EQ(Historial_Eventos(h, 0, 0, 1'000'000, &ev), HISTORIAL_OK);
    EXPECT_TRUE(ev.empty());
    bool hay = true;
    EventoHistorial e;
    ASSERT_EQ(Historial_UltimoEvento(h, a, EVENTO_CONTADOR, 1'000'000, &e, &hay), HISTORIAL_OK);
    EXPECT_FALSE(hay);
    EXPECT_LT(Historial_EscribirEvento(h, a, 1, EVENTO_RELOJ, "x"), 0);  // read-only: refused, not lost silently
}

}  // namespace
