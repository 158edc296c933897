// The configuration file: what it shows, that it reads back what it wrote,
// that every wrong field is found, and the write forms built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "meter/config_file.h"
#include "meter/register_map.h"

namespace {

using namespace kavro;

// A configuration as the reads deliver it, every field distinct.
ConfigMedidor Ejemplo() {
    // Entry k of this array is register 2130 + k, so 2500 lands in 2131 and 65535, the largest
    // 16-bit value, in 2140.
    float salidas[12] = {0, 2500, 2, 1000, 2000, 3000, 1, 7, 6, 0, 65535, 5};
    float demanda[6] = {15, 1, 4660, 60, 1, 0};
    float basica[3] = {10, 3, 100};
    // The middle value, 9, belongs to register 2050. It goes in with the others, but the file must
    // not show it.
    float alarma[3] = {2300, 9, 1950};
    float ct[68] = {};
    const unsigned digitos[] = {1500, 5000, 5, 2500, 100, 4000, 1234};
    const unsigned decimales[] = {1, 3, 3, 2, 0, 1, 7};
    // The seven digit and decimal pairs repeat over the circuits, so circuit 33 takes entry 32 % 7
    // = 4: 100 with 0 places. Digits start at index 0 and places at CIRCUITOS + 1, which leaves
    // one entry between the two runs unused.
    for (int c = 1; c <= CIRCUITOS; ++c) {
        ct[c - 1] = static_cast<float>(digitos[(c - 1) % 7]);
        ct[CIRCUITOS + c] = static_cast<float>(decimales[(c - 1) % 7]);
    }
    ConfigMedidor m;
    ConfigDeRegistros(salidas, demanda, basica, alarma, ct, m);
    return m;
}

// Returns the first line that begins with `inicio`, without its line end, or an empty string when
// there is none. The leading newline in the search ties the match to a line start, so the very
// first line of the text can't be found this way.
std::string Linea(const std::string& texto, const std::string& inicio) {
    const auto p = texto.find("\n" + inicio);
    return p == std::string::npos ? "" : texto.substr(p + 1, texto.find('\n', p + 1) - p - 1);
}

TEST(ArchivoConfig, ShowsEngineeringUnitsWithTheRegistersBeside) {
    const std::string t = EscribirArchivoConfig(Ejemplo(), {"from the bench"});
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the note, written as a # line.
    EXPECT_EQ(t.rfind("# from the bench\n", 0), 0u);
    EXPECT_NE(t.find("\nformat = kavro-config\nversion = 1\n"), std::string::npos);
    struct Caso {
        const char* inicio;
        const char* contiene;
    };
    // The space that ends each `inicio` closes the number, and the value itself tells the two
    // outputs' setpoints apart. Tenths show as one decimal (2500 as 250.0), while a current takes
    // its decimals from its places: 5 with 3 places is 0.005.
    const Caso casos[] = {
        {"setpoint = 250.0 ", "; register 2131 = 2500"},
        {"setpoint = 0.7 ", "; register 2137 = 7"},
        {"value_2 = 6553.5 ", "; register 2140 = 65535"},
        {"demand_1 = 15 ", "; register 2125 high byte = 15"},
        {"register_2126 = 4660 ", "; register 2126 = 4660"},
        {"alarm_2 = 195.0 V ", "; register 2051 = 1950"},
        {"basic_2 = 3 ", "; register 2052 low byte = 3"},
        {"circuit_1 = 150.0 A ", "; registers 2058 = 1500 (digits), 2092 = 1 (decimal places)"},
        {"circuit_3 = 0.005 A ", "2094 = 3 (decimal places)"},
        {"circuit_5 = 100 A ", "2096 = 0 (decimal places)"},
        {"circuit_7 = 1234 A ", "2098 = 7 (decimal places)"},  // other places: the digits unchanged
    };
    for (const Caso& c : casos) {
        const std::string l = Linea(t, c.inicio);
        EXPECT_NE(l.find(c.contiene), std::string::npos) << c.inicio << "\n" << t;
    }
    EXPECT_EQ(t.find("2050"), std::string::npos);  // never written, not in the file
}

TEST(ArchivoConfig, ReadsBackWhatItWrote) {
    // A current keeps its digits in the low 16 bits of its value and its places above them.
    // Circuit 7 holds 1234 with 7 places, 0x000704D2, and masking leaves 0x04D2, which is what the
    // file can carry.
    ConfigMedidor a = Ejemplo();
    // Places outside 0-3 show as the digits and come back as 0 places.
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i)
        if (CampoConfiguracion(i).forma == CAMPO_CORRIENTE && (a.valores[i] >> 16) > 3) a.valores[i] &= 0xFFFF;
    ConfigMedidor b;
    std::vector<std::string> errores;
    // The message is built only when the assertion fails, so front() isn't reached on the empty
    // list of a good read.
    ASSERT_EQ(LeerArchivoConfig(EscribirArchivoConfig(a, {}), b, errores), 1) << errores.front();
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i) EXPECT_EQ(a.valores[i], b.valores[i]) << NombreCampoConfig(CampoConfiguracion(i));
    // As a Windows editor may save it: a byte-order mark and CR LF line ends.
    std::string windows = "\xEF\xBB\xBF";
    // The mark comes before the # line of the note, so the reader has to skip it to recognise even
    // the first line.
    for (const char ch : EscribirArchivoConfig(a, {"edited"})) windows += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ConfigMedidor c;
    ASSERT_EQ(LeerArchivoConfig(windows, c, errores), 1) << errores.front();
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i) EXPECT_EQ(a.valores[i], c.valores[i]);
}

TEST(ArchivoConfig, EveryWrongFieldIsReported) {
    const std::string bueno = EscribirArchivoConfig(Ejemplo(), {});
    struct Caso {
        const char* de;
        const char* a;
        const char* error;
    };
    // Each row makes one edit to a good file and must give exactly one error. 6553.6 is 65536 in
    // tenths, one more than a register holds. 1.5000 has five digits as well as four decimals, yet
    // only the decimals are reported. Where a row swaps just the value, the register note after it
    // stays on the line and must not disturb the reading.
    const Caso casos[] = {
        {"setpoint = 250.0", "setpoint = 6553.6", "output_1.setpoint = 6553.6: out of range (0.0 to 6553.5)"},
        {"setpoint = 250.0", "setpoint = 25.05", "at most one decimal"},
        {"setpoint = 250.0", "setpoint = -1", "not a number"},
        {"mode = 0 ", "mode = 65536 ", "output_1.mode = 65536: out of range (0 to 65535)"},
        {"item = 2 ", "item = 2.5 ", "a whole number is needed"},
        {"demand_1 = 15", "demand_1 = 256", "out of range (0 to 255)"},
        {"alarm_1 = 230.0 V", "alarm_1 = 230.0 A", "not a number"},
        {"circuit_1 = 150.0 A", "circuit_1 = 15000 A", "more than four digits"},
        {"circuit_1 = 150.0 A", "circuit_1 = 1.5000 A", "at most three decimals"},
        {"basic_3 = 100", "basic_3 = 100\nbasic_3 = 100", "basic.basic_3 given twice"},
        {"basic_3 = 100", "basic_3 = 100\nbasic_4 = 100", "unknown field basic.basic_4"},
        {"basic_3 = 100", "", "basic.basic_3 is missing"},
        {"version = 1", "version = 2", "file version 2"},
        {"format = kavro-config", "format = other", "not a KAVRO configuration file"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.a);
        std::string t = bueno;
        // Only the first match is edited, which is why the setpoint and mode errors name output_1.
        // The assertion below stops a row whose text is no longer in the file from passing without
        // an edit.
        const auto p = t.find(c.de);
        ASSERT_NE(p, std::string::npos);
        t.replace(p, std::string(c.de).size(), c.a);
        ConfigMedidor m;
        std::vector<std::string> errores;
        EXPECT_EQ(LeerArchivoConfig(t, m, errores), -1);
        ASSERT_EQ(errores.size(), 1u) << errores[0] << "\n" << errores.back();
        EXPECT_NE(errores[0].find(c.error), std::string::npos) << errores[0];
    }
    // Several wrong fields: each one, with its line.
    std::string t = bueno;
    // The lengths 13 and 15 are those of the searched texts. If a text were missing, replace would
    // throw on the npos position, so the test can't go on with an unedited file.
    t.replace(t.find("demand_1 = 15"), 13, "demand_1 = 999");
    t.replace(t.find("alarm_2 = 195.0"), 15, "alarm_2 = x");
    ConfigMedidor m;
    std::vector<std::string> errores;
    EXPECT_EQ(LeerArchivoConfig(t, m, errores), -1);
    // Two errors mean that reading goes on after the first wrong field and collects the rest.
    ASSERT_EQ(errores.size(), 2u);
    EXPECT_EQ(errores[0].rfind("line ", 0), 0u);
}

TEST(ArchivoConfig, WriteFormsInWireOrder) {
    const ConfigMedidor c = Ejemplo();
    unsigned char salidas[LEN_ESCRITURA_SALIDAS], demanda[LEN_ESCRITURA_DEMANDA], alarma[LEN_ESCRITURA_ALARMA],
        basica[LEN_ESCRITURA_BASICA], ct[LEN_ESCRITURA_CT], total[LEN_ESCRITURA_CT_TOTAL];
    FormaSalidas(c, salidas);
    FormaDemanda(c, demanda);
    FormaAlarma(c, alarma);
    FormaBasica(c, basica);
    // One circuit's form holds its digits, its places and then the circuit number in a single
    // byte.
    FormaCT(c, 33, ct);
    FormaCTTotal(c, total);
    // A register's high byte goes first, at twice its distance from 2130: register 2131 is at
    // bytes 2 and 3, and 2140 at byte 20.
    EXPECT_EQ(std::vector<unsigned char>(salidas + 2, salidas + 4), (std::vector<unsigned char>{0x09, 0xC4}));  // 2500
    EXPECT_EQ(std::vector<unsigned char>(salidas + 20, salidas + 24), (std::vector<unsigned char>{0xFF, 0xFF, 0x00, 0x05}));
    // The first two fields are one byte each and share register 2125. The remaining four take a
    // whole register, so six fields fill ten bytes.
    EXPECT_EQ(std::vector<unsigned char>(demanda, demanda + 10),
              (std::vector<unsigned char>{0x0F, 0x01, 0x12, 0x34, 0x00, 60, 0x00, 0x01, 0x00, 0x00}));
    // 2300 is 0x08FC and 1950 is 0x079E. They sit side by side, with nothing sent between them for
    // register 2050.
    EXPECT_EQ(std::vector<unsigned char>(alarma, alarma + 4), (std::vector<unsigned char>{0x08, 0xFC, 0x07, 0x9E}));
    EXPECT_EQ(std::vector<unsigned char>(basica, basica + 4), (std::vector<unsigned char>{0x0A, 0x03, 0x00, 0x64}));
    // Circuit 33 is the fifth of the pattern: 100 with 0 places.
    EXPECT_EQ(std::vector<unsigned char>(ct, ct + 5), (std::vector<unsigned char>{0x00, 100, 0x00, 0x00, 33}));
    EXPECT_EQ(std::vector<unsigned char>(total, total + 2), (std::vector<unsigned char>{0x05, 0xDC}));   // circuit 1: 1500
    // Places start at byte 67 and take two bytes per circuit, so circuit 33's are at 67 + 2 * 32 =
    // 131.
    EXPECT_EQ(std::vector<unsigned char>(total + 67, total + 69), (std::vector<unsigned char>{0x00, 0x01}));  // its places
    EXPECT_EQ(std::vector<unsigned char>(total + 131, total + 133), (std::vector<unsigned char>{0x00, 0x00}));  // circuit 33's
}

TEST(ArchivoConfig, GroupsFollowTheSaveOrder) {
    ConfigMedidor a = Ejemplo(), b = Ejemplo();
    EXPECT_FALSE(GrupoDifiere(a, b, GRUPO_ALARMAS));
    // The field is found by its full name, section and key. If no name matched, nothing would
    // change and the next expectation would fail.
    for (int i = 0; i < NUM_CAMPOS_CONFIG; ++i)
        if (NombreCampoConfig(CampoConfiguracion(i)) == "alarms.alarm_2") b.valores[i] = 1;
    EXPECT_TRUE(GrupoDifiere(a, b, GRUPO_ALARMAS));
    // A change in one group must not mark another as different.
    for (int g = 0; g < NUM_GRUPOS_CONFIG; ++g)
        if (g != GRUPO_ALARMAS) {
            EXPECT_FALSE(GrupoDifiere(a, b, static_cast<GrupoConfig>(g))) << g;
        }
    // Fields come group by group, in the order the screen saves.
    for (int i = 1; i < NUM_CAMPOS_CONFIG; ++i) EXPECT_LE(CampoConfiguracion(i - 1).grupo, CampoConfiguracion(i).grupo);
}

// The screen shows a configuration from records and rebuilds it from the
// write forms of its fields: both ways give back every field.
TEST(ArchivoConfig, RecordsAndWriteFormsGiveEveryFieldBack) {
    const ConfigMedidor c = Ejemplo();
    float salidas[LEN_CONF_SALIDAS], demanda[LEN_CONF_DEMANDA], basica[LEN_CONF_BASICA], alarma[LEN_CONF_ALARMA],
        ct[LEN_CONF_CT];
    // The records are float arrays, and a float holds any 16-bit number exactly, so the way out
    // and back loses nothing.
    RegistrosDeConfig(c, salidas, demanda, basica, alarma, ct);
    EXPECT_EQ(demanda[2], 4660.0f);  // register 2126
    EXPECT_EQ(alarma[2], 1950.0f);
    EXPECT_EQ(ct[CIRCUITOS + 7], 7.0f);  // circuit 7's places
    ConfigMedidor deRegistros;
    ConfigDeRegistros(salidas, demanda, basica, alarma, ct, deRegistros);
    EXPECT_TRUE(std::equal(std::begin(c.valores), std::end(c.valores), std::begin(deRegistros.valores)));

    // Zeroing every field first means that a field the forms fail to fill shows up as a
    // difference.
    ConfigMedidor deFormas = Ejemplo();
    for (std::uint32_t& v : deFormas.valores) v = 0;
    // One buffer serves all four builders, so it must be at least as long as the longest of their
    // forms.
    unsigned char forma[LEN_ESCRITURA_SALIDAS] = {};
    const struct {
        GrupoConfig grupo;
        void (*construir)(const ConfigMedidor&, unsigned char*);
    } grupos[] = {{GRUPO_SALIDAS, FormaSalidas}, {GRUPO_DEMANDA, FormaDemanda}, {GRUPO_ALARMAS, FormaAlarma}, {GRUPO_BASICA, FormaBasica}};
    for (const auto& g : grupos) {
        g.construir(c, forma);
        ConfigDeForma(g.grupo, forma, deFormas);
        EXPECT_FALSE(GrupoDifiere(c, deFormas, g.grupo)) << g.grupo;
    }
    EXPECT_TRUE(GrupoDifiere(c, deFormas, GRUPO_CORRIENTES));  // no form of one piece: left alone
    // The currents are still zero here. Copying that group has to complete the configuration,
    // which also shows that the other four forms left no field out.
    CopiarGrupoConfig(c, GRUPO_CORRIENTES, deFormas);
    EXPECT_TRUE(std::equal(std::begin(c.valores), std::end(c.valores), std::begin(deFormas.valores)));
    // Five fields lie between this one and circuit 1's current, so adding or moving a field there
    // changes the 6.
    EXPECT_EQ(IndiceCampoConfig("demand", "register_2126"), IndiceCorrienteConfig(1) - 6);
    EXPECT_EQ(NombreCampoConfig(CampoConfiguracion(IndiceCorrienteConfig(33))), "rated_current.circuit_33");
    // Register 2127 is part of the demand block, but no field goes by this name, so the lookup
    // gives -1.
    EXPECT_EQ(IndiceCampoConfig("demand", "register_2127"), -1);
}

}  // namespace
