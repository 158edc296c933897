/*
 * Packs the layout, values and results of history rows into text and bytes, and unpacks them. The
 * byte strings carry no header: a value's width is worked out from the blob's length and the
 * number of values, so a reader must pass the count used when writing. An empty string is a code
 * of its own, standing for all values missing or all results equal to 1.
 */
#include "history/history_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kavro::historial {
namespace {

constexpr double NADA = std::numeric_limits<double>::quiet_NaN();

// Low byte first by shifting, whatever the machine's byte order: 258 becomes 02 01 00 00.
void PonerU32(std::string& s, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
}
void PonerU64(std::string& s, std::uint64_t v) {
    for (int b = 0; b < 8; ++b) s.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
}
std::uint32_t TomarU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t TomarU64(const unsigned char* p) {
    return static_cast<std::uint64_t>(TomarU32(p)) | static_cast<std::uint64_t>(TomarU32(p + 4)) << 32;
}

// True when narrowing to float loses nothing: 0.5 passes, 0.1 does not. NaN needs its own test
// because it never equals itself.
bool EsFloat32(double v) { return std::isnan(v) || static_cast<double>(static_cast<float>(v)) == v; }

}  // namespace

std::string TextoDisposicion(const std::vector<SerieClave>& series) {
    std::string t;
    for (const SerieClave& s : series) {
        if (!t.empty()) t += ';';
        t += s.magnitud + ' ' + std::to_string(s.circuito);
    }
    return t;
}

// On false, the entries parsed before the bad one stay in the list. Empty text gives true and no
// series.
bool LeerDisposicion(const std::string& texto, std::vector<SerieClave>* series) {
    series->clear();
    std::size_t i = 0;
    while (i < texto.size()) {
        std::size_t fin = texto.find(';', i);
        if (fin == std::string::npos) fin = texto.size();
        const std::string parte = texto.substr(i, fin - i);
        // Splitting at the last space lets a magnitude contain spaces itself.
        const std::size_t espacio = parte.rfind(' ');
        if (espacio == std::string::npos || espacio == 0 || espacio + 1 >= parte.size()) return false;
        SerieClave s;
        s.magnitud = parte.substr(0, espacio);
        try {
            s.circuito = std::stoi(parte.substr(espacio + 1));
        } catch (...) {
            return false;
        }
        series->push_back(std::move(s));
        i = fin + 1;
    }
    return true;
}

std::string CodificarValores(const std::vector<double>& valores) {
    bool alguno = false, simple = true;
    for (double v : valores) {
        alguno = alguno || !std::isnan(v);
        simple = simple && EsFloat32(v);
    }
    std::string s;
    if (!alguno) return s;
    s.reserve(valores.size() * (simple ? 4 : 8));
    for (double v : valores) {
        if (simple) {
            const float f = std::isnan(v) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(v);
            std::uint32_t u;
            std::memcpy(&u, &f, 4);
            PonerU32(s, u);
        } else {
            const double d = std::isnan(v) ? NADA : v;
            std::uint64_t u;
            std::memcpy(&u, &d, 8);
            PonerU64(s, u);
        }
    }
    return s;
}

// Reads one value without decoding the others. The count settles the width: 8 bytes are two floats
// for a count of 2, one double for a count of 1. A length that fits neither gives NaN.
double ValorCodificado(const void* blob, int bytes, int cantidad, int i) {
    if (blob == nullptr || cantidad <= 0 || i < 0 || i >= cantidad) return NADA;
    const auto* p = static_cast<const unsigned char*>(blob);
    if (bytes == 4 * cantidad) {
        const std::uint32_t u = TomarU32(p + 4 * i);
        float f;
        std::memcpy(&f, &u, 4);
        return static_cast<double>(f);
    }
    if (bytes == 8 * cantidad) {
        const std::uint64_t u = TomarU64(p + 8 * i);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    return NADA;
}

std::vector<double> DecodificarValores(const void* blob, int bytes, int cantidad) {
    std::vector<double> v(static_cast<std::size_t>(std::max(cantidad, 0)), NADA);
    for (int i = 0; i < cantidad; ++i) v[static_cast<std::size_t>(i)] = ValorCodificado(blob, bytes, cantidad, i);
    return v;
}

// Runs of equal results become pairs of length and result: {1, 1, 0} is stored as (2, 1), (1, 0),
// 16 bytes.
std::string CodificarResultados(const std::vector<int>& resultados) {
    bool todosBuenos = true;
    for (int r : resultados) todosBuenos = todosBuenos && r == 1;
    std::string s;
    if (todosBuenos) return s;
    for (std::size_t i = 0; i < resultados.size();) {
        std::size_t j = i;
        while (j < resultados.size() && resultados[j] == resultados[i]) ++j;
        PonerU32(s, static_cast<std::uint32_t>(j - i));
        PonerU32(s, static_cast<std::uint32_t>(resultados[i]));
        i = j;
    }
    return s;
}

int ResultadoCodificado(const void* blob, int bytes, int i) {
    const auto* p = static_cast<const unsigned char*>(blob);
    // Index where the current run starts. With runs (2, 1), (1, 0) and i = 2, the first run ends
    // before 2, so the second answers 0.
    long desde = 0;
    for (int k = 0; p != nullptr && k + 8 <= bytes; k += 8) {
        const long cuantos = static_cast<long>(TomarU32(p + k));
        // The signed cast brings back negative results, which were stored as unsigned.
        if (i < desde + cuantos) return static_cast<int>(static_cast<std::int32_t>(TomarU32(p + k + 4)));
        desde += cuantos;
    }
    // Reached with an empty blob or an index past the last run.
    return 1;
}

}  // namespace kavro::historial
