// Callbacks bound by name: the resource file names a control's, panel's or
// menu item's callback, and the program registers each function under its own
// name. The registry is plain data, free of any toolkit.
#pragma once

using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void* callbackData, int eventData1, int eventData2);
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void* callbackData, int panel);

// Registration; a later registration of the same name replaces the earlier.
void RegisterCtrlCallback(const char* name, CtrlCallbackPtr fn);
void RegisterPanelCallback(const char* name, PanelCallbackPtr fn);
void RegisterMenuCallback(const char* name, MenuCallbackPtr fn);

// Look-up by name; nullptr when nothing is registered under it.
CtrlCallbackPtr FindCtrlCallback(const char* name);
PanelCallbackPtr FindPanelCallback(const char* name);
MenuCallbackPtr FindMenuCallback(const char* name);

// Registers a function at program start under its own name. Put it at file
// scope next to the function. The libraries that hold such files are linked
// whole, so the registration is never dropped by the linker.
struct CallbackRegistrar {
    CallbackRegistrar(const char* name, CtrlCallbackPtr fn) { RegisterCtrlCallback(name, fn); }
    CallbackRegistrar(const char* name, PanelCallbackPtr fn) { RegisterPanelCallback(name, fn); }
    CallbackRegistrar(const char* name, MenuCallbackPtr fn) { RegisterMenuCallback(name, fn); }
};
#define UI_CALLBACK(fn) static const CallbackRegistrar callbackRegistrar_##fn(#fn, fn)
