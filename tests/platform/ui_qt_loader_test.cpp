// The panel resource loader: good files build every kind of control; bad
// files and missing panels fail with a reason naming the file and the fault.
#include <QLabel>
#include <QMenuBar>
#include <QTableWidget>
#include <QWidget>

#include <fstream>

#include "tests/platform/ui_qt_fixture.h"

// Checks LoadPanel from the caller's side. The Loader tests open the shared fixture through load()
// and read it back with the attribute and value calls, going to the Qt widgets for what is drawn,
// such as table headers. The LoaderFailures tests have no fixture class: most write small files
// with writeFile, expect a negative result, and compare UI_LastError() straight after the failing
// call. Panels that those tests do open they must discard themselves.
KAVRO_GUI_TEST_ENVIRONMENT();

using namespace ui_fixture;

namespace {

// Replaces a file of the same name left by an earlier call. The temporary stream is closed before
// the path is returned, so the loader sees the whole text.
std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = kavro_test::GuiEnvironment::WorkDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

}  // namespace

class Loader : public Loaded {};

TEST_F(Loader, BuildsThePanelHiddenWithItsControls) {
    const int panel = load(PANEL_ALL);
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    int visible = -1;
    ASSERT_EQ(GetPanelAttribute(panel, ATTR_VISIBLE, &visible), 0);
    EXPECT_EQ(visible, 0);
    char title[32];
    GetPanelAttribute(panel, ATTR_TITLE, title, sizeof title);
    EXPECT_STREQ(title, "All kinds");
    for (int id : {ALL_BOTON, ALL_INTERRUPTOR, ALL_SELECTOR, ALL_NUMERO, ALL_TEXTO, ALL_MENSAJE, ALL_LED, ALL_IMAGEN,
                   ALL_MARCO, ALL_PESTANAS, ALL_ENTER, ALL_DECIMAL})
        EXPECT_NE(UI_WidgetOf(panel, id), nullptr) << "control " << id;
    char name[32];
    GetCtrlAttribute(panel, ALL_BOTON, ATTR_CALLBACK_NAME, name, sizeof name);
    EXPECT_STREQ(name, "fixture_record");
    // The ring yields the value of the chosen item, not its position: COM2 has value 2 but stands
    // at index 1.
    int ring = 0;
    GetCtrlVal(panel, ALL_SELECTOR, &ring);
    EXPECT_EQ(ring, 2);
    // Fifteen characters, the control's max_length, plus the terminator.
    char address[16];
    GetCtrlVal(panel, ALL_TEXTO, address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
}

// A number must not be reused after its panel is discarded, or a stale handle would reach a
// different panel. Tab pages are panels with handles of their own, so the page is compared with
// its parent as well.
TEST_F(Loader, HandlesAreNewOnEveryLoad) {
    const int first = load(PANEL_ALL);
    DiscardPanel(first);
    const int second = load(PANEL_ALL);
    EXPECT_GT(second, first);
    int page = 0;
    ASSERT_EQ(GetPanelHandleFromTabPage(second, ALL_PESTANAS, 1, &page), 0);
    EXPECT_NE(page, second);
    // Here page is only somewhere to put the output; what matters is that the discarded handle is
    // refused.
    EXPECT_LT(GetPanelAttribute(first, ATTR_VISIBLE, &page), 0);
}

TEST_F(Loader, TablesHaveTheirHeadersAndPrecision) {
    const int panel = load(PANEL_ALL);
    int page0 = 0, page1 = 0;
    GetPanelHandleFromTabPage(panel, ALL_PESTANAS, 0, &page0);
    GetPanelHandleFromTabPage(panel, ALL_PESTANAS, 1, &page1);
    // Page handles work like panel handles here, and both tables can have id 1 because each sits
    // on its own page.
    auto* first = static_cast<QTableWidget*>(UI_WidgetOf(page0, PAGE_TABLA));
    auto* second = static_cast<QTableWidget*>(UI_WidgetOf(page1, PAGE_TABLA));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->columnCount(), 9);
    // The first table gives no column_labels, so its headers count from 1; the second supplies its
    // own, with "21" at index 11.
    EXPECT_EQ(first->horizontalHeaderItem(0)->text(), "1");
    EXPECT_EQ(first->verticalHeaderItem(1)->text(), "Energy 2");
    EXPECT_EQ(second->horizontalHeaderItem(11)->text(), "21");
    // MakePoint takes column then row, counted from 1, while Qt's item() takes row then column,
    // counted from 0: point (9, 2) is item(1, 8). Precision 3 shapes only the shown text,
    // 1234.568; the value read back is still 1234.5678.
    ASSERT_EQ(SetTableCellVal(page0, PAGE_TABLA, MakePoint(9, 2), 1234.5678), 0);
    EXPECT_EQ(first->item(1, 8)->text(), "1234.568");
    double back = 0;
    GetTableCellVal(page0, PAGE_TABLA, MakePoint(9, 2), &back);
    EXPECT_DOUBLE_EQ(back, 1234.5678);
    // One step outside on each axis: column 10 of 9, then row 0, which is below the first row.
    EXPECT_LT(SetTableCellVal(page0, PAGE_TABLA, MakePoint(10, 1), 1.0), 0);
    EXPECT_LT(SetTableCellVal(page0, PAGE_TABLA, MakePoint(1, 0), 1.0), 0);
}

TEST_F(Loader, MenuBarItemsAreNamedAndDelivered) {
    const int panel = load(PANEL_ALL);
    const int bar = GetPanelMenuBar(panel);
    ASSERT_GT(bar, 0);
    // The name must come back exactly as set, accented Windows-1252 bytes and doubled ampersand
    // included.
    ASSERT_EQ(SetMenuBarAttribute(bar, MENU_AYUDA, ATTR_MENU_NAME, "Informaci\xF3n && m\xE1s"), 0);
    char text[40];
    GetMenuBarAttribute(bar, MENU_AYUDA, ATTR_MENU_NAME, text, sizeof text);
    EXPECT_STREQ(text, "Informaci\xF3n && m\xE1s");
    // Open sits inside the File menu, while Help is a top-level item with its own callback; both
    // must deliver their id, in the order chosen.
    kavro_test::ChooseMenuItem(panel, MENU_ABRIR);
    kavro_test::ChooseMenuItem(panel, MENU_AYUDA);
    EXPECT_EQ(menuChoices(), (std::vector<int>{MENU_ABRIR, MENU_AYUDA}));
    EXPECT_LT(SetMenuBarAttribute(bar, 99, ATTR_MENU_NAME, "x"), 0);
}

TEST(LoaderFailures, NameTheFileAndTheFault) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no such file
        int resource;
        const char* reason;
    } cases[] = {
        {"absent.uir", nullptr, 1, "absent.uir: file not found"},
        {"cut.uir", "{\"format\": \"KAVRO panels 1\",\n\"panels\": [\n{\"title\": \"unfinished", 1,
         "cut.uir: line 3: unterminated string"},
        {"list.uir", "[1, 2]", 1, "list.uir: not a panel resource file"},
        {"seven.uir", "{\"panels\": [{\"resource\": 8, \"controls\": []}]}", 7, "seven.uir: panel 7 not found"},
        {"kind.uir", "{\"panels\": [{\"resource\": 1, \"controls\": [{\"id\": 3, \"kind\": \"dial\"}]}]}", 1,
         "kind.uir: panel 1: control #0: unknown kind \"dial\""},
    };
    for (const Case& c : cases) {
        const std::string path = c.content != nullptr ? writeFile(c.name, c.content)
                                                      : kavro_test::GuiEnvironment::WorkDir() + "/" + c.name;
        EXPECT_LT(LoadPanel(0, path.c_str(), c.resource), 0) << c.name;
        const std::string reason = UI_LastError();
        // Looks for a fragment, so the message may have other text around it, such as the
        // directory.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// A damaged file that asks for too much fails to load, naming the limit.
TEST(LoaderFailures, LimitsAreNamed) {
    // The extra text goes between the resource number and the controls, so it has to begin with
    // its own comma.
    auto panel = [](const std::string& controls, const std::string& extra = "") {
        return "{\"panels\": [{\"resource\": 1" + extra + ", \"controls\": [" + controls + "]}]}";
    };
    auto table = [](int rows, int columns) {
        return "{\"id\": 1, \"kind\": \"table\", \"rows\": " + std::to_string(rows) + ", \"columns\": " +
               std::to_string(columns) + "}";
    };
    std::string many;
    // Builds 1001 controls with distinct ids; the one over the limit has index 1000, hence
    // "control #1000" in the expected reason.
    for (int i = 1; i <= 1001; ++i) many += (i > 1 ? "," : "") + std::string("{\"id\": ") + std::to_string(i) + ", \"kind\": \"led\"}";
    std::string nested = "{\"id\": 9, \"kind\": \"led\"}";
    // Each pass wraps the previous text in one more tab, so five passes give five levels, one more
    // than allowed.
    for (int depth = 0; depth < 5; ++depth) nested = "{\"id\": 1, \"kind\": \"tab\", \"pages\": [{\"controls\": [" + nested + "]}]}";
    // Most cases break one limit by a clear margin. A 500 by 500 table passes the row limit but
    // has 250000 cells, and 5 << 20 is 5242880 characters, over the 4194304 bytes allowed for the
    // file. That title is also longer than a text may be, yet the size in bytes is what must be
    // reported.
    const struct {
        std::string content;
        std::string reason;
    } cases[] = {
        {panel(table(20000, 20000)), "panel 1: control #0: 20000 table rows, beyond the limit of 1000"},
        {panel(table(500, 500)), "control #0: 250000 table cells, beyond the limit of 10000"},
        {panel(many), "control #1000: 1001 controls on one panel, beyond the limit of 1000"},
        {panel("{\"id\": 1, \"kind\": \"text\", \"value\": \"" + std::string(2000, 'x') + "\"}"),
         "2000 characters in a text, beyond the limit of 1024"},
        {panel(nested), "5 tab controls one within another, beyond the limit of 4"},
        {panel("", ", \"width\": 100000"), "panel 1: 100000 px panel width, beyond the limit of 4096"},
        {panel("", ", \"title\": \"" + std::string(5 << 20, 't') + "\""), "bytes, beyond the limit of 4194304"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = writeFile("limit" + std::to_string(n++) + ".uir", c.content);
        EXPECT_LT(LoadPanel(0, path.c_str(), 1), 0) << c.reason;
        EXPECT_NE(std::string(UI_LastError()).find(c.reason), std::string::npos) << UI_LastError();
    }
    // At the limits a panel loads.
    const std::string path = writeFile("limits.uir", panel(table(1000, 10)));
    // 1000 rows of 10 columns make 10000 cells, meeting both table limits exactly, so the limits
    // themselves are allowed values.
    const int loaded = LoadPanel(0, path.c_str(), 1);
    EXPECT_GT(loaded, 0) << UI_LastError();
    DiscardPanel(loaded);
}

TEST(LoaderFailures, TheProgramsOwnResourceIsFoundInItsDirectory) {
    // A bare file name with no directory has to be enough to find the resource.
    const int panel = LoadPanel(0, "KAVRO.uir", 8);
    ASSERT_GT(panel, 0) << UI_LastError();
    EXPECT_GT(GetPanelMenuBar(panel), 0);
    DiscardPanel(panel);
    EXPECT_LT(LoadPanel(0, "KAVRO.uir", 999), 0);
    // Compared whole: the message begins with the name as it was passed in, and the fault is the
    // missing panel, not a missing file.
    EXPECT_STREQ(UI_LastError(), "KAVRO.uir: panel 999 not found");
}
