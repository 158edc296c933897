// Keyboard and look on real panels, headless: a screen opens with the
// keyboard on its Close button, Escape presses that button (and does nothing
// on the main window, which has none), and stale values stay apart from live
// ones in a dark palette too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QTableWidget>
#include <QTest>

#include <cstdlib>
#include <utility>

#include "gui_env.h"
#include "gui_meter.h"
#include "kavro_uir.h"
#include "platform/ui.h"

// Loads panels straight from KAVRO.uir and drives them with Qt test events, with no meter
// attached, so the values shown are those the tests write. Each test loads a panel, finds the Qt
// widget behind a control id with Widget, acts on it, checks it and discards the panel. Where
// focus or cell positions matter, Pump first runs the event loop, because both settle there. The
// Escape test counts commits in a shared counter, and the palette test changes application-wide
// state that it puts back at the end.
KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

using namespace kavro_test;

int commits = 0;
int CountCommit(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++commits;
    return 0;
}

TEST(KeyboardLook, ScreensOpenOnTheCloseButtonAndEscapePressesIt) {
    UsarTablaDeTextos({});
    for (const auto& [resource, close] : {std::pair{PANEL_ESTADO, ESTADO_CERRAR}, std::pair{PANEL_CONFIGURACION, CONFIG_CERRAR},
                                          std::pair{PANEL_TEMPERATURA, TEMPERATURA_CERRAR}}) {
        const int panel = LoadPanel(0, "KAVRO.uir", resource);
        ASSERT_GT(panel, 0) << UI_LastError();
        InstallCtrlCallback(panel, close, CountCommit, nullptr);
        DisplayPanel(panel);
        Pump(50);
        QWidget* window = Widget(panel, 0);
        EXPECT_EQ(window->focusWidget(), Widget(panel, close)) << "panel resource " << resource;
        // Zeroed once the panel is up, so the count covers the Escape alone; exactly 1 also rules
        // out a double press.
        commits = 0;
        QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(commits, 1) << "panel resource " << resource;
        DiscardPanel(panel);
    }
}

TEST(KeyboardLook, EscapeLeavesTheMainWindowAlone) {
    const int panel = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    Pump(50);
    QWidget* window = Widget(panel, 0);
    ASSERT_NE(window->focusWidget(), nullptr);
    EXPECT_NE(qobject_cast<QAbstractButton*>(window->focusWidget()), nullptr);
    QTest::keyClick(window->focusWidget(), Qt::Key_Escape);
    // Runs the event loop so that a close queued by the key would have happened before visibility
    // is checked.
    Pump(20);
    EXPECT_TRUE(window->isVisible());
    DiscardPanel(panel);
}

TEST(KeyboardLook, StaleValuesStandApartInLightAndDarkPalettes) {
    const QPalette original = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x22, 0x25));
    dark.setColor(QPalette::Base, QColor(0x18, 0x1A, 0x1C));
    dark.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
    dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    for (const QPalette& palette : {original, dark}) {
        // Set before the panel is loaded, so its widgets are built under the palette being tested.
        QApplication::setPalette(palette);
        const int panel = LoadPanel(0, "KAVRO.uir", PANEL_ENERGIA);
        ASSERT_GT(panel, 0);
        int page = 0;
        ASSERT_GE(GetPanelHandleFromTabPage(panel, ENERGIA_TAB, 0, &page), 0);
        auto* table = static_cast<QTableWidget*>(Widget(page, ENERGIA_TABLA));
        SetTableCellVal(page, ENERGIA_TABLA, MakePoint(1, 1), 12.5);
        // The attribute goes on the outer panel while the table sits on a tab page with a panel
        // handle of its own, so the mark has to reach down to the page.
        SetPanelAttribute(panel, ATTR_READINGS_STALE, 1);
        const QTableWidgetItem* item = table->item(0, 0);
        ASSERT_NE(item, nullptr);
        const QColor stale = item->foreground().color();
        const QColor live = palette.color(QPalette::Text);
        const QColor ground = palette.color(QPalette::Base);
        // Compares HSL lightness, 0 to 255. In the dark palette the text is 232 and the base (24 +
        // 28) / 2 = 26, so a stale colour passes from 66 to 192.
        auto distance = [](QColor a, QColor b) { return std::abs(a.lightness() - b.lightness()); };
        EXPECT_TRUE(item->font().italic());
        EXPECT_GE(distance(stale, live), 40) << stale.name().toStdString() << " vs " << live.name().toStdString();
        EXPECT_GE(distance(stale, ground), 40) << stale.name().toStdString() << " vs " << ground.name().toStdString();
        DiscardPanel(panel);
    }
    QApplication::setPalette(original);
}

TEST(KeyboardLook, TableCellsAndReadOnlyFieldsAreSelectedAndCopied) {
    UsarTablaDeTextos({});
    const int panel = LoadPanel(0, "KAVRO.uir", PANEL_ENERGIA);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    int page = 0;
    ASSERT_GE(GetPanelHandleFromTabPage(panel, ENERGIA_TAB, 0, &page), 0);
    // Each value names its cell: circuit 2, row 1 holds 21. MakePoint takes column then row, from
    // 1, while QTableWidget::item takes row then column, from 0.
    for (int circuit = 1; circuit <= 3; ++circuit)
        for (int row = 1; row <= 2; ++row) SetTableCellVal(page, ENERGIA_TABLA, MakePoint(circuit, row), circuit * 10 + row);
    auto* table = static_cast<QTableWidget*>(Widget(page, ENERGIA_TABLA));
    Pump(50);
    auto cellCentre = [&](int row, int col) { return table->visualItemRect(table->item(row, col)).center(); };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(0, 1));
    // Shift extends from the cell clicked before: rows 0 to 1 and columns 1 to 2, that is 21, 31,
    // 22 and 32.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(1, 2));
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QString rowHead = table->verticalHeaderItem(0)->text(), rowHead2 = table->verticalHeaderItem(1)->text();
    const QString expected = "\t2\t3\n" + rowHead + "\t" + table->item(0, 1)->text() + "\t" + table->item(0, 2)->text() +
                             "\n" + rowHead2 + "\t" + table->item(1, 1)->text() + "\t" + table->item(1, 2)->text() + "\n";
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected.toStdString());
    // The expected text is built from the table itself, so this fixed value, circuit 2 in row 2,
    // shows that the cells are filled and have two decimals.
    EXPECT_NE(QApplication::clipboard()->text().indexOf("22.00"), -1);

    // A read-only total: selected with the mouse and copied.
    SetCtrlVal(panel, ENERGIA_TOTAL_1, 1234.5);
    auto* field = Widget(panel, ENERGIA_TOTAL_1)->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::mouseDClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    // Makes the selection the whole text, whatever part the double click picked.
    field->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_NE(QApplication::clipboard()->text().indexOf("1234"), -1) << QApplication::clipboard()->text().toStdString();
    DiscardPanel(panel);
}

}  // namespace
