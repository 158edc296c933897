// kavro-cli commission against kavro-sim wired with one mistake of each kind
// on known circuits: exactly those circuits get those verdicts, every other
// circuit is good, and a read the simulator withholds is reported and never
// counted.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/sim_process.h"

namespace {

class Cli : public ProgramRun {
public:
    Cli() : ProgramRun("kavro-cli-commission") {}
    int Correr(const std::vector<std::string>& args) { return ProgramRun::Correr(KAVRO_CLI_PATH, args); }
};

// A line break at the end of the text adds no empty last element, so the tests can compare exact
// line counts.
std::vector<std::string> Lineas(const std::string& texto) {
    std::vector<std::string> v;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Text that is not a JSON object gives an empty object, which the caller has to check for.
QJsonObject Json(const std::string& texto) { return QJsonDocument::fromJson(QByteArray::fromStdString(texto)).object(); }

// Keyed by circuit number, so a circuit listed twice would collapse into one entry; a size of 33
// therefore means 33 different numbers.
std::map<int, std::string> Veredictos(const QJsonObject& o) {
    std::map<int, std::string> v;
    for (const auto& c : o["circuits"].toArray()) v[c.toObject()["circuit"].toInt()] = c.toObject()["verdict"].toString().toStdString();
    return v;
}

// Over Modbus TCP and over a serial line (a pseudo-terminal).
class CadaEnlace : public ::testing::TestWithParam<bool> {};

// The same wiring gives different verdicts depending on what the command line declares. Circuits
// 13 and 17 both export power, but only 13 is declared as production, so 17 is suspect. Circuits
// 11 and 33 both have nothing connected, but only 33 is declared unused, so 11 is "no load" and 33
// "not checked".
TEST_P(CadaEnlace, EachWiringMistakeOnItsCircuitAndEveryOtherCircuitGood) {
    const bool serie = GetParam();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--wiring", "3=reversed,5=other-phase,7=wrong-rating,9=open,11=unused,13=production,"
                                       "15=live-and-neutral,17=production,33=unused"},
                          !serie, false, serie))
        << sim.error();
    Cli cli;
    std::vector<std::string> linea = {"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp"};
    if (serie) linea = {"--serial", sim.ptyPath()};
    // Options of the link come before the word commission and options of the check after it.
    for (const char* a : {"--pause", "20", "commission", "--duration", "2", "--format", "json", "--production", "13",
                          "--unused", "33", "--site", "Test <bench>", "--notes", "CT 3 & 5 checked", "--report", "site.html",
                          "--readings", "reads.csv"}) {
        linea.push_back(a);
    }
    const int salida = cli.Correr(linea);
    // Suspect circuits make the exit status 1 although the run itself went through.
    EXPECT_EQ(salida, 1) << cli.Errores();
    const QJsonObject o = Json(cli.Salida());
    ASSERT_FALSE(o.isEmpty()) << cli.Salida() << cli.Errores();
    // Lists only the circuits that are not good; any circuit missing here must be "good", and that
    // includes 13, the declared producer.
    const std::map<int, std::string> esperado = {
        {3, "suspect"}, {5, "suspect"}, {7, "suspect"}, {9, "no load"}, {11, "no load"}, {15, "no load"}, {17, "suspect"}, {33, "not checked"}};
    const std::map<int, std::string> v = Veredictos(o);
    ASSERT_EQ(v.size(), 33u);
    for (const auto& [c, veredicto] : v) {
        const auto e = esperado.find(c);
        EXPECT_EQ(veredicto, e == esperado.end() ? "good" : e->second) << "circuit " << c;
    }
    // The reasons say which mistake it is.
    const QJsonArray circuitos = o["circuits"].toArray();
    // Circuit c sits at index c - 1, and only its first reason is looked at.
    auto motivo = [&](int c) { return circuitos[c - 1].toObject()["reasons"].toArray()[0].toString().toStdString(); };
    EXPECT_NE(motivo(3).find("on backwards"), std::string::npos) << motivo(3);
    EXPECT_NE(motivo(5).find("another phase"), std::string::npos) << motivo(5);
    EXPECT_NE(motivo(7).find("rating is wrong"), std::string::npos) << motivo(7);
    EXPECT_NE(motivo(9).find("no current at all"), std::string::npos) << motivo(9);
    EXPECT_NE(motivo(15).find("about 0 A"), std::string::npos) << motivo(15);
    EXPECT_NE(motivo(17).find("on backwards"), std::string::npos) << motivo(17);
    EXPECT_EQ(circuitos[12].toObject()["mark"].toString(), "production");
    EXPECT_FALSE(o["passed"].toBool());
    const int lecturas = o["reads"].toInt();
    EXPECT_GE(lecturas, 2);
    // No read failed, so circuit 1 must have been counted in each of them.
    EXPECT_EQ(circuitos[0].toObject()["reads"].toInt(), lecturas);
    EXPECT_TRUE(o["failed_reads"].toArray().isEmpty());

    // The report has the same verdicts, the texts escaped; the CSV every read.
    const std::string html = cli.Archivo("site.html");
    EXPECT_NE(html.find("Test &lt;bench&gt;"), std::string::npos);
    EXPECT_NE(html.find("CT 3 &amp; 5 checked"), std::string::npos);
    EXPECT_NE(html.find("Not used: 33<br>"), std::string::npos);
    std::size_t sospechosos = 0;
    // Counts the suspect cells; searching on from p + 1 steps past the match just found.
    for (auto p = html.find("<td class=\"suspect\">suspect</td>"); p != std::string::npos; p = html.find("<td class=\"suspect\">", p + 1)) ++sospechosos;
    // Circuits 3, 5, 7 and 17.
    EXPECT_EQ(sospechosos, 4u);
    const std::vector<std::string> csv = Lineas(cli.Archivo("reads.csv"));
    // One heading line and one line per read.
    ASSERT_EQ(csv.size(), static_cast<std::size_t>(lecturas) + 1);
    EXPECT_NE(csv[1].find(",ok,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CliCommission, CadaEnlace, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Serial" : "ModbusTcp"; });

// The simulator withholds the first read's power block (request 9: requests
// 1-6 read the configuration): by an exception, a reply with a bad CRC, or no
// reply. That read is reported with its reason, kept in the CSV, and its
// values are never counted.
struct Retenida {
    const char* nombre;
    std::vector<std::string> sim;
    // Chooses which of the simulator's two TCP servers is started and whose port the program is
    // given.
    bool rtuSobreTcp;
    std::vector<std::string> enlace;  // after --tcp HOST:PORT
    const char* motivo;
};

// GoogleTest uses this to print the parameter, so a failing case shows its name.
void PrintTo(const Retenida& r, std::ostream* os) { *os << r.nombre; }

class LecturaRetenida : public ::testing::TestWithParam<Retenida> {};

// Whatever the fault, a failed read must show up in three places, the JSON, standard error and the
// CSV, and be missing from every circuit's count.
TEST_P(LecturaRetenida, IsReportedAndNeverCounted) {
    const Retenida& r = GetParam();
    SimProcess sim;
    std::vector<std::string> args = {"--wiring", "none"};
    args.insert(args.end(), r.sim.begin(), r.sim.end());
    ASSERT_TRUE(sim.start(args, !r.rtuSobreTcp, r.rtuSobreTcp)) << sim.error();
    std::vector<std::string> linea = {"--tcp", "127.0.0.1:" + std::to_string(r.rtuSobreTcp ? sim.rtuTcpPort() : sim.tcpPort())};
    linea.insert(linea.end(), r.enlace.begin(), r.enlace.end());
    for (const char* a : {"--pause", "20", "commission", "--duration", "2", "--format", "json", "--readings", "reads.csv"}) linea.push_back(a);
    Cli cli;
    // All circuits are good, so the status stays 0: a failed read alone does not fail the check.
    EXPECT_EQ(cli.Correr(linea), 0) << cli.Errores();
    const QJsonObject o = Json(cli.Salida());
    const QJsonArray fallidas = o["failed_reads"].toArray();
    // At least one and not exactly one, because a fault on every ninth request can strike again
    // later in the run.
    ASSERT_GE(fallidas.size(), 1) << cli.Salida();
    for (const auto& f : fallidas) {
        EXPECT_NE(f.toObject()["reason"].toString().toStdString().find(r.motivo), std::string::npos) << cli.Salida();
    }
    // The fault hits the very first read, hence number 1 at 0.0 s.
    EXPECT_NE(cli.Errores().find(std::string("read 1 at 0.0 s failed, not counted: ") + r.motivo), std::string::npos) << cli.Errores();
    const int lecturas = o["reads"].toInt();
    EXPECT_GE(lecturas, 1);
    for (const auto& c : o["circuits"].toArray()) {
        EXPECT_EQ(c.toObject()["verdict"].toString(), "good");
        // Every circuit has the same count as the total of good reads, so no value of a failed
        // read slipped in.
        EXPECT_EQ(c.toObject()["reads"].toInt(), lecturas);
    }
    const std::vector<std::string> csv = Lineas(cli.Archivo("reads.csv"));
    // Good and failed reads each have a line, plus the heading: 5 good and 1 failed would make 7
    // lines.
    ASSERT_EQ(csv.size(), static_cast<std::size_t>(lecturas + fallidas.size()) + 1);
    EXPECT_NE(csv[1].find(std::string("failed: ") + r.motivo), std::string::npos) << csv[1];
}

// The first two cases confine the fault to request 9 by its from and until limits. The silent case
// repeats every nine requests and uses a wait of 0.3 s so that the missing reply costs little of
// the 2 s run.
INSTANTIATE_TEST_SUITE_P(
    CliCommission, LecturaRetenida,
    ::testing::Values(
        Retenida{"Exception", {"--exception-at", "74", "--faults-from", "9", "--faults-until", "9"}, false, {"--framing", "tcp"},
                 "registers 74-139: exception 04"},
        Retenida{"BadCrc", {"--bad-crc-share", "100", "--faults-from", "9", "--faults-until", "9"}, true, {},
                 "registers 74-139: CRC error in the reply"},
        Retenida{"NoReply", {"--no-reply-every", "9"}, false, {"--framing", "tcp", "--timeout", "0.3"},
                 "registers 74-139: no reply within the TCP wait"}),
    [](const ::testing::TestParamInfo<Retenida>& i) { return std::string(i.param.nombre); });

// Circuit 2 is reversed in both runs. The table run declares nothing; the CSV run declares the
// circuit unused, and it must be suspect either way.
TEST(CliCommission, TableOnATerminalAndCsvPerCircuit) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--wiring", "2=reversed", "--frozen"})) << sim.error();
    const std::string enlace = "127.0.0.1:" + std::to_string(sim.tcpPort());
    Cli tabla;
    EXPECT_EQ(tabla.Correr({"--tcp", enlace, "--framing", "tcp", "--pause", "20", "commission", "--duration", "1"}), 1) << tabla.Errores();
    const std::vector<std::string> l = Lineas(tabla.Salida());
    ASSERT_GE(l.size(), 37u) << tabla.Salida();
    EXPECT_NE(l[2].find("circuit  mark"), std::string::npos) << l[2];
    EXPECT_NE(l[4].find("suspect"), std::string::npos) << l[4];
    EXPECT_NE(tabla.Salida().find("32 good, 1 suspect, 0 no load, 0 not checked: not passed"), std::string::npos) << tabla.Salida();

    Cli csv;
    EXPECT_EQ(csv.Correr({"--tcp", enlace, "--framing", "tcp", "--pause", "20", "commission", "--duration", "1", "--format", "csv", "--unused", "2"}), 1);
    const std::vector<std::string> filas = Lineas(csv.Salida());
    // One heading line and 33 circuits, so the row of circuit c is at index c.
    ASSERT_EQ(filas.size(), 34u);
    EXPECT_EQ(filas[0].rfind("circuit,mark,verdict,reads,", 0), 0u);
    // Marked not used but carrying current: suspect.
    EXPECT_EQ(filas[2].rfind("2,not used,suspect,", 0), 0u) << filas[2];
}

}  // namespace

namespace {

// A report that cannot be written is a failure of its own, said on standard
// error; the verdicts still go to standard output and no partial file stays.
TEST(CliCommission, AReportThatCannotBeWrittenFailsTheRun) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--wiring", "none", "--frozen"})) << sim.error();
    Cli cli;
    // The folder "missing" does not exist, so the report cannot be created. The status is 1
    // although the circuits pass.
    EXPECT_EQ(cli.Correr({"--tcp", "127.0.0.1:" + std::to_string(sim.tcpPort()), "--framing", "tcp", "--pause", "20", "commission",
                          "--duration", "1", "--report", "missing/r.html", "--readings", "reads.csv"}),
              1);
    EXPECT_NE(cli.Errores().find("kavro-cli: cannot write the report missing/r.html: "), std::string::npos) << cli.Errores();
    EXPECT_NE(cli.Salida().find("33 good, 0 suspect, 0 no load, 0 not checked: passed"), std::string::npos) << cli.Salida();
    // The readings file is still written when the report fails.
    EXPECT_FALSE(cli.Archivo("reads.csv").empty());
}

}  // namespace
