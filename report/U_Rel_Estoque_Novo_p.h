#pragma once
// Internals shared by the files of TF_Rel_Estoque_Novo (one file per concern: construction,
// wiring and the window's own reactions, exit checks, lookups, the run, the layouts).

#include <QString>
#include <QVariant>

#include "platform/core/value.h"

namespace U_Rel_Estoque_Novo_p {

inline const QString Todos = QStringLiteral("< Todos >");
inline const QString Todas = QStringLiteral("< Todas >");

// The text of a looked-up name for a label: null gives the empty text.
inline QString TextoDoValor(const QVariant &v)
{
    return vorne::displayText(v);
}

// A number written into statement text: the database's form (a full stop for decimals,
// whatever the user's locale), so that a code with decimals stays one number.
inline QString NumeroSQL(double valor)
{
    return vorne::numberText(valor);
}

} // namespace U_Rel_Estoque_Novo_p
