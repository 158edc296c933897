// The traffic monitor window (platform/traffic_monitor_window.h).
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/traffic_monitor_window.h"
#include "platform/ui_qt_internal.h"

namespace {

using uiqt::fromCp1252;

// Lines wait here until the event loop shows them: the caller is the link,
// in the middle of a transaction.
constexpr int INTERVALO_MOSTRAR_MS = 100;

// Collects lines in a queue and moves them to the text view in batches, either when the timer
// fires, when a pause ends, or just before a copy or save. The callback tells the owner once that
// watching has ended, whichever way the window goes.
class Monitor : public QDialog {
public:
    Monitor(const TextosMonitor& t, MonitorCerradoPtr alCerrar) : alCerrar_(alCerrar) {
        setObjectName("trafficMonitor");
        setWindowTitle(fromCp1252(t.titulo));
        auto* raiz = new QVBoxLayout(this);
        texto_ = new QPlainTextEdit(this);
        texto_->setObjectName("frames");
        texto_->setReadOnly(true);
        texto_->setLineWrapMode(QPlainTextEdit::NoWrap);
        texto_->setMaximumBlockCount(MONITOR_MAX_LINEAS);
        texto_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        raiz->addWidget(texto_);
        auto* botones = new QHBoxLayout;
        auto boton = [&](const char* rotulo, const char* nombre) {
            auto* b = new QPushButton(fromCp1252(rotulo), this);
            b->setObjectName(nombre);
            // Keeps Return from clicking a button, as auto-default buttons in a dialog would.
            b->setAutoDefault(false);
            botones->addWidget(b);
            return b;
        };
        pausa_ = boton(t.pausa, "pause");
        pausa_->setCheckable(true);
        pausa_->setProperty(uiqt::kKeepsCaption, true);
        QPushButton* borrar = boton(t.borrar, "clear");
        QPushButton* copiar = boton(t.copiar, "copy");
        QPushButton* guardar = boton(t.guardar, "save");
        botones->addStretch();
        QPushButton* cerrar = boton(t.cerrar, "close");
        raiz->addLayout(botones);
        // The lines that came while paused show when the pause ends.
        connect(pausa_, &QPushButton::toggled, this, [this](bool pausado) {
            // The button's state has already changed when this signal arrives, so mostrar() no
            // longer sees a pause.
            if (!pausado) mostrar();
        });
        connect(borrar, &QPushButton::clicked, this, [this] {
            // The queue goes too; otherwise lines received before the click would appear after it.
            pendientes_.clear();
            texto_->clear();
        });
        connect(copiar, &QPushButton::clicked, this, [this] {
            // Brings in lines still waiting for the timer, so the copy is not up to 100 ms behind.
            mostrar();
            // A selection copies what is selected; otherwise everything.
            const QString elegido = texto_->textCursor().selectedText().replace(QChar(0x2029), '\n');
            QApplication::clipboard()->setText(elegido.isEmpty() ? texto_->toPlainText() : elegido);
        });
        connect(guardar, &QPushButton::clicked, this, [this] {
            mostrar();
            const QString nombre = QFileDialog::getSaveFileName(this, windowTitle(), "traffic.txt");
            if (nombre.isEmpty()) return;
            QFile f(nombre);
            // The text is read after the file dialog closes, so unless paused it includes lines
            // that arrived while the operator chose a name. The added line end closes the last
            // line, which toPlainText() leaves open.
            if (f.open(QIODevice::WriteOnly | QIODevice::Text)) f.write(texto_->toPlainText().toUtf8() + "\n");
        });
        connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
        // Closed by any means (button, Escape, the close box): stop watching at once.
        connect(this, &QDialog::finished, this, [this] {
            if (alCerrar_ != nullptr) alCerrar_();
            // Cleared so that the destructor, which runs later, does not report the closing a
            // second time.
            alCerrar_ = nullptr;
            deleteLater();
        });
        // Single shot: an idle monitor has no timer running, and the next line starts it again.
        temporizador_.setSingleShot(true);
        temporizador_.setInterval(INTERVALO_MOSTRAR_MS);
        connect(&temporizador_, &QTimer::timeout, this, [this] { mostrar(); });
        resize(900, 420);
        cerrar->setFocus();
    }
    ~Monitor() override {
        // Covers a window destroyed without having been closed, where finished was not emitted.
        if (alCerrar_ != nullptr) alCerrar_();
    }

    void agregar(const char* linea) {
        pendientes_.push_back(fromCp1252(linea));
        // Bounds the queue during a long pause. The view holds the same number of lines, so the
        // one dropped here would have been pushed out on showing anyway.
        if (pendientes_.size() > MONITOR_MAX_LINEAS) pendientes_.pop_front();
        // A running timer is left alone. Restarting it for each line would put off the display for
        // as long as lines kept coming quickly.
        if (!pausa_->isChecked() && !temporizador_.isActive()) temporizador_.start();
    }

private:
    // Shows the lines waiting, unless paused: then they wait on, so that
    // copy and save take what the operator sees.
    void mostrar() {
        // The check for an empty queue matters because appending an empty text would add a blank
        // line.
        if (pausa_->isChecked() || pendientes_.isEmpty()) return;
        texto_->appendPlainText(pendientes_.join('\n'));
        pendientes_.clear();
    }

    MonitorCerradoPtr alCerrar_;
    QPlainTextEdit* texto_ = nullptr;
    QPushButton* pausa_ = nullptr;
    QStringList pendientes_;
    QTimer temporizador_;
};

// Becomes null when the window is deleted, which makes later lines and close requests do nothing.
QPointer<Monitor> ventana;

}  // namespace

// The texts and callback count only when a window is built; with one already there, they are
// ignored and it is brought forward.
int UI_AbrirMonitor(const TextosMonitor& textos, MonitorCerradoPtr alCerrar) {
    if (!uiqt::applicationReady()) return -1;
    if (!ventana) ventana = new Monitor(textos, alCerrar);
    uiqt::assignMnemonics(ventana);
    ventana->show();
    ventana->raise();
    ventana->activateWindow();
    return 1;
}

void UI_CerrarMonitor() {
    if (ventana) ventana->reject();
}

void UI_MonitorLinea(const char* linea) {
    if (ventana) ventana->agregar(linea);
}
