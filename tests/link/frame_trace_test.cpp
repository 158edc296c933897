// The frame decoder's one-line descriptions and the observer hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame_trace.h"
#include "link/frames.h"

namespace {

// Frames are turned into text and compared with exact strings, then frames are passed to an
// observer and its record is compared. ConCrc completes the RTU cases by appending the CRC, low
// byte first, so that they count as intact. The observer test depends on its order of calls:
// before registering, while registered, after removal.
std::vector<unsigned char> ConCrc(std::vector<unsigned char> b) {
    const auto crc = Pruv_CRC16(b.data(), b.size());
    b.push_back(static_cast<unsigned char>(crc & 0xFF));
    b.push_back(static_cast<unsigned char>(crc >> 8));
    return b;
}

TEST(TrazaDeTramas, DescribesRequestsRepliesAndExceptions) {
    struct Caso {
        // The direction decides how the same function is read: a sent function 3 holds address and
        // count, a received one a byte count; function 16 is "write" when sent and "written" when
        // received.
        int sentido;
        int enmarcado;
        std::vector<unsigned char> bytes;
        std::string descripcion;
    };
    // The ranges name the last register, not the end: 0x080A is 2058, and 2058 + 68 - 1 = 2125. An
    // exception shows the function without its top bit, 0x90 - 0x80 = 16. The last case is an RTU
    // reply labelled MBAP, refused because 04 42 stands where the protocol identifier must be
    // zero.
    const Caso casos[] = {
        {TRAMA_ENVIADA, TRAMA_RTU, ConCrc({1, 3, 0x08, 0x0A, 0, 68}), "unit 1, read registers 2058-2125 (68), CRC ok"},
        {TRAMA_ENVIADA, TRAMA_RTU, ConCrc({1, 3, 0, 0, 0, 1}), "unit 1, read register 0, CRC ok"},
        {TRAMA_RECIBIDA, TRAMA_RTU, ConCrc({7, 3, 4, 0x42, 0x48, 0, 0}), "unit 7, reply with 4 data bytes (2 registers), CRC ok"},
        {TRAMA_ENVIADA, TRAMA_RTU, ConCrc({1, 16, 0x08, 0x04, 0, 2, 4, 0x0A, 3, 0, 100}), "unit 1, write registers 2052-2053 (2), CRC ok"},
        {TRAMA_RECIBIDA, TRAMA_RTU, ConCrc({1, 16, 0x08, 0x04, 0, 2}), "unit 1, written registers 2052-2053 (2), CRC ok"},
        {TRAMA_RECIBIDA, TRAMA_RTU, ConCrc({1, 0x83, 2}), "unit 1, exception 02 ILLEGAL DATA ADDRESS to function 3, CRC ok"},
        {TRAMA_RECIBIDA, TRAMA_RTU, {1, 0x90, 4, 0, 0}, "unit 1, exception 04 SERVER DEVICE FAILURE to function 16, CRC wrong (or not one frame)"},
        {TRAMA_RECIBIDA, TRAMA_RTU, {1, 3}, "incomplete frame"},
        {TRAMA_ENVIADA, TRAMA_MBAP, {0, 9, 0, 0, 0, 6, 1, 3, 0, 6, 0, 2}, "transaction 9, unit 1, read registers 6-7 (2)"},
        {TRAMA_RECIBIDA, TRAMA_MBAP, {0, 9, 0, 0, 0, 3, 1, 0x83, 0x0B}, "transaction 9, unit 1, exception 0B GATEWAY TARGET DEVICE FAILED TO RESPOND to function 3"},
        {TRAMA_RECIBIDA, TRAMA_MBAP, {1, 3, 4, 0x42, 0x48, 0, 0, 0x12, 0x34}, "not a Modbus TCP frame"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Pruv_DescribirTrama(c.sentido, c.bytes.data(), static_cast<int>(c.bytes.size()), c.enmarcado), c.descripcion);
    }
    const unsigned char b[] = {0x01, 0xAB, 0x00};
    EXPECT_EQ(Pruv_TramaHex(b, 3), "01 AB 00");
    EXPECT_STREQ(Pruv_NombreExcepcion(3), "ILLEGAL DATA VALUE");
    // An unlisted code still gives a text, so callers can print the result directly.
    EXPECT_STREQ(Pruv_NombreExcepcion(99), "UNKNOWN EXCEPTION");
}

// Filled by the observer and not cleared, so the comparison covers the whole run of the test.
std::vector<std::string> vistos;
void Anotar(int sentido, const unsigned char* bytes, int largo, int enmarcado) {
    // Turns the bytes into text during the call and keeps no pointer to them.
    vistos.push_back(std::to_string(sentido) + ":" + Pruv_TramaHex(bytes, largo) + ":" + std::to_string(enmarcado));
}

TEST(TrazaDeTramas, ObserverSeesFramesUntilRemoved) {
    const unsigned char b[] = {1, 2};
    Pruv_ObservarTrama(TRAMA_ENVIADA, b, 2, TRAMA_RTU);  // no observer: nothing happens
    Pruv_FijarObservadorTramas(Anotar);
    Pruv_ObservarTrama(TRAMA_RECIBIDA, b, 2, TRAMA_MBAP);
    Pruv_ObservarTrama(TRAMA_RECIBIDA, b, 0, TRAMA_MBAP);  // nothing received: not passed on
    // The observer is a plain function held outside the test, so it would go on recording if it
    // stayed registered.
    Pruv_FijarObservadorTramas(nullptr);
    Pruv_ObservarTrama(TRAMA_ENVIADA, b, 2, TRAMA_RTU);
    // Of the four calls one gets through: direction 1, the two bytes in hex, framing 1.
    EXPECT_EQ(vistos, (std::vector<std::string>{"1:01 02:1"}));
}

}  // namespace
