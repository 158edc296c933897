/*
 * Answers --help and --version on standard output and tells the caller through its result whether
 * the program goes on to start. The command line is split once, then asked for each option in
 * turn.
 */
#include "app/start_options.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/arguments.h"

namespace {

constexpr const char* AYUDA =
    "Usage: kavro [--connect tcp://HOST:PORT|COMn] [--unit N]\n"
    "The desktop companion of the KAVRO energy meter.\n"
    "\n"
    "  --connect tcp://HOST:PORT   switch the link on at start-up over TCP (port 502\n"
    "                              speaks Modbus TCP, any other RTU over TCP)\n"
    "  --connect COMn              ... or on serial port n (1-98)\n"
    "  --unit N                    the meter's Modbus unit address, 0-255\n"
    "  --version                   show the version\n"
    "  -h, --help                  show this text\n"
    "Options take their value as --name VALUE or --name=VALUE. The toolkit's own\n"
    "options (-platform, -style, ...) are passed on to it.\n";

}  // namespace

int KAVRO_Opciones_Informativas(int argc, char* argv[]) {
    if (argc < 1 || argv == nullptr) return -1;
    // The flag beside each name says whether it takes a value; --connect and --unit are listed so
    // that the word after them counts as their value. With argc 1 the range is empty.
    const LineaDeOrdenes linea = Pruv_PartirArgumentos(std::vector<std::string>(argv + 1, argv + argc),
                                                       {{"--help", false}, {"--version", false}, {"--connect", true}, {"--unit", true}}, true);
    // Tested first, so giving both options prints only the help.
    if (Pruv_TieneOpcion(linea, "--help")) {
        std::fputs(AYUDA, stdout);
        return 0;
    }
    if (Pruv_TieneOpcion(linea, "--version")) {
        std::printf("%s\n", Pruv_TextoVersion("kavro").c_str());
        return 0;
    }
    return -1;
}
