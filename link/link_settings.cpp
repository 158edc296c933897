#include "link/link_settings.h"

int Puerto = 0;
int Velocidad = 0;
int Modo = 0;
int Bits = 0;
int Paridad = 0;
int Stops = 0;
std::uint8_t Identidad = 0;
char IP[16] = "";
int TCP_Puerto = 0;
char Telefono[20] = "";

unsigned int TCP_handle = 0;
int Contador_TCP = 0;
int TCP_Rx_Status = 0;
int TCP_Bytes_Rx = 0;
unsigned char Buffer_Rx_TCP[256] = {};

void Pruv_TramaDeModo(int modo, int* bits, int* paridad, int* stops) {
    struct Trama {
        int bits, paridad, stops;
    };
    static constexpr Trama TRAMAS[] = {{8, 0, 1}, {8, 1, 1}, {8, 2, 1}, {8, 0, 2}};
    if (modo < 0 || modo > 3) return;
    *bits = TRAMAS[modo].bits;
    *paridad = TRAMAS[modo].paridad;
    *stops = TRAMAS[modo].stops;
}
