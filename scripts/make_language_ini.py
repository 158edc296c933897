#!/usr/bin/env python3
"""Writes resources/language.ini: the program's texts in five languages.

One section per language, in the order of the language menu (Spanish,
English, German, Portuguese, Italian); keys 0000 to LAST_ENTRY in every section,
without a gap (loading stops at the first missing key). Entries the program
does not show hold "-". The file is Windows-1252 with CR LF line ends.

Run from the repository: python3 scripts/make_language_ini.py
"""
import pathlib

LAST_ENTRY = 559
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
    # Tools menu: serial port map, traffic monitor.
    520: ("Herramientas", "Tools", "Werkzeuge", "Ferramentas", "Strumenti"),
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
