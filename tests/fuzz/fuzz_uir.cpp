// The panel resource loader on any file: it builds the panels the file
// describes (headless) or refuses them with a load error, within the limits
// of the loader, and discards what it built.
#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/ui.h"
#include "temp_folder.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char name[] = "fuzz_uir";
    static char* argv[] = {name, nullptr};
    check(InitUserInterface(1, argv) == 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (5 << 20)) return 0;
    static const std::string path = fuzz::TempFolder() + "/panels.uir";
    static long run = 0;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The loader keeps a parsed file until its time or size changes: give
    // every input a time of its own.
    const timespec times[2] = {{++run, 0}, {run, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);

    // The panels the file lists (three at most), by their resource numbers.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QJsonArray panels = doc.object().value("panels").toArray();
    for (qsizetype i = 0; i < panels.size() && i < 3; ++i) {
        const int resource = panels.at(i).toObject().value("resource").toInt();
        const int panel = LoadPanel(0, path.c_str(), resource);
        if (panel > 0) {
            check(DiscardPanel(panel) == 0);
        } else {
            check(UI_LastError() != nullptr && std::strlen(UI_LastError()) > 0);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
