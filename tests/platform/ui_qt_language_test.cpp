// The resource file's own texts in the language set with
// UI_SetResourceLanguage: a panel takes them when it is loaded, a language an
// object lacks falls back to English and then to any text it holds, a plain
// text reads the same in every language, and open panels keep what they show.
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <fstream>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "tests/support/gui_env.h"

KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

enum { PANEL_ENERGIA = 1, BOTON = 1, SELECTOR = 2, ENCABEZADO = 3, INTERRUPTOR = 4, PESTANAS = 5, SOLO_PT = 6 };
enum { MENU_IDIOMA = 1, TABLA = 1 };

// German complete, Spanish and Italian in part, one text only in Portuguese;
// "COM1" and "kWh" plain.
const char* const kResource = R"({"format": "KAVRO panels 1", "panels": [
 {"resource": 1, "title": {"es": "Energía", "en": "Energy", "de": "Energie"}, "width": 500, "height": 300,
  "menubar": {"items": [{"id": 1, "label": {"en": "Language", "de": "Sprache", "it": "Lingua"}}]},
  "controls": [
   {"id": 1, "kind": "command", "top": 10, "left": 10,
    "tooltip": {"en": "Closes the screen", "de": "Schließt das Fenster"},
    "label": {"es": "Cerrar", "en": "Close", "de": "Schließen", "pt": "Fechar", "it": "Chiudi"}},
   {"id": 2, "kind": "ring", "top": 70, "left": 10, "label": {"en": "Port", "de": "Schnittstelle"},
    "items": [{"label": "COM1", "value": 1}, {"label": {"en": "Network", "de": "Netzwerk"}, "value": 99}]},
   {"id": 3, "kind": "text", "top": 110, "left": 10, "value": {"en": "Heading", "de": "Überschrift"}},
   {"id": 4, "kind": "toggle", "top": 140, "left": 10, "on_text": {"en": "All", "de": "Alle"},
    "off_text": {"en": "One", "de": "Einer"}},
   {"id": 5, "kind": "tab", "top": 10, "left": 150, "width": 330, "height": 150, "pages": [
     {"label": {"en": "Circuits 1-2", "de": "Stromkreise 1-2"}, "controls": [
       {"id": 1, "kind": "table", "top": 5, "left": 5, "rows": 2, "columns": 2,
        "row_labels": [{"en": "Energy 1", "de": "Energie 1"}, "kWh"]}]}]},
   {"id": 6, "kind": "numeric", "top": 220, "left": 10, "label": {"pt": "Corrente"}}
  ]}
]})";

std::string resourcePath() {
    static std::string path;
    if (path.empty()) {
        path = kavro_test::GuiEnvironment::WorkDir() + "/languages.uir";
        std::ofstream(path) << kResource;
    }
    return path;
}

std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

// Every text of the panel as the operator sees it (Windows-1252), in a fixed
// order: title, menu, button, its tooltip, ring label, ring items, heading,
// toggle, tab page, table rows, the Portuguese-only label.
std::vector<std::string> shown(int panel) {
    char b[128];
    std::vector<std::string> texts;
    GetPanelAttribute(panel, ATTR_TITLE, b, sizeof b);
    texts.emplace_back(b);
    GetMenuBarAttribute(GetPanelMenuBar(panel), MENU_IDIOMA, ATTR_MENU_NAME, b, sizeof b);
    texts.emplace_back(b);
    GetCtrlAttribute(panel, BOTON, ATTR_LABEL_TEXT, b, sizeof b);
    texts.emplace_back(b);
    texts.push_back(latin1(kavro_test::Widget(panel, BOTON)->toolTip()));
    GetCtrlAttribute(panel, SELECTOR, ATTR_LABEL_TEXT, b, sizeof b);
    texts.emplace_back(b);
    auto* ring = static_cast<QComboBox*>(kavro_test::Widget(panel, SELECTOR));
    texts.push_back(latin1(ring->itemText(0)) + "|" + latin1(ring->itemText(1)));
    GetCtrlVal(panel, ENCABEZADO, b, sizeof b);
    texts.emplace_back(b);
    texts.push_back(latin1(static_cast<QPushButton*>(kavro_test::Widget(panel, INTERRUPTOR))->text()));
    texts.push_back(latin1(static_cast<QTabWidget*>(kavro_test::Widget(panel, PESTANAS))->tabText(0)));
    int page = 0;
    GetPanelHandleFromTabPage(panel, PESTANAS, 0, &page);
    auto* table = static_cast<QTableWidget*>(kavro_test::Widget(page, TABLA));
    texts.push_back(latin1(table->verticalHeaderItem(0)->text()) + "|" + latin1(table->verticalHeaderItem(1)->text()));
    GetCtrlAttribute(panel, SOLO_PT, ATTR_LABEL_TEXT, b, sizeof b);
    texts.emplace_back(b);
    return texts;
}

const std::vector<std::string> kEnglish = {"Energy", "Language", "Close", "Closes the screen", "Port", "COM1|Network",
                                           "Heading", "One", "Circuits 1-2", "Energy 1|kWh", "Corrente"};
const std::vector<std::string> kGerman = {"Energie", "Sprache", "Schlie\xDF" "en", "Schlie\xDFt das Fenster",
                                          "Schnittstelle", "COM1|Netzwerk", "\xDC" "berschrift", "Einer",
                                          "Stromkreise 1-2", "Energie 1|kWh", "Corrente"};

class ResourceLanguage : public ::testing::Test {
protected:
    int load() {
        const int handle = LoadPanel(0, resourcePath().c_str(), PANEL_ENERGIA);
        EXPECT_GT(handle, 0) << UI_LastError();
        handles_.push_back(handle);
        return handle;
    }
    void TearDown() override {
        for (int h : handles_) DiscardPanel(h);
        kavro_test::Pump(1);
        UI_SetResourceLanguage(2);
    }

private:
    std::vector<int> handles_;
};

// Needs to be the first UI_SetResourceLanguage of its process, as under
// ctest, where each test runs alone: the start-up order of the program, whose
// main window is loaded before the language is known.
TEST_F(ResourceLanguage, APanelLoadedBeforeTheFirstChoiceFollowsItSaveTheTextsTheProgramSet) {
    const int panel = load();
    EXPECT_EQ(shown(panel), kEnglish) << "English until a language is set";
    SetCtrlAttribute(panel, BOTON, ATTR_LABEL_TEXT, "Mine");
    SetCtrlVal(panel, INTERRUPTOR, 1);

    UI_SetResourceLanguage(3);
    std::vector<std::string> expected = kGerman;
    expected[2] = "Mine";
    expected[7] = "Alle";  // the switch is on
    EXPECT_EQ(shown(panel), expected);
    SetCtrlVal(panel, INTERRUPTOR, 0);
    EXPECT_EQ(shown(panel)[7], "Einer") << "the switch's texts follow too";

    UI_SetResourceLanguage(5);
    expected[7] = "Einer";
    EXPECT_EQ(shown(panel), expected) << "after the first choice, open panels keep their texts";
}

TEST_F(ResourceLanguage, APanelTakesTheTextsOfTheLanguageInForceWhenLoaded) {
    std::vector<std::string> spanish = kEnglish, portuguese = kEnglish, italian = kEnglish;
    spanish[0] = "Energ\xED" "a";
    spanish[2] = "Cerrar";
    portuguese[2] = "Fechar";
    italian[1] = "Lingua";
    italian[2] = "Chiudi";
    const struct {
        int number;
        const std::vector<std::string>& texts;
    } cases[] = {{1, spanish}, {2, kEnglish}, {3, kGerman}, {4, portuguese}, {5, italian},
                 {0, kEnglish}, {6, kEnglish}, {-1, kEnglish}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        UI_SetResourceLanguage(c.number);
        EXPECT_EQ(shown(load()), c.texts);
    }
}

TEST_F(ResourceLanguage, OpenPanelsKeepTheirTextsWhenTheLanguageChanges) {
    UI_SetResourceLanguage(3);
    const int german = load();
    DisplayPanel(german);
    UI_SetResourceLanguage(2);
    const int english = load();
    EXPECT_EQ(shown(german), kGerman);
    EXPECT_EQ(shown(english), kEnglish);
}

}  // namespace
