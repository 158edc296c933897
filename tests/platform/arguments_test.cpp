// The command-line splitter all three programs share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/arguments.h"

namespace {

// The flag says whether the option takes a value.
const std::vector<DefinicionOpcion> OPCIONES = {{"--unit", true}, {"--trace", false}, {"--help", false}};

// Flattens a result into one string for comparison. An error replaces everything else, and options
// are printed before words whatever their order on the command line.
std::string Partido(const std::vector<std::string>& args, bool tolera = false) {
    const LineaDeOrdenes l = Pruv_PartirArgumentos(args, OPCIONES, tolera);
    if (!l.error.empty()) return "error: " + l.error;
    std::string s;
    for (const OpcionDada& o : l.opciones) s += o.nombre + "[" + o.valor + "] ";
    for (const std::string& p : l.palabras) s += "'" + p + "' ";
    return s;
}

TEST(Argumentos, SplitsEveryProgramsCommandLineAlike) {
    struct Caso {
        std::vector<std::string> args;
        std::string partido;
    };
    // The rows also pin that -h stands for --help, that a lone dash is a plain word, and that
    // everything after a double dash is a word even if it looks like an option.
    const Caso casos[] = {
        {{"--unit", "5", "read"}, "--unit[5] 'read' "},
        {{"read", "--unit=5"}, "--unit[5] 'read' "},
        {{"--unit=", "x"}, "--unit[] 'x' "},
        {{"--unit", "-1"}, "--unit[-1] "},  // the value is taken whatever it looks like
        {{"-h"}, "--help[] "},
        {{"--trace", "-", "--", "--unit"}, "--trace[] '-' '--unit' "},
        {{"--unit"}, "error: --unit needs a value"},
        {{"--trace=1"}, "error: --trace takes no value"},
        {{"--verbose"}, "error: unknown option --verbose (see --help)"},
    };
    for (const Caso& c : casos) EXPECT_EQ(Partido(c.args), c.partido) << c.args.front();
    // In tolerant mode an unknown option is dropped without an error, but the splitter cannot tell
    // that it takes a value, so offscreen remains as a word.
    EXPECT_EQ(Partido({"-platform", "offscreen", "--unit", "3"}, true), "--unit[3] 'offscreen' ");
    const LineaDeOrdenes l = Pruv_PartirArgumentos({"--unit", "1", "--unit=2"}, OPCIONES);
    EXPECT_TRUE(Pruv_TieneOpcion(l, "--unit"));
    EXPECT_FALSE(Pruv_TieneOpcion(l, "--trace"));
    // When an option is repeated, the last value wins.
    EXPECT_EQ(Pruv_ValorOpcion(l, "--unit"), "2");
    // A result of 0 from rfind at position 0 means the text starts with the program name.
    EXPECT_EQ(Pruv_TextoVersion("kavro-sim").rfind("kavro-sim ", 0), 0u);
}

}  // namespace
