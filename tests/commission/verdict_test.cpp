// The commissioning verdict over reads made up for each wiring mistake: what
// an installer gets wrong, what the meter then shows, and what the check must
// say about it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commission/verdict.h"

namespace kavro {
namespace {

// Kw and the default voltage of Lecturas share this value, so the factor given to Kw is the one
// the check works out again from the reads.
constexpr double V = 230.0;
constexpr double NOMINAL = 100.0;  // A, every circuit unless a case says otherwise

// Power in kW of a current at a power factor (signed) on the voltage above.
float Kw(double amperios, double factor) { return static_cast<float>(V * amperios * factor / 1000.0); }

// `n` successful reads: every circuit a good 40 A load at 0.9, circuit 1 as given.
std::vector<LecturaCircuitos> Lecturas(int n, double amperios, double kw, double tension = V) {
    std::vector<LecturaCircuitos> v(static_cast<std::size_t>(n));
    for (LecturaCircuitos& l : v) {
        l.resultado = 1;
        l.tension = static_cast<float>(tension);
        // Fill every circuit first and overwrite index 0 afterwards; in the other order the fill
        // would wipe out the values under test.
        l.corriente.fill(40.0f);
        l.potencia.fill(Kw(40, 0.9));
        l.corriente[0] = static_cast<float>(amperios);
        l.potencia[0] = static_cast<float>(kw);
    }
    return v;
}

// Only circuit 1 takes the argument, so a rating of 0 there leaves the other circuits rated and
// still able to be judged good.
std::array<double, CIRCUITOS> Nominales(double primero = NOMINAL) {
    std::array<double, CIRCUITOS> a;
    a.fill(NOMINAL);
    a[0] = primero;
    return a;
}

std::array<Marca, CIRCUITOS> Marcas(Marca primero = Marca::Consumo) {
    std::array<Marca, CIRCUITOS> m;
    m.fill(Marca::Consumo);
    m[0] = primero;
    return m;
}

// One row of the table: what circuit 1 reads, how it is marked and rated, and the verdict and
// first reason expected. The power is already in kW, so a row can also hold a power that its
// current could not carry.
struct Caso {
    const char* nombre;
    double amperios;
    double kw;
    Marca marca;
    double nominal;
    Veredicto veredicto;
    Motivo motivo;
};

// Kw(40, 0.9) is 230 x 40 x 0.9 / 1000 = 8.28 kW. The rows at 0.56 and 0.54 sit on either side of
// the 0.55 minimum. Among the negative powers on a consumption circuit, size decides the first
// reason: -0.9 is a believable load with its sign reversed, while -0.37 is under the minimum and
// is reported as a low factor. The rows at 100 A and 130 A show that a current equal to the rating
// still passes.
const Caso CASOS[] = {
    {"good load", 40, Kw(40, 0.9), Marca::Consumo, NOMINAL, Veredicto::Bueno, Motivo::Correcto},
    {"transformer on backwards", 40, Kw(40, -0.9), Marca::Consumo, NOMINAL, Veredicto::Sospechoso, Motivo::PotenciaNegativa},
    {"other phase, power slightly positive", 40, Kw(40, 0.03), Marca::Consumo, NOMINAL, Veredicto::Sospechoso, Motivo::FactorBajo},
    {"other phase, power negative", 40, Kw(40, -0.37), Marca::Consumo, NOMINAL, Veredicto::Sospechoso, Motivo::FactorBajo},
    {"power factor just above the minimum", 40, Kw(40, 0.56), Marca::Consumo, NOMINAL, Veredicto::Bueno, Motivo::Correcto},
    {"power factor just below the minimum", 40, Kw(40, 0.54), Marca::Consumo, NOMINAL, Veredicto::Sospechoso, Motivo::FactorBajo},
    {"current above the rating", 130, Kw(130, 0.9), Marca::Consumo, NOMINAL, Veredicto::Sospechoso, Motivo::SobreNominal},
    {"current at the rating", 100, Kw(100, 0.9), Marca::Consumo, NOMINAL, Veredicto::Bueno, Motivo::Correcto},
    {"power larger than V x I", 40, Kw(40, 1.2), Marca::Consumo, NOMINAL, Veredicto::Sospechoso, Motivo::PotenciaImposible},
    {"open transformer", 0, 0, Marca::Consumo, NOMINAL, Veredicto::SinCarga, Motivo::SinCorriente},
    {"round live and neutral", 0.1, Kw(0.1, 0.5), Marca::Consumo, NOMINAL, Veredicto::SinCarga, Motivo::CorrienteCasiNula},
    {"production flowing out", 40, Kw(40, -0.95), Marca::Produccion, NOMINAL, Veredicto::Bueno, Motivo::Correcto},
    {"production flowing in", 40, Kw(40, 0.95), Marca::Produccion, NOMINAL, Veredicto::Sospechoso, Motivo::ProduccionConsume},
    {"not used, no current", 0, 0, Marca::NoUsado, NOMINAL, Veredicto::NoComprobado, Motivo::NoUsado},
    {"not used, but current", 40, Kw(40, 0.9), Marca::NoUsado, NOMINAL, Veredicto::Sospechoso, Motivo::NoUsadoConCarga},
    {"rating not set", 40, Kw(40, 0.9), Marca::Consumo, 0, Veredicto::Sospechoso, Motivo::NominalCero},
};

TEST(CommissionVerdict, EachWiringMistakeGetsItsVerdictAndReason) {
    for (const Caso& c : CASOS) {
        SCOPED_TRACE(c.nombre);
        const ResultadoComprobacion r = EvaluarCircuitos(Lecturas(5, c.amperios, c.kw), Nominales(c.nominal), Marcas(c.marca));
        const EvaluacionCircuito& e = r.circuitos[0];
        EXPECT_EQ(e.veredicto, c.veredicto) << NombreVeredicto(e.veredicto) << ": " << TextoMotivos(e);
        // This has to stop the test, because front() on an empty list is undefined.
        ASSERT_FALSE(e.motivos.empty());
        // Only the first reason is compared, so the order in which reasons are added matters;
        // further ones may follow it.
        EXPECT_EQ(e.motivos.front(), c.motivo) << TextoMotivos(e);
        EXPECT_EQ(e.lecturas, 5);
        // The other circuits are untouched by circuit 1's mistake.
        for (std::size_t k = 1; k < CIRCUITOS; ++k) EXPECT_EQ(r.circuitos[k].veredicto, Veredicto::Bueno) << k + 1;
    }
}

TEST(CommissionVerdict, ReasonsGiveTheNumbersBehindThem) {
    // 230 V x 40 A x -0.9 gives the -8.280 kW looked for, and all four reads are negative. The
    // wording and the number of decimals are part of what is checked.
    const EvaluacionCircuito atras = EvaluarCircuitos(Lecturas(4, 40, Kw(40, -0.9)), Nominales(), Marcas()).circuitos[0];
    EXPECT_NE(TextoMotivos(atras).find("-8.280 kW, 4 of 4 reads"), std::string::npos) << TextoMotivos(atras);
    const EvaluacionCircuito fase = EvaluarCircuitos(Lecturas(4, 40, Kw(40, 0.2)), Nominales(), Marcas()).circuitos[0];
    EXPECT_NE(TextoMotivos(fase).find("0.20 is below 0.55"), std::string::npos) << TextoMotivos(fase);
    const EvaluacionCircuito nominal = EvaluarCircuitos(Lecturas(4, 150, Kw(150, 0.9)), Nominales(), Marcas()).circuitos[0];
    EXPECT_NE(TextoMotivos(nominal).find("150.000 A is 150 % of the rated input current 100.000 A"), std::string::npos)
        << TextoMotivos(nominal);
    // 150 A / 100 A = 1.5, and 31.05 kW / 34.5 kVA = 0.9. The tolerance covers the rounding of the
    // power to float.
    EXPECT_NEAR(nominal.relacionNominal, 1.5, 1e-6);
    EXPECT_NEAR(nominal.factorAparente, 0.9, 1e-6);
}

// A failed read's arrays hold whatever was there: huge negative powers here.
// None of it may reach a circuit's numbers or verdict.
TEST(CommissionVerdict, FailedReadsAreNeverCounted) {
    std::vector<LecturaCircuitos> v = Lecturas(5, 40, Kw(40, 0.9));
    for (int i = 0; i < 2; ++i) {
        LecturaCircuitos fallida;
        fallida.resultado = -1;
        fallida.fallo = "registers 74-139: no reply";
        fallida.tension = 0;
        fallida.corriente.fill(1e6f);
        fallida.potencia.fill(-1e6f);
        // Both failed reads go in at index 2, giving two good, two failed, three good, so skipping
        // only a leading or trailing failure would not pass.
        v.insert(v.begin() + 2, fallida);
    }
    const ResultadoComprobacion r = EvaluarCircuitos(v, Nominales(), Marcas());
    // Failed reads have their own count and are not part of `lecturas`: seven go in, five and two
    // come out.
    EXPECT_EQ(r.lecturas, 5);
    EXPECT_EQ(r.fallidas, 2);
    for (const EvaluacionCircuito& e : r.circuitos) {
        EXPECT_EQ(e.veredicto, Veredicto::Bueno) << e.circuito << ": " << TextoMotivos(e);
        EXPECT_EQ(e.lecturas, 5);
        // The reads hold floats, so the result is narrowed to float and compared within a few
        // units in the last place.
        EXPECT_FLOAT_EQ(static_cast<float>(e.corriente), 40.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(e.tension), 230.0f);
        EXPECT_EQ(e.negativas, 0);
    }
}

TEST(CommissionVerdict, AValueThatIsNotANumberLeavesOnlyItsCircuitShort) {
    std::vector<LecturaCircuitos> v = Lecturas(5, 40, Kw(40, 0.9));
    // The two bad values are in different reads and different fields. Either one drops that read
    // for circuit 1, leaving 5 - 2 = 3, while circuit 2 keeps all five.
    v[3].potencia[0] = std::numeric_limits<float>::quiet_NaN();
    v[4].corriente[0] = std::numeric_limits<float>::infinity();
    const ResultadoComprobacion r = EvaluarCircuitos(v, Nominales(), Marcas());
    EXPECT_EQ(r.circuitos[0].lecturas, 3);
    EXPECT_EQ(r.circuitos[0].veredicto, Veredicto::Bueno);
    EXPECT_EQ(r.circuitos[1].lecturas, 5);

    // Without any read at all nothing is judged.
    const ResultadoComprobacion nada = EvaluarCircuitos({}, Nominales(), Marcas(Marca::NoUsado));
    // Circuit 1 is marked not used and circuit 2 as consumption; both end unjudged, and for
    // circuit 2 the reason must be the lack of reads.
    EXPECT_EQ(nada.circuitos[0].veredicto, Veredicto::NoComprobado);
    EXPECT_EQ(nada.circuitos[1].veredicto, Veredicto::NoComprobado);
    EXPECT_EQ(nada.circuitos[1].motivos.front(), Motivo::SinLecturas);
    EXPECT_FALSE(ComprobacionAprobada(nada));
}

TEST(CommissionVerdict, NoVoltageJudgesNothing) {
    const ResultadoComprobacion r = EvaluarCircuitos(Lecturas(3, 40, Kw(40, 0.9), 0.0), Nominales(), Marcas());
    for (const EvaluacionCircuito& e : r.circuitos) {
        EXPECT_EQ(e.veredicto, Veredicto::NoComprobado);
        EXPECT_EQ(e.motivos.front(), Motivo::SinTension);
    }
}

TEST(CommissionVerdict, ShareOfTheTotalAndWhetherTheCheckPasses) {
    std::vector<LecturaCircuitos> v = Lecturas(2, 40, Kw(40, 0.9));
    for (LecturaCircuitos& l : v) {
        l.corriente.fill(0);
        l.potencia.fill(0);
        l.corriente[0] = 15;  // 3.45 kVA: power factor 0.87
        l.potencia[0] = 3;
        l.corriente[1] = 5;
        // -1 kW at 5 A (1.15 kVA) is also a factor of about 0.87, so this circuit passes as
        // production.
        l.potencia[1] = -1;
    }
    std::array<Marca, CIRCUITOS> m = Marcas();
    m[1] = Marca::Produccion;
    // The remaining circuits carry nothing and are marked not used, which leaves them unjudged
    // without stopping the check from passing.
    for (std::size_t k = 2; k < CIRCUITOS; ++k) m[k] = Marca::NoUsado;
    ResultadoComprobacion r = EvaluarCircuitos(v, Nominales(), m);
    // The shares are 15 and 5 out of 20 A. The powers without their signs give the same, 3 and 1
    // out of 4 kW, whereas a signed total of 2 kW would put circuit 1 at 1.5.
    EXPECT_DOUBLE_EQ(r.circuitos[0].parteDelTotal, 0.75);
    EXPECT_DOUBLE_EQ(r.circuitos[1].parteDelTotal, 0.25);
    EXPECT_EQ(r.circuitos[5].veredicto, Veredicto::NoComprobado);
    EXPECT_TRUE(ComprobacionAprobada(r));

    // A used circuit without load does not pass.
    m[5] = Marca::Consumo;
    // The reads are the same as before; only the mark of circuit 6 has changed, and that alone
    // turns the pass into a failure.
    r = EvaluarCircuitos(v, Nominales(), m);
    EXPECT_EQ(r.circuitos[5].veredicto, Veredicto::SinCarga);
    EXPECT_FALSE(ComprobacionAprobada(r));
}

TEST(CommissionVerdict, FixedNumbersIgnoreTheLocaleAndNegativeZero) {
    // -0.0004 rounds to zero at three decimals and must lose its sign, while -0.6 rounds to -1 and
    // keeps it. A value that is not a number is shown as a dash.
    struct {
        double v;
        int d;
        const char* texto;
    } casos[] = {{8.28, 3, "8.280"}, {-0.0004, 3, "0.000"}, {-0.6, 0, "-1"}, {1234.5, 1, "1234.5"},
                 {std::numeric_limits<double>::quiet_NaN(), 2, "-"}};
    for (const auto& c : casos) EXPECT_EQ(Fijo(c.v, c.d), c.texto) << c.v;
}

}  // namespace
}  // namespace kavro
