#include "library/U_Library.h"

#include <QDateTime>

#include "data/U_DataModule_Library.h"
#include "data/U_VORNE.h"
#include "forms/U_Erro.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "report/U_Rel_Estoque_Novo.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/value.h"
#include "platform/widgets/application.h"
#include "platform/widgets/messagebox.h"

TF_Rel_Estoque_Novo *F_Rel_Estoque_Novo = nullptr;

namespace U_Library {

namespace {

vorne::ui::Application *g_aplicacao = nullptr;

vorne::ui::Application &aplicacaoIniciada()
{
    if (!g_aplicacao || !DataModule_Library)
        throw vorne::Exception(QStringLiteral(
            "A biblioteca de estoque não está iniciada (chamada depois de LibExit ou com falha "
            "na carga)."));
    return *g_aplicacao;
}

// Frees a start-up object: the variable is cleared first, then the object goes.
template <class T>
void liberar(T *&variavel)
{
    T *objeto = variavel;
    variavel = nullptr;
    if (objeto && g_aplicacao)
        g_aplicacao->release(objeto);
}

} // namespace

vorne::ui::Application *Aplicacao()
{
    return g_aplicacao;
}

void Inicializar()
{
    // The library's own application object; it reuses the host's QApplication. Our controls
    // need no deferred initialisation of their own.
    if (!g_aplicacao)
        g_aplicacao = new vorne::ui::Application();

    // The lookup dialogs and the error dialog, in this order and before the data module.
    F_PesquisaGlobal = g_aplicacao->own(new TF_PesquisaGlobal());
    F_PesquisaGlobal2 = g_aplicacao->own(new TF_PesquisaGlobal2());
    F_PesquisaGlobal5 = g_aplicacao->own(new TF_PesquisaGlobal5());
    F_PesquisaGlobal5Report = g_aplicacao->own(new TF_PesquisaGlobal5Report());
    F_Erro = g_aplicacao->own(new TF_Erro());
    DataModule_Library = g_aplicacao->own(new TDataModule_Library());

    vorne::formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void SincronizarBanco(quint32 DatabaseHandle)
{
    vorne::ui::Application &aplicacao = aplicacaoIniciada();
    aplicacao.createHandle();
    // From here on every failure of a library window ends in the error dialog.
    aplicacao.setExceptionHook([](const std::exception &e) {
        if (F_Erro)
            F_Erro->Translate(nullptr, e);
    });
    DataModule_Library->AdotarSessaoHost(DatabaseHandle);
}

void ConsultaEstoqueMinimoMaximo(bool Modal)
{
    vorne::ui::Application &aplicacao = aplicacaoIniciada();
    // Modal windows and message boxes stand on the hidden window, also when the host calls
    // before DBSync.
    aplicacao.createHandle();
    auto *janela = aplicacao.own(new TF_Rel_Estoque_Novo());
    F_Rel_Estoque_Novo = janela;

    if (!Modal) {
        // Lives until the application object goes at unload; closing only hides it.
        janela->showNonModal();
        return;
    }

    // The modal window is freed however the call ends.
    struct Liberar {
        vorne::ui::Application &aplicacao;
        TF_Rel_Estoque_Novo *janela;
        ~Liberar()
        {
            if (F_Rel_Estoque_Novo == janela)
                F_Rel_Estoque_Novo = nullptr;
            aplicacao.release(janela);
        }
    } liberar{aplicacao, janela};

    const QDateTime servidor = U_VORNE::DataHoraServidor();
    // The server's date is a calendar value; the local clock is read as one too, so that
    // the comparison means the same in every time zone.
    // The window's local clock, which tests fix.
    QDateTime local = vorne::calendarDateTime(TF_Rel_Estoque_Novo::RelogioLocal());
    // The server's clock reads whole seconds; the local one is compared at the same
    // resolution so that its milliseconds cannot tip an exact three hours either way.
    local.setTime(QTime(local.time().hour(), local.time().minute(), local.time().second()));
    // Compared in whole seconds: 0.125 day is exactly 10800 s, without the rounding of
    // fractional day values.
    const qint64 tolerancia = qRound64(ToleranciaRelogio * 86400.0);
    const qint64 diferenca = local.secsTo(servidor);
    if (diferenca > tolerancia || diferenca < -tolerancia) {
        vorne::ui::showWarning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    janela->showModal();
}

void Finalizar()
{
    // In the order of their creation, before the data module.
    liberar(F_PesquisaGlobal);
    liberar(F_PesquisaGlobal2);
    liberar(F_PesquisaGlobal5);
    liberar(F_PesquisaGlobal5Report);
    liberar(F_Erro);
    liberar(DataModule_Library);
    // Our controls keep no process-wide state to finalise before unloading. The dialog the
    // hook would point at is gone.
    if (g_aplicacao)
        g_aplicacao->clearExceptionHook();
}

void Descarregar()
{
    // Report windows still open go with the application object, before the code behind
    // them is unmapped.
    vorne::ui::Application *aplicacao = g_aplicacao;
    g_aplicacao = nullptr;
    F_Rel_Estoque_Novo = nullptr;
    delete aplicacao;
}

} // namespace U_Library
