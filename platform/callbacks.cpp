/*
 * Keeps three tables from name to function pointer, one per callback signature, so the same name
 * may be bound in each without a clash. Each table is built on first use, which lets a registrar
 * object in another file fill it before main runs. Look-ups share one template and differ only in
 * the table they pass.
 */
#include "platform/callbacks.h"

#include <map>
#include <string>

namespace {
// Function-local statics: registrations run during static initialisation of
// other files, in no fixed order.
std::map<std::string, CtrlCallbackPtr>& ctrlCallbacks() {
    static std::map<std::string, CtrlCallbackPtr> table;
    return table;
}
std::map<std::string, PanelCallbackPtr>& panelCallbacks() {
    static std::map<std::string, PanelCallbackPtr> table;
    return table;
}
std::map<std::string, MenuCallbackPtr>& menuCallbacks() {
    static std::map<std::string, MenuCallbackPtr> table;
    return table;
}

template <typename Fn>
Fn find(const std::map<std::string, Fn>& table, const char* name) {
    // A std::string key cannot be built from a null pointer, so null is answered before the
    // look-up.
    if (name == nullptr) return nullptr;
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}
}  // namespace

void RegisterCtrlCallback(const char* name, CtrlCallbackPtr fn) { ctrlCallbacks()[name] = fn; }
void RegisterPanelCallback(const char* name, PanelCallbackPtr fn) { panelCallbacks()[name] = fn; }
void RegisterMenuCallback(const char* name, MenuCallbackPtr fn) { menuCallbacks()[name] = fn; }

CtrlCallbackPtr FindCtrlCallback(const char* name) { return find(ctrlCallbacks(), name); }
PanelCallbackPtr FindPanelCallback(const char* name) { return find(panelCallbacks(), name); }
MenuCallbackPtr FindMenuCallback(const char* name) { return find(menuCallbacks(), name); }
