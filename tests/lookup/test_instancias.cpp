// The lookup dialogs' instances: created at load, owned by the library's application
// object, hidden, and freed by LibExit in the order of their creation.
#include <gtest/gtest.h>

#include "data/U_DataModule_Library.h"
#include "library/U_Library.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "platform/widgets/application.h"
#include "tests/support/erp_fixture.h"

namespace {

TEST(InstanciasPesquisa, CreatedAtLoadAndFreedByLibExitInCreationOrder)
{
    fixture::application();
    U_Library::Inicializar();
    ASSERT_NE(F_PesquisaGlobal, nullptr);
    ASSERT_NE(F_PesquisaGlobal2, nullptr);
    ASSERT_NE(F_PesquisaGlobal5, nullptr);
    ASSERT_NE(F_PesquisaGlobal5Report, nullptr);
    const QList<QObject *> dialogos{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report};
    const QList<QObject *> donos = U_Library::Aplicacao()->ownedObjects();
    ASSERT_GE(donos.size(), 5);
    // The dialogs first, in this order, and the data module after them.
    EXPECT_EQ(donos.mid(0, 4), dialogos);
    EXPECT_LT(donos.indexOf(F_PesquisaGlobal5Report), donos.indexOf(DataModule_Library));
    for (QObject *d : dialogos)
        EXPECT_FALSE(static_cast<QWidget *>(d)->isVisible());

    QStringList liberados;
    for (QObject *d : dialogos)
        QObject::connect(d, &QObject::destroyed, [&liberados, nome = d->objectName()] { liberados << nome; });
    U_Library::Finalizar();
    EXPECT_EQ(liberados, (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5",
                                      "F_PesquisaGlobal5Report"}));
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    U_Library::Descarregar();
}

} // namespace
