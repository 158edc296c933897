// Start-up and shutdown of the program: in process (the start-up function
// with real clicks on its windows) and as a child process from a temporary
// copy of the program's folder.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "app/info_screen.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "kavro_uir.h"
#include "lang/text_table.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tests/support/gui_env.h"

KAVRO_GUI_TEST_ENVIRONMENT();

namespace {

const char kLanguageKey[] = "SOFTWARE\\KAVRO\\Language";

// Queues the script on a zero timer before calling the start-up function, so it runs once the
// event loop turns, with the program's windows within reach. The result is the status
// KAVRO_Arranque ends with. A script has to end the program itself, by closing a window or
// clicking a button.
int startWith(const std::function<void()>& script) {
    // Static and writable, so the pointers stay valid after this call returns; the list ends in
    // null as main's does.
    static char name[] = "kavro";
    static char* argv[] = {name, nullptr};
    // If the script fails half way, the loop still ends.
    QTimer safety;
    safety.setSingleShot(true);
    // 99 is none of the statuses the tests expect, so a run ended by this timer fails its status
    // check.
    QObject::connect(&safety, &QTimer::timeout, [] { QuitUserInterface(99); });
    safety.start(15000);
    QTimer::singleShot(0, script);
    return KAVRO_Arranque(1, argv);
}

std::string label(int panel, int control) {
    char text[256];
    GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, text, sizeof text);
    return text;
}

// The text table holds Windows-1252 while Qt's titles are Unicode, so texts are converted before
// they are compared.
QString utf8(const char* cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

// A failed query counts as not visible, which lets the tests poll this while the panel does not
// exist yet.
bool visible(int panel) {
    int v = 0;
    return GetPanelAttribute(panel, ATTR_VISIBLE, &v) == 0 && v == 1;
}

// Hidden windows are passed over, so polling this until it is not null waits for the window to be
// shown.
QWidget* topLevelTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

}  // namespace

// The script only collects values while the window exists; they are compared after the loop has
// ended, because the panel is gone by then.
TEST(Startup, MainWindowIsLabelledFromTheTextTableAndItsCloseBoxEndsWithStatus0) {
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "2"), 0);
    kavro_test::TrayRecorder tray;
    std::string seen[6];
    const int status = startWith([&] {
        // A failed ASSERT returns from the script only, not from the test; the safety timer then
        // ends the loop.
        ASSERT_TRUE(kavro_test::PumpUntil([] { return panelPrincipal > 0 && visible(panelPrincipal); }));
        seen[0] = label(panelPrincipal, PRINCIPAL_PUERTO);
        seen[1] = label(panelPrincipal, PRINCIPAL_ESTADO);
        char menu[128];
        GetMenuBarAttribute(GetPanelMenuBar(panelPrincipal), MENU_INFO, ATTR_MENU_NAME, menu, sizeof menu);
        seen[2] = menu;
        // Starts at -1 so that a value which was not read cannot pass for the closed link's 0.
        int link = -1;
        GetCtrlVal(panelPrincipal, PRINCIPAL_ON_OFF, &link);
        seen[3] = std::to_string(link);
        kavro_test::CloseWindow(panelPrincipal);
    });
    EXPECT_EQ(status, 0);
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(seen[0], etiqueta[TXT_PUERTO]);
    EXPECT_EQ(seen[1], etiqueta[TXT_ESTADO]);
    EXPECT_EQ(seen[2], etiqueta[TXT_INFORMACION]);
    EXPECT_EQ(seen[3], "0") << "the link starts closed";
    ASSERT_FALSE(tray.files().empty());
    EXPECT_EQ(tray.files().front(), "trffc_a.ico");
    EXPECT_EQ(panelPrincipal, 0) << "the main window is discarded at the end";
}

// An address typed before the information screen opens must still be there afterwards, which shows
// that the main window was hidden and shown again with its contents kept.
TEST(Startup, InformationScreenComesAndGoesLeavingTheMainWindowAsItWas) {
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "1"), 0);
    std::string title, program, maker, ip;
    bool mainHiddenMeanwhile = false, mainBack = false;
    const int status = startWith([&] {
        ASSERT_TRUE(kavro_test::PumpUntil([] { return panelPrincipal > 0 && visible(panelPrincipal); }));
        SetCtrlVal(panelPrincipal, PRINCIPAL_IP, "10.1.2.3");
        kavro_test::ChooseMenuItem(panelPrincipal, MENU_INFO);
        QWidget* info = nullptr;
        // The predicate stores the window it finds, so info is set once the wait succeeds.
        ASSERT_TRUE(kavro_test::PumpUntil([&] { return (info = topLevelTitled(utf8(etiqueta[TXT_INFORMACION]))) != nullptr; }));
        mainHiddenMeanwhile = !visible(panelPrincipal);
        title = info->windowTitle().toStdString();
        // Controls are found by object name, "ctrl_" followed by the control's number from the
        // resource header.
        for (QLabel* l : info->findChildren<QLabel*>()) {
            if (l->objectName() == QString("ctrl_%1").arg(INFO_PROGRAMA)) program = l->text().toStdString();
            if (l->objectName() == QString("ctrl_%1").arg(INFO_FABRICANTE)) maker = l->text().toStdString();
        }
        auto* closeButton = info->findChild<QPushButton*>(QString("ctrl_%1").arg(INFO_CERRAR));
        ASSERT_NE(closeButton, nullptr);
        QTest::mouseClick(closeButton, Qt::RightButton);  // only a commit closes it
        EXPECT_TRUE(info->isVisible());
        QTest::mouseClick(closeButton, Qt::LeftButton);
        mainBack = kavro_test::PumpUntil([] { return visible(panelPrincipal); });
        char text[32];
        GetCtrlVal(panelPrincipal, PRINCIPAL_IP, text, sizeof text);
        ip = text;
        kavro_test::RightClick(panelPrincipal, PRINCIPAL_SALIR);  // does not end the program
        kavro_test::Pump(20);
        // The status of 0 has to come from this left click: the right click before it was given 20
        // ms to take effect and must not have ended the loop.
        kavro_test::Click(panelPrincipal, PRINCIPAL_SALIR);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(mainHiddenMeanwhile);
    EXPECT_EQ(title, utf8(etiqueta[TXT_INFORMACION]).toStdString());
    EXPECT_EQ(program, "KAVRO");
    EXPECT_FALSE(maker.empty());
    EXPECT_TRUE(mainBack);
    EXPECT_EQ(ip, "10.1.2.3");
}

// Language "0" makes start-up ask for the language. Quitting there must end the program before the
// main window is shown.
TEST(Startup, QuittingTheLanguageDialogEndsWithStatusMinus1) {
    ASSERT_EQ(WT_RegWriteString(REGKEY_HKLM, kLanguageKey, "Language", "0"), 0);
    bool mainShown = false;
    const int status = startWith([&] {
        QWidget* dialog = nullptr;
        ASSERT_TRUE(kavro_test::PumpUntil([&] { return (dialog = topLevelTitled("Idioma / Language")) != nullptr; }));
        mainShown = panelPrincipal > 0 && visible(panelPrincipal);
        // The button's text may carry an & for its shortcut key, which is removed before
        // comparing.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (QString(b->text()).remove('&') == "Quit") QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(mainShown);
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();  // the dialog stays up by design
}

// ---- The built program as a child process ----

class Program : public ::testing::Test {
protected:
    // A copy of the program's folder without the files a case leaves out.
    void copyBin(const QStringList& leaveOut) {
        ASSERT_TRUE(dir_.isValid());
        const QDir bin(KAVRO_BIN_DIR);
        // Only these names are copied, so a new file the program needs at start has to be added
        // here.
        for (const QString& name : bin.entryList({"kavro", "KAVRO.uir", "language.ini", "*.ico"}, QDir::Files)) {
            if (leaveOut.contains(name)) continue;
            ASSERT_TRUE(QFile::copy(bin.filePath(name), dir_.filePath(name)));
        }
        // The copy must be executable, or run cannot start it.
        QFile::setPermissions(dir_.filePath("kavro"), QFile::permissions(bin.filePath("kavro")));
    }
    // Returns the program's exit code and fills err with its standard error. If the program cannot
    // start or takes over 20 s the result is -1000, which no exit status of 0-255 can equal, and
    // err is left as it was.
    int run(QString* err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Settings go below the temporary folder, so a run neither reads nor changes the user's
        // own.
        env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        env.insert("KAVRO_UNATTENDED", "1");  // messages to stderr instead of a window
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        p.start(dir_.filePath("kavro"), {});
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return -1000;
        }
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QTemporaryDir dir_;
};

TEST_F(Program, WithoutTheLanguageFileEndsWithStatusMinus1) {
    copyBin({"language.ini"});
    QString err;
    // A POSIX exit status keeps only the low eight bits, so -1 arrives as 255.
    EXPECT_EQ(run(&err), 255);
    EXPECT_TRUE(err.contains("File not found")) << err.toStdString();
}

TEST_F(Program, WithoutTheResourceFileSaysWhyAndEndsWithStatus0) {
    copyBin({"KAVRO.uir"});
    QString err;
    EXPECT_EQ(run(&err), 0);
    EXPECT_TRUE(err.contains("KAVRO.uir: file not found")) << err.toStdString();
}
