// How a read's values sit in the history file's blobs (docs/history-schema.md):
// pure functions, bytes in and bytes out, no SQLite.
//
// - A layout is the list of series of a read, "quantity circuit" pairs joined
//   by ';' ("voltage 0;current 1;current 2"); the i-th value of a blob is the
//   i-th series of its layout.
// - Values: 4 bytes each (IEEE float32, little-endian) when every value is
//   exactly a float32, which every value the meter gives is; else 8 bytes each
//   (float64). No value (a gap, a number that is not finite) is a NaN. A blob
//   of no bytes at all: every value is no value.
// - Results: none (every result is 1), or runs of two little-endian int32,
//   (how many values in a row, their result), covering every value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavro::historial {

struct SerieClave {
    std::string magnitud;
    int circuito = 0;
    bool operator==(const SerieClave& o) const { return circuito == o.circuito && magnitud == o.magnitud; }
    bool operator<(const SerieClave& o) const {
        return magnitud != o.magnitud ? magnitud < o.magnitud : circuito < o.circuito;
    }
};

std::string TextoDisposicion(const std::vector<SerieClave>& series);
// False when the text is not a layout.
bool LeerDisposicion(const std::string& texto, std::vector<SerieClave>* series);

// Values as stored: NaN for no value.
std::string CodificarValores(const std::vector<double>& valores);
// The i-th of `cantidad` values; NaN for no value, and for a blob whose size
// fits neither width (damage).
double ValorCodificado(const void* blob, int bytes, int cantidad, int i);
// Every value of the blob.
std::vector<double> DecodificarValores(const void* blob, int bytes, int cantidad);

// Empty when every result is 1.
std::string CodificarResultados(const std::vector<int>& resultados);
// The result of value i; 1 past the runs.
int ResultadoCodificado(const void* blob, int bytes, int i);

}  // namespace kavro::historial
