/*
 * Turns the process's arguments into UTF-8 words, splits them into options and plain words, and
 * answers questions about the result. Splitting stops at the first error and keeps what was
 * gathered before it, so `error` has to be looked at before the options are relied on.
 */
#include "platform/arguments.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#endif

#ifndef KAVRO_VERSION
#define KAVRO_VERSION "unknown"
#endif

LineaDeOrdenes Pruv_PartirArgumentos(const std::vector<std::string>& args, const std::vector<DefinicionOpcion>& conocidas,
                                     bool toleraDesconocidas) {
    LineaDeOrdenes linea;
    bool soloPalabras = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The empty test must come before arg[0] is looked at; an empty argument counts as a plain
        // word.
        if (soloPalabras || arg == "-" || arg.empty() || arg[0] != '-') {
            linea.palabras.push_back(arg);
            continue;
        }
        if (arg == "--") {
            soloPalabras = true;
            continue;
        }
        std::string nombre = arg == "-h" ? "--help" : arg;
        std::string valor;
        bool enLinea = false;
        // Only the first '=' splits, so "--a=b=c" gives the value "b=c". "--a=" gives an empty
        // value and still counts as given, so the next word is not taken.
        if (const std::size_t igual = nombre.find('='); nombre.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nombre.substr(igual + 1);
            nombre.resize(igual);
            enLinea = true;
        }
        const auto def = std::find_if(conocidas.begin(), conocidas.end(), [&](const DefinicionOpcion& d) { return nombre == d.nombre; });
        if (def == conocidas.end()) {
            if (toleraDesconocidas) continue;
            linea.error = "unknown option " + nombre + " (see --help)";
            return linea;
        }
        if (!def->conValor && enLinea) {
            linea.error = nombre + " takes no value";
            return linea;
        }
        if (def->conValor && !enLinea) {
            if (i + 1 >= args.size()) {
                linea.error = nombre + " needs a value";
                return linea;
            }
            // Advancing i here keeps the loop from reading the value again as an option or a word.
            valor = args[++i];
        }
        linea.opciones.push_back({nombre, valor});
    }
    return linea;
}

bool Pruv_TieneOpcion(const LineaDeOrdenes& linea, const char* nombre) {
    return std::any_of(linea.opciones.begin(), linea.opciones.end(), [&](const OpcionDada& o) { return o.nombre == nombre; });
}

// An absent option and one given an empty value both return ""; Pruv_TieneOpcion tells them apart.
std::string Pruv_ValorOpcion(const LineaDeOrdenes& linea, const char* nombre) {
    std::string v;
    for (const OpcionDada& o : linea.opciones)
        if (o.nombre == nombre) v = o.valor;
    return v;
}

std::string Pruv_TextoVersion(const char* programa) { return std::string(programa) + " " + KAVRO_VERSION; }

std::vector<std::string> Pruv_ArgumentosDelPrograma(int argc, char** argv) {
#ifdef _WIN32
    int n = 0;
    wchar_t** palabras = CommandLineToArgvW(GetCommandLineW(), &n);
    if (palabras != nullptr) {
        std::vector<std::string> v;
        for (int i = 1; i < n; ++i) {
            // With length -1 the count is in bytes and includes the terminating NUL: "ñ" gives 3,
            // and pop_back leaves its 2 bytes. A failed conversion gives 0; the minimum size of 1
            // keeps pop_back valid and yields an empty string.
            const int largo = WideCharToMultiByte(CP_UTF8, 0, palabras[i], -1, nullptr, 0, nullptr, nullptr);
            std::string texto(static_cast<std::size_t>(std::max(largo, 1)), '\0');
            WideCharToMultiByte(CP_UTF8, 0, palabras[i], -1, texto.data(), largo, nullptr, nullptr);
            texto.pop_back();
            v.push_back(std::move(texto));
        }
        LocalFree(palabras);
        return v;
    }
#endif
    // Also reached on Windows when the wide command line cannot be split. With argc 0 the range is
    // empty instead of starting past its end.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}
