// Attributes and values of each kind of control, and the operator's actions
// on real widgets turned into callback events.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "tests/platform/ui_qt_fixture.h"

using namespace ui_fixture;
using kavro_test::Click;

class Controls : public Loaded {};

TEST_F(Controls, NumbersGoInAndOutOfEachKind) {
    const int panel = load(PANEL_ALL);
    // One value to set and the value that must come back. 300 is held at the field's maximum of
    // 255, and 12.34 is rounded to the single decimal of its field. The ring takes 99 as the value
    // of an item, not as its position.
    struct Case {
        int control;
        double set;
        double expected;  // after clamping to range / choosing the item
    } cases[] = {
        {ALL_NUMERO, 17, 17}, {ALL_NUMERO, 300, 255}, {ALL_SELECTOR, 99, 99}, {ALL_INTERRUPTOR, 1, 1},
        {ALL_LED, 1, 1},      {ALL_PESTANAS, 1, 1},   {ALL_ENTER, 12.34, 12.3}, {ALL_DECIMAL, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetCtrlVal(panel, c.control, c.set), 0) << "control " << c.control;
        // Starts at -1, which no case expects, so a call that wrote nothing would be noticed.
        double back = -1;
        ASSERT_EQ(GetCtrlVal(panel, c.control, &back), 0);
        EXPECT_NEAR(back, c.expected, 1e-9) << "control " << c.control;
    }
    // A refused value must leave the ring as it was, so the item 99 chosen in the loop is still
    // there below.
    EXPECT_LT(SetCtrlVal(panel, ALL_SELECTOR, 7), 0);  // no item of that value
    int ring = 0;
    GetCtrlVal(panel, ALL_SELECTOR, &ring);
    EXPECT_EQ(ring, 99);
    EXPECT_TRUE(events().empty()) << "values set by the program raise no commit";
}

TEST_F(Controls, TextsAreWindows1252) {
    const int panel = load(PANEL_ALL);
    ASSERT_EQ(SetCtrlVal(panel, ALL_MENSAJE, "Temperatura \xBA" "C \x80"), 0);
    auto* heading = static_cast<QLabel*>(UI_WidgetOf(panel, ALL_MENSAJE));
    EXPECT_EQ(heading->text(), QString::fromUtf8("Temperatura \xC2\xBA" "C \xE2\x82\xAC"));
    // Eight bytes hold seven characters and the terminator, so "Temperatura" ends as "Tempera".
    char back[8];
    GetCtrlVal(panel, ALL_MENSAJE, back, sizeof back);
    EXPECT_STREQ(back, "Tempera");  // cut to the buffer, terminated
    ASSERT_EQ(SetCtrlAttribute(panel, ALL_BOTON, ATTR_LABEL_TEXT, "Configuraci\xF3n"), 0);
    EXPECT_EQ(static_cast<QPushButton*>(UI_WidgetOf(panel, ALL_BOTON))->text(), QString::fromUtf8("Configuraci\xC3\xB3n"));
    // A button carries its label as its own text, while a numeric field has a separate label
    // beside it. The same attribute reaches both.
    ASSERT_EQ(SetCtrlAttribute(panel, ALL_NUMERO, ATTR_LABEL_TEXT, "Identidad"), 0);
    char label[32];
    GetCtrlAttribute(panel, ALL_NUMERO, ATTR_LABEL_TEXT, label, sizeof label);
    EXPECT_STREQ(label, "Identidad");
    SetPanelAttribute(panel, ATTR_TITLE, "Informaci\xF3n");
    EXPECT_EQ(static_cast<QWidget*>(UI_WidgetOf(panel, 0))->windowTitle(), QString::fromUtf8("Informaci\xC3\xB3n"));
}

TEST_F(Controls, DimmedVisibleAndGeometry) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    SetCtrlAttribute(panel, ALL_BOTON, ATTR_DIMMED, 1);
    Click(panel, ALL_BOTON);
    EXPECT_TRUE(events().empty()) << "a dimmed button does not commit";
    int dimmed = 0;
    GetCtrlAttribute(panel, ALL_BOTON, ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 1);
    SetCtrlAttribute(panel, ALL_BOTON, ATTR_DIMMED, 0);
    // The same click now commits once, which shows that the silence before came from the dimming
    // and not from a click that missed the button.
    Click(panel, ALL_BOTON);
    EXPECT_EQ(events().size(), 1u);

    SetCtrlAttribute(panel, ALL_NUMERO, ATTR_VISIBLE, 0);
    int visible = 1;
    GetCtrlAttribute(panel, ALL_NUMERO, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
    // The label is a sibling of its control, found through their common parent by its object name.
    // The panel was displayed above, so a label that is not visible has really been hidden, and is
    // not just inside a window that was never shown.
    auto* label = static_cast<QWidget*>(UI_WidgetOf(panel, ALL_NUMERO))->parentWidget()->findChild<QLabel*>("label_4");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible()) << "the label hides with its control";

    SetCtrlAttribute(panel, ALL_TEXTO, ATTR_WIDTH, 150);
    SetCtrlAttribute(panel, ALL_TEXTO, ATTR_LEFT, 40);
    int width = 0, left = 0;
    GetCtrlAttribute(panel, ALL_TEXTO, ATTR_WIDTH, &width);
    GetCtrlAttribute(panel, ALL_TEXTO, ATTR_LEFT, &left);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(left, 40);
}

TEST_F(Controls, TextMessagesBuiltAtRunTimeFitTheirText) {
    const int panel = NewPanel(0, "Error", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 95, 130);
    ASSERT_GT(panel, 0);
    const int shortText = NewCtrl(panel, CTRL_TEXT_MSG, "", 18, 20);
    const int button = NewCtrl(panel, CTRL_COMMAND_BUTTON, "OK", 55, 27);
    // Handles grow in the order in which controls are created.
    EXPECT_GT(button, shortText);
    int narrow = 0, wide = 0;
    // Measured while the text is still empty, as the width to compare with once the message is
    // set.
    GetCtrlAttribute(panel, shortText, ATTR_WIDTH, &narrow);
    SetCtrlVal(panel, shortText, "No answer from the meter on COM3 after three attempts");
    GetCtrlAttribute(panel, shortText, ATTR_WIDTH, &wide);
    EXPECT_GT(wide, narrow + 100);
    const int ring = NewCtrl(panel, CTRL_RING, "", 25, 35);
    InsertListItem(panel, ring, -1, "Espa\xF1ol", 1);
    InsertListItem(panel, ring, -1, "English", 2);
    // Position -1 adds at the end and 0 inserts at the start. "Espa\xF1ol" moves from the first
    // place to the second and must stay selected, so the ring still gives its value 1 and not the
    // 7 of the new first item.
    InsertListItem(panel, ring, 0, "First", 7);
    int value = 0;
    GetCtrlVal(panel, ring, &value);
    EXPECT_EQ(value, 1) << "inserting does not move the selection";
    ClearListCtrl(panel, ring);
    EXPECT_LT(GetCtrlVal(panel, ring, &value), 0) << "an empty ring has no value";
    DiscardPanel(panel);
}

// Goes through the ways a handle can be wrong: a panel that does not exist, a control missing from
// a real panel, and a control that has no value to set. Each must give a negative result and not a
// crash.
TEST_F(Controls, UnknownHandlesFailWithoutHarm) {
    int value = 0;
    char text[8];
    EXPECT_LT(SetCtrlAttribute(9999, 1, ATTR_DIMMED, 1), 0);
    EXPECT_LT(SetCtrlVal(9999, 1, "x"), 0);
    EXPECT_LT(GetCtrlVal(9999, 1, &value), 0);
    EXPECT_LT(GetPanelAttribute(9999, ATTR_TITLE, text, sizeof text), 0);
    EXPECT_LT(DisplayPanel(9999), 0);
    EXPECT_LT(DiscardPanel(9999), 0);
    EXPECT_LT(ResetTimer(9999, 1), 0);
    const int panel = load(PANEL_ALL);
    EXPECT_LT(SetCtrlVal(panel, 77, 1), 0);
    EXPECT_LT(SetCtrlVal(panel, ALL_BOTON, 1), 0) << "a button has no value";
    EXPECT_LT(GetPanelHandleFromTabPage(panel, ALL_PESTANAS, 2, &value), 0);
}

// ---- Events from real clicks and keys ----

TEST_F(Controls, ButtonCommitsAndAnyControlReportsRightClicks) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    Click(panel, ALL_BOTON);
    kavro_test::RightClick(panel, ALL_BOTON);
    kavro_test::RightClick(panel, ALL_NUMERO);
    // The last number is the control's value at the moment of the event. A button has no value, so
    // its events carry -1.
    EXPECT_EQ(events(), (std::vector<Event>{{panel, ALL_BOTON, EVENT_COMMIT, -1},
                                            {panel, ALL_BOTON, EVENT_RIGHT_CLICK, -1},
                                            {panel, ALL_NUMERO, EVENT_RIGHT_CLICK, 1}}));
}

TEST_F(Controls, ToggleReportsTheLeftClickBeforeItsValueChanges) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    Click(panel, ALL_INTERRUPTOR);
    Click(panel, ALL_INTERRUPTOR);
    // The left click still carries the old value and the commit the new one: 0 then 1 for the
    // first click, 1 then 0 for the second. A callback can therefore tell from the left click what
    // the toggle showed before the operator touched it.
    EXPECT_EQ(events(), (std::vector<Event>{{panel, ALL_INTERRUPTOR, EVENT_LEFT_CLICK, 0},
                                            {panel, ALL_INTERRUPTOR, EVENT_COMMIT, 1},
                                            {panel, ALL_INTERRUPTOR, EVENT_LEFT_CLICK, 1},
                                            {panel, ALL_INTERRUPTOR, EVENT_COMMIT, 0}}));
}

TEST_F(Controls, RingStringAndNumericCommitOnTheOperatorsChange) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    // Chosen by the value of the item, 99, which is also what the commit reports.
    kavro_test::ChooseRingValue(panel, ALL_SELECTOR, 99);
    kavro_test::TypeText(panel, ALL_TEXTO, "10.0.0.7");
    kavro_test::TypeText(panel, ALL_NUMERO, "42");
    kavro_test::TypeText(panel, ALL_NUMERO, "42");  // Enter without a change: no commit
    // An ASSERT, because the lines below index the first three events and must not run with fewer.
    ASSERT_EQ(events().size(), 3u);
    EXPECT_EQ(events()[0], (Event{panel, ALL_SELECTOR, EVENT_COMMIT, 99}));
    // A text field has no number to compare, so only the control is checked here and its text is
    // read further down.
    EXPECT_EQ(events()[1].control, ALL_TEXTO);
    EXPECT_EQ(events()[2], (Event{panel, ALL_NUMERO, EVENT_COMMIT, 42}));
    char address[16];
    GetCtrlVal(panel, ALL_TEXTO, address, sizeof address);
    EXPECT_STREQ(address, "10.0.0.7");
}

TEST_F(Controls, EnterOnlyFieldIgnoresFocusChangesAndCommitsOnEnter) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    // The last argument leaves out the Enter that TypeText otherwise sends, so the field holds a
    // new text that is not yet committed.
    kavro_test::TypeText(panel, ALL_ENTER, "7.5", false);
    // In an ordinary Qt spin box, losing the focus ends the edit just as Enter does. This field
    // must not take that as the operator's decision.
    Click(panel, ALL_TEXTO);  // focus moves away
    kavro_test::Pump(10);
    EXPECT_TRUE(events().empty());
    kavro_test::PressEnter(panel, ALL_ENTER);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, EVENT_COMMIT);
    double value = 0;
    GetCtrlVal(panel, ALL_ENTER, &value);
    EXPECT_DOUBLE_EQ(value, 7.5);
}

TEST_F(Controls, CloseBoxAsksThePanelAndTheWindowStays) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    kavro_test::CloseWindow(panel);
    // Control 0 stands for the panel itself. The close box only reports the event, and closing is
    // left to the callback; this one does nothing about it, so the panel is still visible.
    EXPECT_EQ(events(), (std::vector<Event>{{panel, 0, EVENT_CLOSE, 0}}));
    int visible = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1);
}

namespace {
// The callback is a plain function that cannot reach into a test, so the count is kept here and
// the test sets it to 0 before use.
int commitsOfClose = 0;
// Counts commits only, so that other events a click may bring with it do not disturb the number.
int countCommit(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++commitsOfClose;
    return 0;
}
}  // namespace

TEST_F(Controls, WithoutAPanelCallbackTheCloseBoxCommitsTheCloseControl) {
    const int panel = NewPanel(0, "Closable", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 100, 200);
    const int button = NewCtrl(panel, CTRL_COMMAND_BUTTON, "Close", 50, 50);
    InstallCtrlCallback(panel, button, countCommit, nullptr);
    DisplayPanel(panel);
    commitsOfClose = 0;
    kavro_test::CloseWindow(panel);
    EXPECT_EQ(commitsOfClose, 0);  // no close control named yet: nothing happens
    // Names the control by its handle. From here on the close box acts as if that button had been
    // pressed, and its own callback decides what follows.
    SetPanelAttribute(panel, ATTR_CLOSE_CTRL, button);
    kavro_test::CloseWindow(panel);
    EXPECT_EQ(commitsOfClose, 1);
    DiscardPanel(panel);
}

// Fields in the same colours share their drawings in the style's cache; a
// field must still look as Qt draws a spin box of its own, whatever another
// field in another state drew before it.
TEST_F(Controls, ANumericFieldLooksAsItselfWhateverWasDrawnBefore) {
    struct Case {
        const char* what;
        int control;
        int attribute;  // 0: the value
        int value;
    };
    const Case cases[] = {{"a dimmed field", ALL_ENTER, ATTR_DIMMED, 1},
                          {"a field at its minimum", ALL_ENTER, 0, 0},
                          {"a dimmed indicator", ALL_DECIMAL, ATTR_DIMMED, 1}};
    // Raised for each case, so the blue part of the base colour is 201, 202 and 203 in turn, and
    // no case can find drawings left by an earlier one.
    int shade = 0;
    for (const Case& c : cases) {
        const int other = load(PANEL_ALL), panel = load(PANEL_ALL);
        // Colours no field has had yet, the same on both panels.
        QPalette colours = QApplication::palette();
        colours.setColor(QPalette::Base, QColor(250, 250, 200 + ++shade));
        for (int p : {other, panel}) {
            static_cast<QWidget*>(UI_WidgetOf(p, 0))->setPalette(colours);
            // Both fields start at 5, away from the minimum, so the second case differs from the
            // untouched field only by its value of 0.
            SetCtrlVal(p, c.control, 5.0);
            DisplayPanel(p);
        }
        if (c.attribute != 0)
            SetCtrlAttribute(other, c.control, c.attribute, c.value);
        else
            SetCtrlVal(other, c.control, static_cast<double>(c.value));
        // Displaying the panels may already have drawn the fields. Emptying the cache makes the
        // other field, in its other state, the first to fill it.
        QPixmapCache::clear();
        // The picture itself is not needed; grabbing it makes the field draw at once and leave its
        // drawings in the cache.
        static_cast<QWidget*>(UI_WidgetOf(other, c.control))->grab();

        auto* field = static_cast<QDoubleSpinBox*>(UI_WidgetOf(panel, c.control));
        // It shares the field's parent but lives on the stack, so it must be gone before that
        // parent deletes its children. It is, because DiscardPanel leaves the widgets to the event
        // loop, which does not run again before this turn of the loop ends.
        QDoubleSpinBox plain(field->parentWidget());
        plain.setPalette(field->palette());
        plain.setReadOnly(field->isReadOnly());
        plain.setButtonSymbols(field->buttonSymbols());
        plain.setLocale(field->locale());
        // Decimals, range and value go in this order: a spin box rounds its limits and value to
        // its decimals, and holds the value within the range it has at that moment.
        plain.setDecimals(field->decimals());
        plain.setRange(field->minimum(), field->maximum());
        plain.setSuffix(field->suffix());
        plain.setValue(field->value());
        plain.setAlignment(field->alignment());
        plain.setGeometry(field->geometry());
        // A child added to a window already on screen stays hidden until it is shown.
        plain.show();
        EXPECT_EQ(field->grab().toImage(), plain.grab().toImage()) << "after " << c.what;
        DiscardPanel(other);
        DiscardPanel(panel);
    }
}

namespace {
// Discards the panel while the click on its own button is still being handled, the case the next
// test is about.
int discardOwnPanel(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) DiscardPanel(panel);
    return 0;
}
}  // namespace

TEST_F(Controls, APanelMayBeDiscardedFromItsOwnButton) {
    const int panel = load(PANEL_ALL);
    DisplayPanel(panel);
    InstallCtrlCallback(panel, ALL_BOTON, discardOwnPanel, nullptr);
    // Taken before the click, as the handle is of no use afterwards. A QPointer turns null when
    // its widget is deleted, so it can be watched without touching freed memory.
    QPointer<QWidget> window = static_cast<QWidget*>(UI_WidgetOf(panel, 0));
    Click(panel, ALL_BOTON);
    int visible = 0;
    EXPECT_LT(GetPanelAttribute(panel, ATTR_VISIBLE, &visible), 0) << "the handle is gone at once";
    // The button is still handling its click when the panel is discarded, so deleting it there
    // would pull it away from under running code. The widgets go once the event loop runs again,
    // for which the test waits up to two seconds.
    EXPECT_TRUE(kavro_test::PumpUntil([&] { return window.isNull(); }, 2000)) << "the widgets go afterwards";
}
