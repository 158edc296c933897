// The panel resource loader: good files build every kind of control; bad
// files and missing panels fail with a reason naming the file and the fault.
#include <QLabel>
#include <QMenuBar>
#include <QTableWidget>
#include <QWidget>

#include <fstream>

#include "tests/platform/ui_qt_fixture.h"

KAVRO_GUI_TEST_ENVIRONMENT();

using namespace ui_fixture;

namespace {

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = kavro_test::GuiEnvironment::WorkDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

}  // namespace

class Loader : public Loaded {};

TEST_F(Loader, BuildsThePanelHiddenWithItsControls) {
    const int panel = load(PANEL_ALL);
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
    int ring = 0;
    GetCtrlVal(panel, ALL_SELECTOR, &ring);
    EXPECT_EQ(ring, 2);
    char address[16];
    GetCtrlVal(panel, ALL_TEXTO, address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");
}

TEST_F(Loader, HandlesAreNewOnEveryLoad) {
    const int first = load(PANEL_ALL);
    DiscardPanel(first);
    const int second = load(PANEL_ALL);
    EXPECT_GT(second, first);
    int page = 0;
    ASSERT_EQ(GetPanelHandleFromTabPage(second, ALL_PESTANAS, 1, &page), 0);
    EXPECT_NE(page, second);
    EXPECT_LT(GetPanelAttribute(first, ATTR_VISIBLE, &page), 0);
}

TEST_F(Loader, TablesHaveTheirHeadersAndPrecision) {
    const int panel = load(PANEL_ALL);
    int page0 = 0, page1 = 0;
    GetPanelHandleFromTabPage(panel, ALL_PESTANAS, 0, &page0);
    GetPanelHandleFromTabPage(panel, ALL_PESTANAS, 1, &page1);
    auto* first = static_cast<QTableWidget*>(UI_WidgetOf(page0, PAGE_TABLA));
    auto* second = static_cast<QTableWidget*>(UI_WidgetOf(page1, PAGE_TABLA));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->columnCount(), 9);
    EXPECT_EQ(first->horizontalHeaderItem(0)->text(), "1");
    EXPECT_EQ(first->verticalHeaderItem(1)->text(), "Energy 2");
    EXPECT_EQ(second->horizontalHeaderItem(11)->text(), "21");
    ASSERT_EQ(SetTableCellVal(page0, PAGE_TABLA, MakePoint(9, 2), 1234.5678), 0);
    EXPECT_EQ(first->item(1, 8)->text(), "1234.568");
    double back = 0;
    GetTableCellVal(page0, PAGE_TABLA, MakePoint(9, 2), &back);
    EXPECT_DOUBLE_EQ(back, 1234.5678);
    EXPECT_LT(SetTableCellVal(page0, PAGE_TABLA, MakePoint(10, 1), 1.0), 0);
    EXPECT_LT(SetTableCellVal(page0, PAGE_TABLA, MakePoint(1, 0), 1.0), 0);
}

TEST_F(Loader, MenuBarItemsAreNamedAndDelivered) {
    const int panel = load(PANEL_ALL);
    const int bar = GetPanelMenuBar(panel);
    ASSERT_GT(bar, 0);
    ASSERT_EQ(SetMenuBarAttribute(bar, MENU_AYUDA, ATTR_MENU_NAME, "Informaci\xF3n && m\xE1s"), 0);
    char text[40];
    GetMenuBarAttribute(bar, MENU_AYUDA, ATTR_MENU_NAME, text, sizeof text);
    EXPECT_STREQ(text, "Informaci\xF3n && m\xE1s");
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
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(LoaderFailures, TheProgramsOwnResourceIsFoundInItsDirectory) {
    const int panel = LoadPanel(0, "KAVRO.uir", 8);
    ASSERT_GT(panel, 0) << UI_LastError();
    EXPECT_GT(GetPanelMenuBar(panel), 0);
    DiscardPanel(panel);
    EXPECT_LT(LoadPanel(0, "KAVRO.uir", 999), 0);
    EXPECT_STREQ(UI_LastError(), "KAVRO.uir: panel 999 not found");
}
