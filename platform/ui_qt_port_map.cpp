// The serial port map window (platform/port_map_window.h).
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "platform/port_map_window.h"
#include "platform/program_name.h"
#include "platform/registry.h"
#include "platform/serial_ports.h"
#include "platform/ui_qt_internal.h"

namespace {

using uiqt::fromCp1252;

// Shows the serial devices found beside a selector of COM numbers, and stores the operator's
// pairing of the two as a registry value. Selecting a row fills the device field; the assign
// button hands that field, and the default button an empty text, to the one routine that writes.
// That routine refills both views from the system and then passes the result of the write to the
// caller's callback. The two public functions work on a single window, which deletes itself once
// it is closed.
constexpr int PUERTOS_DEL_SELECTOR = 8;  // COM1 ... COM8

// Qt resets this pointer to null when the dialog is destroyed, so a later open builds a new window
// instead of touching a deleted one.
QPointer<QDialog> ventana;

// Device texts use the system's 8-bit encoding, unlike the captions, which arrive as Windows-1252.
QString local(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

class MapaPuertos : public QDialog {
public:
    // The texts are copied into the widgets here and not kept, so they need to live only for the
    // duration of the call.
    MapaPuertos(const TextosMapaPuertos& t, MapaCambiadoPtr alCambiar) : alCambiar_(alCambiar) {
        setObjectName("portMapWindow");
        setWindowTitle(fromCp1252(t.titulo));
        auto* raiz = new QVBoxLayout(this);
        raiz->addWidget(new QLabel(fromCp1252(t.presentes), this));
        lista_ = new QTableWidget(0, 3, this);
        lista_->setObjectName("devices");
        lista_->setHorizontalHeaderLabels({fromCp1252(t.dispositivo), fromCp1252(t.descripcion), fromCp1252(t.rutaEstable)});
        lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
        lista_->setSelectionMode(QAbstractItemView::SingleSelection);
        lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lista_->verticalHeader()->hide();
        lista_->horizontalHeader()->setStretchLastSection(true);
        raiz->addWidget(lista_);

        auto* rejilla = new QGridLayout;
        dispositivo_ = new QLineEdit(this);
        dispositivo_->setObjectName("device");
        auto* etiquetaDispositivo = new QLabel(fromCp1252(t.aAsignar), this);
        etiquetaDispositivo->setBuddy(dispositivo_);
        rejilla->addWidget(etiquetaDispositivo, 0, 0);
        rejilla->addWidget(dispositivo_, 0, 1);
        numero_ = new QComboBox(this);
        numero_->setObjectName("comPort");
        auto* etiquetaNumero = new QLabel(fromCp1252(t.asignarA), this);
        etiquetaNumero->setBuddy(numero_);
        rejilla->addWidget(etiquetaNumero, 1, 0);
        rejilla->addWidget(numero_, 1, 1);
        raiz->addLayout(rejilla);

        auto* botones = new QHBoxLayout;
        auto boton = [&](const char* texto, const char* nombre) {
            auto* b = new QPushButton(fromCp1252(texto), this);
            b->setObjectName(nombre);
            // Buttons in a QDialog are auto-default, so without this Return in the device field
            // would click one of them.
            b->setAutoDefault(false);
            botones->addWidget(b);
            return b;
        };
        QPushButton* asignar = boton(t.asignar, "assign");
        QPushButton* predeterminado = boton(t.predeterminado, "default");
        QPushButton* actualizar = boton(t.actualizar, "refresh");
        botones->addStretch();
        QPushButton* cerrar = boton(t.cerrar, "close");
        raiz->addLayout(botones);

        connect(asignar, &QPushButton::clicked, this, [this] { escribir(dispositivo_->text().trimmed()); });
        // The default is stored as an empty value under the chosen number; the value is not
        // deleted here.
        connect(predeterminado, &QPushButton::clicked, this, [this] { escribir(QString()); });
        connect(actualizar, &QPushButton::clicked, this, [this] { llenar(); });
        connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
        // The dialog has no parent to delete it. Deferring the deletion lets the handler that
        // closed it finish first.
        connect(this, &QDialog::finished, this, &QObject::deleteLater);
        connect(lista_, &QTableWidget::itemSelectionChanged, this, [this] {
            const auto filas = lista_->selectionModel()->selectedRows();
            // A refill can remove the selected row; the device field then keeps its text.
            if (filas.isEmpty()) return;
            const int fila = filas.first().row();
            // The by-id path names the adapter itself, whatever order the
            // system numbered the devices in at this boot.
            const QString estable = lista_->item(fila, 2)->text();
            dispositivo_->setText(estable.isEmpty() ? lista_->item(fila, 0)->text() : estable);
        });
        // Needs both the table and the selector, so it runs after they are built.
        llenar();
        resize(720, 360);
        cerrar->setFocus();
    }

private:
    // Rereads the devices and the map, keeping the operator's place in the selector.
    void llenar() {
        const auto presentes = Pruv_PuertosSerie();
        lista_->setRowCount(static_cast<int>(presentes.size()));
        for (int i = 0; i < static_cast<int>(presentes.size()); ++i) {
            const PuertoSerieInfo& p = presentes[static_cast<std::size_t>(i)];
            lista_->setItem(i, 0, new QTableWidgetItem(local(p.dispositivo)));
            lista_->setItem(i, 1, new QTableWidgetItem(local(p.descripcion)));
            lista_->setItem(i, 2, new QTableWidgetItem(local(p.porId)));
        }
        lista_->resizeColumnsToContents();
        // The index is -1 before the first fill, and becomes 0 so that the first entry is chosen.
        const int elegido = std::max(0, numero_->currentIndex());
        numero_->clear();
        for (const PuertoCom& c : Pruv_MapaPuertosCom(PUERTOS_DEL_SELECTOR)) {
            if (c.numero > PUERTOS_DEL_SELECTOR) continue;
            // The number travels as item data, so writing needs neither the shown text nor the
            // item's position.
            numero_->addItem(QString("COM%1 \u2192 %2").arg(c.numero).arg(local(c.dispositivo)), c.numero);
        }
        // Clearing lost the choice. Position 5 with three entries left becomes 2; with none it
        // becomes -1, Qt's mark for no choice.
        numero_->setCurrentIndex(std::min(elegido, numero_->count() - 1));
    }

    // The number must be read before the refill, which clears the selector. The callback comes
    // last, when the window already shows the stored map.
    void escribir(const QString& dispositivo) {
        char clave[64], valor[16];
        // The fixed text takes 15 of the 63 usable characters, which leaves 48 for the program
        // name.
        std::snprintf(clave, sizeof clave, "SOFTWARE\\%s\\Ports", NOMBRE_PROGRAMA);
        std::snprintf(valor, sizeof valor, "COM%d", numero_->currentData().toInt());
        const std::string texto = dispositivo.toLocal8Bit().toStdString();
        const int resultado = WT_RegWriteString(REGKEY_HKLM, clave, valor, texto.c_str());
        llenar();
        if (alCambiar_ != nullptr) alCambiar_(resultado);
    }

    MapaCambiadoPtr alCambiar_;
    QTableWidget* lista_ = nullptr;
    QLineEdit* dispositivo_ = nullptr;
    QComboBox* numero_ = nullptr;
};

}  // namespace

// Returns -1 without a running application, otherwise 1. While a window exists, the arguments are
// ignored and that window is brought forward.
int UI_AbrirMapaPuertos(const TextosMapaPuertos& textos, MapaCambiadoPtr alCambiar) {
    if (!uiqt::applicationReady()) return -1;
    if (!ventana) ventana = new MapaPuertos(textos, alCambiar);
    uiqt::assignMnemonics(ventana);
    ventana->show();
    ventana->raise();
    ventana->activateWindow();
    return 1;
}

void UI_CerrarMapaPuertos() {
    // Takes the same route as the close button, so the dialog is also deleted.
    if (ventana) ventana->reject();
}
