// Energy used per period from stored counters: calendar periods in local time
// (a daylight-saving day has 23 or 25 hours) or UTC; increases shared across
// period boundaries and gaps so the periods add up; a reset at a counter event
// counts both sides; a drop with no event is left out and said; coverage and
// notes; and the same from a real history file, with the meter's sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "history/consumption.h"
#include "history/history_events.h"
#include "history/history_store.h"
#include "meter/quantities.h"

namespace {

constexpr std::int64_t H = 3600 * 1000;
constexpr std::int64_t DIA = 24 * H;
// 2026-03-02 00:00 UTC, a Monday.
constexpr std::int64_t LUNES = 1772409600000;

// The system's time zone for the length of a test.
class ZonaHoraria {
public:
    explicit ZonaHoraria(const char* zona) {
        if (const char* tz = std::getenv("TZ")) antes_ = tz, habia_ = true;
        setenv("TZ", zona, 1);
        tzset();
    }
    ~ZonaHoraria() {
        if (habia_)
            setenv("TZ", antes_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string antes_;
    bool habia_ = false;
};

// Reads every `paso` ms over [desde, hasta] of a counter rising `kwhPorHora`.
std::vector<PuntoHistorial> Contador(std::int64_t desde, std::int64_t hasta, std::int64_t paso, double inicial,
                                     double kwhPorHora) {
    std::vector<PuntoHistorial> p;
    for (std::int64_t t = desde; t <= hasta; t += paso)
        p.push_back({t, inicial + kwhPorHora * static_cast<double>(t - desde) / H, false, 1});
    return p;
}

TEST(PeriodosDeConsumo, CalendarPeriodsInLocalTimeAndUtc) {
    ZonaHoraria berlin("Europe/Berlin");
    // Local midnight of 2026-03-29 (CET, +01:00), the day clocks go forward.
    const std::int64_t d29 = 1774738800000;
    const struct {
        const char* caso;
        std::int64_t desde, hasta;
        PasoConsumo paso;
        bool utc;
        std::vector<std::int64_t> largos;  // each period's length
    } casos[] = {
        {"spring-forward day has 23 h", d29 - DIA, d29 + 2 * DIA - H, CONSUMO_DIA, false, {24 * H, 23 * H, 24 * H}},
        {"autumn day has 25 h", 1792879200000, 1792879200000 + 25 * H, CONSUMO_DIA, false, {25 * H}},
        {"UTC days are 24 h", d29 + H, d29 + H + 2 * DIA, CONSUMO_DIA, true, {24 * H, 24 * H}},
        {"a span cut mid-day", d29 + 6 * H, d29 + 30 * H, CONSUMO_DIA, false, {17 * H, 7 * H}},
        {"weeks from Monday (UTC)", LUNES + 2 * DIA, LUNES + 14 * DIA, CONSUMO_SEMANA, true, {5 * DIA, 7 * DIA}},
        {"months (UTC): March has 31 days", LUNES - DIA, LUNES + 31 * DIA, CONSUMO_MES, true, {31 * DIA, DIA}},
        {"the whole span", LUNES, LUNES + 5 * H, CONSUMO_TODO, false, {5 * H}},
    };
    for (const auto& c : casos) {
        const std::vector<PeriodoConsumo> p = PeriodosDeConsumo(c.desde, c.hasta, c.paso, c.utc);
        ASSERT_EQ(p.size(), c.largos.size()) << c.caso;
        EXPECT_EQ(p.front().desdeMs, c.desde) << c.caso;
        EXPECT_EQ(p.back().hastaMs, c.hasta) << c.caso;
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].hastaMs - p[i].desdeMs, c.largos[i]) << c.caso << " period " << i;
            if (i > 0) {
                EXPECT_EQ(p[i].desdeMs, p[i - 1].hastaMs) << c.caso;
            }
        }
    }
    // The 23-hour day starts at its local midnight.
    const std::vector<PeriodoConsumo> dst = PeriodosDeConsumo(d29, d29 + DIA, CONSUMO_DIA, false);
    ASSERT_EQ(dst.size(), 2u);
    EXPECT_EQ(dst[0].hastaMs, d29 + 23 * H);
}

TEST(ConsumoDeContador, IncreasesAreSharedSoPeriodsAddUpAndDropsNeverCountNegative) {
    const std::vector<PeriodoConsumo> dias = {{LUNES, LUNES + DIA}, {LUNES + DIA, LUNES + 2 * DIA}};
    const std::int64_t paso = 15 * 60 * 1000;
    struct Caso {
        const char* caso;
        std::vector<PuntoHistorial> puntos;
        std::vector<std::int64_t> reinicios;
        double kwh0, kwh1;
        int notas0, notas1;
        double cubierto0;  // share of day 0 covered
    };
    // Steady 1 kWh/h over both days.
    Caso estable{"steady", Contador(LUNES, LUNES + 2 * DIA, paso, 100, 1), {}, 24, 24, 0, 0, 1.0};
    // Reads stop from 06:00 to 18:00 on day 0: the 12 kWh used meanwhile still count.
    Caso hueco{"gap", {}, {}, 24, 24, CONSUMO_NOTA_HUECO, 0, 0.5};
    for (const PuntoHistorial& p : Contador(LUNES, LUNES + 2 * DIA, paso, 100, 1))
        if (p.tiempoMs <= LUNES + 6 * H || p.tiempoMs >= LUNES + 18 * H) hueco.puntos.push_back(p);
    // A failed read stored at 12:00: that step is not covered, its increase counts.
    Caso fallo{"failed read", Contador(LUNES, LUNES + 2 * DIA, paso, 100, 1), {}, 24, 24, 0, 0, 1.0 - 0.5 / 24};
    fallo.puntos.insert(fallo.puntos.begin() + 48, PuntoHistorial{LUNES + 12 * H - 1000, NAN, true, -2});
    fallo.puntos.erase(fallo.puntos.begin() + 49);  // the 12:00 read itself is missing
    // Reset to zero at a recorded counter event at noon of day 1: 12 kWh before, 12 after.
    Caso reinicio{"reset at an event", {}, {LUNES + DIA + 12 * H}, 24, 24, 0, 0, 1.0};
    for (const PuntoHistorial& p : Contador(LUNES, LUNES + 2 * DIA, paso, 100, 1)) {
        PuntoHistorial q = p;
        if (q.tiempoMs > LUNES + DIA + 12 * H) q.valor -= 136;  // 136 read at noon, 0 from then on
        reinicio.puntos.push_back(q);
    }
    // One read of day 0 comes back as 5 (a glitch, no event): left out, and said.
    Caso glitch{"drop with no event", Contador(LUNES, LUNES + 2 * DIA, paso, 100, 1), {}, 24, 24, CONSUMO_NOTA_BAJADA,
                0, 1.0};
    glitch.puntos[10].valor = 5;
    // The same glitch recorded as a counter event: the next read is back
    // above the last good value, so it was no reset and nothing counts twice.
    Caso glitchConEvento = glitch;
    glitchConEvento.caso = "drop at an event, then back";
    glitchConEvento.reinicios = {glitch.puntos[10].tiempoMs};
    glitchConEvento.notas0 = 0;
    for (const Caso* c : {&estable, &hueco, &fallo, &reinicio, &glitch, &glitchConEvento}) {
        const std::vector<ConsumoDePeriodo> r = ConsumoDeContador(c->puntos, c->reinicios, dias, 0);
        ASSERT_EQ(r.size(), 2u) << c->caso;
        EXPECT_NEAR(r[0].kwh, c->kwh0, 1e-6) << c->caso;
        EXPECT_NEAR(r[1].kwh, c->kwh1, 1e-6) << c->caso;
        EXPECT_NEAR(static_cast<double>(r[0].cubiertoMs) / DIA, c->cubierto0, 1e-9) << c->caso;
        EXPECT_EQ(r[0].notas, c->notas0) << c->caso;
        EXPECT_EQ(r[1].notas, c->notas1) << c->caso;
    }
    // The half hour without a good read is a gap only when it is longer than
    // the longest spacing: three usual steps (45 min) by default, or as given.
    EXPECT_EQ(ConsumoDeContador(fallo.puntos, {}, dias, paso)[0].notas, CONSUMO_NOTA_HUECO);
}

class ConsumoDelHistorial : public ::testing::Test {
protected:
    void SetUp() override {
        std::string plantilla = (std::filesystem::temp_directory_path() / "kavro-consumption-XXXXXX").string();
        ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
        carpeta = plantilla;
        ruta = carpeta + "/history.sqlite";
        ASSERT_EQ(Historial_Abrir(ruta.c_str(), false, &h), HISTORIAL_OK) << Historial_UltimoError(h);
        ASSERT_EQ(Historial_Medidor(h, "Board A", "", 1, &a), HISTORIAL_OK);
    }
    void TearDown() override {
        Historial_Cerrar(h);
        std::filesystem::remove_all(carpeta);
    }
    std::string carpeta, ruta;
    Historial* h = nullptr;
    int a = 0;
};

TEST_F(ConsumoDelHistorial, PerDayPerCircuitWithTheMetersSumCoverageAndNotes) {
    // Two days of reads every 10 min: circuit 1 uses 2 kWh/h, circuit 2
    // 0.5 kWh/h; the meter is reset at 12:00 on day 1 (counters from zero);
    // no reads from 03:00 to 09:00 on day 0; the configuration changes on day 0.
    for (std::int64_t t = LUNES; t <= LUNES + 2 * DIA; t += 10 * 60 * 1000) {
        if (t > LUNES + 3 * H && t < LUNES + 9 * H) continue;
        const double horas = static_cast<double>(t - LUNES) / H;
        const double desde = t > LUNES + DIA + 12 * H ? 36.0 : 0.0;  // hours counted before the reset
        std::vector<MuestraHistorial> m = {{MAGNITUD_ENERGIA, 1, 1000 + 2 * (horas - desde), 1},
                                           {MAGNITUD_ENERGIA, 2, 50 + 0.5 * (horas - desde), 1},
                                           {MAGNITUD_TENSION, 0, 230, 1}};
        if (desde > 0) m[0].valor -= 1000, m[1].valor -= 50;  // counting from zero after the reset
        ASSERT_EQ(Historial_Escribir(h, a, t, m.data(), static_cast<int>(m.size())), HISTORIAL_OK);
    }
    ASSERT_EQ(Historial_EscribirEvento(h, a, LUNES + DIA + 12 * H, EVENTO_CONTADOR, "energy 1: 1072 -> 0"),
              HISTORIAL_OK);
    ASSERT_EQ(Historial_EscribirEvento(h, a, LUNES + 10 * H, EVENTO_CONFIGURACION, "ct1=100"), HISTORIAL_OK);

    OpcionesConsumo o;
    o.utc = true;
    std::vector<FilaConsumo> filas;
    ASSERT_EQ(CalcularConsumo(h, 0, LUNES, LUNES + 2 * DIA, o, &filas), HISTORIAL_OK) << Historial_UltimoError(h);
    ASSERT_EQ(filas.size(), 6u);  // two days of circuits 1, 2 and their sum
    const struct {
        int circuito;
        double kwh, cobertura;
        int notas;
    } esperado[] = {
        {1, 48, 75, CONSUMO_NOTA_HUECO | CONSUMO_NOTA_CONFIGURACION},
        {2, 12, 75, CONSUMO_NOTA_HUECO | CONSUMO_NOTA_CONFIGURACION},
        {0, 60, 75, CONSUMO_NOTA_HUECO | CONSUMO_NOTA_CONFIGURACION},
        {1, 48, 100, CONSUMO_NOTA_CONTADOR},
        {2, 12, 100, CONSUMO_NOTA_CONTADOR},
        {0, 60, 100, CONSUMO_NOTA_CONTADOR},
    };
    for (std::size_t i = 0; i < filas.size(); ++i) {
        EXPECT_EQ(filas[i].medidor, a) << i;
        EXPECT_EQ(filas[i].circuito, esperado[i].circuito) << i;
        EXPECT_NEAR(filas[i].kwh, esperado[i].kwh, 1e-6) << i;
        EXPECT_NEAR(filas[i].cobertura, esperado[i].cobertura, 1e-6) << i;
        EXPECT_EQ(filas[i].notas, esperado[i].notas) << i;
        EXPECT_EQ(filas[i].periodo.desdeMs, LUNES + (i < 3 ? 0 : DIA)) << i;
    }
}

// Periods older than the raw reads are worked out from the roll-ups: the same
// kWh and full coverage as from the reads, also for the day where the roll-ups
// end and the reads begin.
TEST_F(ConsumoDelHistorial, RolledUpPeriodsGiveTheSameFiguresAsTheReads) {
    constexpr std::int64_t CINCO_MIN = 5 * 60 * 1000;
    double energia = 1000;  // 0.5 kWh every 5 min: 144 kWh a day, exact in single precision
    for (std::int64_t t = LUNES; t <= LUNES + 3 * DIA; t += CINCO_MIN, energia += 0.5) {
        std::vector<MuestraHistorial> m = {{MAGNITUD_ENERGIA, 1, energia, 1}};
        ASSERT_EQ(Historial_Escribir(h, a, t, m.data(), 1), HISTORIAL_OK);
    }
    OpcionesConsumo o;
    o.utc = true;
    o.circuitos = {1};
    std::vector<FilaConsumo> antes, despues;
    ASSERT_EQ(CalcularConsumo(h, a, LUNES, LUNES + 3 * DIA, o, &antes), HISTORIAL_OK);

    // Reads kept 1.5 days: day 0 and the first half of day 1 only as roll-ups.
    OpcionesMantenimiento mantener;
    mantener.diasLecturas = 1.5;
    EstadoMantenimiento estado;
    long borradas = 0;
    do {
        ASSERT_EQ(Historial_Mantener(h, LUNES + 3 * DIA + H, mantener, 1000, &estado), HISTORIAL_OK);
        borradas += estado.lecturasBorradas;
    } while (estado.pendiente);
    ASSERT_GT(borradas, 12 * 24);
    ASSERT_EQ(CalcularConsumo(h, a, LUNES, LUNES + 3 * DIA, o, &despues), HISTORIAL_OK);

    ASSERT_EQ(antes.size(), 6u);  // three days of circuit 1 and its sum
    ASSERT_EQ(despues.size(), antes.size());
    for (std::size_t i = 0; i < antes.size(); ++i) {
        EXPECT_NEAR(antes[i].kwh, 144, 1e-6) << i;
        EXPECT_NEAR(despues[i].kwh, antes[i].kwh, 1e-6) << i;
        EXPECT_NEAR(despues[i].cobertura, antes[i].cobertura, 1e-6) << i;
        EXPECT_EQ(despues[i].notas, antes[i].notas) << i;
    }
}

}  // namespace
