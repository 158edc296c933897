// The settings store on the Windows registry (platform/registry.h).
//
// HKEY_LOCAL_MACHINE is shared by every user of the PC, and only an
// administrator may write it. When a machine-wide write is refused, the value
// goes to the same key path under HKEY_CURRENT_USER instead, and reads of a
// machine-wide value look there first: a normal user's choices (the language,
// a port's device) are kept for that user and not asked for again at every
// start. A machine-wide write that succeeds removes the user's own copy, so
// that it no longer hides the new value.
#include "platform/registry.h"

#include <cstring>
#include <string>

#include <windows.h>

namespace {

HKEY RootKey(int root) {
    switch (root) {
        case REGKEY_HKCU: return HKEY_CURRENT_USER;
        case REGKEY_HKLM: return HKEY_LOCAL_MACHINE;
        default: return nullptr;
    }
}

bool NameValid(const char* text) {
    return text != nullptr && *text != '\0' && std::strpbrk(text, "\r\n") == nullptr;
}

// 0 with the value in *value, -2 when the key or value is missing or not text.
int ReadValue(HKEY rootKey, const char* key, const char* valueName, std::string* value) {
    HKEY h;
    if (RegOpenKeyExA(rootKey, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return -2;
    DWORD type = 0;
    DWORD bytes = 0;
    LONG rc = RegQueryValueExA(h, valueName, nullptr, &type, nullptr, &bytes);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        RegCloseKey(h);
        return -2;
    }
    std::string data(bytes + 1, '\0');
    rc = RegQueryValueExA(h, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &bytes);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return -2;
    data.resize(std::strlen(data.c_str()));  // the stored terminator is optional
    *value = std::move(data);
    return 0;
}

LONG WriteValue(HKEY rootKey, const char* key, const char* valueName, const char* text) {
    HKEY h;
    LONG rc = RegCreateKeyExA(rootKey, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExA(h, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(h);
    return rc;
}

void DeleteUserCopy(const char* key, const char* valueName) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS) return;
    RegDeleteValueA(h, valueName);
    RegCloseKey(h);
}

}  // namespace

int WT_RegReadString(int root, const char* key, const char* valueName, char* buffer, int size, int* length) {
    HKEY rootKey = RootKey(root);
    if (rootKey == nullptr || key == nullptr || valueName == nullptr || buffer == nullptr || size < 1) return -1;
    std::string value;
    int rc = root == REGKEY_HKLM ? ReadValue(HKEY_CURRENT_USER, key, valueName, &value) : -2;
    if (rc != 0) rc = ReadValue(rootKey, key, valueName, &value);
    if (rc != 0) return rc;
    if (value.size() + 1 > static_cast<std::size_t>(size)) {
        buffer[0] = '\0';
        return -3;
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    if (length != nullptr) *length = static_cast<int>(value.size());
    return 0;
}

int WT_RegWriteString(int root, const char* key, const char* valueName, const char* text) {
    HKEY rootKey = RootKey(root);
    if (rootKey == nullptr || !NameValid(key) || !NameValid(valueName) || text == nullptr) return -1;
    LONG rc = WriteValue(rootKey, key, valueName, text);
    if (root == REGKEY_HKLM) {
        if (rc == ERROR_SUCCESS) {
            DeleteUserCopy(key, valueName);
        } else if (rc == ERROR_ACCESS_DENIED) {
            rc = WriteValue(HKEY_CURRENT_USER, key, valueName, text);
        }
    }
    return rc == ERROR_SUCCESS ? 0 : -3;  // the store refused the write
}
