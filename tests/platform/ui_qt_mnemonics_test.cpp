// Alt+letter keys on a shown panel: menu titles and buttons share the
// window's letters, a caption changed on a shown window gets a free one, a
// literal '&' stays a character, and the program reads every caption back
// exactly as it set it.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "tests/platform/ui_qt_fixture.h"

using namespace ui_fixture;

namespace {

std::string Label(int panel, int control) {
    char b[64] = {};
    GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, b, sizeof b);
    return b;
}

std::string MenuName(int panel, int item) {
    char b[64] = {};
    GetMenuBarAttribute(GetPanelMenuBar(panel), item, ATTR_MENU_NAME, b, sizeof b);
    return b;
}

QAction* MenuAction(int panel, int item) {
    return static_cast<QWidget*>(UI_WidgetOf(panel, 0))->findChild<QAction*>(QString("menu_%1").arg(item));
}

}  // namespace

class Mnemonics : public Loaded {};

TEST_F(Mnemonics, ShownCaptionsGetFreeLettersAndReadBackAsSet) {
    const int panel = load(PANEL_ALL);
    ASSERT_EQ(SetCtrlAttribute(panel, ALL_BOTON, ATTR_LABEL_TEXT, "Save & close"), 0);
    auto* button = static_cast<QPushButton*>(UI_WidgetOf(panel, ALL_BOTON));
    EXPECT_EQ(button->text(), "Save && close") << "no mark while the window is not shown";

    DisplayPanel(panel);
    auto* window = static_cast<QWidget*>(UI_WidgetOf(panel, 0));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The menu titles come first: File takes F, Help H; the button S.
    EXPECT_EQ(MenuAction(panel, MENU_ARCHIVO)->text(), "&File");
    EXPECT_EQ(MenuAction(panel, MENU_AYUDA)->text(), "&Help");
    EXPECT_EQ(MenuAction(panel, MENU_ABRIR)->text(), "&Open") << "a menu's items are a scope of their own";
    EXPECT_EQ(button->text(), "&Save && close");
    EXPECT_EQ(Label(panel, ALL_BOTON), "Save & close");
    EXPECT_EQ(MenuName(panel, MENU_ARCHIVO), "File");
    EXPECT_FALSE(static_cast<QPushButton*>(UI_WidgetOf(panel, ALL_INTERRUPTOR))->text().contains('&'))
        << "a switch's caption changes with its state: it gets no letter";

    // A caption set while shown: F is the menu's, so the next free letter.
    ASSERT_EQ(SetCtrlAttribute(panel, ALL_BOTON, ATTR_LABEL_TEXT, "Fetch"), 0);
    EXPECT_EQ(button->text(), "F&etch");
    EXPECT_EQ(Label(panel, ALL_BOTON), "Fetch");
    ASSERT_EQ(SetMenuBarAttribute(GetPanelMenuBar(panel), MENU_AYUDA, ATTR_MENU_NAME, "Extras & help"), 0);
    EXPECT_EQ(MenuName(panel, MENU_AYUDA), "Extras & help");
    EXPECT_EQ(MenuAction(panel, MENU_AYUDA)->text(), "&Extras && help");
    EXPECT_EQ(button->text(), "Fe&tch") << "the menu came first and took E";

    // A caption whose letters are all taken has an earlier one move over.
    ASSERT_EQ(SetCtrlAttribute(panel, ALL_BOTON, ATTR_LABEL_TEXT, "E-F"), 0);
    EXPECT_EQ(button->text(), "&E-F");
    EXPECT_EQ(MenuAction(panel, MENU_AYUDA)->text(), "E&xtras && help");
    EXPECT_EQ(MenuAction(panel, MENU_ARCHIVO)->text(), "&File");
    ASSERT_EQ(SetCtrlAttribute(panel, ALL_BOTON, ATTR_LABEL_TEXT, "Fetch"), 0);

    // Alt+letter presses the button, and opens the menu.
    events().clear();
    QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
    // A button pressed by its key shows itself down for a moment first.
    ASSERT_TRUE(QTest::qWaitFor([] { return !events().empty(); }, 1000));
    kavro_test::Pump(50);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].control, ALL_BOTON);
    EXPECT_EQ(events()[0].event, EVENT_COMMIT);
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    QMenu* file = MenuAction(panel, MENU_ARCHIVO)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 1000));
    file->hide();
}
