// How a decoded read is printed: number texts, and the three formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/output.h"
#include "cli/readout.h"
#include "platform/text.h"

namespace {

using namespace kavro::cli;

// Pins the exact text of printed readings: first single numbers, then one shared sample rendered
// as CSV, JSON and an aligned table. The sample includes a value without a unit, a NaN and an
// infinity, so each format must show how it treats them. Whole strings are compared, so even a
// changed space or final newline fails.
TEST(Salida, NumbersAsTheMeterSentThem) {
    EXPECT_EQ(NumeroFloat(50.0f).texto, "50");
    EXPECT_EQ(NumeroFloat(230.1f).texto, "230.1");  // not 230.100006
    EXPECT_EQ(NumeroFloat(-0.5f).texto, "-0.5");
    EXPECT_EQ(NumeroDouble(25.0 + 273.15).texto, "298.15");
    // The argument counts tenths: 125 gives 12.5, and 7 keeps a leading zero.
    EXPECT_EQ(Decimas(125).texto, "12.5");
    EXPECT_EQ(Decimas(7).texto, "0.7");
    EXPECT_EQ(Decimas(65535).texto, "6553.5");
}

Lectura Ejemplo() {
    Lectura l;
    l.bloque = "measurements";
    l.datos = {{"voltage", NumeroFloat(230.5f), "V"}, {"output_1", Texto("closed"), ""}};
    l.columnas = {{"current", "A"}, {"power", "kW"}};
    // Each inner list is one circuit, in the order of columnas; its printed number is its
    // position, counted from 1.
    l.circuitos = {{NumeroFloat(1.5f), NumeroFloat(std::numeric_limits<float>::quiet_NaN())},
                   {NumeroFloat(-2.0f), NumeroFloat(std::numeric_limits<float>::infinity())}};
    return l;
}

TEST(Salida, CsvHasOneRowPerValue) {
    EXPECT_EQ(Formatear(Ejemplo(), Formato::Csv),
              "name,circuit,value,unit\n"
              "voltage,,230.5,V\n"
              "output_1,,closed,\n"
              "current,1,1.5,A\n"
              "power,1,nan,kW\n"
              "current,2,-2,A\n"
              "power,2,inf,kW\n");
    // A comma forces quotes around the field; an inner quote is also doubled.
    EXPECT_EQ(CampoCsv("a,b"), "\"a,b\"");
    EXPECT_EQ(CampoCsv("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(Salida, JsonIsValidEvenForNanAndInfinity) {
    // JSON has no literal for NaN or infinity, so both become null.
    EXPECT_EQ(Formatear(Ejemplo(), Formato::Json),
              "{\"block\":\"measurements\",\"values\":{\"voltage\":{\"value\":230.5,\"unit\":\"V\"},"
              "\"output_1\":{\"value\":\"closed\",\"unit\":\"\"}},"
              "\"units\":{\"current\":\"A\",\"power\":\"kW\"},"
              "\"circuits\":[{\"circuit\":1,\"current\":1.5,\"power\":null},{\"circuit\":2,\"current\":-2,\"power\":null}]}\n");
}

TEST(Salida, TableAlignsValuesUnderTheirHeaders) {
    // Circuit cells are right-aligned to their header's width.
    EXPECT_EQ(Formatear(Ejemplo(), Formato::Tabla),
              "voltage   230.5 V\n"
              "output_1  closed\n"
              "\n"
              "circuit  current (A)  power (kW)\n"
              "      1          1.5         nan\n"
              "      2           -2         inf\n");
}

}  // namespace
