// A small panel resource with one control of each kind, written to the test's
// working directory, and a callback that records the events it receives.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "tests/support/gui_env.h"

namespace ui_fixture {

// Puts a real panel file on disk for a test and keeps logs of what its callbacks were told.
// Loaded::load() asks resourcePath() for the file, which on its first call writes kResource and
// registers the callbacks, then opens one panel from it. The callbacks append to the lists behind
// events() and menuChoices(), which the whole process shares and Loaded::SetUp empties. The
// enumerators repeat ids written in the JSON, so the two must change together. An id counts only
// within its panel, tab page or menu bar, which is why several names share the value 1.
enum {
    PANEL_ALL = 1,
    PANEL_TIMERS = 2,
    ALL_BOTON = 1, ALL_INTERRUPTOR = 2, ALL_SELECTOR = 3, ALL_NUMERO = 4, ALL_TEXTO = 5, ALL_MENSAJE = 6,
    ALL_LED = 7, ALL_IMAGEN = 8, ALL_MARCO = 9, ALL_PESTANAS = 10, ALL_ENTER = 11, ALL_DECIMAL = 12,
    PAGE_TABLA = 1,
    MENU_ARCHIVO = 1, MENU_ABRIR = 2, MENU_AYUDA = 3,
    TIMER_RAPIDO = 1, TIMER_PARADO = 2, TIMER_LENTO = 3,
};

// Tests expect these values literally: the ring starts at 2, the first page's table has nine
// columns and precision 3, and the timers run at 0.02 s or 0.4 s. The timers name fixture_tick,
// which resourcePath() does not register; the test that counts ticks registers its own function
// under that name.
inline const char* kResource = R"({"format": "KAVRO panels 1", "panels": [
 {"resource": 1, "title": "All kinds", "width": 600, "height": 400, "callback": "fixture_panel",
  "menubar": {"items": [
    {"id": 1, "label": "File", "items": [{"id": 2, "label": "Open", "callback": "fixture_menu"}]},
    {"id": 3, "label": "Help", "callback": "fixture_menu"}]},
  "controls": [
   {"id": 1, "kind": "command", "label": "Go", "top": 20, "left": 10, "callback": "fixture_record"},
   {"id": 2, "kind": "toggle", "label": "Link", "top": 70, "left": 10, "callback": "fixture_record"},
   {"id": 3, "kind": "ring", "label": "Port", "top": 120, "left": 10, "callback": "fixture_record",
    "items": [{"label": "COM1", "value": 1}, {"label": "COM2", "value": 2}, {"label": "TCP/IP", "value": 99}], "value": 2},
   {"id": 4, "kind": "numeric", "label": "Unit", "top": 170, "left": 10, "data_type": "int", "min": 0, "max": 255,
    "value": 1, "callback": "fixture_record"},
   {"id": 5, "kind": "string", "label": "Address", "top": 220, "left": 10, "max_length": 15, "value": "127.0.0.1",
    "callback": "fixture_record"},
   {"id": 6, "kind": "text", "value": "Heading", "top": 260, "left": 10},
   {"id": 7, "kind": "led", "label": "Input", "label_position": "left", "top": 290, "left": 80},
   {"id": 8, "kind": "picture", "top": 320, "left": 10, "width": 32, "height": 32},
   {"id": 9, "kind": "frame", "label": "Group", "top": 5, "left": 200, "width": 380, "height": 200},
   {"id": 10, "kind": "tab", "top": 20, "left": 210, "width": 360, "height": 170, "pages": [
     {"label": "1-9", "controls": [{"id": 1, "kind": "table", "top": 5, "left": 5, "rows": 2, "columns": 9,
       "row_labels": ["Energy 1", "Energy 2"], "precision": 3}]},
     {"label": "10-21", "controls": [{"id": 1, "kind": "table", "top": 5, "left": 5, "rows": 2, "columns": 12,
       "column_labels": ["10","11","12","13","14","15","16","17","18","19","20","21"]}]}]},
   {"id": 11, "kind": "numeric", "label": "Rated current", "top": 240, "left": 250, "data_type": "double",
    "precision": 1, "units": "A", "min": 0, "max": 9999, "value": 5, "commit": "enter", "callback": "fixture_record"},
   {"id": 12, "kind": "numeric", "label": "Ratio", "top": 300, "left": 250, "data_type": "double", "precision": 2,
    "readonly": true}
  ]},
 {"resource": 2, "title": "Timers", "width": 200, "height": 100, "controls": [
   {"id": 1, "kind": "timer", "interval": 0.02, "callback": "fixture_tick"},
   {"id": 2, "kind": "timer", "interval": 0.02, "enabled": false, "callback": "fixture_tick"},
   {"id": 3, "kind": "timer", "interval": 0.4, "callback": "fixture_tick"}
  ]}
]})";

struct Event {
    int panel, control, event, value;
    bool operator==(const Event&) const = default;
};

// The list is built on first use, and because the function is inline every source file of a test
// program reaches the same one.
inline std::vector<Event>& events() {
    static std::vector<Event> list;
    return list;
}

// Records the event and the control's value as the callback sees it.
inline int record(int panel, int control, int event, void*, int, int) {
    int value = -1;
    GetCtrlVal(panel, control, &value);
    events().push_back({panel, control, event, value});
    return 0;
}

// A panel event belongs to no control, so it is logged with control 0 and value 0. Counting the
// entries whose event is EVENT_CLOSE gives the close requests received.
inline int panelEvents(int panel, int event, void*, int, int) {
    events().push_back({panel, 0, event, 0});
    return 0;
}

inline std::vector<int>& menuChoices() {
    static std::vector<int> list;
    return list;
}
inline void menuChosen(int, int item, void*, int) { menuChoices().push_back(item); }

// Writes the resource once and registers the callbacks; the path to load.
inline std::string resourcePath() {
    static std::string path;
    // An empty path marks the first call. load() evaluates this function as an argument of
    // LoadPanel, so the file and the callback names exist before the panel is read.
    if (path.empty()) {
        path = kavro_test::GuiEnvironment::WorkDir() + "/fixture.uir";
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // anyone opens the file.
        std::ofstream(path) << kResource;
        RegisterCtrlCallback("fixture_record", record);
        RegisterPanelCallback("fixture_panel", panelEvents);
        RegisterMenuCallback("fixture_menu", menuChosen);
    }
    return path;
}

// Loads a panel of the fixture and discards it at the end of the test.
class Loaded : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a test
    // continues after a failed load.
    int load(int resource) {
        const int handle = LoadPanel(0, resourcePath().c_str(), resource);
        EXPECT_GT(handle, 0) << UI_LastError();
        handles_.push_back(handle);
        return handle;
    }
    // The lists outlive a single test, so leftovers would be counted in the next one. A derived
    // SetUp has to call this one too, as LiveWait does.
    void SetUp() override {
        events().clear();
        menuChoices().clear();
    }
    void TearDown() override {
        for (int h : handles_) DiscardPanel(h);
        kavro_test::Pump(1);
    }

private:
    // Holds each handle load() returned, including one the test has discarded itself; googletest
    // builds a new fixture object per test, so it starts empty.
    std::vector<int> handles_;
};

}  // namespace ui_fixture
