// kavro-sim: a KAVRO energy meter on the wire, for demonstrations, training,
// gateway checks and the tests of the program.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "sim/options.h"
#include "sim/register_model.h"
#include "sim/request_log.h"
#include "sim/server.h"
#include "sim/state_file.h"
#include "sim/wiring.h"

int main(int argc, char** argv) {
    sim::Options options;
    std::string error;
    // The arguments in UTF-8, as every path in the program (on Windows argv
    // holds them in the ANSI code page).
    std::vector<std::string> words = Pruv_ArgumentosDelPrograma(argc, argv);
    words.insert(words.begin(), argc > 0 ? argv[0] : "kavro-sim");
    std::vector<char*> utf8Argv;
    for (std::string& word : words) utf8Argv.push_back(word.data());
    utf8Argv.push_back(nullptr);
    if (sim::ParseOptions(static_cast<int>(words.size()), utf8Argv.data(), options, error) < 0) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::HELP_TEXT, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", Pruv_TextoVersion("kavro-sim").c_str());
        return 0;
    }
    sim::ModelReset(options.seed);
    if (!options.statePath.empty() && sim::StateLoad(options.statePath, error) < 0) {
        std::fprintf(stderr, "kavro-sim: %s\n", error.c_str());
        return 1;
    }
    // Pinned values win over the factory configuration and the state file.
    for (const sim::Pin& pin : options.pins) {
        for (int reg = pin.first; reg <= pin.last; reg += pin.isFloat ? 2 : 1) {
            if (pin.isFloat)
                sim::ModelPinFloat(reg, pin.floatValue);
            else
                sim::ModelPin(reg, pin.value);
        }
    }
    // Loads follow the ratings configured by now (factory, state file, pins).
    sim::ModelSetWiring(options.wiring);
    sim::ModelFreeze(options.frozen);
    if (!options.logPath.empty() && !sim::LogOpen(options.logPath)) {
        std::fprintf(stderr, "kavro-sim: cannot open log file %s\n", options.logPath.c_str());
        return 1;
    }
    const int status = sim::ServerRun(options);
    sim::LogClose();
    return status;
}
