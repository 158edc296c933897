// The file selection pop-up: the desktop's own file dialog.
#include <QFile>
#include <QFileDialog>

#include "platform/ui_qt_internal.h"

namespace {
FileSelectHookPtr fileSelectHook = nullptr;
}  // namespace

void UI_SetFileSelectHook(FileSelectHookPtr hook) { fileSelectHook = hook; }

int FileSelectPopup(const char* defaultName, const char* filter, const char* title, int save, char* path,
                    std::size_t size) {
    if (path == nullptr || size == 0) return -1;
    // The hook is asked before the toolkit check, so it can answer without a QApplication. Its
    // return value reaches the caller unchanged; the default name and the filter are not passed to
    // it.
    if (fileSelectHook != nullptr) return fileSelectHook(save, title != nullptr ? title : "", path, size);
    if (!uiqt::applicationReady()) return -1;
    const QString caption = uiqt::fromCp1252(title);
    const QString start = defaultName != nullptr ? QFile::decodeName(defaultName) : QString();
    const QString filters = uiqt::fromCp1252(filter);
    const QString chosen = save != 0 ? QFileDialog::getSaveFileName(nullptr, caption, start, filters)
                                     : QFileDialog::getOpenFileName(nullptr, caption, start, filters);
    if (chosen.isEmpty()) return 0;
    const QByteArray local = QFile::encodeName(chosen);
    // Bytes count here, not characters, and one is kept for the terminator: a 10-byte name needs a
    // size of 11. Without this test copyOut would cut the path short silently.
    if (static_cast<std::size_t>(local.size()) >= size) return -2;
    uiqt::copyOut(local.toStdString(), path, size);
    return 1;
}
