#pragma once
// The plug-in's lifecycle: the start-up at load, the bodies of the three entry points and
// the end at unload. The entry points (vorne_estoque.cpp) and the module's start-up unit
// call these; tests call them directly.
//
// Objects created at start-up, in this order, all owned by the library's application
// object and released by LibExit in the same order: F_PesquisaGlobal, F_PesquisaGlobal2,
// F_PesquisaGlobal5, F_PesquisaGlobal5Report, F_Erro, DataModule_Library.

#include <QtGlobal>

namespace vorne::ui { class Application; }
class TF_Rel_Estoque_Novo;

// The report window created last by ex_consulta_estoque_minimo_maximo (nullptr once a modal
// one is freed).
extern TF_Rel_Estoque_Novo *F_Rel_Estoque_Novo;

namespace U_Library {

// Clock tolerance of the modal report call, in days (three hours).
constexpr double ToleranciaRelogio = 0.125;

// Start-up: the library's application object, the start-up objects, the default short
// date format. Shows no window and does not touch the database.
void Inicializar();

// The body of DBSync.
void SincronizarBanco(quint32 DatabaseHandle);

// The body of ex_consulta_estoque_minimo_maximo.
void ConsultaEstoqueMinimoMaximo(bool Modal);

// The body of LibExit: frees the start-up objects in the order of their creation.
void Finalizar();

// At unload: destroys the application object, and with it the report windows still open.
void Descarregar();

// The library's application object (nullptr before start-up and after unload).
vorne::ui::Application *Aplicacao();

} // namespace U_Library
