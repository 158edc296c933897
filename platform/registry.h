// The settings store: string values under a root and a key path, as in the
// Windows registry ("SOFTWARE\KAVRO\Language", value "Language").
//
// On Windows this is the registry itself (platform/registry_windows.cpp):
// when a machine-wide (HKEY_LOCAL_MACHINE) write is refused, as it is for a
// normal user, the value goes to the same key under HKEY_CURRENT_USER, and
// reads of a machine-wide value look there first. Elsewhere it is one INI file,
// $XDG_CONFIG_HOME/KAVRO/registry.ini (~/.config/KAVRO/registry.ini when
// XDG_CONFIG_HOME is unset or empty), with one section per key named by the
// root and the key path, e.g. [HKEY_LOCAL_MACHINE\SOFTWARE\KAVRO\Language],
// and one item per value, "Language=2". Values are escaped in the file so that
// every text (empty, with spaces at the ends, with line ends) reads back as
// written; key paths and value names compare without regard to ASCII case, as
// the registry's do. A write rewrites the file atomically (temporary file and
// rename), keeping every other key and value, and creates the folder.
//
// Keys in use: SOFTWARE\KAVRO\Language (value "Language": the language
// number), SOFTWARE\KAVRO\Ports (values "COM1", "COM2", ...: the device behind
// a serial port number), and the run-time font key
// "SOFTWARE\National Instruments\CVI Run-Time Engine\cvirte".
#pragma once

// The store holds a line, written by hand, that cannot be written back within
// the line rule: no write succeeds until it is shortened or removed.
constexpr int REG_ERROR_LINEA_AJENA = -5;

enum RegistryRoot {
    REGKEY_HKCU = 1,  // HKEY_CURRENT_USER
    REGKEY_HKLM = 2,  // HKEY_LOCAL_MACHINE
};

// Reads a string value into buffer (size bytes, zero-terminated). 0 on
// success with *length (when not null) = the text's length without the
// terminator. Negative when the key or value does not exist, the store cannot
// be read, or the text does not fit (buffer then holds the empty text); the
// buffer is left untouched when the value does not exist.
int WT_RegReadString(int root, const char* key, const char* valueName, char* buffer, int size, int* length);
// The same into a byte buffer.
inline int WT_RegReadString(int root, const char* key, const char* valueName, unsigned char* buffer, unsigned size,
                            unsigned* length) {
    int n = 0;
    int rc = WT_RegReadString(root, key, valueName, reinterpret_cast<char*>(buffer),
                              size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size), &n);
    if (rc == 0 && length != nullptr) *length = static_cast<unsigned>(n);
    return rc;
}
// Writes a string value, creating the key. 0, or negative when it could not be
// stored: -1 a value name or key path empty or holding a line end, or a line
// too long (below); -2 the store cannot be reached or read (it is then not
// overwritten); -3 the file cannot be written; -4 out of memory;
// REG_ERROR_LINEA_AJENA another line of the file breaks the rule. The file
// store keeps every line within 255 bytes, for every write alike: the section
// header "[<root>\<key path>]" and each line "<value name>=<escaped text>"
// (about 250 bytes of plain text at the most); a write that would break the
// rule fails and changes nothing, so nothing is ever read back cut short.
int WT_RegWriteString(int root, const char* key, const char* valueName, const char* text);
