// Controls a window builds at run time for a tool of its own (a list of
// devices, lines of traffic, a Pause button), the names tools find them by,
// and a sizable window whose controls follow its size: on real widgets.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>

#include "tests/platform/ui_qt_fixture.h"

using namespace ui_fixture;

namespace {

// Gives each test an empty event list and a fresh panel, 300 high and 400 wide, to build its
// controls on. If the panel cannot be made, the ASSERT in SetUp keeps the test body from running.
class BuiltControls : public ::testing::Test {
protected:
    void SetUp() override {
        events().clear();
        panel_ = NewPanel(0, "Tool", VAL_AUTO_CENTER, VAL_AUTO_CENTER, 300, 400);
        ASSERT_GT(panel_, 0);
    }
    void TearDown() override {
        DiscardPanel(panel_);
        // Discarding a panel leaves its widgets to be deleted from the event loop, so one turn of
        // it lets them go before the next test looks through the top-level windows.
        kavro_test::Pump(1);
    }
    // The cast is unchecked: T has to be the class the control is really built from, such as
    // QPlainTextEdit for a text box or QTableWidget for a list.
    template <class T>
    T* widget(int control) {
        return static_cast<T*>(UI_WidgetOf(panel_, control));
    }
    int panel_ = 0;
};

TEST_F(BuiltControls, TextBoxAppendsKeepsItsLastLinesAndCopiesTheSelectionOrAll) {
    const int box = NewCtrl(panel_, CTRL_TEXT_BOX, "", 10, 10);
    ASSERT_GT(box, 0);
    // Three appends bring four lines, because the second holds a line break of its own. The limit
    // counts lines and not calls, so only "one" has to go.
    ASSERT_EQ(SetCtrlAttribute(panel_, box, ATTR_MAX_LINES, 3), 0);
    UI_TextBoxAppend(panel_, box, "one");
    UI_TextBoxAppend(panel_, box, "two\nthree \x80");
    UI_TextBoxAppend(panel_, box, "four");
    char text[64] = "";
    ASSERT_EQ(GetCtrlVal(panel_, box, text, sizeof text), 0);
    EXPECT_STREQ(text, "two\nthree \x80\nfour") << "the oldest line went; Windows-1252 both ways";
    std::size_t length = 0;
    ASSERT_EQ(UI_TextBoxLength(panel_, box, &length), 0);
    // The length is in bytes of the Windows-1252 text, without the terminator: 3 + 1 + 7 + 1 + 4 =
    // 16 here. In UTF-8 the same text would take 18, as the euro sign needs three bytes.
    EXPECT_EQ(length, std::string(text).size());
    EXPECT_TRUE(widget<QPlainTextEdit>(box)->isReadOnly());

    // Nothing is selected yet, so the whole text is copied. The clipboard holds Unicode, hence the
    // comparison with the euro sign decoded from UTF-8.
    ASSERT_EQ(UI_TextBoxCopy(panel_, box), 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("two\nthree \xE2\x82\xAC\nfour"));
    // A selection across two lines copies as two lines.
    QTextCursor c = widget<QPlainTextEdit>(box)->textCursor();
    // Positions lie between characters and a line break counts as one, so 1 to 6 takes in "wo",
    // the break and "th". Qt gives the break in a selection as a paragraph separator (U+2029),
    // which has to reach the clipboard as a plain newline.
    c.setPosition(1);
    c.setPosition(6, QTextCursor::KeepAnchor);
    widget<QPlainTextEdit>(box)->setTextCursor(c);
    UI_TextBoxCopy(panel_, box);
    EXPECT_EQ(QApplication::clipboard()->text(), "wo\nth");

    SetCtrlVal(panel_, box, "");
    GetCtrlVal(panel_, box, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(BuiltControls, ListShowsRowsUnderHeadingsAndReportsTheOperatorsRow) {
    const int list = NewCtrl(panel_, CTRL_LIST, "", 10, 10);
    ASSERT_GT(list, 0);
    InstallCtrlCallback(panel_, list, record, nullptr);
    const char* headings[] = {"Device", "Descripci\xF3n", "Path"};
    ASSERT_EQ(UI_ListSetColumns(panel_, list, headings, 3), 0);
    const char* first[] = {"/dev/ttyS0", "", ""};
    // The count passed with this row must be 2, the real size of the array; a count of 3 would
    // read past its end.
    const char* second[] = {"/dev/ttyUSB0", "FT232R"};  // the missing cell is empty
    UI_ListAddRow(panel_, list, first, 3);
    UI_ListAddRow(panel_, list, second, 2);
    // Starts at 0, a valid row, so that -1 can only come from the call.
    int row = 0;
    ASSERT_EQ(GetCtrlVal(panel_, list, &row), 0);
    EXPECT_EQ(row, -1) << "nothing selected yet";
    char cell[32] = "";
    // The point is column first, then row. Columns count from 1 and row 0 holds the headings, so
    // the first device is in row 1, whereas the value of the list counts its rows from 0.
    UI_GetTableCellText(panel_, list, MakePoint(2, 0), cell, sizeof cell);
    EXPECT_STREQ(cell, "Descripci\xF3n");
    UI_GetTableCellText(panel_, list, MakePoint(1, 2), cell, sizeof cell);
    EXPECT_STREQ(cell, "/dev/ttyUSB0");
    // The buffer still holds "/dev/ttyUSB0" from the call before, so the empty string shows that
    // the missing cell was really read.
    UI_GetTableCellText(panel_, list, MakePoint(3, 2), cell, sizeof cell);
    EXPECT_STREQ(cell, "");

    DisplayPanel(panel_);
    auto* table = widget<QTableWidget>(list);
    // The model counts from 0, so this is the second device in its second column. Clicking away
    // from the first column shows that any cell selects its row. The rectangle is in the
    // viewport's coordinates, and the viewport is what receives the mouse in a scrolling widget.
    const QRect second2 = table->visualRect(table->model()->index(1, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, second2.center());
    EXPECT_EQ(events(), (std::vector<Event>{{panel_, list, EVENT_COMMIT, 1}})) << "the whole row, once";
    ASSERT_EQ(SetCtrlVal(panel_, list, 0), 0);
    GetCtrlVal(panel_, list, &row);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(events().size(), 1u) << "the program's selection raises no commit";
    ClearListCtrl(panel_, list);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->columnCount(), 3) << "the headings stay";
}

TEST_F(BuiltControls, Utf8ControlsTakeAndGiveTextsWindows1252CannotHold) {
    const int ring = NewCtrl(panel_, CTRL_RING, "", 10, 10);
    const int field = NewCtrl(panel_, CTRL_STRING, "", 50, 10);
    // The attribute comes before any text: without it the bytes would be taken as Windows-1252,
    // and the three bytes of the arrow would turn into three separate characters.
    for (int c : {ring, field}) ASSERT_EQ(SetCtrlAttribute(panel_, c, ATTR_UTF8, 1), 0);
    InsertListItem(panel_, ring, -1, "COM3 \xE2\x86\x92 /dev/pts/7", 3);
    EXPECT_EQ(widget<QComboBox>(ring)->currentText(), QString::fromUtf8("COM3 \xE2\x86\x92 /dev/pts/7"));
    // The literal is split before the d, itself a hex digit, which would otherwise join the escape
    // before it.
    SetCtrlVal(panel_, field, "/dev/serial/by-id/usb-\xC5\x81\xC3\xB3" "d\xC5\xBA");
    char back[64] = "";
    GetCtrlVal(panel_, field, back, sizeof back);
    EXPECT_STREQ(back, "/dev/serial/by-id/usb-\xC5\x81\xC3\xB3" "d\xC5\xBA");
}

TEST_F(BuiltControls, OneCaptionToggleStaysDownKeepsItsCaptionAndHasALetter) {
    const int pause = NewCtrl(panel_, CTRL_TOGGLE_BUTTON, "Pause", 10, 10);
    ASSERT_GT(pause, 0);
    InstallCtrlCallback(panel_, pause, record, nullptr);
    DisplayPanel(panel_);
    auto* button = widget<QPushButton>(pause);
    EXPECT_TRUE(button->isCheckable());
    // In Qt the & marks the letter that works the button with Alt. It belongs to the widget's text
    // only: the caption read back below through ATTR_LABEL_TEXT comes without it.
    EXPECT_EQ(button->text(), "&Pause") << "a letter of its own: its caption does not change";
    kavro_test::Click(panel_, pause);
    kavro_test::Click(panel_, pause);
    // As with any toggle, the left click comes before the change.
    EXPECT_EQ(events(), (std::vector<Event>{{panel_, pause, EVENT_LEFT_CLICK, 0},
                                            {panel_, pause, EVENT_COMMIT, 1},
                                            {panel_, pause, EVENT_LEFT_CLICK, 1},
                                            {panel_, pause, EVENT_COMMIT, 0}}));
    SetCtrlVal(panel_, pause, 1);
    EXPECT_TRUE(button->isChecked());
    char caption[16] = "";
    GetCtrlAttribute(panel_, pause, ATTR_LABEL_TEXT, caption, sizeof caption);
    EXPECT_STREQ(caption, "Pause");
}

TEST_F(BuiltControls, ToolsFindPanelsAndControlsByTheirNames) {
    const int button = NewCtrl(panel_, CTRL_COMMAND_BUTTON, "Close", 10, 10);
    ASSERT_EQ(SetPanelAttribute(panel_, ATTR_AUTOMATION_NAME, "toolWindow"), 0);
    ASSERT_EQ(SetCtrlAttribute(panel_, button, ATTR_AUTOMATION_NAME, "close"), 0);
    DisplayPanel(panel_);
    QWidget* found = nullptr;
    // The window is looked up as an outside tool would do it, by object name among the top-level
    // widgets and without using the panel handle.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "toolWindow") found = w;
    ASSERT_NE(found, nullptr);
    // findChild matches both class and name, so this also shows that the control is a real
    // QPushButton inside that window.
    EXPECT_EQ(found->findChild<QPushButton*>("close"), UI_WidgetOf(panel_, button));
    char name[16] = "";
    GetCtrlAttribute(panel_, button, ATTR_AUTOMATION_NAME, name, sizeof name);
    EXPECT_STREQ(name, "close");
}

TEST_F(BuiltControls, ASizableWindowGrowsAndItsAnchoredControlsFollow) {
    const int box = NewCtrl(panel_, CTRL_TEXT_BOX, "", 10, 10);
    // On a panel 400 wide and 300 high, the box runs from 10 to 390 across and from 10 to 250
    // down, just above the buttons at 260. NewCtrl takes the top before the left.
    SetCtrlAttribute(panel_, box, ATTR_WIDTH, 380);
    SetCtrlAttribute(panel_, box, ATTR_HEIGHT, 240);
    const int left = NewCtrl(panel_, CTRL_COMMAND_BUTTON, "Clear", 260, 10);
    const int right = NewCtrl(panel_, CTRL_COMMAND_BUTTON, "Close", 260, 300);
    const int still = NewCtrl(panel_, CTRL_TEXT_MSG, "Heading", 2, 10);
    // The heading is left out on purpose: a control without an anchor must keep its place when the
    // window grows.
    const struct {
        int control, anchor;
    } anchors[] = {{box, ANCHOR_GROWS_WIDE | ANCHOR_GROWS_TALL},
                   {left, ANCHOR_MOVES_DOWN},
                   {right, ANCHOR_MOVES_DOWN | ANCHOR_MOVES_RIGHT}};
    for (const auto& a : anchors) ASSERT_EQ(SetCtrlAttribute(panel_, a.control, ATTR_ANCHOR, a.anchor), 0);
    ASSERT_EQ(SetPanelAttribute(panel_, ATTR_SIZABLE, 1), 0);
    DisplayPanel(panel_);
    auto* window = static_cast<QWidget*>(UI_WidgetOf(panel_, 0));
    const QSize before = window->size();
    window->resize(before + QSize(100, 50));
    // A window system may apply a new size later, so the test waits for the size itself before it
    // reads any geometry.
    EXPECT_TRUE(kavro_test::PumpUntil([&] { return window->size() == before + QSize(100, 50); }));
    auto geometry = [&](int control) { return static_cast<QWidget*>(UI_WidgetOf(panel_, control))->geometry(); };
    // The window grew by 100 by 50. The box goes from 380 by 240 to 480 by 290, the left button
    // only moves down from 260 to 310, and the right one also moves from 300 to 400 across.
    EXPECT_EQ(geometry(box), QRect(10, 10, 480, 290));
    EXPECT_EQ(geometry(left).topLeft(), QPoint(10, 310));
    EXPECT_EQ(geometry(right).topLeft(), QPoint(400, 310));
    EXPECT_EQ(geometry(still).topLeft(), QPoint(10, 2));
    // Never smaller than it was built.
    window->resize(before - QSize(100, 100));
    // The size asked for must not be reached, so there is no condition to wait for; the loop just
    // runs for a while.
    kavro_test::Pump(20);
    EXPECT_GE(window->width(), before.width());
    EXPECT_GE(window->height(), before.height());
    // Back at the smallest size the box has exactly its built size again, so growing and shrinking
    // leave no remainder.
    EXPECT_EQ(geometry(box).size(), QSize(380, 240));
}

TEST_F(BuiltControls, ATimerBuiltAtRunTimeWaitsToBeEnabled) {
    const int timer = NewCtrl(panel_, CTRL_TIMER, "", 0, 0);
    ASSERT_GT(timer, 0);
    InstallCtrlCallback(panel_, timer, record, nullptr);
    SetCtrlAttribute(panel_, timer, ATTR_INTERVAL, 0.01);
    // The timer has an interval and a callback but was never enabled. The wait gives one that ran
    // from its creation the chance to tick and be noticed.
    kavro_test::Pump(50);
    EXPECT_TRUE(events().empty());
    SetCtrlAttribute(panel_, timer, ATTR_ENABLED, 1);
    EXPECT_TRUE(kavro_test::PumpUntil([] { return !events().empty(); }));
    EXPECT_EQ(events()[0].event, EVENT_TIMER_TICK);
}

}  // namespace

namespace {

// Uses no fixture: it loads its panel from a file it writes itself, and discards it at the end.
TEST(ResourceControls, ATextBoxAListAndAOneCaptionToggleLoadFromTheResourceFile) {
    const std::string path = kavro_test::GuiEnvironment::WorkDir() + "/tools.uir";
    // The stream is a temporary, destroyed at the end of this statement. That closes the file, so
    // its text is complete on disk before LoadPanel reads it.
    std::ofstream(path) << R"({"format": "KAVRO panels 1", "panels": [{"resource": 1, "title": "Tools", "controls": [
      {"id": 1, "kind": "textbox", "top": 10, "left": 10, "max_lines": 2},
      {"id": 2, "kind": "list", "top": 10, "left": 200, "column_labels": [{"en": "Device", "es": "Dispositivo"}, "Path"]},
      {"id": 3, "kind": "toggle", "one_caption": true, "label": "Pause", "top": 250, "left": 10}]}]})";
    const int panel = LoadPanel(0, path.c_str(), 1);
    ASSERT_GT(panel, 0) << UI_LastError();
    int lines = 0;
    GetCtrlAttribute(panel, 1, ATTR_MAX_LINES, &lines);
    EXPECT_EQ(lines, 2);
    char heading[16] = "";
    // The second heading is checked because it is a plain string in the resource; the first has
    // one text per language, and what it shows would depend on the language in use.
    UI_GetTableCellText(panel, 2, MakePoint(2, 0), heading, sizeof heading);
    EXPECT_STREQ(heading, "Path");
    char caption[16] = "";
    GetCtrlAttribute(panel, 3, ATTR_LABEL_TEXT, caption, sizeof caption);
    EXPECT_STREQ(caption, "Pause");
    EXPECT_TRUE(static_cast<QPushButton*>(UI_WidgetOf(panel, 3))->isCheckable());
    DiscardPanel(panel);
}

}  // namespace
