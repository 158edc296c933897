#!/usr/bin/env python3
"""Writes resources/language.ini: the program's texts in five languages.

One section per language, in the order of the language menu (Spanish,
English, German, Portuguese, Italian); keys 0000 to LAST_ENTRY in every section,
without a gap (loading stops at the first missing key). Entries the program
does not show hold "-". The file is Windows-1252 with CR LF line ends.

Run from the repository: python3 scripts/make_language_ini.py
"""
import pathlib

LAST_ENTRY = 646
PLACEHOLDER = "-"

# entry: (Spanish, English, German, Portuguese, Italian). Labels stay short:
# they sit on buttons and beside fields.
TEXTS = {
    0: ("Español", "English", "Deutsch", "Português", "Italiano"),
    1: ("Configuración", "Configuration", "Konfiguration", "Configuração", "Configurazione"),
    2: ("Toma de datos", "Data capture", "Datenerfassung", "Aquisição de dados", "Acquisizione dati"),
    7: ("Dirección Modbus", "Modbus identity", "Modbus-Adresse", "Endereço Modbus", "Indirizzo Modbus"),
    12: ("Tensión", "Voltage", "Spannung", "Tensão", "Tensione"),
    15: ("Energía", "Energy", "Energie", "Energia", "Energia"),
    17: ("Puerto", "Port", "Schnittstelle", "Porta", "Porta"),
    18: ("Información", "Information", "Information", "Informação", "Informazioni"),
    21: ("Error", "Error", "Fehler", "Erro", "Errore"),
    22: ("Error de puerto COM", "COM port error", "COM-Port-Fehler", "Erro na porta COM", "Errore porta COM"),
    23: ("Error al escribir en el puerto", "Error writing to the port", "Fehler beim Schreiben auf den Port",
         "Erro ao escrever na porta", "Errore di scrittura sulla porta"),
    24: ("Sin respuesta", "No answer", "Keine Antwort", "Sem resposta", "Nessuna risposta"),
    25: ("Error de CRC", "CRC error", "CRC-Fehler", "Erro de CRC", "Errore CRC"),
    45: ("Fecha", "Date", "Datum", "Data", "Data"),
    46: ("Hora", "Time", "Uhrzeit", "Hora", "Ora"),
    155: ("Todos", "All", "Alle", "Todos", "Tutti"),
    225: ("Velocidad", "Baud rate", "Baudrate", "Velocidade", "Velocità"),
    231: ("Modelo", "Model", "Modell", "Modelo", "Modello"),
    250: ("Máximos y mínimos", "Maxima and minima", "Maximal- und Minimalwerte", "Máximos e mínimos",
          "Massimi e minimi"),
    280: ("IP del servidor", "Server IP address", "Server-IP-Adresse", "IP do servidor", "IP del server"),
    299: ("Entradas digitales", "Digital inputs", "Digitaleingänge", "Entradas digitais", "Ingressi digitali"),
    300: ("Estado", "Status", "Status", "Estado", "Stato"),
    319: ("Máxima demanda", "Maximum demand", "Höchstlast", "Demanda máxima", "Domanda massima"),
    341: ("Idioma", "Language", "Sprache", "Idioma", "Lingua"),
    378: ("Temperatura", "Temperature", "Temperatur", "Temperatura", "Temperatura"),
    379: ("Temperatura en kelvin", "Temperature in kelvin", "Temperatur in Kelvin", "Temperatura em kelvin",
          "Temperatura in kelvin"),
    393: ("Puerto TCP", "TCP port", "TCP-Port", "Porta TCP", "Porta TCP"),
    405: ("Versión", "Version", "Version", "Versão", "Versione"),
    406: ("Formato serie", "Serial format", "Datenformat", "Formato serial", "Formato seriale"),
    446: ("Corriente nominal de entrada", "Rated input current", "Eingangsnennstrom",
          "Corrente nominal de entrada", "Corrente nominale d'ingresso"),
    447: ("Valor de alarma 2", "Alarm value 2", "Alarmwert 2", "Valor de alarme 2", "Valore allarme 2"),
    448: ("Valor de alarma 1", "Alarm value 1", "Alarmwert 1", "Valor de alarme 1", "Valore allarme 1"),
    449: ("Circuito", "Circuit", "Stromkreis", "Circuito", "Circuito"),
    450: ("Energía total 1", "Total energy 1", "Gesamtenergie 1", "Energia total 1", "Energia totale 1"),
    451: ("Energía total 2", "Total energy 2", "Gesamtenergie 2", "Energia total 2", "Energia totale 2"),
    # The status line of the windows: the link's state, the last reading, and
    # what happened when a screen stopped reading.
    452: ("Enlace apagado", "Link off", "Verbindung aus", "Ligação desligada", "Collegamento spento"),
    453: ("Conectado", "Connected", "Verbunden", "Ligado", "Connesso"),
    454: ("Enviando la petición", "Sending the request", "Anfrage wird gesendet", "A enviar o pedido",
          "Invio della richiesta"),
    455: ("Esperando la respuesta", "Waiting for the reply", "Warten auf die Antwort", "A aguardar a resposta",
          "In attesa della risposta"),
    456: ("Comunicación fallida", "Communication failed", "Kommunikation fehlgeschlagen", "Comunicação falhada",
          "Comunicazione non riuscita"),
    457: ("Última lectura", "Last reading", "Letzte Ablesung", "Última leitura", "Ultima lettura"),
    458: ("Sin lectura todavía", "Not read yet", "Noch nicht gelesen", "Ainda sem leitura", "Non ancora letto"),
    459: ("La lectura se detuvo tras un fallo. Cierre y vuelva a abrir esta pantalla para leer de nuevo.",
          "Reading stopped after a failed read. Close and reopen this screen to read again.",
          "Das Lesen wurde nach einem Fehler angehalten. Fenster schließen und erneut öffnen, um wieder zu lesen.",
          "A leitura parou após uma falha. Feche e volte a abrir este ecrã para ler de novo.",
          "La lettura si è fermata dopo un errore. Chiudere e riaprire questa finestra per leggere di nuovo."),
    460: ("La lectura falló. Cierre y vuelva a abrir esta pantalla para leer de nuevo.",
          "The read failed. Close and reopen this screen to read again.",
          "Das Lesen ist fehlgeschlagen. Fenster schließen und erneut öffnen, um wieder zu lesen.",
          "A leitura falhou. Feche e volte a abrir este ecrã para ler de novo.",
          "La lettura non è riuscita. Chiudere e riaprire questa finestra per leggere di nuovo."),
    461: ("Respuesta de excepción", "Exception reply", "Ausnahmeantwort", "Resposta de exceção",
          "Risposta di eccezione"),
    462: ("Conexión cerrada por el servidor", "Connection closed by the server", "Verbindung vom Server geschlossen",
          "Ligação fechada pelo servidor", "Connessione chiusa dal server"),
    463: ("Error de TCP", "TCP error", "TCP-Fehler", "Erro de TCP", "Errore TCP"),
    464: ("Enlace ocupado", "Link busy", "Verbindung belegt", "Ligação ocupada", "Collegamento occupato"),
    465: ("La respuesta no corresponde a la petición", "Reply did not match the request",
          "Antwort passt nicht zur Anfrage", "A resposta não corresponde ao pedido",
          "Risposta non corrispondente alla richiesta"),
    # Messages of the Configuration screen; %1 ... %9 stand for values the
    # program fills in.
    480: ("Estos valores no caben en los ajustes del medidor:",
          "These values do not fit in the meter's settings:",
          "Diese Werte passen nicht in die Einstellungen des Zählers:",
          "Estes valores não cabem nos ajustes do medidor:",
          "Questi valori non rientrano nelle impostazioni del contatore:"),
    481: ("%1 = %2 (permitido %3)", "%1 = %2 (allowed %3)", "%1 = %2 (erlaubt %3)", "%1 = %2 (permitido %3)",
          "%1 = %2 (consentito %3)"),
    482: ("No se ha escrito nada en el medidor.", "Nothing was written to the meter.",
          "In den Zähler wurde nichts geschrieben.", "Nada foi gravado no medidor.",
          "Nel contatore non è stato scritto nulla."),
    483: ("La corriente nominal del circuito %1 no se ha escrito en el medidor. El medidor sigue teniendo %2 A.",
          "The rated current of circuit %1 was not written to the meter. The meter still holds %2 A.",
          "Der Nennstrom von Stromkreis %1 wurde nicht in den Zähler geschrieben. Der Zähler hat weiterhin %2 A.",
          "A corrente nominal do circuito %1 não foi gravada no medidor. O medidor continua com %2 A.",
          "La corrente nominale del circuito %1 non è stata scritta nel contatore. Il contatore mantiene %2 A."),
    484: ("La corriente nominal de todos los circuitos no se ha escrito en el medidor. Los circuitos siguen "
          "teniendo:",
          "The rated current of all circuits was not written to the meter. The circuits still hold:",
          "Der Nennstrom aller Stromkreise wurde nicht in den Zähler geschrieben. Die Stromkreise haben weiterhin:",
          "A corrente nominal de todos os circuitos não foi gravada no medidor. Os circuitos continuam com:",
          "La corrente nominale di tutti i circuiti non è stata scritta nel contatore. I circuiti mantengono:"),
    485: ("Circuito %1: las cifras %2 se han escrito en el medidor, los decimales %3 no.",
          "Circuit %1: the digits %2 were written to the meter, the decimal places %3 were not.",
          "Stromkreis %1: die Ziffern %2 wurden in den Zähler geschrieben, die Nachkommastellen %3 nicht.",
          "Circuito %1: os dígitos %2 foram gravados no medidor, as casas decimais %3 não.",
          "Circuito %1: le cifre %2 sono state scritte nel contatore, i decimali %3 no."),
    486: ("El medidor tiene ahora %1 A (cifras %2 con %3 decimales).",
          "The meter now holds %1 A (digits %2 with %3 decimal places).",
          "Der Zähler hat jetzt %1 A (Ziffern %2 mit %3 Nachkommastellen).",
          "O medidor tem agora %1 A (dígitos %2 com %3 casas decimais).",
          "Il contatore ha ora %1 A (cifre %2 con %3 decimali)."),
    487: ("Valor anterior: %1 A. Valor nuevo: %2 A.", "Previous value: %1 A. New value: %2 A.",
          "Bisheriger Wert: %1 A. Neuer Wert: %2 A.", "Valor anterior: %1 A. Valor novo: %2 A.",
          "Valore precedente: %1 A. Nuovo valore: %2 A."),
    488: ("Sí: volver a escribir el valor anterior %1 A.", "Yes: write the previous value %1 A back.",
          "Ja: den bisherigen Wert %1 A zurückschreiben.", "Sim: gravar de volta o valor anterior %1 A.",
          "Sì: riscrivere il valore precedente %1 A."),
    489: ("No: intentar de nuevo escribir %1 A.", "No: try writing %1 A again.", "Nein: %1 A erneut schreiben.",
          "Não: tentar gravar %1 A de novo.", "No: riprovare a scrivere %1 A."),
    490: ("Todos los circuitos: las cifras %1 se han escrito en el medidor, los decimales %2 no. Los circuitos "
          "tienen ahora:",
          "All circuits: the digits %1 were written to the meter, the decimal places %2 were not. The circuits "
          "now hold:",
          "Alle Stromkreise: die Ziffern %1 wurden in den Zähler geschrieben, die Nachkommastellen %2 nicht. Die "
          "Stromkreise haben jetzt:",
          "Todos os circuitos: os dígitos %1 foram gravados no medidor, as casas decimais %2 não. Os circuitos "
          "têm agora:",
          "Tutti i circuiti: le cifre %1 sono state scritte nel contatore, i decimali %2 no. I circuiti hanno "
          "ora:"),
    491: ("Sí: volver a escribir el valor anterior de cada circuito.", "Yes: write each circuit's previous value back.",
          "Ja: den bisherigen Wert jedes Stromkreises zurückschreiben.",
          "Sim: gravar de volta o valor anterior de cada circuito.",
          "Sì: riscrivere il valore precedente di ogni circuito."),
    492: ("No: intentar de nuevo escribir %1 A en todos los circuitos.", "No: try writing %1 A to all circuits again.",
          "Nein: %1 A erneut in alle Stromkreise schreiben.", "Não: tentar gravar %1 A em todos os circuitos de novo.",
          "No: riprovare a scrivere %1 A in tutti i circuiti."),
    493: ("El circuito %1 tiene %2 A (cifras %3 con %4 decimales), que este campo no puede mostrar con "
          "exactitud. Escriba la corriente nueva para sustituirla.",
          "Circuit %1 holds %2 A (digits %3 with %4 decimal places), which this field cannot show exactly. "
          "Type the new current to replace it.",
          "Stromkreis %1 hat %2 A (Ziffern %3 mit %4 Nachkommastellen); dieses Feld kann den Wert nicht genau "
          "zeigen. Geben Sie den neuen Strom ein, um ihn zu ersetzen.",
          "O circuito %1 tem %2 A (dígitos %3 com %4 casas decimais), que este campo não pode mostrar com "
          "exatidão. Digite a nova corrente para substituí-la.",
          "Il circuito %1 ha %2 A (cifre %3 con %4 decimali), che questo campo non può mostrare con "
          "esattezza. Digitare la nuova corrente per sostituirla."),
    # Trends window (500-519).
    500: ("Herramientas", "Tools", "Werkzeuge", "Ferramentas", "Strumenti"),
    501: ("Tendencias", "Trends", "Verläufe", "Tendências", "Andamenti"),
    502: ("Potencia total", "Total power", "Gesamtleistung", "Potência total", "Potenza totale"),
    503: ("Corriente", "Current", "Strom", "Corrente", "Corrente"),
    504: ("Potencia", "Power", "Leistung", "Potência", "Potenza"),
    505: ("Circuitos (p. ej. 1-3, 7)", "Circuits (e.g. 1-3, 7)", "Stromkreise (z. B. 1-3, 7)",
          "Circuitos (p. ex. 1-3, 7)", "Circuiti (es. 1-3, 7)"),
    506: ("Intervalo", "Interval", "Intervall", "Intervalo", "Intervallo"),
    507: ("Lectura en vivo", "Live reading", "Live-Ablesung", "Leitura em direto", "Lettura in tempo reale"),
    508: ("Abrir historial...", "Open history...", "Verlauf öffnen...", "Abrir histórico...", "Apri storico..."),
    509: ("Mostrar periodo", "Show period", "Zeitraum anzeigen", "Mostrar período", "Mostra periodo"),
    510: ("Desde", "From", "Von", "De", "Da"),
    511: ("Hasta", "To", "Bis", "Até", "A"),
    512: ("Exportar PNG", "Export PNG", "PNG exportieren", "Exportar PNG", "Esporta PNG"),
    513: ("Exportar CSV", "Export CSV", "CSV exportieren", "Exportar CSV", "Esporta CSV"),
    514: ("La última lectura falló y se muestra como un hueco. La lectura continúa.",
          "The last read failed and shows as a gap. Reading goes on.",
          "Die letzte Ablesung ist fehlgeschlagen und erscheint als Lücke. Die Ablesung läuft weiter.",
          "A última leitura falhou e aparece como uma lacuna. A leitura continua.",
          "L'ultima lettura non è riuscita e appare come un vuoto. La lettura continua."),
    515: ("Intervalo mínimo para estas magnitudes", "Shortest interval for these quantities",
          "Kürzestes Intervall für diese Größen", "Intervalo mínimo para estas grandezas",
          "Intervallo minimo per queste grandezze"),
    516: ("No se puede abrir el archivo de historial", "The history file cannot be opened",
          "Die Verlaufsdatei kann nicht geöffnet werden", "Não é possível abrir o ficheiro de histórico",
          "Impossibile aprire il file dello storico"),
    517: ("No hay nada guardado en este periodo", "Nothing is stored in this period",
          "In diesem Zeitraum ist nichts gespeichert", "Nada guardado neste período",
          "Nulla memorizzato in questo periodo"),
    518: ("No se puede escribir el archivo", "The file cannot be written", "Die Datei kann nicht geschrieben werden",
          "Não é possível escrever o ficheiro", "Impossibile scrivere il file"),
    519: ("Elija al menos una magnitud, y circuitos de 1 a 33 (p. ej. 1-3, 7)",
          "Choose at least one quantity, and circuits 1 to 33 (e.g. 1-3, 7)",
          "Wählen Sie mindestens eine Größe und Stromkreise 1 bis 33 (z. B. 1-3, 7)",
          "Escolha pelo menos uma grandeza e circuitos de 1 a 33 (p. ex. 1-3, 7)",
          "Scegliere almeno una grandezza e circuiti da 1 a 33 (es. 1-3, 7)"),
    # Tools menu: serial port map, traffic monitor.
    521: ("Puertos serie…", "Serial ports…", "Serielle Schnittstellen…", "Portas seriais…", "Porte seriali…"),
    522: ("Monitor de tráfico", "Traffic monitor", "Datenverkehrsmonitor", "Monitor de tráfego",
          "Monitor del traffico"),
    523: ("Dispositivos serie presentes", "Serial devices present", "Vorhandene serielle Geräte",
          "Dispositivos seriais presentes", "Dispositivi seriali presenti"),
    524: ("Dispositivo", "Device", "Gerät", "Dispositivo", "Dispositivo"),
    525: ("Descripción", "Description", "Beschreibung", "Descrição", "Descrizione"),
    526: ("Ruta estable (by-id)", "Stable path (by-id)", "Fester Pfad (by-id)", "Caminho estável (by-id)",
          "Percorso stabile (by-id)"),
    527: ("Asignar a", "Assign to", "Zuordnen zu", "Atribuir a", "Assegna a"),
    528: ("Asignar", "Assign", "Zuordnen", "Atribuir", "Assegna"),
    529: ("Predeterminado", "Default", "Standard", "Predefinido", "Predefinito"),
    530: ("Actualizar", "Refresh", "Aktualisieren", "Atualizar", "Aggiorna"),
    531: ("Cerrar", "Close", "Schließen", "Fechar", "Chiudi"),
    532: ("Dispositivo probado:", "Device tried:", "Versuchtes Gerät:", "Dispositivo tentado:", "Dispositivo provato:"),
    533: ("Asigne otro dispositivo en Herramientas > Puertos serie.",
          "Map another device under Tools > Serial ports.",
          "Ein anderes Gerät unter Werkzeuge > Serielle Schnittstellen zuordnen.",
          "Atribua outro dispositivo em Ferramentas > Portas seriais.",
          "Assegnare un altro dispositivo in Strumenti > Porte seriali."),
    534: ("Pausa", "Pause", "Pause", "Pausa", "Pausa"),
    535: ("Borrar", "Clear", "Leeren", "Limpar", "Cancella"),
    536: ("Copiar", "Copy", "Kopieren", "Copiar", "Copia"),
    537: ("Guardar…", "Save…", "Speichern…", "Guardar…", "Salva…"),
    538: ("respuesta", "reply", "Antwort", "resposta", "risposta"),
    539: ("tiempo agotado", "time-out", "Zeitüberschreitung", "tempo esgotado", "timeout"),
    540: ("error de CRC", "CRC error", "CRC-Fehler", "erro de CRC", "errore CRC"),
    541: ("respuesta ajena descartada", "foreign reply dropped", "fremde Antwort verworfen",
          "resposta alheia descartada", "risposta estranea scartata"),
    542: ("Dispositivo a asignar", "Device to assign", "Zuzuordnendes Gerät", "Dispositivo a atribuir",
          "Dispositivo da assegnare"),
    543: ("excepción", "exception", "Ausnahme", "exceção", "eccezione"),
    544: ("Sin asignar", "Not mapped", "Nicht zugeordnet", "Sem atribuição", "Non assegnato"),
    # Configuration files on the Configuration screen (545-550).
    545: ("Exportar a archivo…", "Export to file…", "In Datei exportieren…", "Exportar para ficheiro…",
          "Esporta su file…"),
    546: ("Importar de archivo…", "Import from file…", "Aus Datei importieren…", "Importar de ficheiro…",
          "Importa da file…"),
    547: ("La pantalla aún no ha leído toda la configuración del medidor. Cierre y vuelva a abrir la pantalla "
          "para leerla.",
          "The screen has not read the meter's whole configuration yet. Close and reopen the screen to read it.",
          "Die Anzeige hat die Konfiguration des Zählers noch nicht vollständig gelesen. Schließen Sie die Anzeige "
          "und öffnen Sie sie erneut, um sie zu lesen.",
          "O ecrã ainda não leu toda a configuração do medidor. Feche e volte a abrir o ecrã para a ler.",
          "La schermata non ha ancora letto tutta la configurazione del contatore. Chiudere e riaprire la "
          "schermata per leggerla."),
    548: ("%1 no es un archivo de configuración válido. No se ha cambiado ningún campo:",
          "%1 is not a valid configuration file. No field was changed:",
          "%1 ist keine gültige Konfigurationsdatei. Kein Feld wurde geändert:",
          "%1 não é um ficheiro de configuração válido. Nenhum campo foi alterado:",
          "%1 non è un file di configurazione valido. Nessun campo è stato modificato:"),
    549: ("No se puede leer el archivo", "The file cannot be read", "Die Datei kann nicht gelesen werden",
          "Não é possível ler o ficheiro", "Impossibile leggere il file"),
    550: ("Leídos de nuevo, estos ajustes del medidor difieren del archivo (medidor -> archivo):",
          "Read back, these settings of the meter differ from the file (meter -> file):",
          "Erneut gelesen, weichen diese Einstellungen des Zählers von der Datei ab (Zähler -> Datei):",
          "Lidos de novo, estes ajustes do medidor diferem do ficheiro (medidor -> ficheiro):",
          "Riletti, queste impostazioni del contatore differiscono dal file (contatore -> file):"),
    # The measurement screens' values as CSV (551-559): the two buttons, and
    # an output contact's state in the Status screen's CSV.
    551: ("Copiar CSV", "Copy CSV", "CSV kopieren", "Copiar CSV", "Copia CSV"),
    552: ("Guardar CSV…", "Save CSV…", "CSV speichern…", "Guardar CSV…", "Salva CSV…"),
    553: ("cerrada", "closed", "geschlossen", "fechada", "chiusa"),
    554: ("abierta", "open", "offen", "aberta", "aperta"),
    # What a save of the Configuration screen's settings could not do; %1
    # lists settings groups (560-564).
    555: ("No se ha escrito en el medidor, la escritura ha fallado: %1.",
          "Not written to the meter, the write failed: %1.",
          "Nicht in den Zähler geschrieben, das Schreiben ist fehlgeschlagen: %1.",
          "Não escrito no medidor, a escrita falhou: %1.",
          "Non scritto nel contatore, la scrittura non è riuscita: %1."),
    556: ("No se ha guardado, porque no se pudo leer del medidor al abrir la pantalla: %1. Cierre y vuelva a "
          "abrir la pantalla para leerlo.",
          "Not saved, as they could not be read from the meter when the screen opened: %1. Close and reopen the "
          "screen to read them.",
          "Nicht gespeichert, da beim Öffnen der Anzeige nicht aus dem Zähler gelesen: %1. Schließen Sie die "
          "Anzeige und öffnen Sie sie erneut, um sie zu lesen.",
          "Não guardado, porque não foi possível ler do medidor ao abrir o ecrã: %1. Feche e volte a abrir o "
          "ecrã para o ler.",
          "Non salvato, perché non è stato possibile leggerlo dal contatore all'apertura della schermata: %1. "
          "Chiudere e riaprire la schermata per leggerlo."),
    557: ("Escrito: %1.", "Written: %1.", "Geschrieben: %1.", "Escrito: %1.", "Scritto: %1."),
    558: ("Los campos conservan los valores importados: guarde de nuevo para escribir el resto.",
          "The fields keep the imported values: save again to write the rest.",
          "Die Felder behalten die importierten Werte: Speichern Sie erneut, um den Rest zu schreiben.",
          "Os campos mantêm os valores importados: guarde de novo para escrever o resto.",
          "I campi mantengono i valori importati: salvare di nuovo per scrivere il resto."),
    559: ("No se ha podido volver a leer la configuración del medidor.",
          "The configuration could not be read back from the meter.",
          "Die Konfiguration konnte nicht erneut aus dem Zähler gelesen werden.",
          "Não foi possível voltar a ler a configuração do medidor.",
          "Non è stato possibile rileggere la configurazione dal contatore."),
    560: ("salidas digitales", "digital outputs", "Digitalausgänge", "saídas digitais", "uscite digitali"),
    561: ("ajustes de demanda", "demand settings", "Lasteinstellungen", "ajustes de demanda",
          "impostazioni di domanda"),
    562: ("alarmas", "alarms", "Alarme", "alarmes", "allarmi"),
    563: ("ajustes básicos", "basic settings", "Grundeinstellungen", "ajustes básicos", "impostazioni di base"),
    564: ("corrientes nominales", "rated currents", "Nennströme", "correntes nominais", "correnti nominali"),
    # The traffic monitor: probe reads on a line in doubt after a time-out (645-646).
    645: ("comprobación de la línea tras un tiempo agotado: lectura de prueba",
          "line check after a time-out: probe read", "Leitungsprüfung nach Zeitüberschreitung: Prüflesung",
          "verificação da linha após tempo esgotado: leitura de teste",
          "verifica della linea dopo un timeout: lettura di prova"),
    646: ("línea sincronizada: la lectura de prueba tuvo respuesta", "line in step: the probe was answered",
          "Leitung wieder im Takt: Prüflesung beantwortet", "linha sincronizada: a leitura de teste teve resposta",
          "linea sincronizzata: la lettura di prova ha avuto risposta"),
}


def main():
    lines = ["; KAVRO texts, one section per language (Windows-1252).",
             "; Keys are entry numbers 0000-%04d, without gaps; \"-\" marks an unused entry." % LAST_ENTRY]
    for lang in range(5):
        lines.append("")
        lines.append("[%s]" % TEXTS[0][lang])
        for entry in range(LAST_ENTRY + 1):
            text = TEXTS[entry][lang] if entry in TEXTS else PLACEHOLDER
            lines.append("%04d = %s" % (entry, text))
    out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "language.ini"
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1252"))


if __name__ == "__main__":
    main()
