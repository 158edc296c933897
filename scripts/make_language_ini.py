#!/usr/bin/env python3
"""Writes resources/language.ini: the program's texts in five languages.

One section per language, in the order of the language menu (Spanish,
English, German, Portuguese, Italian); keys 0000 to LAST_ENTRY in every section,
without a gap (loading stops at the first missing key). Entries the program
does not show hold "-". The file is Windows-1252 with CR LF line ends.

Run from the repository: python3 scripts/make_language_ini.py
"""
import pathlib

LAST_ENTRY = 519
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
