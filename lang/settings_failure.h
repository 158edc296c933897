// A setting the operator asked to save that the settings store refused: the
// message saying so, in the operator's language, where the save was asked for.
#pragma once

#include <string>

// The reason for a WT_RegWriteString result (negative), in the operator's
// language.
std::string MotivoAjusteNoGuardado(int resultado);
// Shows the failure in a message box; nothing for a result that is not negative.
void AvisarAjusteNoGuardado(int resultado);
