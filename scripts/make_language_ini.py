#!/usr/bin/env python3
"""Writes resources/language.ini: the program's texts in five languages.

One section per language, in the order of the language menu (Spanish,
English, German, Portuguese, Italian); keys 0000 to LAST_ENTRY in every section,
without a gap (loading stops at the first missing key). Entries the program
does not show hold "-". The file is Windows-1252 with CR LF line ends.

Run from the repository: python3 scripts/make_language_ini.py
"""
import pathlib

LAST_ENTRY = 840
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
    605: ("El servidor ha cerrado la conexión y no se lee nada más: la lectura en vivo se ha detenido. Apague y "
          "encienda el enlace en la ventana principal y vuelva a iniciar la lectura en vivo.",
          "The server closed the connection, so nothing more is read: live reading has stopped. Switch the link "
          "off and on in the main window, then start live reading again.",
          "Der Server hat die Verbindung geschlossen, es wird nichts mehr gelesen: Die Live-Ablesung wurde "
          "angehalten. Schalten Sie die Verbindung im Hauptfenster aus und wieder ein und starten Sie die "
          "Live-Ablesung erneut.",
          "O servidor fechou a ligação e nada mais é lido: a leitura em direto parou. Desligue e ligue a ligação "
          "na janela principal e volte a iniciar a leitura em direto.",
          "Il server ha chiuso la connessione e non si legge più nulla: la lettura in tempo reale si è fermata. "
          "Spegnere e riaccendere il collegamento nella finestra principale, poi riavviare la lettura in tempo reale."),
    606: ("El enlace está apagado y no se lee nada: la lectura en vivo se ha detenido. Encienda el enlace en la "
          "ventana principal y vuelva a iniciar la lectura en vivo.",
          "The link is off, so nothing is read: live reading has stopped. Switch the link on in the main window, "
          "then start live reading again.",
          "Die Verbindung ist aus, es wird nichts gelesen: Die Live-Ablesung wurde angehalten. Schalten Sie die "
          "Verbindung im Hauptfenster ein und starten Sie die Live-Ablesung erneut.",
          "A ligação está desligada e nada é lido: a leitura em direto parou. Ligue a ligação na janela principal "
          "e volte a iniciar a leitura em direto.",
          "Il collegamento è spento e non si legge nulla: la lettura in tempo reale si è fermata. Accendere il "
          "collegamento nella finestra principale, poi riavviare la lettura in tempo reale."),
    607: ("El archivo de historial está dañado: parte de lo guardado no se puede leer. Al mostrar un periodo se "
          "indica qué partes faltan.",
          "The history file is damaged: part of what it stores cannot be read. When a period is shown, the parts "
          "that could not be read are named.",
          "Die Verlaufsdatei ist beschädigt: Ein Teil der gespeicherten Daten kann nicht gelesen werden. Beim "
          "Anzeigen eines Zeitraums werden die nicht lesbaren Teile genannt.",
          "O ficheiro de histórico está danificado: parte do que guarda não pode ser lida. Ao mostrar um período, "
          "as partes que não puderam ser lidas são indicadas.",
          "Il file dello storico è danneggiato: una parte di ciò che contiene non può essere letta. Quando si "
          "mostra un periodo, vengono indicate le parti che non è stato possibile leggere."),
    608: ("Estos periodos no se han podido leer del archivo de historial (dañado) y aparecen como huecos:",
          "These periods could not be read from the history file (damaged) and show as gaps:",
          "Diese Zeiträume konnten aus der (beschädigten) Verlaufsdatei nicht gelesen werden und erscheinen als "
          "Lücken:",
          "Estes períodos não puderam ser lidos do ficheiro de histórico (danificado) e aparecem como lacunas:",
          "Questi periodi non è stato possibile leggerli dal file dello storico (danneggiato) e appaiono come "
          "vuoti:"),
    609: ("%1: fecha no válida. Escríbala como año-mes-día horas:minutos:segundos, p. ej. 2026-03-01 08:00:00.",
          "%1: not a valid date. Write it as year-month-day hours:minutes:seconds, e.g. 2026-03-01 08:00:00.",
          "%1: kein gültiges Datum. Schreiben Sie es als Jahr-Monat-Tag Stunden:Minuten:Sekunden, z. B. "
          "2026-03-01 08:00:00.",
          "%1: data inválida. Escreva-a como ano-mês-dia horas:minutos:segundos, p. ex. 2026-03-01 08:00:00.",
          "%1: data non valida. Scriverla come anno-mese-giorno ore:minuti:secondi, es. 2026-03-01 08:00:00."),
    610: ("«Desde» es posterior a «Hasta»: elija un comienzo anterior al final.",
          "From is later than To: choose a start before the end.",
          "„Von“ liegt nach „Bis“: Wählen Sie einen Beginn vor dem Ende.",
          "«De» é posterior a «Até»: escolha um início anterior ao fim.",
          "«Da» è successivo ad «A»: scegliere un inizio precedente alla fine."),
    611: ("Medidor", "Meter", "Zähler", "Medidor", "Contatore"),
    612: ("unidad", "unit", "Einheit", "unidade", "unità"),
    613: ("hora local", "local time", "Ortszeit", "hora local", "ora locale"),
    # A serial device that went away while the link was on: the status line's
    # words, and the traffic monitor's outcome line.
    625: ("Dispositivo serie desaparecido (desconectado o retirado)", "Serial device gone (unplugged or removed)",
          "Serielles Gerät nicht mehr vorhanden (abgezogen oder entfernt)",
          "Dispositivo série desaparecido (desligado ou removido)",
          "Dispositivo seriale scomparso (scollegato o rimosso)"),
    626: ("dispositivo serie desaparecido", "serial device gone", "serielles Gerät nicht mehr vorhanden",
          "dispositivo série desaparecido", "dispositivo seriale scomparso"),
    # What an editable numeric field refuses (565-570). %1 the field, %2 what
    # was typed, %3 the decimal separator it takes, %4 its decimals, %5 and %6
    # its lowest and highest value, %7 an example, %8 the character read two ways.
    565: ('%1: "%2" no es un número. Escriba cifras, con los decimales tras "%3", por ejemplo %7.',
          '%1: "%2" is not a number. Type digits, with the decimals after "%3", for example %7.',
          '%1: "%2" ist keine Zahl. Geben Sie Ziffern ein, die Nachkommastellen nach "%3", zum Beispiel %7.',
          '%1: "%2" não é um número. Escreva algarismos, com as casas decimais após "%3", por exemplo %7.',
          '%1: "%2" non è un numero. Scrivere cifre, con i decimali dopo "%3", per esempio %7.'),
    566: ('%1: "%2" puede leerse como dos números distintos: "%8" separa los miles en unos idiomas y los '
          'decimales en otros. Escriba las cifras sin separador de miles y los decimales tras "%3", por ejemplo %7.',
          '%1: "%2" can be read as two different numbers: "%8" separates thousands in some languages and '
          'decimals in others. Type the digits without a thousands separator and the decimals after "%3", for '
          'example %7.',
          '%1: "%2" lässt sich als zwei verschiedene Zahlen lesen: "%8" trennt in manchen Sprachen die Tausender, '
          'in anderen die Nachkommastellen. Geben Sie die Ziffern ohne Tausendertrennzeichen ein und die '
          'Nachkommastellen nach "%3", zum Beispiel %7.',
          '%1: "%2" pode ser lido como dois números diferentes: "%8" separa os milhares nalgumas línguas e as '
          'casas decimais noutras. Escreva os algarismos sem separador de milhares e as casas decimais após "%3", '
          'por exemplo %7.',
          '%1: "%2" si può leggere come due numeri diversi: "%8" separa le migliaia in alcune lingue e i '
          'decimali in altre. Scrivere le cifre senza separatore delle migliaia e i decimali dopo "%3", per '
          'esempio %7.'),
    567: ('%1: "%2" no es un número entero. Escriba un número entero, por ejemplo %7.',
          '%1: "%2" is not a whole number. Type a whole number, for example %7.',
          '%1: "%2" ist keine ganze Zahl. Geben Sie eine ganze Zahl ein, zum Beispiel %7.',
          '%1: "%2" não é um número inteiro. Escreva um número inteiro, por exemplo %7.',
          '%1: "%2" non è un numero intero. Scrivere un numero intero, per esempio %7.'),
    568: ('%1: "%2" tiene más decimales de los que muestra el campo. Escriba como máximo %4 decimales tras '
          '"%3", por ejemplo %7.',
          '%1: "%2" has more decimals than the field shows. Type at most %4 decimals after "%3", for example %7.',
          '%1: "%2" hat mehr Nachkommastellen, als das Feld zeigt. Geben Sie höchstens %4 Nachkommastellen nach '
          '"%3" ein, zum Beispiel %7.',
          '%1: "%2" tem mais casas decimais do que o campo mostra. Escreva no máximo %4 casas decimais após '
          '"%3", por exemplo %7.',
          '%1: "%2" ha più decimali di quanti ne mostri il campo. Scrivere al massimo %4 decimali dopo "%3", per '
          'esempio %7.'),
    569: ('%1: "%2" está fuera de lo que admite el campo. Escriba un número de %5 a %6.',
          '%1: "%2" is outside what the field takes. Type a number from %5 to %6.',
          '%1: "%2" liegt außerhalb dessen, was das Feld annimmt. Geben Sie eine Zahl von %5 bis %6 ein.',
          '%1: "%2" está fora do que o campo aceita. Escreva um número de %5 a %6.',
          '%1: "%2" è fuori da ciò che il campo accetta. Scrivere un numero da %5 a %6.'),
    570: ("No se ha cambiado nada: el campo conserva %1.", "Nothing was changed: the field keeps %1.",
          "Nichts wurde geändert: Das Feld behält %1.", "Nada foi alterado: o campo mantém %1.",
          "Non è stato cambiato nulla: il campo mantiene %1."),
    # The way out of a half-written rated current (571-572); %1 what the circuit holds.
    571: ("Escape o cerrar este mensaje: dejar el medidor como está ahora (%1 A).",
          "Escape or closing this message: leave the meter as it is now (%1 A).",
          "Escape oder Schließen dieser Meldung: den Zähler so lassen, wie er jetzt ist (%1 A).",
          "Escape ou fechar esta mensagem: deixar o medidor como está agora (%1 A).",
          "Esc o chiudere questo messaggio: lasciare il contatore com'è ora (%1 A)."),
    572: ("Escape o cerrar este mensaje: dejar cada circuito como está ahora (la lista de arriba).",
          "Escape or closing this message: leave every circuit as it is now (the list above).",
          "Escape oder Schließen dieser Meldung: jeden Stromkreis so lassen, wie er jetzt ist (die Liste oben).",
          "Escape ou fechar esta mensagem: deixar cada circuito como está agora (a lista acima).",
          "Esc o chiudere questo messaggio: lasciare ogni circuito com'è ora (l'elenco sopra)."),
    # A file or a setting that could not be written: 585 on the status line
    # before the file and the reason; 586 titles a message whose text is one
    # of 587-590.
    585: ("Registro no escrito, se reintenta en el siguiente",
          "Record not written, trying again at the next one",
          "Datensatz nicht geschrieben, neuer Versuch beim nächsten",
          "Registo não escrito, nova tentativa no seguinte",
          "Registrazione non scritta, nuovo tentativo alla successiva"),
    586: ("El ajuste no se ha guardado", "The setting was not saved", "Die Einstellung wurde nicht gespeichert",
          "A definição não foi guardada", "L'impostazione non è stata salvata"),
    587: ("El archivo de ajustes registry.ini tiene una línea de más de 255 bytes (¿editada a mano?). "
          "Acórtela o bórrela; hasta entonces no se puede guardar ningún ajuste.",
          "The settings file registry.ini holds a line longer than 255 bytes (edited by hand?). Shorten or "
          "remove it; until then no setting can be saved.",
          "Die Einstellungsdatei registry.ini enthält eine Zeile mit mehr als 255 Bytes (von Hand bearbeitet?). "
          "Kürzen oder entfernen Sie sie; bis dahin kann keine Einstellung gespeichert werden.",
          "O ficheiro de definições registry.ini tem uma linha com mais de 255 bytes (editada à mão?). "
          "Encurte-a ou apague-a; até lá nenhuma definição pode ser guardada.",
          "Il file delle impostazioni registry.ini contiene una riga più lunga di 255 byte (modificata a mano?). "
          "Accorciarla o eliminarla; fino ad allora nessuna impostazione può essere salvata."),
    588: ("No se puede escribir el archivo de ajustes.", "The settings file cannot be written.",
          "Die Einstellungsdatei kann nicht geschrieben werden.",
          "Não é possível escrever o ficheiro de definições.",
          "Impossibile scrivere il file delle impostazioni."),
    589: ("No se puede leer el archivo de ajustes; no se sobrescribe para no perder los demás ajustes.",
          "The settings file cannot be read; it is not overwritten, so that no other setting is lost.",
          "Die Einstellungsdatei kann nicht gelesen werden; sie wird nicht überschrieben, damit keine andere "
          "Einstellung verloren geht.",
          "Não é possível ler o ficheiro de definições; não é substituído, para não perder as outras definições.",
          "Impossibile leggere il file delle impostazioni; non viene sovrascritto, per non perdere le altre "
          "impostazioni."),
    590: ("El texto es demasiado largo para el archivo de ajustes.", "The text is too long for the settings file.",
          "Der Text ist zu lang für die Einstellungsdatei.", "O texto é demasiado longo para o ficheiro de definições.",
          "Il testo è troppo lungo per il file delle impostazioni."),
    # The traffic monitor: probe reads on a line in doubt after a time-out (645-646).
    645: ("comprobación de la línea tras un tiempo agotado: lectura de prueba",
          "line check after a time-out: probe read", "Leitungsprüfung nach Zeitüberschreitung: Prüflesung",
          "verificação da linha após tempo esgotado: leitura de teste",
          "verifica della linea dopo un timeout: lettura di prova"),
    646: ("línea sincronizada: la lectura de prueba tuvo respuesta", "line in step: the probe was answered",
          "Leitung wieder im Takt: Prüflesung beantwortet", "linha sincronizada: a leitura de teste teve resposta",
          "linea sincronizzata: la lettura di prova ha avuto risposta"),
    # The commissioning window (740-793): the Tools menu item (its title
    # without the ellipsis), fields and buttons, the chart and failed reads,
    # the table's columns (the circuit's is 449), verdicts, marks, reasons
    # (their markers as the English), and what the window says.
    740: ("Comprobación de la instalación…", "Commissioning check…", "Inbetriebnahmeprüfung…",
          "Verificação da instalação…", "Verifica di messa in servizio…"),
    741: ("Instalación", "Site", "Standort", "Local", "Sito"),
    742: ("Notas", "Notes", "Notizen", "Notas", "Note"),
    743: ("Duración", "Duration", "Dauer", "Duração", "Durata"),
    744: ("Empezar", "Start", "Start", "Iniciar", "Avvia"),
    745: ("Detener", "Stop", "Stopp", "Parar", "Ferma"),
    746: ("Guardar informe…", "Save report…", "Bericht speichern…", "Guardar relatório…", "Salva rapporto…"),
    747: ("Marca del circuito %1", "Mark of circuit %1", "Markierung von Stromkreis %1", "Marca do circuito %1",
          "Contrassegno del circuito %1"),
    748: ("Circuito %1 durante la comprobación (huecos: lecturas fallidas)",
          "Circuit %1 over the check (gaps: failed reads)",
          "Stromkreis %1 während der Prüfung (Lücken: fehlgeschlagene Lesungen)",
          "Circuito %1 durante a verificação (lacunas: leituras falhadas)",
          "Circuito %1 durante la verifica (vuoti: letture fallite)"),
    749: ("Corriente", "Current", "Strom", "Corrente", "Corrente"),
    750: ("Potencia", "Power", "Leistung", "Potência", "Potenza"),
    751: ("Lecturas fallidas (no cuentan)", "Failed reads (not counted)", "Fehlgeschlagene Lesungen (nicht gezählt)",
          "Leituras falhadas (não contadas)", "Letture fallite (non contate)"),
    752: ("%1 (%2 s): %3", "%1 (%2 s): %3", "%1 (%2 s): %3", "%1 (%2 s): %3", "%1 (%2 s): %3"),
    753: ("Marca", "Mark", "Markierung", "Marca", "Contrassegno"),
    754: ("Veredicto", "Verdict", "Urteil", "Veredicto", "Verdetto"),
    755: ("Lecturas", "Reads", "Lesungen", "Leituras", "Letture"),
    756: ("Corriente A", "Current A", "Strom A", "Corrente A", "Corrente A"),
    757: ("De la nominal", "Of rated", "Vom Nennstrom", "Da nominal", "Della nominale"),
    758: ("Potencia kW", "Power kW", "Leistung kW", "Potência kW", "Potenza kW"),
    759: ("Lecturas negativas", "Negative reads", "Negative Lesungen", "Leituras negativas", "Letture negative"),
    760: ("FP |P|/(V×I)", "PF |P|/(V×I)", "LF |P|/(V×I)", "FP |P|/(V×I)", "FP |P|/(V×I)"),
    761: ("Parte", "Share", "Anteil", "Parte", "Quota"),
    762: ("Motivo", "Reason", "Grund", "Motivo", "Motivo"),
    763: ("bueno", "good", "gut", "bom", "buono"),
    764: ("sospechoso", "suspect", "verdächtig", "suspeito", "sospetto"),
    765: ("sin carga", "no load", "keine Last", "sem carga", "senza carico"),
    766: ("no comprobado", "not checked", "nicht geprüft", "não verificado", "non verificato"),
    767: ("consumo", "consumption", "Verbrauch", "consumo", "consumo"),
    768: ("producción, se espera potencia negativa", "production, negative power expected",
          "Erzeugung, negative Leistung erwartet", "produção, potência negativa esperada",
          "produzione, potenza negativa attesa"),
    769: ("no usado", "not used", "nicht benutzt", "não usado", "non usato"),
    770: ("factor de potencia %1, %2 % de la corriente nominal", "power factor %1, %2 % of the rated current",
          "Leistungsfaktor %1, %2 % des Nennstroms", "fator de potência %1, %2 % da corrente nominal",
          "fattore di potenza %1, %2 % della corrente nominale"),
    771: ("la potencia %1 kW es mayor que tensión x corriente (factor de potencia |P|/(V x I) %2 por encima de %3), "
          "lo que es imposible: compruebe la corriente nominal y el cableado",
          "power %1 kW is larger than voltage x current (power factor |P|/(V x I) %2 above %3), which is impossible: "
          "check the rated current and the wiring",
          "die Leistung %1 kW ist größer als Spannung x Strom (Leistungsfaktor |P|/(V x I) %2 über %3), was unmöglich "
          "ist: prüfen Sie den Nennstrom und die Verdrahtung",
          "a potência %1 kW é maior que tensão x corrente (fator de potência |P|/(V x I) %2 acima de %3), o que é "
          "impossível: verifique a corrente nominal e a cablagem",
          "la potenza %1 kW è maggiore di tensione x corrente (fattore di potenza |P|/(V x I) %2 sopra %3), il che è "
          "impossibile: controllare la corrente nominale e il cablaggio"),
    772: ("factor de potencia |P|/(V x I) %1 por debajo de %2: el transformador puede estar en un conductor de otra "
          "fase que la entrada de tensión",
          "power factor |P|/(V x I) %1 is below %2: the transformer may be on a conductor of another phase than the "
          "voltage input",
          "Leistungsfaktor |P|/(V x I) %1 unter %2: der Wandler sitzt womöglich auf einem Leiter einer anderen Phase "
          "als der Spannungseingang",
          "fator de potência |P|/(V x I) %1 abaixo de %2: o transformador pode estar num condutor de outra fase que a "
          "entrada de tensão",
          "fattore di potenza |P|/(V x I) %1 sotto %2: il trasformatore potrebbe essere su un conduttore di un'altra "
          "fase rispetto all'ingresso di tensione"),
    773: ("potencia negativa (%1 kW, %2 de %3 lecturas) en un circuito de consumo: el transformador está al revés o "
          "sus cables están cruzados",
          "negative power (%1 kW, %2 of %3 reads) on a consumption circuit: the transformer is on backwards or its "
          "leads are swapped",
          "negative Leistung (%1 kW, %2 von %3 Lesungen) an einem Verbrauchskreis: der Wandler ist verkehrt herum "
          "montiert oder seine Leitungen sind vertauscht",
          "potência negativa (%1 kW, %2 de %3 leituras) num circuito de consumo: o transformador está ao contrário ou "
          "os seus fios estão trocados",
          "potenza negativa (%1 kW, %2 di %3 letture) su un circuito di consumo: il trasformatore è montato al "
          "contrario o i suoi fili sono invertiti"),
    774: ("potencia positiva (%1 kW) en un circuito de producción: el transformador está al revés o sus cables están "
          "cruzados",
          "positive power (%1 kW) on a production circuit: the transformer is on backwards or its leads are swapped",
          "positive Leistung (%1 kW) an einem Erzeugungskreis: der Wandler ist verkehrt herum montiert oder seine "
          "Leitungen sind vertauscht",
          "potência positiva (%1 kW) num circuito de produção: o transformador está ao contrário ou os seus fios "
          "estão trocados",
          "potenza positiva (%1 kW) su un circuito di produzione: il trasformatore è montato al contrario o i suoi "
          "fili sono invertiti"),
    775: ("corriente de hasta %1 A, el %2 % de la corriente nominal de entrada %3 A: la corriente nominal es errónea",
          "current up to %1 A is %2 % of the rated input current %3 A: the rating is wrong",
          "Strom bis %1 A, %2 % des Eingangsnennstroms %3 A: der Nennstrom ist falsch",
          "corrente até %1 A, %2 % da corrente nominal de entrada %3 A: a corrente nominal está errada",
          "corrente fino a %1 A, il %2 % della corrente nominale d'ingresso %3 A: la corrente nominale è sbagliata"),
    776: ("la corriente nominal de entrada es 0 A: no está configurada", "the rated input current is 0 A: it is not set",
          "der Eingangsnennstrom ist 0 A: er ist nicht eingestellt",
          "a corrente nominal de entrada é 0 A: não está configurada",
          "la corrente nominale d'ingresso è 0 A: non è impostata"),
    777: ("ninguna corriente durante la comprobación: un transformador abierto o un circuito sin usar",
          "no current at all while the check ran: an open transformer or an unused circuit",
          "überhaupt kein Strom während der Prüfung: ein offener Wandler oder ein unbenutzter Kreis",
          "nenhuma corrente durante a verificação: um transformador aberto ou um circuito não usado",
          "nessuna corrente durante la verifica: un trasformatore aperto o un circuito non usato"),
    778: ("unos 0 A (%1 A, %2 % de la corriente nominal): muy poca carga para juzgar; así lee un transformador que "
          "rodea a la vez el conductor de fase y el neutro",
          "about 0 A (%1 A, %2 % of the rated current): too little load to judge; a transformer round both the live "
          "and the neutral conductor reads so",
          "etwa 0 A (%1 A, %2 % des Nennstroms): zu wenig Last für ein Urteil; so liest ein Wandler, der Außen- und "
          "Neutralleiter zugleich umfasst",
          "cerca de 0 A (%1 A, %2 % da corrente nominal): carga demasiado baixa para julgar; assim lê um "
          "transformador que abraça o condutor de fase e o neutro ao mesmo tempo",
          "circa 0 A (%1 A, %2 % della corrente nominale): carico troppo basso per giudicare; così legge un "
          "trasformatore che abbraccia insieme il conduttore di fase e il neutro"),
    779: ("marcado como no usado, pero circulan %1 A: el transformador puede estar en la entrada de otro circuito",
          "marked not used, but %1 A flows: the transformer may be on the wrong circuit input",
          "als nicht benutzt markiert, aber es fließen %1 A: der Wandler sitzt womöglich am falschen Kreiseingang",
          "marcado como não usado, mas circulam %1 A: o transformador pode estar na entrada de outro circuito",
          "segnato come non usato, ma scorrono %1 A: il trasformatore potrebbe essere sull'ingresso di un altro "
          "circuito"),
    780: ("marcado como no usado", "marked not used", "als nicht benutzt markiert", "marcado como não usado",
          "segnato come non usato"),
    781: ("ninguna lectura de este circuito tuvo éxito", "no read of this circuit succeeded",
          "keine Lesung dieses Kreises ist gelungen", "nenhuma leitura deste circuito teve êxito",
          "nessuna lettura di questo circuito è riuscita"),
    782: ("la tensión es %1 V: la entrada de tensión no está conectada",
          "the voltage is %1 V: the voltage input is not connected",
          "die Spannung beträgt %1 V: der Spannungseingang ist nicht angeschlossen",
          "a tensão é %1 V: a entrada de tensão não está ligada",
          "la tensione è %1 V: l'ingresso di tensione non è collegato"),
    783: ("El enlace está apagado: enciéndalo en la ventana principal y pulse Empezar.",
          "The link is off: switch it on in the main window, then press Start.",
          "Die Verbindung ist aus: schalten Sie sie im Hauptfenster ein und drücken Sie dann Start.",
          "A ligação está desligada: ligue-a na janela principal e prima Iniciar.",
          "Il collegamento è spento: accenderlo nella finestra principale, poi premere Avvia."),
    784: ("Leyendo la configuración del medidor (las corrientes nominales de entrada)…",
          "Reading the meter's configuration (the rated input currents)…",
          "Die Konfiguration des Zählers wird gelesen (die Eingangsnennströme)…",
          "A ler a configuração do medidor (as correntes nominais de entrada)…",
          "Lettura della configurazione del contatore (le correnti nominali d'ingresso)…"),
    785: ("No se ha podido leer la configuración del medidor, así que no se ha comprobado nada: %1",
          "The meter's configuration could not be read, so nothing was checked: %1",
          "Die Konfiguration des Zählers konnte nicht gelesen werden, daher wurde nichts geprüft: %1",
          "Não foi possível ler a configuração do medidor, por isso nada foi verificado: %1",
          "Non è stato possibile leggere la configurazione del contatore, quindi non è stato verificato nulla: %1"),
    786: ("Comprobando: %1 de %2 s; %3 lecturas, %4 fallidas (no cuentan)",
          "Checking: %1 of %2 s; %3 reads, %4 failed (not counted)",
          "Prüfung läuft: %1 von %2 s; %3 Lesungen, %4 fehlgeschlagen (nicht gezählt)",
          "A verificar: %1 de %2 s; %3 leituras, %4 falhadas (não contadas)",
          "Verifica in corso: %1 di %2 s; %3 letture, %4 fallite (non contate)"),
    787: ("Comprobación terminada: %1 lecturas, %2 fallidas (no cuentan). %3",
          "Check finished: %1 reads, %2 failed (not counted). %3",
          "Prüfung beendet: %1 Lesungen, %2 fehlgeschlagen (nicht gezählt). %3",
          "Verificação terminada: %1 leituras, %2 falhadas (não contadas). %3",
          "Verifica terminata: %1 letture, %2 fallite (non contate). %3"),
    788: ("DETENIDA ANTES DE TIEMPO por el operador a los %1 de %2 s: los veredictos se basan solo en las lecturas "
          "tomadas hasta entonces (%3 lecturas, %4 fallidas, no cuentan). %5",
          "STOPPED EARLY by the operator after %1 of %2 s: the verdicts rest only on the reads taken so far (%3 reads, "
          "%4 failed, not counted). %5",
          "VORZEITIG ANGEHALTEN vom Bediener nach %1 von %2 s: die Urteile beruhen nur auf den bis dahin genommenen "
          "Lesungen (%3 Lesungen, %4 fehlgeschlagen, nicht gezählt). %5",
          "PARADA ANTES DO TEMPO pelo operador aos %1 de %2 s: os veredictos baseiam-se apenas nas leituras feitas até "
          "então (%3 leituras, %4 falhadas, não contadas). %5",
          "FERMATA IN ANTICIPO dall'operatore dopo %1 di %2 s: i verdetti si basano solo sulle letture fatte fin lì "
          "(%3 letture, %4 fallite, non contate). %5"),
    789: ("%1: %2 buenos, %3 sospechosos, %4 sin carga, %5 no comprobados.",
          "%1: %2 good, %3 suspect, %4 no load, %5 not checked.",
          "%1: %2 gut, %3 verdächtig, %4 ohne Last, %5 nicht geprüft.",
          "%1: %2 bons, %3 suspeitos, %4 sem carga, %5 não verificados.",
          "%1: %2 buoni, %3 sospetti, %4 senza carico, %5 non verificati."),
    790: ("Superada", "Passed", "Bestanden", "Aprovada", "Superata"),
    791: ("No superada", "Not passed", "Nicht bestanden", "Não aprovada", "Non superata"),
    792: ("Informe guardado: %1 y las lecturas: %2", "Report saved: %1 and the readings: %2",
          "Bericht gespeichert: %1 und die Lesungen: %2", "Relatório guardado: %1 e as leituras: %2",
          "Rapporto salvato: %1 e le letture: %2"),
    793: ("No se ha podido escribir %1 (no se ha guardado nada de él): %2",
          "%1 could not be written (nothing of it was saved): %2",
          "%1 konnte nicht geschrieben werden (nichts davon wurde gespeichert): %2",
          "Não foi possível escrever %1 (nada dele foi guardado): %2",
          "Impossibile scrivere %1 (non ne è stato salvato nulla): %2"),
    # The Trends window's tables, value zoom and event marks (794-814).
    794: ("Serie", "Series", "Reihe", "Série", "Serie"),
    795: ("Mínimo", "Minimum", "Minimum", "Mínimo", "Minimo"),
    796: ("Máximo", "Maximum", "Maximum", "Máximo", "Massimo"),
    797: ("Media", "Mean", "Mittelwert", "Média", "Media"),
    798: ("Consumo por", "Consumption per", "Verbrauch pro", "Consumo por", "Consumo per"),
    799: ("Día", "Day", "Tag", "Dia", "Giorno"),
    800: ("Semana", "Week", "Woche", "Semana", "Settimana"),
    801: ("Mes", "Month", "Monat", "Mês", "Mese"),
    802: ("Periodo", "Period", "Zeitraum", "Período", "Periodo"),
    803: ("Circuito", "Circuit", "Stromkreis", "Circuito", "Circuito"),
    804: ("Cobertura", "Coverage", "Abdeckung", "Cobertura", "Copertura"),
    805: ("Notas", "Notes", "Hinweise", "Notas", "Note"),
    806: ("Total", "Total", "Summe", "Total", "Totale"),
    807: ("faltan lecturas", "reads missing", "Lesungen fehlen", "faltam leituras", "letture mancanti"),
    808: ("evento de contador", "counter event", "Zählerereignis", "evento de contador", "evento del contatore"),
    809: ("cambio de configuración", "configuration change", "Konfigurationsänderung", "alteração de configuração",
          "modifica della configurazione"),
    810: ("el contador bajó sin evento", "counter went down with no event", "Zähler fiel ohne Ereignis",
          "o contador desceu sem evento", "il contatore è sceso senza evento"),
    811: ("Valores +", "Values +", "Werte +", "Valores +", "Valori +"),
    812: ("Valores -", "Values -", "Werte -", "Valores -", "Valori -"),
    813: ("Ajustar valores", "Fit values", "Werte einpassen", "Ajustar valores", "Adatta valori"),
    814: ("reloj atrasado", "clock set back", "Uhr zurückgestellt", "relógio atrasado", "orologio arretrato"),
    # The traffic monitor's bus summary (820-840): the reset button, the
    # column headers, and the advice ({unit}, {n}, {total}, {ms}, {wait} are
    # filled in by the program and stay as they are).
    820: ("Reiniciar resumen", "Reset summary", "Übersicht zurücksetzen", "Reiniciar resumo", "Azzera riepilogo"),
    821: ("unidad", "unit", "Einheit", "unidade", "unità"),
    822: ("pedidas", "asked", "gefragt", "pedidos", "richieste"),
    823: ("respuestas", "answered", "beantwortet", "respostas", "risposte"),
    824: ("mediana ms", "median ms", "Median ms", "mediana ms", "mediana ms"),
    825: ("95% ms", "95% ms", "95% ms", "95% ms", "95% ms"),
    826: ("máx. ms", "max ms", "max. ms", "máx. ms", "max ms"),
    827: ("tiempos agotados", "time-outs", "Zeitüberschr.", "tempos esgotados", "timeout"),
    828: ("CRC", "CRC", "CRC", "CRC", "CRC"),
    829: ("excepciones", "exceptions", "Ausnahmen", "exceções", "eccezioni"),
    830: ("ajenas", "foreign", "fremd", "alheias", "estranee"),
    831: ("aún no se ha visto nada en el enlace", "nothing seen on the link yet",
          "noch nichts auf der Verbindung gesehen", "ainda nada visto na ligação",
          "ancora nulla visto sul collegamento"),
    832: ("la unidad {unit} nunca respondió: compruebe su dirección, su selector de dirección o su cableado",
          "unit {unit} never answered: check its unit id, its address switch or its wiring",
          "Einheit {unit} hat nie geantwortet: Adresse, Adressschalter oder Verdrahtung prüfen",
          "a unidade {unit} nunca respondeu: verifique o seu endereço, o seletor de endereço ou a cablagem",
          "l'unità {unit} non ha mai risposto: controllare il suo indirizzo, il selettore di indirizzo o il cablaggio"),
    833: ("ninguna unidad respondió: compruebe el propio enlace (puerto, velocidad y paridad, o el formato en TCP)",
          "no unit answered: check the link itself (port, baud rate and parity, or the framing on TCP)",
          "keine Einheit hat geantwortet: die Verbindung selbst prüfen (Port, Baudrate und Parität, oder das Format bei TCP)",
          "nenhuma unidade respondeu: verifique a própria ligação (porta, velocidade e paridade, ou o formato em TCP)",
          "nessuna unità ha risposto: controllare il collegamento (porta, velocità e parità, o il formato su TCP)"),
    834: ("unidad {unit}: error de CRC en todas las respuestas: compruebe velocidad y paridad, o la terminación del bus",
          "unit {unit}: CRC errors on every reply: check baud rate and parity, or the bus termination",
          "Einheit {unit}: CRC-Fehler in jeder Antwort: Baudrate und Parität oder den Busabschluss prüfen",
          "unidade {unit}: erro de CRC em todas as respostas: verifique velocidade e paridade, ou a terminação do barramento",
          "unità {unit}: errore CRC in ogni risposta: controllare velocità e parità, o la terminazione del bus"),
    835: ("unidad {unit}: error de CRC en {n} de {total} respuestas: compruebe la terminación del bus y el cableado",
          "unit {unit}: CRC errors on {n} of {total} replies: check the bus termination and the cabling",
          "Einheit {unit}: CRC-Fehler in {n} von {total} Antworten: Busabschluss und Verkabelung prüfen",
          "unidade {unit}: erro de CRC em {n} de {total} respostas: verifique a terminação do barramento e a cablagem",
          "unità {unit}: errore CRC in {n} di {total} risposte: controllare la terminazione del bus e il cablaggio"),
    836: ("la unidad {unit} responde tras {ms} ms de media; su espera es de {wait} ms",
          "unit {unit} answers after {ms} ms on average; its wait is {wait} ms",
          "Einheit {unit} antwortet im Mittel nach {ms} ms; ihre Wartezeit ist {wait} ms",
          "a unidade {unit} responde após {ms} ms em média; a sua espera é de {wait} ms",
          "l'unità {unit} risponde dopo {ms} ms in media; la sua attesa è di {wait} ms"),
    837: ("la unidad {unit} dejó sin respuesta {n} de {total} peticiones: compruebe su cableado y la terminación del bus",
          "unit {unit} left {n} of {total} requests unanswered: check its wiring and the bus termination",
          "Einheit {unit} ließ {n} von {total} Anfragen unbeantwortet: Verdrahtung und Busabschluss prüfen",
          "a unidade {unit} deixou {n} de {total} pedidos sem resposta: verifique a cablagem e a terminação do barramento",
          "l'unità {unit} ha lasciato senza risposta {n} di {total} richieste: controllare cablaggio e terminazione del bus"),
    838: ("la unidad {unit} rechazó {n} de {total} peticiones con una excepción: compruebe que es un medidor KAVRO",
          "unit {unit} refused {n} of {total} requests with an exception: check that it is a KAVRO meter",
          "Einheit {unit} wies {n} von {total} Anfragen mit einer Ausnahme ab: prüfen, ob es ein KAVRO-Zähler ist",
          "a unidade {unit} recusou {n} de {total} pedidos com uma exceção: verifique se é um medidor KAVRO",
          "l'unità {unit} ha rifiutato {n} di {total} richieste con un'eccezione: controllare che sia un contatore KAVRO"),
    839: ("{n} respuestas no correspondían a ninguna petición mientras se preguntaba a la unidad {unit}: "
          "otro equipo con su dirección, o respuestas posteriores a su espera",
          "{n} replies matched no request while unit {unit} was asked: another device at its address, "
          "or replies later than their wait",
          "{n} Antworten passten zu keiner Anfrage, während Einheit {unit} gefragt wurde: ein anderes Gerät "
          "mit ihrer Adresse, oder Antworten nach ihrer Wartezeit",
          "{n} respostas não correspondiam a nenhum pedido enquanto se perguntava à unidade {unit}: outro "
          "equipamento com o seu endereço, ou respostas posteriores à sua espera",
          "{n} risposte non corrispondevano a nessuna richiesta mentre si interrogava l'unità {unit}: un altro "
          "dispositivo con il suo indirizzo, o risposte oltre la loro attesa"),
    840: ("el dispositivo serie desapareció {n} veces: compruebe el adaptador y su cable",
          "the serial device went away {n} times: check the adapter and its cable",
          "das serielle Gerät verschwand {n} Mal: Adapter und Kabel prüfen",
          "o dispositivo série desapareceu {n} vezes: verifique o adaptador e o seu cabo",
          "il dispositivo seriale è scomparso {n} volte: controllare l'adattatore e il suo cavo"),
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
