// The meter's form of a circuit's rated input current: digits and a number of
// decimal places, the current being digits / 10^places. The program writes
// four significant digits: 3 places below 10 A, 2 below 100 A, 1 below
// 1000 A, 0 below 10000 A.
#pragma once

// Four-digit form of a current typed in the field (thousandths of an ampere
// at most). The value is taken as the decimal number it stands for, rounded
// to the nearest thousandth, never by binary truncation: 10.11 gives 1011
// with 2 places. Figures beyond the fourth are cut off (12.345 gives 1234 with
// 2 places, 999.95 gives 9999 with 1 place). 1 on success; -1, with nothing
// stored, for a negative current, 10000 A or more, or a value that is not a
// number: those have no four-digit form.
int FormaCuatroCifras(double corriente, unsigned* digitos, unsigned* decimales);

// The current that digits with this many decimal places stand for.
double ValorCorrienteCT(unsigned digitos, unsigned decimales);

// Whether that current has at most three decimals, so that a field showing
// thousandths shows it exactly.
bool CorrienteEnMilesimas(unsigned digitos, unsigned decimales);
