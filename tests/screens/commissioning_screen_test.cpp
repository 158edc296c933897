// The commissioning window on real widgets, headless, opened from the Tools
// menu over the main window's link to kavro-sim wired wrong on known
// circuits: the table's verdicts, Stop, a withheld read, the marks, saving
// the report, and another language's texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/commissioning.h"
#include "app/main_window.h"
#include "gui_env.h"
#include "gui_meter.h"
#include "kavro_uir.h"
#include "lang/labels.h"
#include "lang/language_file.h"
#include "lang/text_table.h"
#include "link/engine.h"
#include "link/link_control.h"
#include "link/link_settings.h"
#include "link/timing.h"
#include "platform/ui.h"
#include "screens/commissioning_rows.h"
#include "sim_process.h"

// Works the commissioning window as an operator would, with mouse clicks and keys, and reads the
// results back from its widgets, which are found by object name. The fixture loads the main panel
// in language 2, shortens the link's pauses and answers the file dialog from chosenPath. A test
// starts a simulator with chosen wiring, opens the window from the menu, lets CheckFor run a check
// up to a number of reads, and compares the table with the progress line. The simulator must be
// connected before CheckFor, or no reads arrive.
KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

using namespace kavro_test;

// Searched afresh at each call and limited to visible windows, so a closed or hidden one gives
// null and no stale pointer is kept.
QWidget* Window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "commissioningWindow" && w->isVisible()) return w;
    return nullptr;
}

template <class T>
T* Child(const char* name) {
    // A missing window or widget is reported under the name asked for, and the caller gets null.
    T* c = Window() != nullptr ? Window()->findChild<T*>(name) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

std::string Utf8(const QString& s) { return s.toStdString(); }

std::string Progress() { return Utf8(Child<QLabel>("progress")->text()); }

std::string Cell(int circuit, int column) {
    // Circuits count from 1 and rows from 0: circuit 3 is row 2. A cell without an item reads as
    // empty text.
    QTableWidgetItem* item = Child<QTableWidget>("circuits")->item(circuit - 1, column);
    return item != nullptr ? Utf8(item->text()) : "";
}

std::string Heading(int column) {
    QTableWidgetItem* item = Child<QTableWidget>("circuits")->horizontalHeaderItem(column);
    return item != nullptr ? Utf8(item->text()) : "";
}

void Press(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }

void SelectCircuit(int circuit) {
    auto* table = Child<QTableWidget>("circuits");
    QTableWidgetItem* item = table->item(circuit - 1, 0);
    ASSERT_NE(item, nullptr);
    // The row must be scrolled into view first: the click goes to the viewport at the item's
    // rectangle, which lies outside the visible area for a row further down.
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
}

// Chooses a mark for the selected circuit with the arrow keys.
void ChooseMark(int index) {
    auto* mark = Child<QComboBox>("mark");
    // The keys go to the focused list and move it one entry at a time, so from 0 to 2 takes two
    // Down presses. The index must be an entry of the list, since the loops end only on reaching
    // it.
    mark->setFocus();
    while (mark->currentIndex() < index) QTest::keyClick(mark, Qt::Key_Down);
    while (mark->currentIndex() > index) QTest::keyClick(mark, Qt::Key_Up);
}

// The number of reads a stopped or finished check rests on, from its line.
int ReadsIn(const std::string& line) {
    // The first number before the word counts: "2 reads, 1 failed, not counted" gives 2. A line
    // without such a number gives -1, which no real count can equal.
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(R"(\(?(\d+) (reads|Lesungen))"))) return -1;
    return std::stoi(m[1]);
}

std::string FileText(const std::string& path) {
    // Binary mode keeps the bytes as written, and a file that cannot be opened gives empty text,
    // so the searches in it fail.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file dialog hook is a plain function and can capture nothing, so a test leaves its path here
// before it presses save.
std::string chosenPath;
int ChooseFile(int, const char*, char* path, std::size_t size) {
    std::strncpy(path, chosenPath.c_str(), size - 1);
    return 1;
}

class CommissioningWindow : public ::testing::Test {
protected:
    void SetUp() override {
        UseLanguage(2);
        panelPrincipal = LoadPanel(0, "KAVRO.uir", PANEL_PRINCIPAL);
        ASSERT_GT(panelPrincipal, 0) << UI_LastError();
        // The panel's texts come from the table in force, so the language has to be set before
        // this call.
        KAVRO_Poner_Etiquetas_PRINCIPAL(panelPrincipal, etiqueta);
        DisplayPanel(panelPrincipal);
        TiemposModbus fast = TIEMPOS_MODBUS;
        fast.pausa = fast.pausaTrasEscrituraTCP = 0.005;
        Pruv_Modbus_FijarTiempos(&fast);
        UI_SetFileSelectHook(ChooseFile);
    }
    void TearDown() override {
        // The check goes first, while the main panel and the simulator it reads from are still
        // there.
        Pruv_CerrarComprobacion();
        UI_SetFileSelectHook(nullptr);
        CerrarTodo({}, panelPrincipal, sim);
        panelPrincipal = 0;
        Pruv_Modbus_FijarTiempos(nullptr);
    }
    // The shipped language file's texts in language n, as chosen in the menu.
    static void UseLanguage(int n) {
        Pruv_GuardarIdioma(n);
        char** table = nullptr;
        // On failure this returns at once, so a table that was not built is never put in force.
        ASSERT_EQ(Pruv_ConstruirTablaIdioma(n, &table), 1);
        Pruv_PonerTablaEnVigor(table, n);
    }
    void StartSim(const std::vector<std::string>& args) {
        ASSERT_TRUE(sim.start(args, false, true)) << sim.error();
        ASSERT_TRUE(ConectarAlSimulador(sim));
    }
    static void Open() {
        ChooseMenuItem(panelPrincipal, MENU_HERRAMIENTAS_COMPROBACION);
        ASSERT_TRUE(PumpUntil([] { return Window() != nullptr; }));
    }
    // Start, then Stop once `reads` reads have been taken.
    static void CheckFor(int reads, const char* word = "reads") {
        Press("start");
        // The progress line is polled for text such as "3 reads"; the word has to be the one the
        // language in force uses. Another read may finish before Stop takes effect, so a test that
        // needs the exact number takes it from the stopped line.
        const std::string wanted = std::to_string(reads) + " " + word;
        ASSERT_TRUE(PumpUntil([&] { return Progress().find(wanted) != std::string::npos; }, 15000)) << Progress();
        Press("stop");
    }
    SimProcess sim;
};

TEST_F(CommissioningWindow, EachWiringMistakeOnItsCircuitEveryOtherGoodAndStopEndsTheReads) {
    Open();
    // With the link off the window says what to do, and reads nothing.
    Press("start");
    EXPECT_EQ(Progress(), "The link is off: switch it on in the main window, then press Start.");

    // Seven circuits are wired wrong and the other 26 are good. Of the seven, 3, 5, 7 and 13 come
    // out suspect and 9, 11 and 15 as no load: 26 + 4 + 3 = 33.
    StartSim({"--wiring", "3=reversed,5=other-phase,7=wrong-rating,9=open,11=unused,13=production,15=live-and-neutral"});
    CheckFor(3);
    const std::string stopped = Progress();
    EXPECT_EQ(stopped.rfind("STOPPED EARLY by the operator after ", 0), 0u) << stopped;
    const int reads = ReadsIn(stopped);
    EXPECT_GE(reads, 3) << stopped;
    EXPECT_NE(stopped.find("Not passed: 26 good, 4 suspect, 3 no load, 0 not checked."), std::string::npos) << stopped;
    // Stopped means no more requests.
    const std::size_t requests = sim.requests().size();
    // Long enough for a check still running to send something: the simulator's request count must
    // not move.
    Pump(1500);
    EXPECT_EQ(sim.requests().size(), requests);
    EXPECT_EQ(Progress(), stopped);

    const std::map<int, std::string> expected = {{3, "suspect"},  {5, "suspect"},  {7, "suspect"},  {9, "no load"},
                                                 {11, "no load"}, {13, "suspect"}, {15, "no load"}};
    for (int c = 1; c <= 33; ++c) {
        const auto e = expected.find(c);
        EXPECT_EQ(Cell(c, COL_VEREDICTO), e == expected.end() ? "good" : e->second) << "circuit " << c;
        // A read covers all the circuits, so each row shows the same number of reads as the
        // progress line.
        EXPECT_EQ(Cell(c, COL_LECTURAS), std::to_string(reads)) << "circuit " << c;
    }
    // The reasons in plain words, with the numbers.
    EXPECT_NE(Cell(3, COL_MOTIVO).find("on backwards"), std::string::npos) << Cell(3, COL_MOTIVO);
    EXPECT_NE(Cell(5, COL_MOTIVO).find("another phase"), std::string::npos) << Cell(5, COL_MOTIVO);
    EXPECT_NE(Cell(7, COL_MOTIVO).find("the rating is wrong"), std::string::npos) << Cell(7, COL_MOTIVO);
    EXPECT_NE(Cell(9, COL_MOTIVO).find("no current at all"), std::string::npos) << Cell(9, COL_MOTIVO);
    EXPECT_NE(Cell(15, COL_MOTIVO).find("about 0 A"), std::string::npos) << Cell(15, COL_MOTIVO);
    // Wired backwards, circuit 3 has negative power at every read, so its count of negatives
    // equals the reads; circuit 1 has none.
    EXPECT_EQ(Cell(3, COL_NEGATIVAS), std::to_string(reads));
    EXPECT_EQ(Cell(3, COL_POTENCIA)[0], '-');
    EXPECT_EQ(Cell(1, COL_NEGATIVAS), "0");
    EXPECT_EQ(Cell(1, COL_MOTIVO).rfind("power factor 0.", 0), 0u) << Cell(1, COL_MOTIVO);
    // The verdict is said in words where its colour shows.
    auto* table = Child<QTableWidget>("circuits");
    // Rows 2 and 0 are circuits 3 and 1, one suspect and one good.
    EXPECT_NE(table->item(2, COL_VEREDICTO)->background().color(), table->item(0, COL_VEREDICTO)->background().color());

    // The selected circuit's readings, one point per read.
    SelectCircuit(3);
    EXPECT_EQ(Utf8(Child<QLabel>("readingsLabel")->text()), "Circuit 3 over the check (gaps: failed reads)");
    EXPECT_EQ(Utf8(Child<QLabel>("markLabel")->text()), "Mark of circuit 3");
}

TEST_F(CommissioningWindow, MarksChangeTheVerdictsAndTheReportKeepsThemWithSiteAndNotes) {
    StartSim({"--wiring", "13=production,33=unused", "--frozen"});
    Open();
    CheckFor(2);
    // Before any mark, production looks like a mistake and an unused circuit like a missing load;
    // the marks below settle both.
    EXPECT_EQ(Cell(13, COL_VEREDICTO), "suspect");
    EXPECT_EQ(Cell(33, COL_VEREDICTO), "no load");

    SelectCircuit(13);
    ChooseMark(1);
    EXPECT_EQ(Cell(13, COL_MARCA), "production, negative power expected");
    EXPECT_EQ(Cell(13, COL_VEREDICTO), "good");
    SelectCircuit(33);
    ChooseMark(2);
    EXPECT_EQ(Cell(33, COL_VEREDICTO), "not checked");
    EXPECT_EQ(Cell(33, COL_MOTIVO), "marked not used");
    // Not used but carrying current is suspect.
    SelectCircuit(1);
    ChooseMark(2);
    EXPECT_EQ(Cell(1, COL_VEREDICTO), "suspect");
    EXPECT_NE(Cell(1, COL_MOTIVO).find("marked not used, but"), std::string::npos);
    // Back to the first mark: the verdict is worked out again from the same reads, without a new
    // check.
    ChooseMark(0);
    EXPECT_EQ(Cell(1, COL_VEREDICTO), "good");
    // The result line follows the marks.
    EXPECT_NE(Progress().find("Passed: 32 good, 0 suspect, 0 no load, 1 not checked."), std::string::npos) << Progress();

    // Taken now, because saving replaces this line with the names of the files. The CSV is checked
    // against it below.
    const int reads = ReadsIn(Progress());
    // Typed, the letter outside ASCII as an input method puts it in.
    auto* site = Child<QLineEdit>("site");
    QTest::keyClicks(site, "Planta S");
    site->insert(QString::fromUtf8("ü"));
    // The angle brackets, and the ampersand in the notes, must reach the HTML report escaped.
    QTest::keyClicks(site, "d <B>");
    QTest::keyClicks(Child<QLineEdit>("notes"), "CT 13 & 33 checked");
    const std::string folder = GuiEnvironment::WorkDir();
    chosenPath = folder + "/plant.html";
    Press("save");
    const std::string html = FileText(folder + "/plant.html");
    const std::string csv = FileText(folder + "/plant.csv");
    EXPECT_NE(html.find("Planta Süd &lt;B&gt;"), std::string::npos);
    EXPECT_NE(html.find("CT 13 &amp; 33 checked"), std::string::npos);
    EXPECT_NE(html.find("Production (negative power expected): 13<br>"), std::string::npos);
    EXPECT_NE(html.find("Not used: 33<br>"), std::string::npos);
    EXPECT_NE(html.find("stopped by the operator after"), std::string::npos);
    // Circuit 13 went from suspect to good and 33 from no load to not checked, so 31 good became
    // 32, and 32 + 1 = 33.
    EXPECT_NE(html.find("passed: 32 good, 0 suspect, 0 no load, 1 not checked"), std::string::npos);
    // One heading line and one line for each read: 2 reads make 3 lines.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), reads + 1);
    EXPECT_EQ(csv.rfind("time,elapsed_s,result,voltage_V,", 0), 0u);
    EXPECT_EQ(Progress(), "Report saved: " + folder + "/plant.html and the readings: " + folder + "/plant.csv");

    // A file that cannot be written is said, and nothing of it stays.
    PopupRecorder popups;
    chosenPath = folder + "/missing/r.html";
    Press("save");
    ASSERT_EQ(popups.seen().size(), 1u);
    // The HTML path was chosen but the message names the CSV beside it, so the readings are the
    // part that fails first.
    EXPECT_EQ(popups.seen()[0].message.rfind(folder + "/missing/r.csv could not be written (nothing of it was saved): ", 0), 0u)
        << popups.seen()[0].message;
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

TEST_F(CommissioningWindow, AWithheldReadIsShownAsFailedAndNeverCounted) {
    // Requests 1-6 read the configuration; request 9 is the first read's power block.
    StartSim({"--wiring", "none", "--exception-at", "74", "--faults-from", "9", "--faults-until", "9"});
    Open();
    CheckFor(2);
    const std::string stopped = Progress();
    // The failed read stands beside the two good ones and is not one of them, so the rows below
    // show 2, not 3.
    EXPECT_NE(stopped.find("2 reads, 1 failed, not counted"), std::string::npos) << stopped;
    const std::string failed = Utf8(Child<QPlainTextEdit>("failedReads")->toPlainText());
    // The line gives the time into the check, under one second here, then the register block that
    // was asked for and the exception code.
    EXPECT_TRUE(std::regex_search(failed, std::regex(R"(\(0\.\d s\): registers 74-139: exception 04 )"))) << failed;
    for (int c = 1; c <= 33; ++c) {
        EXPECT_EQ(Cell(c, COL_VEREDICTO), "good") << c;
        EXPECT_EQ(Cell(c, COL_LECTURAS), "2") << c;
    }
}

TEST_F(CommissioningWindow, GermanShowsItsOwnTextsAndDecimalCommas) {
    UseLanguage(3);
    // SetUp has already labelled the main panel in language 2, so it is labelled again from the
    // new table; the window is opened later and takes its texts from that table.
    KAVRO_Poner_Etiquetas_PRINCIPAL(panelPrincipal, etiqueta);
    StartSim({"--wiring", "2=reversed", "--frozen"});
    Open();
    EXPECT_EQ(Utf8(Window()->windowTitle()), "Inbetriebnahmeprüfung");
    EXPECT_EQ(Heading(COL_VEREDICTO), "Urteil");
    // Captions carry their keyboard mnemonic.
    EXPECT_EQ(Utf8(Child<QPushButton>("stop")->text().remove('&')), "Stopp");
    CheckFor(2, "Lesungen");
    EXPECT_EQ(Progress().rfind("VORZEITIG ANGEHALTEN vom Bediener nach ", 0), 0u) << Progress();
    EXPECT_NE(Progress().find("Nicht bestanden: 32 gut, 1 verdächtig, 0 ohne Last, 0 nicht geprüft."), std::string::npos)
        << Progress();
    EXPECT_EQ(Cell(1, COL_VEREDICTO), "gut");
    EXPECT_EQ(Cell(2, COL_VEREDICTO), "verdächtig");
    EXPECT_EQ(Cell(2, COL_MARCA), "Verbrauch");
    EXPECT_NE(Cell(2, COL_MOTIVO).find("verkehrt herum"), std::string::npos) << Cell(2, COL_MOTIVO);
    // The whole cell must match, so "0,95" would pass and "0.95" would not.
    EXPECT_TRUE(std::regex_match(Cell(1, COL_FACTOR), std::regex(R"(0,\d\d)"))) << Cell(1, COL_FACTOR);
    EXPECT_EQ(Cell(1, COL_MOTIVO).rfind("Leistungsfaktor 0,", 0), 0u) << Cell(1, COL_MOTIVO);
}

}  // namespace
