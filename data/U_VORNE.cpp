#include "data/U_VORNE.h"

namespace U_VORNE {

bool VerificarPermissao(const QString &Acao, const QString &NomeTela)
{
    Q_UNUSED(Acao);
    Q_UNUSED(NomeTela);
    return true;
}

QString SubstituirTexto(const QString &Texto, const QString &Antigo, const QString &Novo)
{
    if (Antigo.isEmpty())
        return Texto;
    QString resultado;
    resultado.reserve(Texto.size());
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype pos = Texto.indexOf(Antigo, inicio, Qt::CaseSensitive);
        if (pos < 0) {
            resultado += QStringView(Texto).mid(inicio);
            return resultado;
        }
        resultado += QStringView(Texto).mid(inicio, pos - inicio);
        resultado += Novo;
        inicio = pos + Antigo.size();
    }
}

} // namespace U_VORNE
