// The plug-in's entry points. They catch nothing: a failure inside them is raised to the
// host, which called them.
#include "library/exports.h"

#include "library/U_Library.h"

extern "C" {

void VORNE_PLUGIN_CALL DBSync(uint32_t, uint32_t DatabaseHandle, uint32_t)
{
    U_Library::SincronizarBanco(DatabaseHandle);
}

void VORNE_PLUGIN_CALL ex_consulta_estoque_minimo_maximo(uint32_t, uint32_t Modal)
{
    // A Boolean in the low byte of the word.
    U_Library::ConsultaEstoqueMinimoMaximo((Modal & 0xFFu) != 0);
}

void VORNE_PLUGIN_CALL LibExit()
{
    U_Library::Finalizar();
}

} // extern "C"
