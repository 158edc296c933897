// The toolkit-free core on Windows (run under Wine by scripts/test_windows):
// Modbus reads from kavro-sim over loopback TCP through Winsock, and the
// settings store in the registry.
//
// KAVRO_SIM_TCP_PORT and KAVRO_SIM_RTU_PORT name the simulator's Modbus TCP
// and RTU-over-TCP ports; the simulator serves registers 100 = 0x1234 and
// 101 = 0xABCD.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/engine.h"
#include "link/frames.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "lang/language_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/socket_api.h"  // Winsock first, then windows.h
#include "platform/tcp.h"

#include <windows.h>
// after windows.h, which it needs
#include <sddl.h>

namespace {

using Bytes = std::vector<unsigned char>;

unsigned short PortFromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? 0 : static_cast<unsigned short>(std::atoi(v));
}

struct SimPath {
    const char* name;
    const char* portVariable;
    bool modbusTcp;  // MBAP framing (the engine is told port 502) or RTU frames with CRC
};

class ReadFromSim : public ::testing::TestWithParam<SimPath> {};

TEST_P(ReadFromSim, ReadsTwoRegisters) {
    const SimPath path = GetParam();
    const unsigned short port = PortFromEnvironment(path.portVariable);
    ASSERT_NE(port, 0) << path.portVariable << " is not set";
    std::snprintf(IP, sizeof IP, "127.0.0.1");
    ASSERT_GE(Pruv_Abrir_Puerto(PUERTO_TCP, 0, 0, 0, 0, port, IP), 0);
    Pruv_Comando_Lectura(1, 3, 100, 2, Buffer_Tx_Modbus);
    const int rc = Pruv_Transmitir_Modbus(PUERTO_TCP, Buffer_Tx_Modbus, 6, Buffer_Rx_Modbus, 4, 0, "",
                                          path.modbusTcp ? TCP_PUERTO_MODBUS : port, IP);
    Pruv_Cerrar_Puerto(PUERTO_TCP);
    ASSERT_EQ(rc, MODBUS_OK);
    EXPECT_EQ(Bytes(Buffer_Rx_Modbus, Buffer_Rx_Modbus + 7), (Bytes{0x01, 0x03, 0x04, 0x12, 0x34, 0xAB, 0xCD}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadFromSim,
                         ::testing::Values(SimPath{"ModbusTcp", "KAVRO_SIM_TCP_PORT", true},
                                           SimPath{"RtuOverTcp", "KAVRO_SIM_RTU_PORT", false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(TcpOnWinsock, RefusedConnectionAndUnknownHandle) {
    ASSERT_TRUE(Socket_Iniciar());
    // A port just released by a socket of ours: nothing listens there.
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int length = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::closesocket(s);
    unsigned int handle = 0;
    EXPECT_EQ(ConnectToTCPServer(&handle, ntohs(a.sin_port), "127.0.0.1", nullptr, nullptr, 2000), TCP_ERROR_CONEXION);
    EXPECT_EQ(ClientTCPRead(12345, Buffer_Rx_Modbus, 4, 10), TCP_ERROR_HANDLE);
}

// ---- The program's folder ----

// The folder of this test program as Windows names it, in UTF-8.
std::string FolderFromWindows() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    folder.erase(folder.find_last_of(L'\\'));
    const int size = WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();
    return utf8;
}

// The program finds language.ini beside itself whatever its folder is called:
// scripts/test_windows runs this test also from a copy in a folder with a
// non-ASCII name ("KAVRO Medición"), with language.ini beside it.
TEST(ProgramFolder, RunTimeFilesAreFoundBesideTheProgram) {
    EXPECT_EQ(ProgramDirectory(), FolderFromWindows());
    const std::string ini = ProgramFile("language.ini");
    EXPECT_EQ(ini, FolderFromWindows() + "\\language.ini");
    EXPECT_EQ(FileExists(ini.c_str(), nullptr), 1) << ini;
    EXPECT_EQ(DataDirectory(), FolderFromWindows());
    EXPECT_EQ(Pruv_RutaArchivoIdiomas(), ini);
    EXPECT_EQ(Pruv_ArchivoIdiomasFalta(), 0);
    char** table = nullptr;
    ASSERT_EQ(Pruv_ConstruirTablaIdioma(2, &table), 1);
    EXPECT_STREQ(table[15], "Energy");
}

// ---- The settings store in the registry ----

constexpr const char* kKey = "SOFTWARE\\KAVRO\\WindowsCoreTest";

void DeleteTestKeys() {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

std::string Read(int root, const char* value) {
    char buffer[300] = "unchanged";
    int length = -1;
    if (WT_RegReadString(root, kKey, value, buffer, static_cast<int>(sizeof buffer), &length) != 0) return "<missing>";
    return std::string(buffer, static_cast<std::size_t>(length));
}

bool SetMachineKeyWritable(bool writable);

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override { DeleteTestKeys(); }
    void TearDown() override {
        SetMachineKeyWritable(true);
        DeleteTestKeys();
    }
};

TEST_F(RegistryStore, RoundTripsUnderBothRoots) {
    const char* texts[] = {"2", "", "  spaces at the ends  ", "/dev/ttyUSB0", "caf\xE9"};
    for (int root : {REGKEY_HKLM, REGKEY_HKCU}) {
        for (const char* t : texts) {
            ASSERT_EQ(WT_RegWriteString(root, kKey, "Language", t), 0);
            EXPECT_EQ(Read(root, "language"), t) << "value names compare without regard to case";
        }
    }
    EXPECT_EQ(Read(REGKEY_HKLM, "Other"), "<missing>");
    EXPECT_LT(WT_RegWriteString(REGKEY_HKLM, kKey, "", "x"), 0);
    EXPECT_LT(WT_RegWriteString(REGKEY_HKLM, kKey, "Line\nEnd", "x"), 0);
    char small[4];
    EXPECT_LT(WT_RegReadString(REGKEY_HKLM, kKey, "Language", small, 4, nullptr), 0) << "caf\xE9 does not fit";
}

TEST_F(RegistryStore, MachineWideValueIsWrittenThere) {
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kKey, "Language", "3"), 0);
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &h), ERROR_SUCCESS);
    char data[16] = {};
    DWORD bytes = sizeof data;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(h, "Language", nullptr, &type, reinterpret_cast<LPBYTE>(data), &bytes), ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(data, "3");
}

// Opens the test key under HKEY_LOCAL_MACHINE and lets everyone read it, and
// no more (writable false), or gives it back whole (true).
bool SetMachineKeyWritable(bool writable) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, WRITE_DAC, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    PSECURITY_DESCRIPTOR sd = nullptr;
    bool done = ConvertStringSecurityDescriptorToSecurityDescriptorA(writable ? "D:(A;;KA;;;WD)" : "D:(A;;KR;;;WD)",
                                                                     SDDL_REVISION_1, &sd, nullptr) &&
                RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    LocalFree(sd);
    RegCloseKey(h);
    return done;
}

// A normal user may not write HKEY_LOCAL_MACHINE: here the test key there
// lets everyone read it only, so writes are refused as they are for such a
// user. The value then goes to the user's own key, and reads of the
// machine-wide value find it there.
TEST_F(RegistryStore, RefusedMachineWideWriteFallsBackToTheUser) {
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kKey, "Language", "1"), 0);  // set up by an administrator
    ASSERT_TRUE(SetMachineKeyWritable(false));
    HKEY probe;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        SetMachineKeyWritable(true);
        GTEST_SKIP() << "this system does not enforce the key's access list";
    }
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kKey, "Language", "4"), 0);
    EXPECT_EQ(Read(REGKEY_HKCU, "Language"), "4");
    EXPECT_EQ(Read(REGKEY_HKLM, "Language"), "4") << "the user's own choice comes first";

    // Once the machine-wide key is writable again, a write there removes the
    // user's copy.
    ASSERT_TRUE(SetMachineKeyWritable(true));
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kKey, "Language", "5"), 0);
    EXPECT_EQ(Read(REGKEY_HKCU, "Language"), "<missing>");
    EXPECT_EQ(Read(REGKEY_HKLM, "Language"), "5");
}

}  // namespace
