// Entries of the text table (lang/text_table.h) for the Trends window's
// tables of the span shown and of consumption, its value zoom and the names
// of the events marked on its time axis.
#pragma once

enum EntradasTendenciasTablas {
    TXT_TENDENCIAS_SERIE = 794,
    TXT_TENDENCIAS_MINIMO = 795,
    TXT_TENDENCIAS_MAXIMO = 796,
    TXT_TENDENCIAS_MEDIA = 797,
    TXT_TENDENCIAS_CONSUMO_POR = 798,
    TXT_TENDENCIAS_DIA = 799,  // 799-801: in the order of PasoConsumo
    TXT_TENDENCIAS_SEMANA = 800,
    TXT_TENDENCIAS_MES = 801,
    TXT_TENDENCIAS_PERIODO = 802,
    TXT_TENDENCIAS_CIRCUITO = 803,
    TXT_TENDENCIAS_COBERTURA = 804,
    TXT_TENDENCIAS_NOTAS = 805,
    TXT_TENDENCIAS_TOTAL = 806,
    TXT_TENDENCIAS_NOTA_HUECO = 807,  // 807-810: in the order of the NotaConsumo bits
    TXT_TENDENCIAS_NOTA_CONTADOR = 808,
    TXT_TENDENCIAS_NOTA_CONFIGURACION = 809,
    TXT_TENDENCIAS_NOTA_BAJADA = 810,
    TXT_TENDENCIAS_VALORES_MAS = 811,
    TXT_TENDENCIAS_VALORES_MENOS = 812,
    TXT_TENDENCIAS_AJUSTAR_VALORES = 813,
    TXT_TENDENCIAS_RELOJ = 814,
};
