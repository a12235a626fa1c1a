// Start-up and end of the loaded module. This unit is linked last, so its constructor runs
// after every other unit of the module has been initialised, while dlopen loads it; the
// destructor runs while dlclose unloads it.
#include "library/U_Library.h"
#include "platform/widgets/guarded.h"

namespace {

__attribute__((constructor)) void carregarBiblioteca()
{
    // Nothing may escape into the host's dlopen: a failure is shown like any failure of
    // the library, and the entry points then report that the library did not start.
    vorne::ui::runGuarded(&U_Library::Inicializar);
}

__attribute__((destructor)) void descarregarBiblioteca()
{
    vorne::ui::runGuarded(&U_Library::Descarregar);
}

} // namespace
