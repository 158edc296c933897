// The commissioning report as text: every operator-given text escaped, nothing
// fetched from anywhere, every circuit and the configuration in it; and the
// CSV of reads, failed reads included with their reason and no values.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "commission/html_text.h"
#include "commission/report.h"

namespace kavro {
namespace {

// Three reads one second apart, the middle one failed with result -4, so the tests below expect 2
// reads taken and 1 failed. Site, notes and failure reason all carry markup characters, to show
// each of them escaped.
InformeComprobacion Informe() {
    InformeComprobacion inf;
    inf.sitio = "Plant <B> & \"North\" 'hall'";
    inf.notas = "CT 5 <script>alert(1)</script>\nsecond line";
    inf.enlace = "tcp 127.0.0.1:5020";
    inf.unidad = 7;
    inf.inicio = "2026-05-01T12:00:05+02:00";
    inf.zona = "CEST";
    inf.duracion = 30;
    inf.marcas.fill(Marca::Consumo);
    // Marks are indexed from 0 while the report numbers circuits from 1: index 4 prints as circuit
    // 5 and index 32 as circuit 33.
    inf.marcas[4] = Marca::Produccion;
    inf.marcas[32] = Marca::NoUsado;
    inf.archivoConfig = EscribirArchivoConfig(inf.config, {"KAVRO meter configuration"});
    for (int i = 0; i < 3; ++i) {
        LecturaCircuitos l;
        l.hora = "2026-05-01T12:00:0" + std::to_string(5 + i) + "+02:00";
        l.segundos = i;
        l.resultado = i == 1 ? -4 : 1;
        l.fallo = i == 1 ? "registers 74-139: no reply <within> the wait" : "";
        // The values are set on the failed read too, so its empty CSV columns must come from the
        // result, not from missing data. 230.25 and 10.125 are exact in binary and print without
        // rounding digits.
        l.tension = 230.25f;
        l.corriente.fill(10.125f);
        l.potencia.fill(2.0f);
        l.potencia[4] = -2.0f;
        l.corriente[32] = 0;
        l.potencia[32] = 0;
        inf.lecturas.push_back(l);
    }
    std::array<double, CIRCUITOS> nominal;
    nominal.fill(50);
    inf.resultado = EvaluarCircuitos(inf.lecturas, nominal, inf.marcas, inf.umbrales);
    return inf;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t Veces(const std::string& texto, const std::string& que) {
    std::size_t n = 0;
    for (auto p = texto.find(que); p != std::string::npos; p = texto.find(que, p + 1)) ++n;
    return n;
}

TEST(CommissionReport, HtmlTextEscapesMarkup) {
    // The degree sign's literal is split before the C because C is a hex digit and would be read
    // as part of the \xb0 escape.
    struct {
        const char* texto;
        const char* html;
    } casos[] = {{"a<b>c", "a&lt;b&gt;c"}, {"R&D", "R&amp;D"}, {"\"x\" 'y'", "&quot;x&quot; &#39;y&#39;"},
                 {"\xc2\xb0""C", "\xc2\xb0""C"}, {"", ""}};
    for (const auto& c : casos) EXPECT_EQ(TextoHtml(c.texto), c.html);
}

TEST(CommissionReport, HtmlIsSelfContainedAndEscapesEveryText) {
    const std::string h = InformeHtml(Informe());
    // Nothing fetched: no scripts, no links, no images or fonts from elsewhere.
    for (const char* fuera : {"<script", "<link", "src=", "href=", "url(", "@import"}) {
        EXPECT_EQ(h.find(fuera), std::string::npos) << fuera;
    }
    EXPECT_EQ(h.find("<B>"), std::string::npos);
    EXPECT_NE(h.find("Plant &lt;B&gt; &amp; &quot;North&quot; &#39;hall&#39;"), std::string::npos);
    EXPECT_NE(h.find("CT 5 &lt;script&gt;alert(1)&lt;/script&gt;\nsecond line"), std::string::npos);
    EXPECT_NE(h.find("no reply &lt;within&gt; the wait"), std::string::npos);
    // Link, unit, date and time with the zone, the reads it rests on.
    EXPECT_NE(h.find("tcp 127.0.0.1:5020"), std::string::npos);
    EXPECT_NE(h.find("2026-05-01T12:00:05+02:00 (CEST)"), std::string::npos);
    EXPECT_NE(h.find("2 reads taken, 1 failed (not counted)"), std::string::npos);
    // Every circuit's verdict, the marks, three charts, the configuration.
    EXPECT_EQ(Veces(h, "<td class=\"good\">good</td>"), 32u);
    // The unused circuit 33 is the one not checked; the other 32 are good, among them circuit 5,
    // whose -2 agrees with its production mark.
    EXPECT_EQ(Veces(h, "<td class=\"unchecked\">not checked</td>"), 1u);
    // The <br> straight after the number shows that no further circuit is listed.
    EXPECT_NE(h.find("Production (negative power expected): 5<br>"), std::string::npos);
    EXPECT_NE(h.find("Not used: 33<br>"), std::string::npos);
    EXPECT_EQ(Veces(h, "<svg "), 3u);
    EXPECT_EQ(Veces(h, "</svg>"), 3u);
    EXPECT_NE(h.find("[rated_current]"), std::string::npos);
    EXPECT_NE(h.find("\ncircuit_33 = "), std::string::npos);
}

TEST(CommissionReport, ReadingsCsvHasEveryReadFailedOnesWithoutValues) {
    const std::string csv = LecturasCsv(Informe().lecturas);
    std::istringstream in(csv);
    std::vector<std::string> lineas;
    for (std::string l; std::getline(in, l);) lineas.push_back(l);
    // The header and three reads; a newline at the end of the text adds no line, as getline then
    // finds nothing more.
    ASSERT_EQ(lineas.size(), 4u);
    EXPECT_EQ(lineas[0].rfind("time,elapsed_s,result,voltage_V,current_1_A,", 0), 0u);
    EXPECT_NE(lineas[0].find(",current_33_A,power_1_kW,"), std::string::npos);
    // 4 leading columns, 33 currents and 33 powers make 70 fields, hence 69 commas.
    for (const std::string& l : lineas) EXPECT_EQ(std::count(l.begin(), l.end(), ','), 69) << l;
    EXPECT_EQ(lineas[1].rfind("2026-05-01T12:00:05+02:00,0.000,ok,230.25,10.125,", 0), 0u);
    // Two commas separate time, elapsed time and result; the 67 after them leave voltage, currents
    // and powers empty. The reason keeps its angle brackets, as CSV needs no HTML escaping.
    EXPECT_EQ(lineas[2], "2026-05-01T12:00:06+02:00,1.000,failed: registers 74-139: no reply <within> the wait" +
                             std::string(67, ','));
    EXPECT_NE(lineas[3].find(",-2,"), std::string::npos);
}

}  // namespace
}  // namespace kavro
